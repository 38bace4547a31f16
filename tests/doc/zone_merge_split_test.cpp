// Zone merge and split on the document model. Zones are built from words
// with one letter code per character, so every character can be followed
// through the operation: each test checks the zones' text line by line
// (gaps shown as '|') against the text expected from the words, the font
// in force at every character against the font it had before, and the
// structure (links, owners, positions, font-change chains) of every zone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "doc/doc_helpers.h"
#include "doc/doc_model.h"
#include "doc/doc_services.h"
#include "doc/zone_access_document.h"
#include "doc/zone_geometry.h"
#include "doc/zone_merge.h"
#include "doc/zone_records.h"
#include "doc/zone_split.h"
#include "layout/zone_access_table.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

// The letters serve as the characters' identities, so a test that compares fonts gives its words
// distinct letters. The edges of neighbouring words become the gap between them: words at 100-200
// and 300-400 yield a gap from 200 to 300.
struct Word {
  std::string text;
  int16_t left, right;
  uint16_t font = 1;
};

// A line needs at least one word, because AddZone reads the first and the last one without
// checking.
struct LineSpec {
  int16_t baseline;
  std::vector<Word> words;
};

class ZoneOpsTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    // A fatal failure in the base set-up returns from that function alone, so it has to be tested
    // here before the engine is used.
    if (HasFatalFailure()) return;
    DocModelFree();
    // The switch starts at 0, so a test that needs it on has to set it again itself.
    SettingsSet(1, &noSwitch_);
    for (int f = 1; f <= 4; ++f) DocFontTable()[f].pitch = 100;
  }
  void TearDown() override {
    // The model is released while the engine is still up, in the reverse order of SetUp.
    DocModelFree();
    StartedEngineTest::TearDown();
  }

  // A zone appended to the page, its lines made of the words: a gap
  // between words, a font change where a word's font differs from the
  // one in force.
  DocZone* AddZone(int id, const std::vector<LineSpec>& lines, uint16_t firstFont = 1) {
    DocZone* z = ZoneRecordNew();
    EXPECT_NE(z, nullptr);
    z->id = static_cast<int16_t>(id);
    z->firstFont = firstFont;
    int total = 0;
    // The characters are counted first because the array is allocated once and the fill loop below
    // never grows it.
    for (const LineSpec& l : lines)
      for (const Word& w : l.words) total += static_cast<int>(w.text.size());
    z->chars = static_cast<DocChar*>(FaAllocZero(sizeof(DocChar) * static_cast<size_t>(total + 2)));
    z->charCapacity = total + 2;
    // This carries the font in force across words and lines. With first font 1 and lines in fonts
    // 1, 2 and 1, the second and third lines each open with a change record, while a line in an
    // unchanged font gets none.
    uint16_t font = firstFont;
    int16_t lo = 32000, hi = -32000, top = 32000, bottom = -32000;
    for (const LineSpec& spec : lines) {
      auto* l = static_cast<DocLine*>(FaAllocZero(sizeof(DocLine)));
      l->zone = z;
      l->baseline = spec.baseline;
      // Taken before the line's words are read, so it is the font carried over from the line
      // above, even when the first word changes it.
      l->lineFont = static_cast<int16_t>(font);
      l->dominantFont = static_cast<int16_t>(font);
      l->ordinal = static_cast<int16_t>(z->lineTail ? z->lineTail->ordinal + 1 : 0);
      // Character positions are indexes into the zone's array, not into the line. The count before
      // the words are added is therefore the line's first index, and the count afterwards less one
      // is its last, inclusive.
      l->firstChar = l->receivedFirst = z->charCount;
      l->left = l->savedLeft = spec.words.front().left;
      l->right = l->savedRight = spec.words.back().right;
      // The line's box covers its first word; the box of each later word is kept in the gap before
      // it.
      l->boxLeft = spec.words.front().left, l->boxRight = spec.words.front().right;
      for (size_t i = 0; i < spec.words.size(); ++i) {
        const Word& w = spec.words[i];
        if (i > 0) {
          WhiteMarkup* g = WhiteMarkupAlloc();
          g->line = l;
          g->left = spec.words[i - 1].right, g->right = w.left;
          g->leaderLeft = g->leaderRight = kUnsetI16;
          // A gap's position is the index of the character after it. No gap is made before the
          // first word, so the position is always greater than the line's first index.
          g->position = z->charCount;
          g->boxLeft = w.left, g->boxRight = w.right;
          (l->gapTail ? l->gapTail->next : l->gapHead) = g;
          l->gapTail = g;
        }
        if (w.font != font) {
          // Changes form one chain for the whole zone, and a line marks its own stretch of it with
          // fontHead and fontTail. Since next runs on into the following line's changes, a walk
          // over one line has to stop at fontTail.
          auto* f = static_cast<FontChange*>(FaAllocZero(sizeof(FontChange)));
          *f = FontChange{nullptr, w.font, l, z->charCount};
          (z->fontTail ? z->fontTail->next : z->fontHead) = f;
          z->fontTail = f;
          if (!l->fontHead) l->fontHead = f;
          l->fontTail = f;
          font = w.font;
        }
        for (char c : w.text) {
          z->chars[z->charCount] =
              DocChar{static_cast<uint16_t>(50 + z->charCount), static_cast<uint8_t>(c), 1, 2, 3, 4};
          ++z->charCount;
        }
      }
      l->lastChar = l->receivedLast = z->charCount - 1;
      l->prev = z->lineTail;
      (z->lineTail ? z->lineTail->next : z->lineHead) = l;
      z->lineTail = l;
      lo = std::min(lo, l->left), hi = std::max(hi, l->right);
      // A line reaches from 40 above its baseline to 10 below it, so a baseline of 700 gives 660
      // to 710. Tests that expect a textBottom rely on these numbers.
      top = std::min<int16_t>(top, static_cast<int16_t>(l->baseline - 40));
      bottom = std::max<int16_t>(bottom, static_cast<int16_t>(l->baseline + 10));
    }
    z->textLeft = z->leftmostStart = lo, z->textRight = z->largestEnd = hi;
    z->textTop = top, z->textBottom = bottom;
    z->boxLeft = lo, z->boxRight = hi, z->boxTop = top, z->boxBottom = bottom;
    // Zones are linked in the order of the calls, whatever their ids or baselines, which lets a
    // test place a lower zone ahead of a higher one.
    DocPage& p = DocCurrentPage();
    (p.zoneTail ? p.zoneTail->next : p.zoneHead) = z;
    p.zoneTail = z;
    return z;
  }

  // The zone's lines as text, a '|' where a gap stands.
  static std::vector<std::string> Text(const DocZone* z) {
    std::vector<std::string> out;
    for (const DocLine* l = z->lineHead; l; l = l->next) {
      std::string s;
      const WhiteMarkup* g = l->gapHead;
      // A negative first index yields an empty string instead of a read before the array.
      for (int32_t i = l->receivedFirst; i >= 0 && i <= l->receivedLast; ++i) {
        // Gaps behind the current character are passed over without a mark, so a gap left with a
        // position before its line vanishes from the text and the comparison fails.
        for (; g && g->position <= i; g = g->next)
          if (g->position == i) s += '|';
        s += static_cast<char>(z->chars[i].code);
      }
      out.push_back(s);
    }
    return out;
  }

  // The font in force at every character, by its code.
  static std::map<char, int> Fonts(const DocZone* z) {
    std::map<char, int> out;
    // A letter that occurs twice keeps the font of its last occurrence. Maps of two zones can be
    // joined as long as their letters differ.
    for (int32_t i = 0; i < z->charCount; ++i) out[static_cast<char>(z->chars[i].code)] = ZoneFontAt(z, i);
    return out;
  }

  // Links, owners, positions and chains of every zone of the page.
  static void ExpectSound() {
    const DocPage& p = DocCurrentPage();
    const DocZone* last = nullptr;
    for (const DocZone* z = p.zoneHead; z; z = z->next) {
      last = z;
      EXPECT_TRUE(ZoneCharsInLineOrder(z)) << "zone " << z->id;
      // Collects the changes reached through the lines, in line order. Comparing these pointers
      // with the zone's own chain reveals a change that is lost, out of order or owned by no line.
      std::vector<const FontChange*> stretches;
      int16_t ordinal = 0;
      const DocLine* prev = nullptr;
      for (const DocLine* l = z->lineHead; l; prev = l, l = l->next) {
        EXPECT_EQ(l->zone, z);
        EXPECT_EQ(l->prev, prev);
        EXPECT_EQ(l->ordinal, ordinal++);
        for (const WhiteMarkup* g = l->gapHead; g; g = g->next) {
          EXPECT_EQ(g->line, l);
          EXPECT_GT(g->position, l->receivedFirst);
          EXPECT_LE(g->position, l->receivedLast);
          if (!g->next) {
            EXPECT_EQ(l->gapTail, g);
          }
        }
        for (const FontChange* f = l->fontHead; f; f = f->next) {
          stretches.push_back(f);
          EXPECT_EQ(f->line, l);
          if (f == l->fontTail) break;
        }
      }
      // After the loop prev is the last line reached, or null for a zone without lines, and the
      // tail must agree in both cases.
      EXPECT_EQ(z->lineTail, prev);
      std::vector<const FontChange*> chain;
      for (const FontChange* f = z->fontHead; f; f = f->next) chain.push_back(f);
      EXPECT_EQ(chain, stretches) << "zone " << z->id << ": the chain is the lines' stretches";
      if (!chain.empty()) {
        EXPECT_EQ(z->fontTail, chain.back());
      }
    }
    EXPECT_EQ(p.zoneTail, last);
  }

  static std::vector<int> Ids() {
    // The ids come in page order, unsorted, so comparing them also checks where a zone was linked
    // in.
    std::vector<int> ids;
    for (const DocZone* z = DocCurrentPage().zoneHead; z; z = z->next) ids.push_back(z->id);
    return ids;
  }

  PropRecord noSwitch_{kSettingMSwitch, 0, 0, nullptr};
};

