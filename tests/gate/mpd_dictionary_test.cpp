// The adaptive glyph dictionary: label confidence and confirmation rules,
// learning, matching, demotion, pruning, the cap, the page-part ends and
// allocation failures.
#include <set>

#include "gate_fixture.h"

namespace tvk::test {
namespace {

// Independent statement of the label-confidence rule.
int ExpectedConfidence(int c1, int c2, int x, int p) {
  // Without a mode-2 confirmation the score stops at 59: c1 = 1 gives (1 + 15) * 2 = 32, and c1 =
  // 20 gives 70, cut to 59. Comparing p with v before subtracting keeps a large penalty at 0
  // instead of going negative: c1 = 3 with p = 40 has v = 36 and scores 0.
  if (c2 == 0) {
    const int v = (c1 + 15) * 2 + x;
    return p >= v ? 0 : std::min(59, v - p);
  }
  // The first mode-2 confirmation has a base of 60 and later ones follow (c2 + 14) * 4, so two
  // give 64. For 5, 3, 2, 10 the sum is 68 + 10 + 2 - 10 = 70. The floor of 60 holds under any
  // penalty: 0, 1, 0, 90 still scores 60.
  const int v = (c2 == 1 ? 60 : (c2 + 14) * 4) + 2 * c1 + x;
  return std::max(60, p >= v ? 0 : std::min(100, v - p));
}

TEST(MpdAlterConfidence, FollowsTheCountsTable) {
  const int cases[][4] = {{1, 0, 0, 0}, {0, 0, 0, 0},  {20, 0, 0, 0}, {3, 0, 0, 40},
                          {0, 1, 0, 0}, {0, 1, 0, 90}, {5, 3, 2, 10}, {30, 40, 0, 0}};
  for (const auto& c : cases) {
    MpdAlter a{};
    a.mode1Confirms = c[0];
    a.mode2Confirms = c[1];
    a.extraCount = c[2];
    a.penalty = c[3];
    MpdAlterConfidence(&a);
    EXPECT_EQ(a.confidence, ExpectedConfidence(c[0], c[1], c[2], c[3]))
        << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
    // The two bands never meet: 59 is the ceiling without mode 2 and 60 the floor with it, so a
    // label's confidence alone tells which kind of confirmation it has had.
    if (c[1] == 0) {
      EXPECT_LE(a.confidence, 59);
    } else {
      EXPECT_GE(a.confidence, 60);
    }
  }
}

TEST(MpdAlterConfirm, TagsAndModes) {
  struct Case {
    int32_t startTag;
    int mode;
    int32_t tag;
    int32_t endTag;
    uint32_t c1, c2;
  } cases[] = {
      {0, 1, 7, 7, 1, 0},    // first tag taken
      {7, 1, 7, 7, 1, 0},    // same word tag
      {7, 1, 9, -1, 1, 0},   // another word: conflicting
      {-1, 1, 9, -1, 1, 0},  // stays conflicting
      {7, 1, 0, 7, 1, 0},    // untagged confirmation keeps the tag
      {7, 2, 7, -1, 0, 1},   // mode 2
      {7, 3, 7, 7, 0, 0},    // other modes only raise the best confidence
  };
  for (const Case& c : cases) {
    // Each case starts from a zeroed label, so the counts expected below are what a single call
    // adds, and any best confidence has to come from the 500 passed in.
    MpdAlter a{};
    a.wordTag = c.startTag;
    MpdAlterConfirm(&a, c.mode, c.tag, 500);
    EXPECT_EQ(a.wordTag, c.endTag);
    EXPECT_EQ(a.mode1Confirms, c.c1);
    EXPECT_EQ(a.mode2Confirms, c.c2);
    EXPECT_EQ(a.bestGuessConfidence, 500);
  }
}

using MpdDictionary = GateTest;

TEST_F(MpdDictionary, LearnsThenMatchesARepeatedGlyph) {
  TestChunk first(kGlyphA, 5, "a", 800);
  MpdMatchGlyph(&first.chunk, &first.guess, 1, 3);
  EXPECT_EQ(MpdEntryTotal(), 1);
  EXPECT_EQ(StateVarGet(kStateGlyphEntries), 1);
  auto* e = static_cast<MpdEntry*>(first.guess.entry);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->width, 30);
  EXPECT_EQ(e->labels->confidence, 32);  // one mode-1 confirmation
  EXPECT_TRUE(first.guess.sources & kSourceDictionary);

