// Hand-written PLYX fixtures read into host records and dumped as "LCS2"
// files. Each dump must equal its golden file, and each golden file must
// decode to the records written out below, worked out by hand from the
// fixture (boxes are inclusive pixel boxes: width = right - left + 1).
#include "plyx_support.h"

namespace {

using plyxtest::Rec;

constexpr uint16_t C(char c) { return static_cast<uint16_t>(0x2000 | static_cast<uint8_t>(c)); }
constexpr uint16_t kHyphen = 0x202D;
constexpr uint8_t kW = 4;   // word ends after the record
constexpr uint8_t kLW = 5;  // line and word end
constexpr uint8_t kL = 1;   // line ends, the word goes on

struct Fixture {
  const char* name;
  bool bitmap;  // read leader dots from LeaderBitmap()
  std::vector<Rec> expected;
};

// Dots and dashes for leader.plyx (64 x 48 pixels). Line 1 (base row 20):
// the band starts 14 rows above it (font size measure 16: 7 * 16 / 8), so
// dots lie at rows 11-12 (the first reaching row 14); one single-column
// speck is no dot. Line 2 (base row 44): five dashes, the last one ending
// at the bitmap's right edge while the leader reaches far beyond it.
plyxtest::Bitmap LeaderBitmap() {
  plyxtest::Bitmap b(64, 48);
  b.Fill(12, 11, 13, 14);
  for (int x : {18, 24, 30, 36}) b.Fill(x, 11, x + 1, 12);
  b.Fill(42, 11, 42, 11);
  for (int x : {24, 32, 40, 48, 60}) b.Fill(x, 35, x + 3, 36);
  return b;
}

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> f = {
      // One zone, one line at 300 dpi: base line 254/254 inch = row 300;
      // confidence (999 - 870) / 10 = 12 and (999 - 900) / 10 = 9.
      {"worked_example",
       false,
       {
           //  x    y   w   h  base sp code    src zone conf sty pt flags
           {200, 280, 16, 21, 21, 0, C('o'), 0, 0, 12, 0, 10, 0},
           {218, 270, 15, 31, 31, 0, C('k'), 0, 0, 9, 0, 10, kLW},
       }},
      // Zones come out by order value (5: D E, then 4: C read after the
      // table with the same order, then the table 1 whose cell 3 took
      // A B); the 's' naming the unknown zone 9 adds no line.
      {"table",
       false,
       {
           {10, 110, 8, 11, 11, 0, C('D'), 0, 3, 0, 0, 10, 0},
           {30, 110, 8, 11, 11, 0, C('E'), 0, 3, 0, 0, 10, kLW},
           {10, 70, 8, 11, 11, 0, C('C'), 0, 5, 0, 0, 10, kLW},
           {10, 30, 8, 11, 11, 0, C('A'), 0, 5, 0, 0, 10, 0},
           {20, 30, 8, 11, 11, 0, C('B'), 0, 5, 0, 0, 10, kLW},
       }},
      // Soft hyphens at line ends: the hyphen follows the character, is
      // 2 * height wide without a font (the unknown font 99 leaves none)
      // and 1016 * 254 / 25400 = 10 wide with font 1, and ends the line but
      // not the word. It takes no space before it from W. After a '-' no
      // hyphen is added; the '-' itself ends the line.
      {"soft_hyphen",
       false,
       {
           {10, 10, 8, 11, 11, 0, C('H'), 0, 0, 0, 0, 10, 0},
           {20, 10, 8, 11, 11, 0, C('E'), 0, 0, 0, 0, 10, 0},
           {30, 10, 8, 11, 11, 0, C('L'), 0, 0, 0, 0, 10, 0},
           {38, 10, 22, 11, 11, 0, kHyphen, 0, 0, 0, 0, 10, kL},
           {10, 40, 8, 11, 11, 0, C('L'), 0, 0, 0, 0, 10, 0},
           {20, 40, 8, 11, 11, 0, C('O'), 0, 0, 0, 0, 10, kW},
           {40, 40, 8, 11, 11, 1, C('W'), 0, 0, 0, 0, 10, 0},
           {48, 40, 22, 11, 11, 0, kHyphen, 0, 0, 0, 0, 10, kL},
           {10, 70, 8, 11, 11, 0, C('c'), 0, 0, 0, 0, 12, 0},
           {20, 70, 8, 11, 11, 0, C('o'), 0, 0, 0, 0, 12, 0},
           {30, 74, 6, 3, 7, 0, kHyphen, 0, 0, 0, 0, 12, kL},
           {10, 100, 8, 11, 11, 0, C('o'), 0, 0, 0, 0, 12, 0},
           {20, 100, 8, 11, 11, 0, C('p'), 0, 0, 0, 0, 12, 0},
           {28, 100, 10, 11, 11, 0, kHyphen, 0, 0, 0, 0, 12, kL},
       }},
      // Leaders at 254 dpi (1/254 inch = 1 pixel). Line 1: x0 = 8 + 1, 40
      // columns, budget 4 * 1: the first four dots; the first is more than
      // b = 3 * 14 / 8 = 5 columns after A, so one space; the gap after the
      // last (49 - 32 > 5) gives '7' a space. Line 2: budget 4 * 2, all five
      // dashes, the last clipped at column 63; it ends line and word.
      // Dots carry confidence 20, base row - dot top, and the zone's order.
      {"leader",
       true,
       {
           {2, 10, 4, 11, 11, 0, C('A'), 0, 2, 0, 0, 10, kW},
           {12, 11, 2, 4, 9, 1, C('.'), 0, 2, 20, 0, 0, 0},
           {18, 11, 2, 2, 9, 0, C('.'), 0, 2, 20, 0, 0, 0},
           {24, 11, 2, 2, 9, 0, C('.'), 0, 2, 20, 0, 0, 0},
           {30, 11, 2, 2, 9, 0, C('.'), 0, 2, 20, 0, 0, kW},
           {52, 10, 5, 11, 11, 1, C('7'), 0, 2, 0, 0, 10, kLW},
           {2, 34, 4, 11, 11, 0, C('B'), 0, 2, 0, 0, 10, kW},
           {24, 35, 4, 2, 9, 1, kHyphen, 0, 2, 20, 0, 0, 0},
           {32, 35, 4, 2, 9, 0, kHyphen, 0, 2, 20, 0, 0, 0},
           {40, 35, 4, 2, 9, 0, kHyphen, 0, 2, 20, 0, 0, 0},
           {48, 35, 4, 2, 9, 0, kHyphen, 0, 2, 20, 0, 0, 0},
           {60, 35, 4, 2, 9, 0, kHyphen, 0, 2, 20, 0, 0, kLW},
       }},
      // Strings run to their closing quote and keep what precedes the first
      // quote: the underlined "_" leader becomes 3 spaces before b; """_" is
      // an empty leader string, so a real leader after b (no bitmap: no
      // dots, but a gap 49 - 40 > 5 before c); the zone string "[x" starts
      // no record, and font 2's name "Odd]name" does not end its record, so
      // d is bold (0x08) at 14 points.
      {"strings",
       false,
       {
           {2, 10, 8, 11, 11, 0, C('a'), 0, 0, 0, 0, 12, kW},
           {32, 10, 8, 11, 11, 3, C('b'), 0, 0, 0, 0x80, 12, kW},
           {52, 10, 8, 11, 11, 1, C('c'), 0, 0, 0, 0, 12, 0},
           {62, 10, 8, 11, 11, 0, C('d'), 0, 0, 0, 0x08, 14, kLW},
       }},
      // 32-bit limits: values land in the 16-bit record fields modulo 2^16
      // (order 2147483647 -> 0xFFFF, x 65536 -> 0, y -1 -> 65535, widths
      // from the full differences); confidence 2147483647 -> 0, -2147483648
      // -> 99; 2147483647 spaces saturate at 65535; the too long integer
      // 2147483648 ends the parse, so 'f' and the line end are never read.
      {"limits",
       false,
       {
           {0, 65535, 10, 10, 22, 0, C('a'), 0, 0xFFFF, 0, 0, 10, 0},
           {0, 0, 10, 11, 21, 0, C('b'), 0, 0xFFFF, 99, 0, 10, kW},
           {100, 0, 10, 11, 21, 65535, C('c'), 0, 0xFFFF, 99, 0, 10, 0},
           {110, 0, 10, 11, 21, 0, C('d'), 0, 0xFFFF, 0, 0, 10, 0},
           {120, 0, 10, 11, 21, 0, C('e'), 0, 0xFFFF, 99, 0, 10, 0},
       }},
  };
  return f;
}

