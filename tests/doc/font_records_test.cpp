// Font records on the document road: a word's font is named by 'c' before
// its characters (and before a leader), every font named is defined by an
// 'f' record after the font pass, with its name, style and pitch letters
// from the font's attributes; the module's reader brings the fonts back into
// the host records' style bits and point sizes, and counts a leader's
// spaces by its font's pitch.
#include <gtest/gtest.h>

#include <cstring>

#include "module/plyx_reader.h"
#include "tests/doc/doc_fixture.h"
#include "tests/doc/plyx_tokenizer.h"

namespace doctest {
namespace {

using FontRecords = DocTest;

// Value initialisation zeroes the whole view, so copying at most one byte less than the array
// holds leaves the family name terminated.
tvk::FontView Font(const char* family, int points, int width, bool bold, bool italic, bool serif,
                   bool fixed) {
  tvk::FontView f{};
  std::strncpy(f.family, family, sizeof f.family - 1);
  f.pointSize = points;
  f.widthPercent = width;
  // The leader test below divides by 2540, so it depends on this value for a fixed-pitch font.
  f.pitch = fixed ? 2540 : 2000;
  f.metric[0] = 30, f.metric[1] = 29, f.metric[2] = 21;
  f.bold = bold, f.italic = italic, f.serif = serif, f.fixedPitch = fixed;
  return f;
}

std::vector<PlyxToken> Tokens(const std::string& text) {
  std::vector<PlyxToken> tokens;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. On bad text the failure is reported and the tokens gathered so far go back to the
  // caller.
  EXPECT_TRUE(PlyxTokenize(text, tokens, error)) << error << "\n" << text;
  return tokens;
}

TEST_F(FontRecords, FontsAreNamedBeforeTheirWordsAndDefinedWithTheirAttributes) {
  const int zone = AddZone({100, 250, 2400, 700}, 0);
  // "heavy" and "more" share font 3, so the second must bring no new change. "none" names font 9,
  // which SetFonts leaves out, so FontGet returns false for it.
  FakeWordSource source(
      {{zone,
        {{{{"plain", 900, 0, 0, -1, 2}, {"heavy", 900, 0, 0, -1, 3}, {"more", 900, 0, 0, -1, 3}}, 300, 150},
         {{{"narrow", 900, 0, 0, -1, 4}, {"big", 900, 0, 0, -1, 5}, {"none", 900, 0, 0, -1, 9}},
          400,
          150}}}});
  source.SetFonts({{2, Font("T", 10, 100, false, false, true, false)},
                   {3, Font("H", 12, 150, true, true, false, false)},
                   {4, Font("T", 10, 75, false, false, true, false)},
                   {5, Font("H", 24, 100, false, false, false, true)}});
  const std::string text = Road(source);
  EXPECT_GE(source.fontPasses(), 2) << "before each line start and at the page's end";
  struct Defined {
    std::string name, style, serif, pitch, points;
  };
  // Keyed by the font id as text; a later 'f' record for the same id would replace the earlier
  // one.
  std::map<std::string, Defined> fonts;
  std::vector<std::string> named;
  for (const PlyxToken& t : Tokens(text)) {
    if (t.kind != PlyxToken::kRecord) continue;
    if (t.letter == 'f') fonts[t.args[0]] = {t.args[1], t.args[2], t.args[3], t.args[5], t.args[9]};
    if (t.letter == 'c') named.push_back(t.args[0]);
  }
  const std::vector<std::string> changes = {"2", "3", "4", "5"};
  EXPECT_EQ(named, changes) << "one change per font; the unknown font 9 is never named\n" << text;
  // The expected name carries a suffix: E at width 150 and C at width 75. Font 5 also expects C
  // although its width is 100; it is the one fixed-pitch font here. T stands against R for bold
  // italic, q against s for serif, F against V for fixed pitch.
  const struct {
    const char* id;
    Defined f;
  } cases[] = {{"2", {"T", "R", "q", "V", "10"}},
               {"3", {"HE", "T", "s", "V", "12"}},
               {"4", {"TC", "R", "q", "V", "10"}},
               {"5", {"HC", "R", "s", "F", "24"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("font ") + c.id);
    // Checked first because operator[] on the map would insert an empty entry for a missing font.
    ASSERT_TRUE(fonts.count(c.id));
    const Defined& d = fonts[c.id];
    EXPECT_EQ(d.name, c.f.name);
    EXPECT_EQ(d.style, c.f.style);
    EXPECT_EQ(d.serif, c.f.serif);
    EXPECT_EQ(d.pitch, c.f.pitch);
    EXPECT_EQ(d.points, c.f.points);
  }

  tvk::SortedRecordList zones;
  std::vector<HostCharRecord> records;
  ASSERT_EQ(tvk::PlyxReadResults(reinterpret_cast<const uint8_t*>(text.data()), text.size(), zones, records,
                                 nullptr, nullptr),
            1);
  // The indexes below rest on word spaces and line changes taking no record: "plain" fills 0 to 4,
  // "heavy" 5 to 9, "more" 10 to 13, "narrow" 14 to 19, and "big" starts at 20.
  ASSERT_GE(records.size(), 20u);
  constexpr uint8_t kBold = 0x08, kItalic = 0x02;
  EXPECT_EQ(records[0].style, 0);
  EXPECT_EQ(records[0].pointSize, 10);
  EXPECT_EQ(records[5].style, kBold | kItalic) << "'T': bold and italic";
  EXPECT_EQ(records[5].pointSize, 12);
  EXPECT_EQ(records[20].pointSize, 24) << "\"big\"";
}

TEST_F(FontRecords, ALeaderIsCountedInSpacesOfItsFontsPitch) {
  const int zone = AddZone({100, 250, 2400, 450}, 0);
  constexpr uint16_t kLeader = 0x100;
  // A leader word of ten dots (230 pixels, at 254 dpi 0.9 inch): nine
  // spaces of a font of pitch 2540 (a tenth of an inch).
  FakeWordSource source(
      {{zone,
        {{{{"Chapter", 900, 0, 0, -1, 2}, {"..........", 900, kLeader, 0, 330, 2}, {"27", 900, 0, 0, 620, 2}},
          300,
          150}}}});
  source.SetFonts({{2, Font("C", 10, 100, false, false, false, true)}});
  const std::string text = Road(source);
  int leaders = 0;
  // The comparison binds tighter than +=, so each token adds 0 or 1.
  for (const PlyxToken& t : Tokens(text)) leaders += t.kind == PlyxToken::kRecord && t.letter == 'l';
  EXPECT_EQ(leaders, 1) << text;
  tvk::SortedRecordList zones;
  std::vector<HostCharRecord> records;
  ASSERT_EQ(tvk::PlyxReadResults(reinterpret_cast<const uint8_t*>(text.data()), text.size(), zones, records,
                                 nullptr, nullptr),
            1);
  // The first zone is dereferenced next, so an empty list has to stop the test here.
  ASSERT_FALSE(zones.begin() == zones.end());
  const tvk::ZoneRecord& z = *zones.begin()->second;
  const tvk::CharRecord* leader = nullptr;
  for (const auto& c : z.chars)
    if (c->leader) leader = c.get();
  ASSERT_NE(leader, nullptr) << text;
  ASSERT_NE(leader->font, nullptr) << "the leader knows its font";
  const int64_t width = leader->leader->Int(2);  // 1/254 inch
  ASSERT_GE(width * 100 / 2540, 2) << "more than the one space a leader without a font counts";
  // The division comes before the factor of four, so part spaces are dropped first. A width of 227
  // gives 22700 / 2540 = 8 spaces and 32 records; multiplying first would give 35.
  EXPECT_EQ(leader->leaderBudget, 4 * (width * 100 / 2540)) << "four records a space of the font's pitch";
}

}  // namespace
}  // namespace doctest
