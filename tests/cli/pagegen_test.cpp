// The page generator: a page of the asked size whose ink stays inside the
// margins and reads back through the cli's PBM reader; text that does not
// fit is an error, never a clipped page.
#include <gtest/gtest.h>

#include "cli/page_readers.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

ProcessResult Generate(const TempDir& dir, const std::string& text, const std::vector<std::string>& options) {
  WriteFile(dir.Path("text.txt"), text);
  std::vector<std::string> argv = {BuildPath("tools/pagegen/tarvisk-pagegen"),
                                   "--font",
                                   kFont,
                                   "--text",
                                   dir.Path("text.txt"),
                                   "-o",
                                   dir.Path("page.pbm")};
  argv.insert(argv.end(), options.begin(), options.end());
  return RunProgram(argv);
}

TEST(PageGenerator, InkStaysInsideTheMargins) {
  TempDir dir;
  ProcessResult r = Generate(dir, "Hello, page.\n\nSecond line\n",
                             {"--dpi", "200", "--page", "3x2", "--margin", "0.25", "--points", "10"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  tvkcli::Page page;
  ASSERT_TRUE(tvkcli::ReadPage(dir.Path("page.pbm"), page).ok);
  ASSERT_EQ(page.width, 600);
  ASSERT_EQ(page.rows, 400);
  int black = 0, outside = 0, top = page.rows, bottom = -1;
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.width; ++x) {
      if (!(page.bits[static_cast<size_t>(y * page.BytesPerRow() + x / 8)] & (0x80 >> (x % 8)))) continue;
      ++black;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      if (x < 50 || x >= 550 || y < 50 || y >= 350) ++outside;
    }
  EXPECT_GT(black, 500);
  EXPECT_EQ(outside, 0);
  // Three lines of 10 pt at 200 dpi span about 80 rows from the first ink.
  EXPECT_GT(bottom - top, 60);
  EXPECT_LT(bottom - top, 110);
}

TEST(PageGenerator, TextThatDoesNotFitIsAnError) {
  TempDir dir;
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"line wider than the text area", std::string(200, 'W') + "\n", "line 1: text does not fit"},
      {"lines past the bottom margin", "x\n" + std::string(40, '\n') + "end\n", "line 42: text does not fit"},
      {"character the font lacks", "a\xe4\xb8\x80\n", "no glyph for U+4E00"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Generate(dir, c.text, {"--dpi", "100", "--page", "8.5x5"});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
  }
}

// Runs of two sizes on one line stand on one base line: capitals of 10 and
// 30 pt end on the same row, the larger reaching three times as high.
TEST(PageGenerator, RunsOfAlineShareItsBaseLine) {
  TempDir dir;
  const std::string font = kFont;
  ProcessResult r = Generate(dir, font + "\t10\tHH\t" + font + "\t30\tHH\n",
                             {"--runs", "--dpi", "200", "--page", "4x2", "--margin", "0.25"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  tvkcli::Page page;
  ASSERT_TRUE(tvkcli::ReadPage(dir.Path("page.pbm"), page).ok);
  // Ink rows of the left and right halves of the inked columns.
  int left = page.width, right = -1;
  auto black = [&](int x, int y) {
    return (page.bits[static_cast<size_t>(y * page.BytesPerRow() + x / 8)] & (0x80 >> (x % 8))) != 0;
  };
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.width; ++x)
      if (black(x, y)) left = std::min(left, x), right = std::max(right, x);
  ASSERT_LT(left, right);
  int top[2] = {page.rows, page.rows}, bottom[2] = {-1, -1};
  const int split = left + (right - left) / 4;  // in the space after the small run
  for (int y = 0; y < page.rows; ++y)
    for (int x = left; x <= right; ++x)
      if (black(x, y)) {
        const int k = x < split ? 0 : 1;
        top[k] = std::min(top[k], y);
        bottom[k] = std::max(bottom[k], y);
      }
  EXPECT_EQ(bottom[0], bottom[1]);
  const int small = bottom[0] - top[0] + 1, large = bottom[1] - top[1] + 1;
  EXPECT_NEAR(large, 3 * small, 3);
  ProcessResult bad = Generate(dir, font + "\t10\n", {"--runs"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("not FONT<TAB>POINTS<TAB>TEXT runs"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace tvkclitest