using Texts = std::vector<std::string>;

TEST_F(ZoneOpsTest, SideBySideLinesJoinWithAGapAtTheFirstCharacterOfTheSecondPart) {
  DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}}}});
  AddZone(2, {{505, {{"cd", 400, 500, 2}}}}, 2);
  // Fonts are read before the merge, because zone 2 can't be looked up afterwards.
  std::map<char, int> fonts = Fonts(a);
  for (auto [c, f] : Fonts(ZoneFindById(2))) fonts[c] = f;
  // Baselines 500 and 505 count as one line here. The new gap runs from the end of "ab" at 200 to
  // the start of "cd" at 400, and its position 2 is the number of characters before it.
  ASSERT_EQ(ZoneMergePair(1, 2), 0);
  EXPECT_EQ(Ids(), std::vector<int>{1});
  EXPECT_EQ(Text(a), Texts{"ab|cd"});
  const WhiteMarkup* gap = a->lineHead->gapHead;
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->position, 2);
  EXPECT_EQ(gap->left, 200);
  EXPECT_EQ(gap->right, 400);
  EXPECT_EQ(a->lineHead->right, 500);
  EXPECT_EQ(Fonts(a), fonts) << "the second part keeps its font";
  EXPECT_EQ(a->textRight, 500);
  EXPECT_EQ(a->faFlags & 5, 5);
  ExpectSound();
}

