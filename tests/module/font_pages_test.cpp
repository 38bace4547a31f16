// Fonts on the module road: a page whose lines are set in regular, bold
// and italic serif and in a fixed-pitch sans face, at 12 pt, comes back
// with host records whose style bits (and the serif lines' point sizes)
// follow the faces, and
// with PLYX font records (read by the reference tokenizer) whose serif and
// pitch answers follow them too.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/streams.h"
#include "doc/doc_services.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tests/doc/plyx_tokenizer.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr int kFormatPlyx = 1;
constexpr uint8_t kBold = 0x08, kItalic = 0x02;
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

std::vector<HostCharRecord> g_records;
std::string g_plyx;

void Capture(HostCharRecord* r) {
  if (g_records.empty()) {
    tvk::MemoryStream text;
    text.Setup(nullptr, 0, 0, 256);
    ASSERT_GT(tvk::DocumentWrite(&text.Callbacks(), kFormatPlyx, 1, 0, nullptr), 0);
    g_plyx.assign(reinterpret_cast<const char*>(text.ReadPosition()), text.DataEnd() - text.ReadPosition());
  }
  g_records.push_back(*r);
}

struct Face {
  const char* file;
  bool bold, italic, serif, fixed;
};
const Face kFaces[] = {
    {"DejaVuSerif.ttf", false, false, true, false},
    {"DejaVuSerif-Bold.ttf", true, false, true, false},
    {"DejaVuSerif-Italic.ttf", false, true, true, false},
    {"DejaVuSerif.ttf", false, false, true, false},
    {"DejaVuSerif-Bold.ttf", true, false, true, false},
    {"DejaVuSerif-Italic.ttf", false, true, true, false},
    {"DejaVuSansMono.ttf", false, false, false, true},
    {"DejaVuSansMono.ttf", false, false, false, true},
};
const char* const kWords[] = {"the",   "quick",  "brown",   "fox",   "jumps", "over",    "a",
                              "lazy",  "dog",    "while",   "seven", "bold",  "wizards", "quietly",
                              "judge", "boxing", "matches", "near",  "home"};

class FontPages : public tvk::testbench::ToolTest {
 protected:
  FontPages() : ToolTest("tools/pagegen/tarvisk-pagegen") {}
  void TearDown() override {
    TarviskQuit();
    ToolTest::TearDown();
  }
};

// The fonts the PLYX text defines, by index: (serif letter, pitch letter).
std::map<std::string, std::pair<std::string, std::string>> FontRecords(
    const std::vector<doctest::PlyxToken>& t) {
  std::map<std::string, std::pair<std::string, std::string>> fonts;
  for (const doctest::PlyxToken& r : t)
    if (r.kind == doctest::PlyxToken::kRecord && r.letter == 'f') fonts[r.args[0]] = {r.args[3], r.args[5]};
  return fonts;
}

TEST_F(FontPages, StyleBitsSizesAndFontRecordsFollowTheFacesOfTheLines) {
  {
    std::ofstream runs(Path("runs.txt"));
    for (size_t i = 0; i < std::size(kFaces); ++i) {
      runs << kFonts << kFaces[i].file << "\t12\t";
      for (int k = 0; k < 6; ++k) runs << (k ? " " : "") << kWords[(i * 3 + k) % std::size(kWords)];
      runs << "\n";
    }
  }
  const auto gen = Run("--runs --text " + At("runs.txt") + " -o " + At("page.pbm"));
  ASSERT_EQ(gen.status, 0) << gen.out;
  std::ifstream in(Path("page.pbm"), std::ios::binary);
  std::string magic;
  int width = 0, rows = 0;
  in >> magic >> width >> rows;
  in.get();
  std::vector<uint8_t> bits{std::istreambuf_iterator<char>(in), {}};
  tvkhost::Reset();
  tvkhost::SetDataDirectory(std::string(std::getenv("TVK_BUILD_DIR")) + "/data/");
  tvkhost::SetPage(bits.data(), width, rows, (width + 7) / 8, 300, 300);
  g_records.clear();
  int32_t stats[6] = {};
  ASSERT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, Capture, 0), 0);

  // Host records line by line: most characters of a line carry its style.
  size_t line = 0;
  int chars = 0, bold = 0, italic = 0, sized = 0;
  auto closeLine = [&] {
    ASSERT_LT(line, std::size(kFaces));
    SCOPED_TRACE("line " + std::to_string(line + 1) + " in " + kFaces[line].file);
    ASSERT_GT(chars, 15);
    EXPECT_GE((kFaces[line].bold ? bold : chars - bold) * 10, chars * 9);
    EXPECT_GE((kFaces[line].italic ? italic : chars - italic) * 10, chars * 9);
    // The size estimate reads heights as a book face has them: within 1 pt
    // for the serif face, whose x-height the estimate assumes.
    if (kFaces[line].serif) {
      EXPECT_GE(sized * 10, chars * 9) << "sizes within 1 pt of 12";
    }
    ++line;
    chars = bold = italic = sized = 0;
  };
  for (const HostCharRecord& r : g_records) {
    ++chars;
    bold += (r.style & kBold) != 0;
    italic += (r.style & kItalic) != 0;
    sized += r.pointSize >= 11 && r.pointSize <= 13;
    if (r.flags & kCharLineEnd) closeLine();
  }
  EXPECT_EQ(line, std::size(kFaces));

  // The PLYX text: each line's characters follow a 'c' naming a font whose
  // 'f' record has the face's serif and pitch letters.
  std::vector<doctest::PlyxToken> tokens;
  std::string error;
  ASSERT_TRUE(doctest::PlyxTokenize(g_plyx, tokens, error)) << error;
  const auto fonts = FontRecords(tokens);
  std::string current;
  size_t plyxLine = 0;
  int right = 0, total = 0;
  for (const doctest::PlyxToken& t : tokens) {
    if (t.kind == doctest::PlyxToken::kRecord && t.letter == 'c') current = t.args[0];
    if (t.kind == doctest::PlyxToken::kRecord && t.letter == 'y') ++plyxLine;
    if (t.kind != doctest::PlyxToken::kText || plyxLine >= std::size(kFaces)) continue;
    const auto f = fonts.find(current);
    ++total;
    right += f != fonts.end() && (f->second.first == "q") == kFaces[plyxLine].serif &&
             (f->second.second == "F") == kFaces[plyxLine].fixed;
  }
  EXPECT_GT(total, 100);
  EXPECT_GE(right * 10, total * 9) << "serif and pitch of the characters' fonts";
}

}  // namespace
