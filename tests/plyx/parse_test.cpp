// Field parsing, and malformed or cut texts: the parse ends cleanly with
// the records read so far and never reads past the text (each case copies
// its text into a buffer of exactly its length).
#include <chrono>
#include <memory>

#include "module/plyx_fields.h"
#include "plyx_support.h"

namespace {

using tvk::PlyxCursor;
using tvk::PlyxField;

TEST(PlyxParseField, FieldsByType) {
  struct Case {
    const char* text;
    uint16_t type;
    ptrdiff_t used;
    int32_t value;
    const char* string;
  } cases[] = {
      {"\"ab\"\"c\";", tvk::kFieldString, 7, 0, "ab"},  // doubled quote ends the value
      {"\"\";", tvk::kFieldString, 2, 0, ""},
      {"\"x]y\";", tvk::kFieldString, 5, 0, "x]y"},  // separators inside a string are text
      {"\"a;b\"]", tvk::kFieldString, 5, 0, "a;b"},
      {"\"[g;1]\";", tvk::kFieldString, 7, 0, "[g;1]"},
      {"\"a\"\"b;c\"]", tvk::kFieldString, 8, 0, "a"},
      {"-2147483648]", tvk::kFieldInteger, 11, INT32_MIN, ""},
      {"2147483647;", tvk::kFieldInteger, 10, INT32_MAX, ""},
      {"0000000000000042;", tvk::kFieldInteger, 16, 42, ""},
      {"1A;", tvk::kFieldInteger, 2, 27, ""},  // bytes are not checked
      {";", tvk::kFieldInteger, 0, 0, ""},     // empty field
      {"H]", tvk::kFieldChar, 1, 'H', ""},
      {"x;", tvk::kFieldNone, 0, 0, ""},
      // the text ends inside the field, or the integer does not fit
      {"\"abc", tvk::kFieldString, -1, 0, ""},
      {"\"ab;c]", tvk::kFieldString, -1, 0, ""},
      {"\"ab\"\"", tvk::kFieldString, -1, 0, ""},
      {"123", tvk::kFieldInteger, -1, 0, ""},
      {"2147483648;", tvk::kFieldInteger, -1, 0, ""},
      {"-2147483649;", tvk::kFieldInteger, -1, 0, ""},
      {"99999999999999999999999;", tvk::kFieldInteger, -1, 0, ""},
      {"", tvk::kFieldChar, -1, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string s(c.text);
    auto buf = std::make_unique<uint8_t[]>(s.size() + 1);
    std::copy(s.begin(), s.end(), buf.get());
    PlyxCursor cursor{buf.get(), buf.get() + s.size()};
    PlyxField f;
    EXPECT_EQ(tvk::PlyxParseField(cursor, c.type, f), c.used) << c.text;
    if (c.used < 0) continue;
    EXPECT_EQ(cursor.pos, buf.get() + c.used) << c.text;
    EXPECT_EQ(f.value, c.value) << c.text;
    EXPECT_EQ(f.text, c.string) << c.text;
  }
}

TEST(PlyxParseField, StringsKeepAtMost255Bytes) {
  const std::string s = "\"" + std::string(300, 'a') + "\"]";
  PlyxCursor cursor{reinterpret_cast<const uint8_t*>(s.data()),
                    reinterpret_cast<const uint8_t*>(s.data()) + s.size()};
  PlyxField f;
  EXPECT_EQ(tvk::PlyxParseField(cursor, tvk::kFieldString, f), 302);
  EXPECT_EQ(f.text.size(), 255u);
}

TEST(SchemaFieldType, RowsAndDefaults) {
  EXPECT_EQ(tvk::SchemaFieldType('l', 0), tvk::kFieldString);
  EXPECT_EQ(tvk::SchemaFieldType('f', 2), tvk::kFieldChar);
  EXPECT_EQ(tvk::SchemaFieldType('t', 7), tvk::kFieldString);
  EXPECT_EQ(tvk::SchemaFieldType('t', 16), tvk::kFieldInteger);  // tenth on: integers
  EXPECT_EQ(tvk::SchemaFieldType('s', 9), tvk::kFieldNone);
  EXPECT_EQ(tvk::SchemaFieldType('W', 0), tvk::kFieldString);  // the last row
  EXPECT_EQ(tvk::SchemaFieldType('Z', 0), tvk::kFieldNone);    // no row
}

// Reads text from a buffer of exactly its length.
std::vector<HostCharRecord> ReadExact(const std::string& s) {
  std::vector<uint8_t> text(s.begin(), s.end());
  return plyxtest::Read(text);
}

const std::string kHead =
    "[p;1;P;0;S;0;0;254;254;0;0;0;0;1;1;2][t;1;0;0;0;C;\"\";\"\";\"\";0;0;0;0;0;0;0;0;0]"
    "[s;1;0;0;0;20;p;0][Y;1;1;4;20]a";

TEST(PlyxReadResults, MalformedTextsEndTheParseWithTheRecordsReadSoFar) {
  struct Case {
    const char* why;
    std::string tail;
    size_t records;
  } cases[] = {
      {"well formed", "[Y;6;1;9;20]b[y;0;0;20;1;H]", 2},
      {"record cut short", "[Y;6;1;9", 1},
      {"text ends before the character byte", "[Y;6;1;9;20]", 1},
      {"text ends after the letter", "[Y", 1},
      {"text ends on '['", "[", 1},
      {"integer too long", "[q;12345678901][Y;6;1;9;20]b", 1},
      {"string without its closing quote", "[f;1;\"Roman", 1},
      {"leader string cut", "[l;\"..", 1},
      {"text ends inside a line end", "[Y;6;1;9;20]b[y;0;0;20;1;H", 2},
      {"'g' ends the scan", "[g;0;0;0;0;0;R][Y;6;1;9;20]b", 1},
      {"'Z' ends the scan", "[Z[Y;6;1;9;20]b", 1},
      {"'[' as a character byte, then '[' as a letter", "[Y;6;1;9;20][[[Y;11;1;14;20]c", 3},
      {"a zone string holding a record does not end the scan",
       "[t;2;0;0;0;C;\"[g;1]\";\"\";\"\";0;0;0;0;0;0;0;0;0][Y;6;1;9;20]b", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadExact(kHead + c.tail).size(), c.records) << c.why;
  }
}

TEST(PlyxReadResults, EveryPrefixOfEveryFixtureReadsCleanly) {
  for (const char* name : {"worked_example", "table", "soft_hyphen", "leader", "strings", "limits"}) {
    const auto full = plyxtest::ReadBytes(plyxtest::DataPath(std::string(name) + ".plyx"));
    const size_t complete = plyxtest::Read(full).size();
    for (size_t n = 0; n <= full.size(); ++n) {
      std::vector<uint8_t> prefix(full.begin(), full.begin() + n);
      EXPECT_LE(plyxtest::Read(prefix).size(), complete) << name << " cut at " << n;
    }
  }
}

TEST(PlyxReadResults, NoTextGivesNoRecords) {
  tvk::SortedRecordList zones;
  std::vector<HostCharRecord> out(3);
  EXPECT_EQ(tvk::PlyxReadResults(nullptr, 0, zones, out, nullptr, nullptr), 1);
  EXPECT_TRUE(out.empty());
}

TEST(PlyxReadResults, HugeLeaderBudgetAllocatesOnlyTheDotsFound) {
  // 2147483647 spaces: a budget of 4 times that, with no dot in the bitmap.
  plyxtest::Bitmap bitmap(16, 16);
  CImage image = bitmap.Image();
  const std::string text = kHead +
                           "[f;1;\"R\";R;s;1000;V;16;0;0;10;100][c;1]"
                           "[Y;6;1;9;20]b[l;\".\";10;2147483647;2147483647]";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  const auto records = plyxtest::Read(bytes, &image);
  EXPECT_EQ(records.size(), 2u);
  EXPECT_LT(records.capacity(), 1000u);
}

TEST(PlyxReadResults, LeadersOverABlackPageScanOnlyTheirBand) {
  // A black 300-dpi page and 400 page-wide leaders on one line: each leader
  // reads its band (14 rows above and below the base line at 20), so the
  // dots stop there and the whole read stays fast.
  constexpr int kWidth = 2400, kRows = 3300, kLeaders = 400;
  plyxtest::Bitmap bitmap(kWidth, kRows);
  bitmap.Fill(0, 0, kWidth - 1, kRows - 1);
  CImage image = bitmap.Image();
  std::string text = kHead + "[f;1;\"R\";R;s;1000;V;16;0;0;10;100][c;1]";
  for (int i = 0; i < kLeaders; ++i) text += "[Y;6;1;9;20]b[l;\".\";0;" + std::to_string(kWidth) + ";1]";
  const auto start = std::chrono::steady_clock::now();
  const auto records = plyxtest::Read(plyxtest::Bytes(text), &image);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#if defined(__SANITIZE_ADDRESS__)
  const double limit = 30.0;  // the sanitizer build runs many times slower
#else
  const double limit = 2.0;  // the whole-column scan took about 6 s here
#endif
  EXPECT_LT(seconds, limit);
  int dots = 0;
  for (const HostCharRecord& r : records) {
    if (r.confidence != 20) continue;
    ++dots;
    EXPECT_LE(r.y + r.height, 20 + 14);
  }
  EXPECT_EQ(dots, kLeaders);
}

}  // namespace