TEST_F(ZoneOpsTest, MergedLinesInterleaveByBaselineAndEveryCharacterKeepsItsFont) {
  DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}, {"cd", 220, 300, 3}}}, {600, {{"ef", 100, 300}}}});
  // "gh" has no change record of its own, since its zone starts in font 2. Once it follows "cd" in
  // font 3 it needs one, or it would take font 3.
  AddZone(2, {{500, {{"gh", 400, 500, 2}}}, {550, {{"ij", 400, 500}}}, {700, {{"kl", 400, 500, 4}}}}, 2);
  std::map<char, int> fonts = Fonts(a);
  for (auto [c, f] : Fonts(ZoneFindById(2))) fonts[c] = f;
  ASSERT_EQ(ZoneMergePair(1, 2), 0);
  EXPECT_EQ(Text(a), (Texts{"ab|cd|gh", "ij", "ef", "kl"}));
  EXPECT_EQ(Fonts(a), fonts);
  EXPECT_EQ(a->charCount, 12);
  ExpectSound();
}

TEST_F(ZoneOpsTest, AZoneBelowFollowsAndTheLastZonePointerStaysValid) {
  DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}}}});
  AddZone(3, {{900, {{"zz", 100, 200}}}});
  // Zone 2 is added last and so is the page's tail. Merging it away must move the tail back to
  // zone 3, which ExpectSound checks.
  AddZone(2, {{700, {{"cd", 100, 200}}}});
  ASSERT_EQ(ZoneMergePair(1, 2), 0);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
  EXPECT_EQ(Text(a), (Texts{"ab", "cd"}));
  EXPECT_EQ(a->textBottom, 710);
  ExpectSound();
}

