// The document road: words from a scripted source through the producer,
// the receiver, formatting and the format-1 writer, held against the
// format's worked example, a reference tokenizer and the module's reader.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "doc/doc_model.h"
#include "doc/doc_services.h"
#include "module/host_code.h"
#include "module/plyx_reader.h"
#include "tests/doc/doc_fixture.h"
#include "tests/doc/plyx_tokenizer.h"
#include "tvk/defines.h"

namespace doctest {
namespace {

using DocRoad = DocTest;

// One zone, one line, the word "ok" with confidences 870 and 900; every
// number worked out by hand from the format's rules (254 dpi, so pixels and
// units agree):
// - the zone's region box is (100, 200)-(1100, 400); 't' carries the
//   formatted text box: top = baseline 279 - ascent of 10 pt (24) = 255,
//   bottom = 279 + descent (5) = 284, left and right the line's 120, 160;
// - 's' carries the zone's text left 120, the line's relative left 0, the
//   baseline back in page rows 255 + 24; 'y' the text right 160, the text
//   width 40 minus the relative right 40, and no next line (0 lines);
// - 'g' the flat slope 3810 and the page extent 2540 x 3300.
TEST_F(DocRoad, OneWordPageMatchesTheWorkedExampleByteForByte) {
  const int zone = AddZone({100, 200, 1100, 400}, 0);
  ASSERT_EQ(zone, 1);
  // The word with its two chunks of different confidences.
  struct TwoChars final : tvk::WordSource {
    tvk::WordReading o{reinterpret_cast<const uint8_t*>("o"), 1, 870, 0};
    tvk::WordReading k{reinterpret_cast<const uint8_t*>("k"), 1, 900, 0};
    tvk::WordChunkView chunks[2] = {{260, 279, 120, 139, 0, &o}, {250, 279, 142, 160, 0, &k}};
    tvk::TextLineView line{250, 279, 120, 160, 0, 0};
    tvk::ProducerWord word{250, 279, 120, 160, 0, 0, 0, 1, 279, 0, 0, 870, 0, chunks, 2, &line};
    int step = 0;
    int NextWord(tvk::ProducerWord** w, int* z) override {
      *z = 1;
      switch (step++) {
        case 0: *w = &word; return tvk::kWordReady;
        case 1: return tvk::kWordLineEnd;
        default: return tvk::kWordInputEnd;
      }
    }
    void Release(tvk::ProducerWord*) override {}
    int BaselineAt(const tvk::TextLineView&, int, int*) override { return 0; }
  } ok;
  const std::string text = Road(ok);
  const std::string expected =
      "\r\n[a;\"PLYX.12.0\";E;\"TVK12.6b\"]"
      "\r\n[d;\"\"]"
      "\r\n[p;1;P;0;S;0;0;254;254;0;0;2540;3300;1;1;2]"
      "\r\n[t;1;0;255;29;C;\"\";\"\";\"\";255;120;160;284;0;0;0;0;0]"
      "\r\n[f;0;\"<DEFAULT>\";R;s;2540;F;0;0;0;10;100]"
      "[e;1][O;1252;0][s;1;120;0;0;279;p;0][c;0]"
      "[q;870][Y;120;260;139;279]o[q;900][Y;142;250;160;279]k"
      "[y;160;0;279;0;H]\r\n"
      "\r\n[g;3810;0;0;2540;3300;R]\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(lastWrite_, static_cast<int>(expected.size()));
}

TEST_F(DocRoad, TheTitleOfTheDocumentIsWrittenWithItsQuotesDoubled) {
  const char title[] = "A \"quoted\" title";
  const tvk::PropRecord setting{50, 0, static_cast<int32_t>(sizeof title - 1), const_cast<char*>(title)};
  ASSERT_EQ(tvk::SettingsSet(1, &setting), 0);
  ASSERT_EQ(tvk::PlyxBeginDocument(), 0);
  tvk::PlyxWordSourceSet(nullptr);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  EXPECT_NE(Write(1).find("\r\n[d;\"A \"\"quoted\"\" title\"]\r\n"), std::string::npos);
}

// A character whose confidence lies outside the written range gets its own
// 'q', held to the range; otherwise a reader would give it the previous
// character's confidence.
TEST_F(DocRoad, EveryCharacterCarriesAConfidenceWithinTheRange) {
  const int zone = AddZone({100, 200, 1100, 400}, 0);
  FakeWordSource source({{zone, {{{{"ab", 700}, {"cd", 1000}}, 279, 120}}}});
  const std::string text = Road(source);
  const int upper = tvk::SettingGet(13);
  ASSERT_LT(upper, 1000);
  std::vector<int> written;
  for (size_t at = text.find("[q;"); at != std::string::npos; at = text.find("[q;", at + 1))
    written.push_back(std::atoi(text.c_str() + at + 3));
  EXPECT_EQ(written, (std::vector<int>{700, 700, upper, upper}));
}

TEST_F(DocRoad, FormatOneBeforeFormattingIsRefusedAndWritesNothing) {
  const int zone = AddZone({100, 200, 1100, 400}, 0);
  FakeWordSource source({{zone, {{{{"ab", 900}}, 279, 120}}}});
  tvk::PlyxWordSourceSet(&source);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  EXPECT_EQ(Write(1), "");
  EXPECT_EQ(lastWrite_, tvk::kErrState);
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  EXPECT_NE(Write(1), "");
  EXPECT_EQ(Write(3), "");  // format 3 after formatting
  EXPECT_EQ(lastWrite_, tvk::kErrInvalidArgument);
}

// What a reader of the tokens sees of the text: per zone ('e'), lines of
// words; unreadable characters as '?', soft hyphens as '-'.
std::vector<std::vector<std::string>> LinesOf(const std::vector<PlyxToken>& tokens) {
  std::vector<std::vector<std::string>> lines;
  bool inLine = false;
  for (const PlyxToken& t : tokens) {
    if (t.kind == PlyxToken::kLineEnd) {
      EXPECT_FALSE(inLine) << "line end inside a text line";
      continue;
    }
    if (t.kind == PlyxToken::kText) {
      EXPECT_TRUE(inLine) << "text outside a line";
      if (inLine) lines.back().back() += static_cast<char>(t.byte);
      continue;
    }
    switch (t.letter) {
      case 's':
        lines.push_back({""});
        inLine = true;
        break;
      case 'y': inLine = false; break;
      case 'h':
        if (inLine) lines.back().push_back("");
        break;
      case 'E':
        if (inLine) lines.back().back() += '?';
        break;
      case 'H':
        if (inLine) lines.back().back() += '-';
        break;
      default: break;
    }
  }
  return lines;
}

const std::vector<FakeZone> RichPage(int z1, int z2) {
  const std::string unreadable = std::string("x") + '\x02' + "y";
  const std::string softHyphen = std::string("hy") + '\xAD';
  return {
      {z1,
       {{{{"Say", 900}, {"\"hi\";", 850}, {"[g]", 700}}, 300, 150},
        {{{unreadable, 600}, {softHyphen, 880}}, 360, 150},
        {{{"end.", 990}}, 420, 150}}},
      {z2, {{{{"two", 910}, {"zones", 920}}, 900, 1300}}},
  };
}

TEST_F(DocRoad, RichPagesPassTheReferenceTokenizer) {
  const int z1 = AddZone({100, 250, 1200, 450}, 0);
  const int z2 = AddZone({1250, 850, 2400, 950}, 1);
  // A zone string with quotes, a ';' and record-like brackets.
  const tvk::PropRecord note{17, 0, 14, const_cast<char*>("a \"[g;1]\" note")};
  ASSERT_GT(tvk::RegionPropsSet(z1, 1, &note, nullptr), 0);
  FakeWordSource source(RichPage(z1, z2));
  const std::string text = Road(source);
  std::vector<PlyxToken> tokens;
  std::string error;
  ASSERT_TRUE(PlyxTokenize(text, tokens, error)) << error << "\n" << text;
  const auto lines = LinesOf(tokens);
  const std::vector<std::vector<std::string>> expected = {
      {"Say", "\"hi\";", "[g]"}, {"x?y", "hy-"}, {"end."}, {"two", "zones"}};
  EXPECT_EQ(lines, expected) << text;
  int zoneRecords = 0, fonts = 0;
  for (const PlyxToken& t : tokens) {
    if (t.kind != PlyxToken::kRecord) continue;
    if (t.letter == 't') {
      ++zoneRecords;
      if (t.args[0] == std::to_string(z1)) {
        EXPECT_EQ(t.args[5], "a \"[g;1]\" note");
      }
    }
    fonts += t.letter == 'f';
  }
  EXPECT_EQ(zoneRecords, 2);
  EXPECT_EQ(fonts, 1);
  EXPECT_EQ(source.handedOut(), source.released());
}

// The letters, text bytes and underline toggles of the text lines, in order.
std::string RunsOf(const std::vector<PlyxToken>& tokens) {
  std::string out;
  for (const PlyxToken& t : tokens) {
    if (t.kind == PlyxToken::kText) out += static_cast<char>(t.byte);
    if (t.kind == PlyxToken::kRecord && (t.letter == 'U' || t.letter == 'h'))
      out += t.letter == 'U' ? "|" : " ";
  }
  return out;
}

TEST_F(DocRoad, UnderlinedWordsCloseBeforeTrailingPunctuationAndAroundGaps) {
  const int zone = AddZone({100, 250, 1200, 450}, 0);
  FakeWordSource source(
      {{zone,
        {{{{"see", 900, tvk::kWordUnderlined}, {"this,", 900, tvk::kWordUnderlined}}, 300, 150},
         {{{"plain", 900}}, 360, 150}}}});
  const std::string text = Road(source);
  std::vector<PlyxToken> tokens;
  std::string error;
  ASSERT_TRUE(PlyxTokenize(text, tokens, error)) << error;
  // The space between the underlined words is not underlined; the comma
  // follows the closing toggle.
  EXPECT_EQ(RunsOf(tokens), "|see| |this|,plain") << text;
  tvk::SortedRecordList zones;
  std::vector<HostCharRecord> records;
  tvk::PlyxReadResults(reinterpret_cast<const uint8_t*>(text.data()), text.size(), zones, records, nullptr,
                       nullptr);
  std::string chars;
  for (const HostCharRecord& r : records) chars += static_cast<char>(r.hostCode & 0xFF);
  EXPECT_EQ(chars, "seethis,plain");
}

TEST_F(DocRoad, FormatFourWritesZoneStartsParagraphsAndSpacesBetweenWords) {
  const int z1 = AddZone({100, 250, 1200, 450}, 0);
  const int z2 = AddZone({1250, 850, 2400, 950}, 1);
  FakeWordSource source(RichPage(z1, z2));
  tvk::PlyxWordSourceSet(&source);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  const std::string text = Write(4);
  std::vector<PlyxToken> tokens;
  std::string error;
  ASSERT_TRUE(PlyxTokenize(text, tokens, error)) << error << "\n" << text;
  std::string words;
  int zoneStarts = 0, paragraphs = 0, lineEnds = 0;
  bool header = false;
  for (const PlyxToken& t : tokens) {
    if (t.kind == PlyxToken::kText) words += static_cast<char>(t.byte);
    if (t.kind != PlyxToken::kRecord) continue;
    header = header || (t.letter == 'a' && t.args[1] == "P");
    zoneStarts += t.letter == 'D';
    paragraphs += t.letter == 'P';
    lineEnds += t.letter == 'N';
    if (t.letter == 'E') words += '?';
    if (t.letter == 'H') words += '-';
  }
  EXPECT_TRUE(header);
  EXPECT_EQ(zoneStarts, 2);
  EXPECT_EQ(paragraphs, 2);  // the hyphenated lines of the first zone form one paragraph
  EXPECT_EQ(lineEnds, 4);
  EXPECT_EQ(words, "Say \"hi\"; [g]x?y hy-end.two zones");
}

TEST_F(DocRoad, FiftyPagesInOneEngineLeaveNoRecordsBehind) {
  int live = -1;
  for (int page = 0; page < 50; ++page) {
    const int z1 = AddZone({100, 250, 1200, 450}, 0);
    const int z2 = AddZone({1250, 850, 2400, 950}, 1);
    FakeWordSource source(RichPage(z1, z2));
    ASSERT_FALSE(Road(source).empty());
    ASSERT_EQ(tvk::PageClose(), 0);
    if (live < 0) live = tvk::PoolsLiveCount(~0u);
    EXPECT_EQ(tvk::PoolsLiveCount(~0u), live) << "page " << page;
    ASSERT_EQ(tvk::PageOpen(), 0);
  }
}

TEST_F(DocRoad, ConsecutiveLinesOfAZoneGetRisingBaselines) {
  const int zone = AddZone({100, 250, 1200, 450}, 0);
  FakeWordSource source({{zone, {{{{"one", 900}}, 300, 150}, {{{"two", 900}}, 300, 150}}}});
  tvk::PlyxWordSourceSet(&source);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  const tvk::DocZone* z = tvk::ZoneFindById(zone);
  ASSERT_NE(z, nullptr);
  ASSERT_NE(z->lineHead, nullptr);
  ASSERT_NE(z->lineHead->next, nullptr);
  EXPECT_EQ(z->lineHead->baseline, 300);
  EXPECT_EQ(z->lineHead->next->baseline, 301);
}

struct HostChar {
  uint16_t code;
  uint8_t flags;
  uint16_t zone;
};

TEST_F(DocRoad, HostRecordsCarryCharactersWordEndsLineEndsAndZones) {
  const int z1 = AddZone({100, 250, 1200, 450}, 0);
  const int z2 = AddZone({1250, 850, 2400, 950}, 1);
  const std::string unreadable = std::string("x") + '\x02' + "y";
  const std::string softHyphen = std::string("hy") + '\xAD';
  // A word value of 0 masks the word: its characters reach the host unreadable.
  FakeWordSource source({{z1,
                          {{{{"ab", 900}, {"c", 900}}, 300, 150},
                           {{{unreadable, 600}, {"no", 0}}, 360, 150},
                           {{{softHyphen, 880}}, 420, 150}}},
                         {z2, {{{{"[d", 910}}, 900, 1300}}}});
  const std::string text = Road(source);
  tvk::SortedRecordList zones;
  std::vector<HostCharRecord> records;
  ASSERT_EQ(tvk::PlyxReadResults(reinterpret_cast<const uint8_t*>(text.data()), text.size(), zones, records,
                                 nullptr, nullptr),
            1);
  std::vector<HostChar> got;
  for (const HostCharRecord& r : records) got.push_back({r.hostCode, r.flags, r.zone});
  constexpr uint8_t kWord = kCharWordEnd, kLine = kCharLineEnd | kCharWordEnd;
  auto code = [](char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); };
  const std::vector<HostChar> expected = {
      {code('a'), 0, 0},
      {code('b'), kWord, 0},
      {code('c'), kLine, 0},
      {code('x'), 0, 0},
      {tvk::kHostCodeNone, 0, 0},
      {code('y'), kWord, 0},
      {tvk::kHostCodeNone, 0, 0},
      {tvk::kHostCodeNone, kLine, 0},
      {code('h'), 0, 0},
      {code('y'), 0, 0},
      {tvk::kHostCodeHyphen, kCharLineEnd, 0},
      {code('['), 0, 1},
      {code('d'), kLine, 1},
  };
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code & 0xFF, expected[i].code & 0xFF) << "record " << i << "\n" << text;
    EXPECT_EQ(got[i].flags, expected[i].flags) << "record " << i;
    EXPECT_EQ(got[i].zone, expected[i].zone) << "record " << i;
  }
  EXPECT_EQ(got[4].code, tvk::kHostCodeNone);
  EXPECT_EQ(records[4].confidence, 0xFF);
}

}  // namespace
}  // namespace doctest