class Golden : public ::testing::TestWithParam<Fixture> {};

TEST_P(Golden, DumpMatchesGoldenFileAndGoldenFileMatchesExpectedRecords) {
  const Fixture& f = GetParam();
  plyxtest::Bitmap bitmap = LeaderBitmap();
  CImage image = bitmap.Image();
  const std::string dump = plyxtest::OutputDir() + "plyx_" + f.name;
  const auto text = plyxtest::ReadBytes(plyxtest::DataPath(std::string(f.name) + ".plyx"));
  const auto records = plyxtest::Read(text, f.bitmap ? &image : nullptr, dump.c_str());
  EXPECT_EQ(image.lockCount, 0);
  std::vector<Rec> got;
  for (const auto& r : records) got.push_back(plyxtest::FromRecord(r));
  EXPECT_EQ(got, f.expected);

  const std::string goldenPath = plyxtest::DataPath(std::string(f.name) + ".lcs");
  const std::vector<uint8_t> golden = plyxtest::ReadBytes(goldenPath);
  ASSERT_FALSE(golden.empty()) << "missing " << goldenPath;
  EXPECT_EQ(plyxtest::DecodeLcs(golden), f.expected) << "golden file " << goldenPath;
  EXPECT_EQ(plyxtest::ReadBytes(dump + ".lcs"), golden) << "fresh dump in " << dump << ".lcs";
}

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

INSTANTIATE_TEST_SUITE_P(Fixtures, Golden, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LcsDump, AFileThatCannotBeCreatedAnswersZeroAndHandsOutNothing) {
  tvk::SortedRecordList zones;
  std::vector<HostCharRecord> out;
  const auto text = plyxtest::ReadBytes(plyxtest::DataPath("worked_example.plyx"));
  EXPECT_EQ(tvk::PlyxReadResults(text.data(), text.size(), zones, out, nullptr, "/nonexistent-dir/x"), 0);
  EXPECT_TRUE(out.empty());
}

}  // namespace