  // The same shape and reading come back with a lower confidence. It must land on the existing
  // entry at distance 0 and add a confirmation to its label, not a second label.
  TestChunk again(kGlyphA, 5, "a", 700, 200);
  MpdMatchGlyph(&again.chunk, &again.guess, 1, 4);
  EXPECT_EQ(MpdEntryTotal(), 1);
  EXPECT_EQ(again.guess.entry, e);
  EXPECT_EQ(again.guess.matchValue, 0);
  EXPECT_TRUE(again.guess.sources & kSourceDictionary);
  // Learning is not a hit: the first call made the entry with hits at 0, and the second, which
  // matched it, counts one. The label's confirmations do include the learning, hence 2.
  EXPECT_EQ(e->hits, 1);
  EXPECT_EQ(e->labels->mode1Confirms, 2u);
  EXPECT_EQ(e->labels->wordTag, 0);  // without character data no reading is a letter: untagged
  EXPECT_EQ(MpdContextTable()[0].liveLabels, 1);
}

TEST_F(MpdDictionary, DifferentShapeIsLearntApart) {
  TestChunk a(kGlyphA, 5, "a", 800), l(kGlyphL, 5, "l", 800);
  MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
  MpdMatchGlyph(&l.chunk, &l.guess, 1, 0);
  EXPECT_EQ(MpdEntryTotal(), 2);
  EXPECT_NE(a.guess.entry, l.guess.entry);
}

TEST_F(MpdDictionary, SameShapeOtherReadingDemotesAndLearns) {
  TestChunk a(kGlyphA, 5, "a", 800);
  MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
  auto* e = static_cast<MpdEntry*>(a.guess.entry);
  Guess& o = a.Fresh("o", 900);
  MpdMatchGlyph(&a.chunk, &o, 1, 0);
  // A matching shape with a different reading costs the old label a penalty of 2, so its
  // confidence falls from 32 to 30. The new reading goes into an entry of its own and leaves the
  // old text alone.
  EXPECT_EQ(e->labels->penalty, 2u);
  EXPECT_EQ(e->labels->confidence, 30);
  EXPECT_EQ(e->labels->distanceScale, 100);
  EXPECT_EQ(MpdEntryTotal(), 2);
  EXPECT_NE(o.entry, e);
}

TEST_F(MpdDictionary, SoftHyphenMatchesAsHyphenAndIsKept) {
  TestChunk h({"######"}, 5, "-", 800), soft({"######"}, 5, "\xad", 800, 200);
  MpdMatchGlyph(&h.chunk, &h.guess, 1, 0);
  MpdMatchGlyph(&soft.chunk, &soft.guess, 1, 0);
  EXPECT_EQ(MpdEntryTotal(), 1);
  EXPECT_EQ(soft.guess.entry, h.guess.entry);
  // The match must not rewrite the reading as a plain hyphen. The cast is needed because char may
  // be signed, where the byte 0xAD compares as -83 and not as 173.
  EXPECT_EQ(uint8_t(soft.guess.text[0]), 173);
}

TEST_F(MpdDictionary, TooWideChunksAreIgnored) {
  Select(1200);  // glyph width limit 1799, still 400 pixels is refused
  // Each pattern cell is drawn 5 pixels wide, so 80 cells make the 400 pixels.
  TestChunk wide({std::string(80, '#')}, 5, "_", 800);
  MpdMatchGlyph(&wide.chunk, &wide.guess, 1, 0);
  EXPECT_EQ(MpdEntryTotal(), 0);
  EXPECT_EQ(wide.guess.sources, 0);
}

TEST_F(MpdDictionary, CommitKeepsDocumentRecordsAndDiscardDropsPageOnes) {
  TestChunk a(kGlyphA, 5, "a", 800);
  MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
  MpdPageCommit();
  // Buckets go by width divided by 4, so the 30-pixel glyph sits in bucket 7. The entry is looked
  // up again after the commit because promotion allocates memory, and the pointer held by the
  // guess may not be the document record.
  auto* doc = MpdContextTable()[0].buckets[30 / 4];
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->documentFlag, 1u);
  EXPECT_EQ(doc->labels->documentFlag, 1u);
  EXPECT_EQ(doc->gridTemplate->ownerFlag, 1u);
  EXPECT_EQ(StateVarGet(kStateGlyphEntries), 1);

  // Next page part: a new page label on the document entry, a new entry.
  TestChunk l(kGlyphL, 5, "l", 800);
  MpdMatchGlyph(&l.chunk, &l.guess, 1, 0);
  Guess& b = a.Fresh("a", 900);
  b.attributes[0] = 1;  // same shape and character, other attributes
  MpdMatchGlyph(&a.chunk, &b, 2, 0);
  // The differing attribute gives the document entry a second label that still belongs to the
  // page. With the entry for l this makes two entries and three labels before the discard, one of
  // each after it.
  EXPECT_EQ(b.entry, doc);
  ASSERT_NE(doc->labels->next, nullptr);
  EXPECT_EQ(doc->labels->next->documentFlag, 0u);
  EXPECT_EQ(MpdEntryTotal(), 2);
  MpdPageDiscard();
  EXPECT_EQ(MpdEntryTotal(), 1);
  EXPECT_EQ(MpdContextTable()[0].buckets[30 / 4], doc);
  ASSERT_NE(doc->labels, nullptr);
  EXPECT_EQ(doc->labels->next, nullptr);
  EXPECT_EQ(MpdContextTable()[0].liveLabels, 1);
}

