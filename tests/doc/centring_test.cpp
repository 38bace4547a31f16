// Centred lines: a title over a text column, the lines of a centred header
// or footer zone, a line centred between a neighbouring paragraph's edges,
// the descriptors the document has learnt for centred paragraphs, and the
// search for left edges that ordinary paragraphs share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/doc_helpers.h"
#include "doc/para_centring.h"
#include "doc/para_descriptors.h"
#include "doc/para_nodes.h"
#include "tests/doc/doc_fixture.h"
#include "tests/doc/plyx_tokenizer.h"

namespace doctest {
namespace {

using Centring = DocTest;

constexpr int16_t kLeft = 150, kSpacing = 60;

// A line of words of five letters (the last takes what is left) filling
// letters characters, from left.
FakeLine Words(int16_t baseline, int16_t left, int letters, char letter = 'a') {
  FakeLine line{{}, baseline, left};
  while (letters > 0) {
    const int n = letters >= 7 ? 5 : letters;
    line.words.push_back({std::string(static_cast<size_t>(n), letter), 900});
    letters -= n + 1;
  }
  return line;
}

// The width of the line Words makes of letters characters.
int16_t WidthOf(int letters) {
  const FakeLine line = Words(0, 0, letters);
  int w = -kWordGap;
  for (const FakeWord& word : line.words) {
    const int n = static_cast<int>(word.text.size());
    w += kWordGap + n * kCharWidth + (n - 1) * kCharGap;
  }
  return static_cast<int16_t>(w);
}

// Two paragraphs of prose (first lines indented) under an optional first
// line of title letters starting at titleLeft.
FakeZone TitledProse(int zone, int16_t titleLeft, int titleLetters, char titleLetter = 'T') {
  FakeZone z{zone, {}};
  int16_t baseline = 300;
  if (titleLetters > 0) {
    z.lines.push_back(Words(baseline, titleLeft, titleLetters, titleLetter));
    baseline = static_cast<int16_t>(baseline + 2 * kSpacing);
  }
  for (int para = 0; para < 2; ++para)
    for (int i = 0; i < 5; ++i) {
      const int16_t left = static_cast<int16_t>(kLeft + (i == 0 ? 60 : 0));
      z.lines.push_back(Words(baseline, left, i == 4 ? 20 : (i == 0 ? 40 : 44)));
      baseline = static_cast<int16_t>(baseline + kSpacing);
    }
  return z;
}

// The kind letters of the 's' records of a zone.
std::string LineKinds(const std::string& text, int zone) {
  std::vector<PlyxToken> tokens;
  std::string error, kinds;
  EXPECT_TRUE(PlyxTokenize(text, tokens, error)) << error;
  for (const PlyxToken& t : tokens)
    if (t.kind == PlyxToken::kRecord && t.letter == 's' && std::stoi(t.args[0]) == zone)
      kinds += t.args[5][0];
  return kinds;
}

// A title at the top of the text whose margins balance: a heading in
// capitals stays centred even where ordinary paragraphs start, a line of
// lower-case words there reads as text.
TEST_F(Centring, ATitleCentredOverTheTextIsACentredParagraphOfItsOwn) {
  const int16_t full = WidthOf(44);
  struct Case {
    const char* name;
    int16_t titleLeft;
    int letters;
    char letter;
    const char* kinds;
  };
  const int16_t centred = static_cast<int16_t>(kLeft + (full - WidthOf(16)) / 2);
  const int16_t indent = kLeft + 60;
  int indented = 44;  // the line from the indent that ends as far short of the margin
  while (indent + WidthOf(indented) > kLeft + full - 60) --indented;
  for (const Case c :
       {Case{"centred", centred, 16, 'T', "cpppppppppp"}, Case{"flush left", kLeft, 16, 'T', "ppppppppppp"},
        Case{"capitals at the indent", indent, indented, 'T', "cpppppppppp"},
        Case{"lower case at the indent", indent, indented, 't', "ppppppppppp"}}) {
    SCOPED_TRACE(c.name);
    const int zone = AddZone({100, 200, 1400, 1300}, 0);
    FakeWordSource source({TitledProse(zone, c.titleLeft, c.letters, c.letter)});
    const std::string text = Road(source);
    EXPECT_EQ(LineKinds(text, zone), c.kinds) << text;
    const tvk::DocZone* z = tvk::ZoneFindById(zone);
    const tvk::DocLine* title = tvk::ZoneFirstVisibleLine(z);
    const bool isCentred = c.kinds[0] == 'c';
    EXPECT_EQ((title->flags & tvk::kLfCentred) != 0, isCentred);
    EXPECT_EQ(z->paragraphs->cands->ppd->type, isCentred ? tvk::kPpdCentred : tvk::kPpdLeftAligned);
    for (const tvk::DocLine* l = tvk::ZoneNextVisibleLine(title); l; l = tvk::ZoneNextVisibleLine(l))
      EXPECT_FALSE(l->flags & tvk::kLfCentred) << l->ordinal;
    TearDown();
    SetUp();
  }
}

// A line between two paragraphs whose margins balance in the zone: centred
// unless its left edge is one the ordinary paragraphs start at, or the
// text of the list item above it, or it ends hyphenated (running text).
TEST_F(Centring, ABalancedLineIsCentredUnlessItReadsAsRunningText) {
  const int16_t full = WidthOf(44);
  struct Case {
    const char* name;
    int16_t left;
    int letters;
    bool hyphen;
    bool itemAbove;  // a one-line list item "1." above, its text from x itemText
    const char* kinds;
  };
  const int16_t indent = kLeft + 120;
  const int16_t itemText = kLeft + 2 * kCharWidth + kCharGap + kWordGap;
  const int16_t centred = static_cast<int16_t>(kLeft + (full - WidthOf(20)) / 2);
  // Lines from x that end as far short of the margin.
  auto balanced = [&](int16_t x) {
    int letters = 44;
    while (x + WidthOf(letters) > kLeft + full - (x - kLeft)) --letters;
    return letters;
  };
  for (const Case c :
       {Case{"centred", centred, 20, false, false, "pppppcppppp"},
        Case{"at the first-line indent", indent, balanced(indent), false, false, "ppppppppppp"},
        Case{"hyphenated", centred, 20, true, false, "ppppppppppp"},
        Case{"off the margins", itemText, balanced(itemText), false, false, "pppppcppppp"},
        Case{"under a list item's text", itemText, balanced(itemText), false, true, "pppppppppppp"}}) {
    SCOPED_TRACE(c.name);
    const int zone = AddZone({100, 200, 1400, 1500}, 0);
    FakeZone z{zone, {}};
    int16_t baseline = 300;
    auto add = [&](FakeLine l) {
      l.baseline = baseline;
      z.lines.push_back(l);
      baseline = static_cast<int16_t>(baseline + kSpacing);
    };
    for (int i = 0; i < 5; ++i) add(Words(0, i == 0 ? indent : kLeft, i == 0 ? 40 : i == 4 ? 20 : 44));
    baseline = static_cast<int16_t>(baseline + kSpacing);
    if (c.itemAbove) {
      FakeLine item = Words(0, kLeft, 30);
      item.words.insert(item.words.begin(), FakeWord{"1.", 900});
      add(item);
    }
    FakeLine middle = Words(0, c.left, c.letters);
    if (c.hyphen) middle.words.back().text += "-";
    add(middle);
    baseline = static_cast<int16_t>(baseline + kSpacing);
    for (int i = 0; i < 5; ++i) add(Words(0, kLeft, i == 4 ? 20 : 44));
    FakeWordSource source({z});
    const std::string text = Road(source);
    EXPECT_EQ(LineKinds(text, zone), c.kinds) << text;
    TearDown();
    SetUp();
  }
}

// The layout analysis centres a header or footer on the page; its zone's
// own extent is the line, so only the layout kind tells.
TEST_F(Centring, TheLinesOfACentredHeaderOrFooterZoneAreCentredLines) {
  struct Case {
    uint16_t layoutKind;
    char kind;
  };
  for (const Case c : {Case{6, 'c'}, Case{9, 'c'}, Case{5, 'p'}, Case{1, 'p'}}) {
    SCOPED_TRACE(c.layoutKind);
    const int zone = AddZone({500, 200, 900, 260}, 0);
    FakeWordSource source({FakeZone{zone, {Words(240, 520, 16, 'H')}}});
    tvk::PlyxWordSourceSet(&source);
    ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
    tvk::ZoneFindById(zone)->layoutKind = c.layoutKind;
    ASSERT_EQ(tvk::DocumentFormat(), 0);
    const std::string text = Write(1);
    EXPECT_EQ(LineKinds(text, zone), std::string(1, c.kind)) << text;
    TearDown();
    SetUp();
  }
}

TEST_F(Centring, ALineIsCentredBetweenTheEdgesOfANeighbouringParagraph) {
  const int zone = AddZone({100, 200, 1400, 1300}, 0);
  FakeWordSource source({TitledProse(zone, kLeft, 0)});
  Road(source);
  tvk::DocLine* line = tvk::ZoneFirstVisibleLine(tvk::ZoneFindById(zone));
  const int16_t font = line->dominantFont;
  auto desc = [font](int type, int value) {
    tvk::FzDesc d;
    tvk::FzInit(&d, type);
    d.font = static_cast<uint16_t>(font);
    tvk::FzAdd(value, &d);
    return d;
  };
  const int right = kLeft + WidthOf(44);
  const tvk::FzDesc left = desc(2, kLeft), justified = desc(4, right);
  tvk::FzDesc ragged = desc(5, right - 40);
  ragged.u = static_cast<int16_t>(right + 40);  // the companion: the mean of the two is the edge
  struct Case {
    const char* name;
    int16_t lineLeft, lineRight;
    int expected;
  };
  const int16_t w = WidthOf(16);
  const int16_t mid = static_cast<int16_t>((kLeft + right - w) / 2);
  for (const Case c :
       {Case{"centred", mid, static_cast<int16_t>(mid + w), 1},
        Case{"a character off", static_cast<int16_t>(mid + 20), static_cast<int16_t>(mid + w + 20), 1},
        Case{"flush left", kLeft, static_cast<int16_t>(kLeft + w), 0},
        Case{"far right", static_cast<int16_t>(mid + 200), static_cast<int16_t>(mid + w + 200), 0}}) {
    SCOPED_TRACE(c.name);
    line->left = c.lineLeft;
    line->right = c.lineRight;
    EXPECT_EQ(tvk::LineCentredBetween(line, &left, &justified), c.expected);
    EXPECT_EQ(tvk::LineCentredBetween(line, &left, &ragged), c.expected);
  }
  EXPECT_EQ(tvk::LineCentredBetween(line, &left, nullptr), 0);
  // A ragged edge left of the left edge centres nothing.
  tvk::FzDesc inside = desc(5, kLeft - 100);
  inside.u = static_cast<int16_t>(kLeft - 60);
  line->left = mid;
  line->right = static_cast<int16_t>(mid + w);
  EXPECT_EQ(tvk::LineCentredBetween(line, &left, &inside), 0);
}

TEST_F(Centring, TheNeighboursAreTheNearestLeftAlignedParagraphsOfFiveLinesOrMore) {
  const int zone = AddZone({100, 200, 1400, 1300}, 0);
  const int16_t centred = static_cast<int16_t>(kLeft + (WidthOf(44) - WidthOf(16)) / 2);
  FakeWordSource source({TitledProse(zone, centred, 16)});
  Road(source);
  const tvk::ParaNode* title = tvk::ZoneFindById(zone)->paragraphs;
  ASSERT_TRUE(title && title->next && title->next->next);
  EXPECT_EQ(tvk::ParaNeighbourAfter(title), title->next);
  EXPECT_EQ(tvk::ParaNeighbourBefore(title), nullptr);
  EXPECT_EQ(tvk::ParaNeighbourBefore(title->next->next), title->next);
  EXPECT_EQ(tvk::ParaNeighbourAfter(title->next->next), nullptr);
}

TEST_F(Centring, ALineTakesADescriptorTheDocumentLearntForCentredParagraphs) {
  const int zone = AddZone({100, 200, 1400, 1300}, 0);
  // The first line stands right of the centre: not centred in its zone.
  FakeWordSource source({TitledProse(zone, 700, 16)});
  Road(source);
  tvk::DocZone* z = tvk::ZoneFindById(zone);
  const tvk::ParaNode* node = z->paragraphs;
  const tvk::DocLine* line = node->first;
  ASSERT_EQ(node->cands->ppd->type, tvk::kPpdLeftAligned);
  EXPECT_EQ(tvk::ParaNodeCentred(node), 0);
  tvk::Ppd* q = tvk::PpdNewLocal(tvk::kPpdCentred);
  tvk::PpdSetFont(q, line->dominantFont);
  tvk::PpdAddValue((line->left + line->right) / 2, q, tvk::kSlotFirstLeft);
  tvk::PpdIntern(q);
  struct Case {
    uint16_t inst;
    bool firstLeftDesc;
    int expected;
  };
  tvk::FzDesc firstLeft;
  tvk::FzInit(&firstLeft, 1);
  firstLeft.font = static_cast<uint16_t>(line->dominantFont);
  tvk::FzAdd(kLeft, &firstLeft);
  for (const Case c : {Case{2, false, 1}, Case{1, false, 0}, Case{1, true, 1}}) {
    SCOPED_TRACE(c.inst);
    q->inst = c.inst;
    z->firstLeftDesc = c.firstLeftDesc ? &firstLeft : nullptr;
    EXPECT_EQ(tvk::ParaNodeCentred(node), c.expected);
  }
  z->firstLeftDesc = nullptr;
}

TEST_F(Centring, SimilarLeftEdgesAreFoundAmongTheOrdinaryParagraphs) {
  const int zone = AddZone({100, 200, 1400, 1300}, 0);
  FakeWordSource source({TitledProse(zone, kLeft, 0)});
  Road(source);
  tvk::DocZone* z = tvk::ZoneFindById(zone);
  const tvk::FzDesc* indent = z->paragraphs->cands->ppd->slot[tvk::kSlotFirstLeft];
  const tvk::FzDesc* body = z->paragraphs->cands->ppd->slot[tvk::kSlotNextLeft];
  ASSERT_TRUE(indent && body);
  EXPECT_NE(tvk::FzFindSimilarForSlot(indent, tvk::kSlotFirstLeft, z), nullptr);
  EXPECT_NE(tvk::FzFindSimilarForSlot(body, tvk::kSlotNextLeft, z), nullptr);
  // The first-line indent is not where the following lines start.
  EXPECT_EQ(tvk::FzFindSimilarForSlot(indent, tvk::kSlotNextLeft, z), nullptr);
  EXPECT_EQ(tvk::FzFindSimilarForSlot(nullptr, tvk::kSlotFirstLeft, z), nullptr);
}

}  // namespace
}  // namespace doctest
