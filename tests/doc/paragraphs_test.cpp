// Paragraph reconstruction on pages of known structure, run through the
// producer and the formatting driver, and the classifiers and descriptor
// rules it decides with.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doc/doc_helpers.h"
#include "doc/para_classifiers.h"
#include "doc/para_descriptors.h"
#include "doc/para_nodes.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

using Paragraphs = DocTest;

constexpr int16_t kLeft = 150, kSpacing = 60;

// A line of words whose letters fill width characters (words of 5 letters
// and a last one of what is left); after a label the first word is capitalised.
FakeLine TextLine(int16_t baseline, int16_t left, int letters, const std::string& first = "") {
  FakeLine line{{}, baseline, left};
  if (!first.empty()) {
    line.words.push_back({first, 900});
    letters -= static_cast<int>(first.size()) + 1;
  }
  while (letters > 0) {
    const int n = letters >= 7 ? 5 : letters;
    std::string word(static_cast<size_t>(n), 'a');
    if (!first.empty() && line.words.size() == 1) word[0] = 'A';
    line.words.push_back({word, 900});
    letters -= n + 1;
  }
  return line;
}

struct Para {
  int16_t indent;            // first-line indent in pixels
  std::vector<int> letters;  // letters of each line
  std::string label = "";    // a list label before the first line's words
  int16_t gapBefore = 0;     // extra space above the paragraph
};

FakeZone Layout(int zone, const std::vector<Para>& paras) {
  FakeZone z{zone, {}};
  int16_t baseline = 300;
  for (const Para& p : paras) {
    baseline = static_cast<int16_t>(baseline + p.gapBefore);
    for (size_t i = 0; i < p.letters.size(); ++i) {
      const int16_t left = static_cast<int16_t>(kLeft + (i == 0 ? p.indent : 0));
      z.lines.push_back(TextLine(baseline, left, p.letters[i], i == 0 ? p.label : ""));
      baseline = static_cast<int16_t>(baseline + kSpacing);
    }
  }
  return z;
}

// The number of lines of each paragraph the analysis left on the zone.
std::vector<int> ParagraphLengths(int zone) {
  std::vector<int> lengths;
  const tvk::DocZone* z = tvk::ZoneFindById(zone);
  for (const tvk::ParaNode* n = z->paragraphs; n; n = n->next) {
    EXPECT_EQ(n->cands->next, nullptr) << "one candidate is kept per paragraph";
    int count = 1;
    for (const tvk::DocLine* l = n->first; l != n->cands->current; l = tvk::ZoneNextVisibleLine(l)) ++count;
    lengths.push_back(count);
  }
  return lengths;
}

std::vector<int> EndFlags(int zone) {
  std::vector<int> ends;
  for (const tvk::DocLine* l = tvk::ZoneFindById(zone)->lineHead; l; l = l->next)
    if (l->flags & tvk::kLfParagraphEnd) ends.push_back(l->ordinal);
  return ends;
}

struct PageCase {
  const char* name;
  std::vector<Para> paras;
  std::vector<int> expected;  // lines per paragraph
};

TEST_F(Paragraphs, KnownStructuresComeOutAsTheirParagraphs) {
  const std::vector<PageCase> cases = {
      {"first-line indents",
       {{60, {40, 44, 44, 43, 20}}, {60, {40, 44, 43, 44, 25}}, {60, {40, 43, 44, 12}}},
       {5, 5, 4}},
      {"blank lines between flush paragraphs",
       {{0, {44, 44, 43, 18}}, {0, {43, 44, 44, 30}, "", kSpacing}, {0, {44, 44, 10}, "", kSpacing}},
       {4, 4, 3}},
      {"numbered list items", {{0, {30, 34}, "1."}, {0, {28}, "2."}, {0, {31, 33, 20}, "3."}}, {2, 1, 3}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int zone = AddZone({100, 250, 1400, 1700}, 0);
    FakeWordSource source({Layout(zone, c.paras)});
    Road(source);
    EXPECT_EQ(ParagraphLengths(zone), c.expected);
    std::vector<int> ends;
    int line = -1;
    for (int n : c.expected) ends.push_back(line += n);
    EXPECT_EQ(EndFlags(zone), ends);
    TearDown();
    SetUp();
  }
}

TEST_F(Paragraphs, FormatFourOpensOneParagraphPerParagraph) {
  const int zone = AddZone({100, 250, 1400, 1700}, 0);
  FakeWordSource source({Layout(zone, {{60, {40, 44, 44, 20}}, {60, {40, 44, 12}}})});
  tvk::PlyxWordSourceSet(&source);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  const std::string text = Write(4);
  size_t paragraphs = 0;
  for (size_t at = text.find("[P;"); at != std::string::npos; at = text.find("[P;", at + 1)) ++paragraphs;
  EXPECT_EQ(paragraphs, 2u) << text;
}

TEST_F(Paragraphs, LabelKindsFollowTheirShapes) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"1.", tvk::kLabelEnumeration},    {"a)", tvk::kLabelEnumeration},  {"12.", tvk::kLabelEnumeration},
      {"A.B.", tvk::kLabelNone},         {"iv.", tvk::kLabelEnumeration}, {"I", tvk::kLabelNone},
      {"II", tvk::kLabelEnumeration},    {"***", tvk::kLabelStars},       {"o", tvk::kLabelSingleMark},
      {"2.1.3", tvk::kLabelEnumeration}, {"Note:", tvk::kLabelHeading},   {"word", tvk::kLabelNone},
  };
  for (const auto& [text, kind] : cases) {
    std::vector<tvk::DocChar> chars;
    for (const char* p = text; *p; ++p)
      chars.push_back(tvk::DocChar{900, static_cast<uint8_t>(*p), 0, 0, 0, 0});
    EXPECT_EQ(tvk::WordLabelKind(chars.data(), static_cast<int>(chars.size())), kind) << text;
  }
}

TEST_F(Paragraphs, FirstLineIndentsMatchOnlyTheirOwnKind) {
  // Font 0 is 10 pitch: 254 units are 40 quarter widths, so 8 qc is 51 units.
  const auto make = [](int first, int next) {
    tvk::Ppd* p = tvk::PpdNewLocal(tvk::kPpdLeftAligned);
    tvk::PpdSetFont(p, 0);
    tvk::PpdAddValue(first, p, tvk::kSlotFirstLeft);
    tvk::PpdAddValue(next, p, tvk::kSlotNextLeft);
    return p;
  };
  tvk::Ppd* indented = make(151, 100);
  tvk::Ppd* flush = make(100, 100);
  tvk::Ppd* slight = make(146, 100);  // 7 qc: an indent too
  EXPECT_EQ(tvk::PpdSimilar(indented, flush), 0);
  EXPECT_EQ(tvk::PpdSimilar(indented, slight), 1);
  tvk::PpdSetJrule(indented, tvk::kJruleRagged);
  EXPECT_EQ(indented->jrule, tvk::kJruleRagged);
  for (tvk::Ppd* p : {indented, flush, slight}) tvk::PpdFree(p);
}

}  // namespace
}  // namespace doctest
