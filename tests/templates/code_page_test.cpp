// The printable codes the glyph tools render per code page: the micro sign
// is trained only where the code page lacks the Greek mu it is drawn as.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/glyphgen/code_page.h"

namespace {

bool Printable(int code) {
  const std::vector<int> codes = tvkglyph::PrintableCodes();
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(CodePage, TheMicroSignIsPrintableOnlyWithoutAGreekMu) {
  constexpr int kMicroSign = 0xB5, kGreekSmallMu = 0xEC;
  struct Case {
    int codePage;
    bool microSign;
  };
  for (const Case& c : {Case{1252, true}, Case{1251, true}, Case{1253, false}}) {
    SCOPED_TRACE(c.codePage);
    ASSERT_TRUE(tvkglyph::CodePageSelect(c.codePage));
    EXPECT_EQ(tvkglyph::CodeToUnicode(kMicroSign), 0xB5u);
    EXPECT_EQ(Printable(kMicroSign), c.microSign);
  }
  EXPECT_EQ(tvkglyph::CodeToUnicode(kGreekSmallMu), 0x3BCu);
  EXPECT_TRUE(Printable(kGreekSmallMu));
  ASSERT_TRUE(tvkglyph::CodePageSelect(1252));
}

}  // namespace
