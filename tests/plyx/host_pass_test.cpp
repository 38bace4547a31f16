// Reader output through the lexicon pass and the zone values handed to the
// host, with the host stand-in's lexicon and zones.
#include "host/host_control.h"
#include "module/lexicon_pass.h"
#include "module/zone_assign.h"
#include "plyx_support.h"

namespace {

const std::string kHead =
    "[p;1;P;0;S;0;0;254;254;0;0;0;0;1;1;2][t;1;7;0;0;C;\"\";\"\";\"\";0;0;0;0;0;0;0;0;0]"
    "[f;1;\"R\";R;s;1016;F;0;0;0;10;100][c;1]";

std::vector<HostCharRecord> ReadText(const std::string& s) { return plyxtest::Read(plyxtest::Bytes(s)); }

class HostPass : public ::testing::Test {
 protected:
  void SetUp() override {
    tvkhost::Reset();
    tvkhost::SetLexicon({{u"HELLO", 5}});
  }
  void TearDown() override { tvkhost::Reset(); }
};

TEST_F(HostPass, WordsFoundInTheLexiconCarryItsResult) {
  // "HELLO WORLD" on one line, then "HEL-" / "LO" hyphenated by a soft
  // hyphen across a line end: the hyphen record is looked up as U+00AD.
  auto rs = ReadText(kHead +
                     "[s;1;0;0;0;20;p;0][q;900][Y;0;10;7;20]H[Y;8;10;15;20]E[Y;16;10;23;20]L"
                     "[Y;24;10;31;20]L[Y;32;10;39;20]O[h;40;10;0;1][Y;50;10;57;20]W[Y;58;10;65;20]O"
                     "[Y;66;10;73;20]R[Y;74;10;81;20]L[Y;82;10;89;20]D[y;0;0;20;1;H]"
                     "[s;1;0;0;1;50;p;0][Y;0;40;7;50]H[Y;8;40;15;50]E[Y;16;40;23;50]L[H][y;0;0;50;1;S]"
                     "[s;1;0;0;2;80;p;0][Y;0;70;7;80]L[Y;8;70;15;80]O[y;0;0;80;1;H]");
  ASSERT_EQ(rs.size(), 16u);
  tvk::LexiconPass(tvkhost::LexiconHandle(), rs);
  for (size_t k = 0; k < rs.size(); ++k) {
    const bool hello = k < 5 || k >= 10;  // HELLO, and HEL- LO
    EXPECT_EQ(rs[k].confidence, hello ? 9 : 9 | 0x80) << k;
    EXPECT_EQ(rs[k].lexiconResult, hello ? 5 : 0xFFFF) << k;
    EXPECT_EQ(rs[k].lexiconState, hello ? 0x0306 : 0x0300) << k;
    EXPECT_EQ(rs[k].reserved3, 0xFFFF) << k;
  }
  EXPECT_EQ(rs[13].hostCode, 0x202D);
  EXPECT_EQ(rs[13].flags, kCharLineEnd);
}

TEST_F(HostPass, ZoneValuesForTheHost) {
  auto rs = ReadText(kHead +
                     "[s;1;0;0;0;20;p;0][Y;110;110;119;119]a[Y;300;300;309;309]b"
                     "[Y;10;10;13;13]c[Y;195;120;204;129]d[y;0;0;20;1;H]");
  ASSERT_EQ(rs.size(), 4u);
  // No host zones: the reader's value, the order of the engine's zone.
  for (const auto& r : rs) EXPECT_EQ(tvk::HostZoneOfRecord(tvkhost::Image(), r), 7);

  tvkhost::SetZones({{100, 100, 200, 200, 1}, {150, 150, 400, 400, 2}});
  struct Case {
    const char* why;
    uint16_t zone;
  } cases[] = {
      {"centre inside the first zone", 0},
      {"inside the second only", 1},
      {"outside every zone", 0xFFFF},
      {"centre on the first zone's right edge", 0xFFFF},
  };
  for (size_t k = 0; k < rs.size(); ++k)
    EXPECT_EQ(tvk::HostZoneOfRecord(tvkhost::Image(), rs[k]), cases[k].zone) << cases[k].why;
}

}  // namespace

namespace {

TEST(UnreadableCharacters, AnEAfterABoxIsAnUnreadableCharacterNotABracket) {
  // "x", an unreadable character, a literal '[' and "y": the reader keeps
  // the unreadable one as 0x7F7F with confidence 0xFF, and '[[' as '['.
  auto rs = ReadText(kHead +
                     "[s;1;0;0;0;20;p;0][q;900][Y;0;10;7;20]x[q;0][Y;8;10;15;20][E"
                     "[q;900][Y;16;10;23;20][[[Y;24;10;31;20]y[y;0;0;20;1;H]");
  ASSERT_EQ(rs.size(), 4u);
  EXPECT_EQ(rs[0].hostCode & 0xFF, 'x');
  EXPECT_EQ(rs[1].hostCode, 0x7F7F);
  EXPECT_EQ(rs[1].confidence, 0xFF);
  EXPECT_EQ(rs[2].hostCode & 0xFF, '[');
  EXPECT_EQ(rs[3].hostCode & 0xFF, 'y');
  EXPECT_EQ(rs[3].flags, kCharLineEnd | kCharWordEnd);
}

}  // namespace