TEST_F(MpdDictionary, PruneDropsWeakDuplicatesOfAReading) {
  TestChunk a(kGlyphA, 5, "a", 800), a2(kGlyphA, 6, "a", 800, 300);
  MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
  MpdMatchGlyph(&a2.chunk, &a2.guess, 1, 0);  // other size: a second entry
  ASSERT_EQ(MpdEntryTotal(), 2);
  // Both labels start at 32. A penalty of 5 takes this one to 27, below 30, while its twin keeps
  // 32 and survives the commit. The stored confidence does not follow the penalty by itself, so it
  // is recomputed by hand.
  MpdAlter* weak = static_cast<MpdEntry*>(a2.guess.entry)->labels;
  weak->penalty = 5;
  MpdAlterConfidence(weak);
  ASSERT_LT(weak->confidence, 30);
  MpdPageCommit();
  EXPECT_EQ(MpdEntryTotal(), 1);
  EXPECT_EQ(MpdContextTable()[0].liveLabels, 1);
  EXPECT_EQ(StateVarGet(kStateGlyphEntries), 1);
}

TEST_F(MpdDictionary, CapFreesLeastRecentlyMatchedLowConfidenceFirst) {
  // 801 distinct 4 × 4 block patterns with distinct readings.
  std::vector<std::unique_ptr<TestChunk>> chunks;
  for (int i = 0; i < 801; ++i) {
    std::vector<std::string> rows(4, std::string(4, '.'));
    // Ten bits cover values up to 1023, so every i below 801 sets a different pattern in the first
    // three rows. The corner block set afterwards keeps pattern 0 from being blank.
    for (int b = 0; b < 10; ++b)
      if ((i >> b) & 1) rows[b / 4][b % 4] = '#';
    rows[3][3] = '#';
    char text[6];
    std::snprintf(text, sizeof text, "%d", i);
    chunks.push_back(std::make_unique<TestChunk>(rows, 5, text, 800));
  }
  for (auto& c : chunks) MpdMatchGlyph(&c->chunk, &c->guess, 1, 0);
  ASSERT_EQ(MpdEntryTotal(), 801);
  // The oldest entry becomes confident (mode 2): the cap passes it over.
  MpdAlterConfirm(static_cast<MpdEntry*>(chunks[0]->guess.entry)->labels, 2, 0, 900);
  // Learning lets the total run to 801; the cut comes at the commit. Entry 0 is the oldest but
  // scores 60 + 2 = 62 by the rule above, so the two places are freed by entries 1 and 2, the
  // oldest of those still at 32.
  MpdPageCommit();
  EXPECT_EQ(MpdEntryTotal(), 799);
  EXPECT_EQ(StateVarGet(kStateGlyphEntries), 799);
  std::set<std::string> kept;
  for (MpdEntry* h : MpdContextTable()[0].buckets)
    for (MpdEntry* e = h; e; e = e->next) kept.insert(e->labels->text);
  EXPECT_TRUE(kept.count("0"));
  EXPECT_FALSE(kept.count("1"));
  EXPECT_FALSE(kept.count("2"));
  EXPECT_TRUE(kept.count("3"));
}

TEST_F(MpdDictionary, AllocationFailuresWhileLearningLeaveItUnchanged) {
  // Learning allocates the entry, the template and the label, in order.
  for (int after = 0; after < 3; ++after) {
    TestChunk a(kGlyphA, 5, "a", 800);
    // The failure count is cumulative, so it is read before each attempt. A rise of exactly one
    // shows that learning gives up at the first refusal.
    const int failures = MpdAllocFailures();
    MpdFailAllocAfter(after);
    MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
    // The dictionary is not reset between rounds, so a total of 0 each time means that whatever
    // was allocated before the failure has been undone.
    EXPECT_EQ(MpdEntryTotal(), 0) << after;
    EXPECT_EQ(StateVarGet(kStateGlyphEntries), 0);
    EXPECT_EQ(MpdAllocFailures(), failures + 1);
    EXPECT_EQ(a.guess.entry, nullptr);
    EXPECT_EQ(a.guess.sources, 0);
    EXPECT_EQ(MpdContextTable()[0].liveLabels, 0);
  }
  TestChunk a(kGlyphA, 5, "a", 800);
  MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
  EXPECT_EQ(MpdEntryTotal(), 1);
}

TEST_F(MpdDictionary, AllocationFailureWhilePromotingKeepsThePageEntry) {
  TestChunk a(kGlyphA, 5, "a", 800);
  MpdMatchGlyph(&a.chunk, &a.guess, 1, 0);
  // The failure is armed after learning, so that it hits the first allocation of the commit and
  // not the making of the entry.
  MpdFailAllocAfter(0);
  MpdPageCommit();
  MpdEntry* e = MpdContextTable()[0].buckets[30 / 4];
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->documentFlag, 0u);
  EXPECT_EQ(MpdEntryTotal(), 1);
  EXPECT_EQ(StateVarGet(kStateGlyphEntries), 1);
  MpdPageCommit();  // memory back: promoted now
  e = MpdContextTable()[0].buckets[30 / 4];
  EXPECT_EQ(e->documentFlag, 1u);
  EXPECT_EQ(e->labels->documentFlag, 1u);
  EXPECT_EQ(MpdEntryTotal(), 1);
}

}  // namespace
}  // namespace tvk::test