TEST_F(ZoneOpsTest, RefusedMergesChangeNeitherZone) {
  struct Case {
    const char* what;
    int16_t baselineB, leftB;
    uint16_t kindA, kindB, modeB;
    int mSwitch;
  };
  // The last two cases use baseline 700, below both lines of A, where position is no obstacle;
  // there the mode or the pair of kinds causes the refusal.
  const Case cases[] = {
      {"equal baselines, B not to the right", 500, 50, 1, 1, 0, 0},
      {"B above A and not right of it", 300, 150, 1, 1, 0, 0},
      {"B may not merge", 700, 100, 1, 1, 1, 0},
      {"kind 4 with another kind under the switch", 700, 100, 4, 1, 0, 1},
  };
  for (const Case& c : cases) {
    DocModelFree();
    const PropRecord sw{kSettingMSwitch, c.mSwitch, 0, nullptr};
    SettingsSet(1, &sw);
    DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}}}, {600, {{"cd", 100, 200}}}});
    DocZone* b = AddZone(2, {{c.baselineB, {{"ef", c.leftB, 200}}}});
    a->layoutKind = c.kindA, b->layoutKind = c.kindB, b->mode = c.modeB;
    EXPECT_EQ(ZoneMergePair(1, 2), -1) << c.what;
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2})) << c.what;
    EXPECT_EQ(Text(a), (Texts{"ab", "cd"})) << c.what;
    EXPECT_EQ(Text(b), Texts{"ef"}) << c.what;
    ExpectSound();
  }
  // An unknown id and a zone paired with itself are refused too, tried on the zones left from the
  // last case.
  EXPECT_EQ(ZoneMergePair(1, 99), -1);
  EXPECT_EQ(ZoneMergePair(1, 1), -1);
  DocModelFree();
  const DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}}}});
  const DocZone* b = AddZone(2, {{500, {{"cd", 100, 200}}}});
  ZoneLinePair pairs[3];
  EXPECT_EQ(ZonePairLines(a, b, pairs), -1) << "one baseline, B's line not to the right";
}

TEST_F(ZoneOpsTest, AKindFourZoneTakesTheOtherKindWithoutTheSwitch) {
  DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}}}});
  DocZone* b = AddZone(2, {{700, {{"cd", 100, 200}}}});
  // The fixture's switch is 0 here; with the switch at 1, kind 4 beside another kind is refused in
  // the test above.
  a->layoutKind = 4, b->layoutKind = 6;
  ASSERT_EQ(ZoneMergePair(1, 2), 0);
  EXPECT_EQ(a->layoutKind, 6);
}

