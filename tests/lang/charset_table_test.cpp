// "CharSetTable.chr": the record grammar, its limits and its end-of-data
// rules, checked through CharSetTableStrings.
#include <string>

#include "tests/lang/lang_fixture.h"

namespace tvk::langtest {
namespace {

class CharSetTableTest : public LangTest {
 protected:
  // Clears the loaded flag first, since the loader answers -1110 while it is set; this lets one
  // test load several tables in turn.
  int Load(const std::string& text) {
    StateVarSet(kStateWordVar, -static_cast<int32_t>(kStCharSetLoaded));
    return LoadBytes(CharSetTableLoad, Bytes(text.begin(), text.end()));
  }
  // Joins both lists with a bar, so "|" means both are empty. The buffers start uninitialised, so
  // the strings call has to terminate both even for a row outside the table.
  static std::string Lists(int n) {
    uint8_t a[257], b[257];
    CharSetTableStrings(n, a, b);
    return std::string(reinterpret_cast<char*>(a)) + "|" + reinterpret_cast<char*>(b);
  }
};

// Two records; the quote closing German's list 2 opens nothing further.
const std::string kTwoRecords =
    "CharSetTable=S=1\"English\" 0, 1, 0,\n61, the letter a\n62,\n\"\n\"\n\"German\" 0, 2, 0,\n"
    "e4,\nf6,\n\"\n\"\nfc,\n\"";

// Codes are hexadecimal and the second header number picks the row: 61 and 62 under row 1 give
// "ab" with an empty second list. The repeat through Load succeeds because it clears the flag; the
// direct LoadBytes does not, and is refused.
TEST_F(CharSetTableTest, RecordsFillTheirRows) {
  ASSERT_EQ(Load(kTwoRecords), 0);
  EXPECT_TRUE(StateWord() & kStCharSetLoaded);
  EXPECT_EQ(Lists(1), "ab|");
  EXPECT_EQ(Lists(2), "\xe4\xf6|\xfc");
  EXPECT_EQ(Lists(3), "|");
  EXPECT_EQ(Load(kTwoRecords), 0);
  EXPECT_EQ(LoadBytes(CharSetTableLoad, Bytes{'x'}), -1110) << "loaded twice";
}

// The cases share one table and their order matters: row 89 is filled by one case and must read
// empty after the next one fails, so a failed load may not leave earlier rows behind. A result of
// 0 does not imply loaded either: data ending between the two lists returns 0 with the flag clear
// and the row empty.
TEST_F(CharSetTableTest, EdgesAndLimits) {
  const std::string h = "CharSetTable=S=1\"";
  struct Case {
    const char* why;
    std::string text;
    int result;
    bool loaded;
    int row;
    std::string lists;
  } cases[] = {
      {"header only", h, 0, true, 1, "|"},
      {"no S after the first '='", "CharSetTable=T=1\"", -1100, false, 1, "|"},
      {"data ends inside the header", "CharSetTable=S", -1100, false, 1, "|"},
      {"data ends between list 1 and list 2", h + "X\" 0, 5, 0,\n41,\n\"", 0, false, 5, "|"},
      {"data ends inside list 2: the record is kept", h + "X\" 0, 5, 0,\n41,\n\"\n\"\n42,\n", 0, true, 5,
       "A|B"},
      {"a row whose flags word is 1", h + "X\" 1, 6, 0,\n41,\n\"\n\"\n\"", 0, true, 6, "|"},
      {"a code 0 ends the list", h + "X\" 0, 7, 0,\n41,\n0,\n42,\n\"\n\"\n\"", 0, true, 7, "A|"},
      {"row 89 is the last", h + "X\" 0, 89, 0,\n41,\n\"\n\"\n\"", 0, true, 89, "A|"},
      {"row 90 is outside the table", h + "X\" 0, 90, 0,\n41,\n\"\n\"\n\"", -1100, false, 89, "|"},
      {"a negative row", h + "X\" 0, -1, 0,\n41,\n\"\n\"\n\"", -1100, false, 0, "|"},
      {"a name of 31 characters", h + std::string(31, 'n') + "\" 0, 8, 0,\n41,\n\"\n\"\n\"", 0, true, 8,
       "A|"},
      {"a name of 32 characters", h + std::string(32, 'n') + "\" 0, 8, 0,\n41,\n\"\n\"\n\"", -1100, false, 8,
       "|"},
      {"a token of 256 characters", h + "X\" " + std::string(256, '1') + ", 8, 0,\n\"\n\"\n\"", -1100, false,
       8, "|"},
      {"a list of 256 codes",
       [&] {
         // Each line adds one code, so the list reaches 256 entries and the whole load fails with
         // -1100.
         std::string t = h + "X\" 0, 8, 0,\n";
         for (int i = 0; i < 256; ++i) t += "41,\n";
         return t + "\"\n\"\n\"";
       }(),
       -1100, false, 8, "|"},
      {"bytes of 0x80 and above end the data", h + "X\" 0, 9, 0,\n41,\n\"\n\"\n\"\xc4rger\"", 0, true, 9,
       "A|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Load(c.text), c.result);
    EXPECT_EQ((StateWord() & kStCharSetLoaded) != 0, c.loaded);
    EXPECT_EQ(Lists(c.row), c.lists);
  }
}

// A table is loaded first, so the empty lists come from the row number and not from missing data.
// 90 is the first number past the last row, 89.
TEST_F(CharSetTableTest, RowsOutsideTheTableGiveEmptyLists) {
  ASSERT_EQ(Load(kTwoRecords), 0);
  for (int n : {-1040, -1, 90, 1 << 20}) EXPECT_EQ(Lists(n), "|") << n;
}

}  // namespace
}  // namespace tvk::langtest