TEST_F(ZoneOpsTest, TheTablesMergeSlotUnlinksTheZoneFromAWalkUnderWay) {
  ZoneAccessTable t{};
  ASSERT_EQ(ZoneAccessFill(&t, kZatDocumentZones), 0);
  AddZone(1, {{500, {{"ab", 100, 200}}}});
  AddZone(2, {{700, {{"cd", 100, 200}}}});
  AddZone(3, {{900, {{"ef", 100, 200}}}});
  ASSERT_EQ(t.BeginZones(), 0);
  int32_t id, kind, table;
  ASSERT_EQ(t.NextZone(&id, &kind, &table), 0);
  // The walk has returned zone 1 and zone 2 would come next, so the merge removes the very zone
  // the walk is about to reach.
  EXPECT_EQ(t.MergeZones(1, 2), 0);
  ASSERT_EQ(t.NextZone(&id, &kind, &table), 0);
  EXPECT_EQ(id, 3) << "the walk steps past the zone merged away";
  EXPECT_EQ(t.MergeZones(1, 2), -1);
}

TEST_F(ZoneOpsTest, StackedBodyZonesOfOneColumnMergeWithinTheColumnWidth) {
  DocPage& p = DocCurrentPage();
  DocZone* a = AddZone(1, {{500, {{"ab", 100, 900}}}});
  AddZone(2, {{700, {{"cd", 100, 950}}}});
  AddZone(3, {{900, {{"ef", 100, 2000}}}});  // too wide for the column
  a->flags |= kZfGroupStart;
  a->pairs = static_cast<int32_t*>(FaAllocZero(2 * sizeof(int32_t)));
  // One pair holds the column's two edges, 100 and 1000. Zone 2 ends at 950 and fits; zone 3 ends
  // at 2000 and stays separate.
  a->pairs[0] = 100, a->pairs[1] = 1000, a->pairCount = 1;
  p.flags |= kPfHeadersFirst;
  ZoneBoundsFromLines(p, true);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
  EXPECT_EQ(Text(a), (Texts{"ab", "cd"}));
  ExpectSound();
}

TEST_F(ZoneOpsTest, ARunOfThousandsOfStackedZonesBecomesOneZoneInOrder) {
  DocPage& p = DocCurrentPage();
  constexpr int kZones = 2400;
  Texts expected;
  for (int i = 0; i < kZones; ++i) {
    // Two letters give 676 different words, which then repeat, so this test compares the text in
    // order and leaves out the fonts by letter.
    const std::string word = {static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26 % 26)};
    // The last baseline is 100 + 12 * 2399 = 28888, which still fits in 16 bits; a larger step or
    // count could overflow it.
    AddZone(i + 1, {{static_cast<int16_t>(100 + 12 * i), {{word, 100, 900}}}});
    expected.push_back(word);
  }
  DocZone* first = p.zoneHead;
  first->flags |= kZfGroupStart;
  first->pairs = static_cast<int32_t*>(FaAllocZero(2 * sizeof(int32_t)));
  first->pairs[0] = 100, first->pairs[1] = 1000, first->pairCount = 1;
  p.flags |= kPfHeadersFirst;
  ZoneBoundsFromLines(p, true);
  EXPECT_EQ(Ids(), std::vector<int>{1});
  EXPECT_EQ(Text(first), expected);
  ExpectSound();
}

TEST_F(ZoneOpsTest, SplittingBelowMovesTheLinesUnderThePositionToANewZone) {
  DocZone* a =
      AddZone(1, {{500, {{"ab", 100, 200}}}, {600, {{"cd", 100, 200, 2}}}, {700, {{"ef", 120, 300}}}});
  AddZone(5, {{900, {{"zz", 100, 200}}}});
  const std::map<char, int> before = Fonts(a);
  const int n = ZoneSplitAt(1, kZoneSplitBelow, 550);
  EXPECT_EQ(n, 2) << "the smallest free id";
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 5}));
  DocZone* z = ZoneFindById(2);
  EXPECT_EQ(Text(a), Texts{"ab"});
  EXPECT_EQ(Text(z), (Texts{"cd", "ef"}));
  // Indexes restart at 0 in the new zone, although "cd" began at index 2 in the old one.
  EXPECT_EQ(z->lineHead->receivedFirst, 0);
  EXPECT_EQ(z->lineHead->baseline, 600) << "page values: the baselines stay";
  EXPECT_EQ(z->textLeft, 100);
  EXPECT_EQ(z->textRight, 300);
  std::map<char, int> after = Fonts(a);
  for (auto [c, f] : Fonts(z)) after[c] = f;
  EXPECT_EQ(after, before);
  for (const DocZone* zone : {static_cast<const DocZone*>(a), static_cast<const DocZone*>(z)})
    for (int32_t i = 0; i < zone->charCount; ++i) EXPECT_EQ(zone->chars[i].left, 0);
  // The split sets this mode, and a merge refuses a second zone that has it.
  EXPECT_EQ(z->mode, 1);
  EXPECT_EQ(ZoneMergePair(1, 2), -1) << "a split-off zone stays out of merges";
  ExpectSound();
}

TEST_F(ZoneOpsTest, SplittingBelowKeepsTopPlusBaselineOnZoneRelativeValues) {
  DocZone* a = AddZone(1, {{40, {{"ab", 0, 100}}}, {140, {{"cd", 0, 100}}}, {240, {{"ef", 0, 100}}}});
  a->textTop = 1000;
  DocCurrentPage().relativeDone = 1;
  // The position equals the first line's baseline, and that line stays: a line has to lie strictly
  // below the position to move.
  const int n = ZoneSplitAt(1, kZoneSplitBelow, 40);
  ASSERT_GT(n, 0);
  const DocZone* z = ZoneFindById(n);
  ASSERT_NE(z, nullptr);
  // Baselines count from textTop here, so when the new zone's top moves down, its baselines must
  // shrink by the same amount: 1000 + 140 before, 1140 in sum after.
  EXPECT_EQ(z->textTop + z->lineHead->baseline, 1140);
  EXPECT_EQ(z->textTop + z->lineTail->baseline, 1240);
  EXPECT_GT(z->textTop, 1000);
}

TEST_F(ZoneOpsTest, SplittingAcrossCutsEachLineAtTheGapPastThePosition) {
  struct Case {
    const char* what;
    int32_t x;
    Texts left, right;
  };
  // Words at 100-200, 300-400, 600-700: gaps end at 300 and 600.
  const Case cases[] = {
      {"left of every gap: the whole line goes", 250, {"x"}, {"ab|cd|ef"}},
      {"between the gaps: cut at the second", 450, {"ab|cd", "x"}, {"ef"}},
      {"right of every gap: the line stays", 650, {"ab|cd|ef", "x"}, {}},
  };
  for (const Case& c : cases) {
    DocModelFree();
    DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}, {"cd", 300, 400, 2}, {"ef", 600, 700, 3}}},
                             {600, {{"x", 100, 150}}},
                             {700, {{"yz", 800, 900}}}});
    const std::map<char, int> before = Fonts(a);
    const int n = ZoneSplitAt(1, 0, c.x);
    ASSERT_GT(n, 0) << c.what;
    const DocZone* z = ZoneFindById(n);
    Texts right = c.right;
    right.push_back("yz");
    EXPECT_EQ(Text(a), c.left) << c.what;
    EXPECT_EQ(Text(z), right) << c.what;
    std::map<char, int> after = Fonts(a);
    for (auto [ch, f] : Fonts(z)) after[ch] = f;
    EXPECT_EQ(after, before) << c.what;
    ExpectSound();
  }
}

TEST_F(ZoneOpsTest, ACutLineEndsAndStartsAtTheRemovedGapsEnds) {
  DocZone* a = AddZone(1, {{500, {{"ab", 100, 200}, {"cd", 300, 400}, {"ef", 600, 700}}}});
  const int n = ZoneSplitAt(1, 0, 450);
  ASSERT_GT(n, 0);
  const DocZone* z = ZoneFindById(n);
  EXPECT_EQ(a->lineHead->right, 400);
  EXPECT_EQ(z->lineHead->left, 600);
  // The gap at the cut belongs to neither part; the one between "ab" and "cd" stays with the old
  // zone at its old position.
  EXPECT_EQ(z->lineHead->gapHead, nullptr);
  EXPECT_EQ(a->textRight, 700 - 300);
  EXPECT_EQ(z->textLeft, 600);
  EXPECT_EQ(z->textTop, a->textTop);
  EXPECT_EQ(a->lineHead->gapHead->position, 2);
  ExpectSound();
}

TEST_F(ZoneOpsTest, RefusedSplitsChangeNothing) {
  // One zone serves all the refusals, so a change made by any of them would show in the checks at
  // the end.
  AddZone(1, {{500, {{"ab", 100, 200}, {"cd", 300, 400}}}, {600, {{"ef", 100, 200}}}});
  EXPECT_EQ(ZoneSplitAt(9, kZoneSplitBelow, 550), -1) << "unknown id";
  EXPECT_EQ(ZoneSplitAt(1, kZoneSplitBelow, 100), -1) << "no line above";
  EXPECT_EQ(ZoneSplitAt(1, kZoneSplitBelow, 900), -1) << "no line below";
  EXPECT_EQ(ZoneSplitAt(1, 0, 50), -1) << "nothing stays left";
  EXPECT_EQ(ZoneSplitAt(1, 0, 5000), -1) << "nothing goes right";
  EXPECT_EQ(Ids(), std::vector<int>{1});
  EXPECT_EQ(Text(ZoneFindById(1)), (Texts{"ab|cd", "ef"}));
  ExpectSound();
}

TEST_F(ZoneOpsTest, SplitThenMergeGivesTheZoneBack) {
  DocZone* a = AddZone(
      1, {{500, {{"ab", 100, 200}, {"cd", 300, 400, 2}, {"ef", 600, 700, 3}}}, {600, {{"gh", 100, 200}}}});
  const std::map<char, int> before = Fonts(a);
  const int n = ZoneSplitAt(1, 0, 450);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Text(a), (Texts{"ab|cd", "gh"}));
  // A split-off zone has mode 1 and would be refused, so the mode is cleared before merging back.
  ZoneFindById(n)->mode = 0;
  // Both parts have baseline 500 and "ef" starts at 600, right of 400 where "cd" ends, so they
  // join as one line with a new gap in place of the removed one.
  ASSERT_EQ(ZoneMergePair(1, n), 0);
  EXPECT_EQ(Text(a), (Texts{"ab|cd|ef", "gh"}));
  EXPECT_EQ(Fonts(a), before);
  ExpectSound();
}

TEST_F(ZoneOpsTest, ThousandsOfZonesMergeIntoOneSoundly) {
  std::vector<LineSpec> one;
  for (int i = 0; i < 40; ++i) one.push_back({static_cast<int16_t>(100 + 20 * i), {{"ab", 100, 200}}});
  AddZone(1, one);
  // Zone 1 ends at baseline 880 and these run from 1002 to 3000, so each merged line lands below
  // those already there.
  for (int id = 2; id <= 2000; ++id) AddZone(id, {{static_cast<int16_t>(1000 + id), {{"c", 300, 400}}}});
  for (int id = 2; id <= 2000; ++id) ASSERT_EQ(ZoneMergePair(1, id), 0) << id;
  EXPECT_EQ(Ids(), std::vector<int>{1});
  EXPECT_EQ(ZoneFindById(1)->charCount, 80 + 1999);
  ExpectSound();
}

}  // namespace
}  // namespace tvk
