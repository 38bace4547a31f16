// Raw lines and words: cutting at word spaces and dotted leaders, the raw
// line queue (joins, order, short lines), the word source, cursors and the
// merge of two words.
#include <algorithm>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
#include "recog/words.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

// Letters of 30 rows: `widths` per word, gap 3 inside a word and `space`
// between words, from column x0 at row top.
std::vector<Fragment*> TextRow(int top, int x0, const std::vector<std::vector<int>>& words, int space = 20) {
  // For widths 16, 18, 15 from column 50 the letters cover 50..65, 69..86 and 90..104. With the
  // default space the next word starts at 125, leaving 20 blank columns.
  std::vector<Fragment*> out;
  int x = x0;
  for (const auto& widths : words) {
    for (int w : widths) {
      out.push_back(FragmentRect(top, x, top + 29, x + w - 1));
      x += w + 3;
    }
    // The inner loop has already stepped 3 columns past the last letter, so only the rest of the
    // word space is added.
    x += space - 3;
  }
  return out;
}

// Walks the lines in queue order and the words of each in line order. The boxes are copies, so
// they stay usable after the queue is reset.
std::vector<Box> QueuedWordBoxes() {
  std::vector<Box> boxes;
  for (TextLine* q = LineQueueHead(); q; q = q->next)
    for (WordChunk* w = q->firstWord; w; w = w->next) boxes.push_back(w->box);
  return boxes;
}

int QueuedLines() {
  int n = 0;
  for (TextLine* q = LineQueueHead(); q; q = q->next) ++n;
  return n;
}

class WordBuildTest : public WordsTest {
 protected:
  void TearDown() override {
    // Words still queued are legitimate holders of fragments. Emptying the queue first means that
    // any span still taken was lost, and the count must be read before the base class frees the
    // span pool.
    WordIterReset();
    EXPECT_EQ(LiveFragments(), 0) << "every fragment freed with its word";
    WordsTest::TearDown();
  }
};

TEST_F(WordBuildTest, LineCutAtWordSpaces) {
  // The three words cover columns 50..104, 125..160 and 181..200. The second argument 1 marks a
  // line that is not joined with its neighbours, see SideBySideRawLinesJoin.
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(TextRow(100, 50, {{16, 18, 15}, {17, 16}, {20}})), 1, nullptr), 0);
  ASSERT_EQ(QueuedLines(), 1);
  const auto boxes = QueuedWordBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].left, 50);
  EXPECT_EQ(boxes[0].right, 50 + 16 + 3 + 18 + 3 + 15 - 1);
  // 20 blank columns lie between the words, so the next left edge is 21 past the right edge: 104 +
  // 21 = 125.
  EXPECT_EQ(boxes[1].left, boxes[0].right + 21);
  EXPECT_EQ(boxes[2].right - boxes[2].left, 19);
  for (const Box& b : boxes) {
    EXPECT_EQ(b.top, 100);
    EXPECT_EQ(b.bottom, 129);
  }
  TextLine* line = LineQueueHead();
  EXPECT_EQ(line->box.left, 50);
  EXPECT_EQ(line->box.right, boxes[2].right);
  // Checks the links in both directions, since later steps remove and merge words in place. Each
  // word must point to its line and start with no pipeline flag but kPipeUnreleased.
  for (WordChunk* w = line->firstWord; w; w = w->next) {
    EXPECT_EQ(w->line, line);
    EXPECT_EQ(w->pipelineFlags, kPipeUnreleased);
    if (w->next) {
      EXPECT_EQ(w->next->previous, w);
    }
  }
  EXPECT_EQ(line->lastWord->next, nullptr);
}

// A letter whose ink reaches left below the rows of the letter before it
// (the hook of a "j") stands a word space away by its stem: the word
// space is cut. Ink reaching left higher up (a serif, a bar) keeps the box's
// gap, and the letter joins the word.
TEST_F(WordBuildTest, InkBelowThePreviousLetterLeavesTheWordSpace) {
  // The last letter covers rows 100..129. The hook lies on rows 130..139, the bar on 90..99, so
  // neither shares a row with it. In both cases the new box starts at column 100, left of the
  // letter's right edge 104, and only the side on which the ink reaches out decides the cut.
  const struct {
    const char* name;
    int reachTop;  // first row of the part reaching left
    size_t words;
  } cases[] = {{"hook below", 130, 2}, {"bar above", 90, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto frags = TextRow(100, 50, {{16, 18, 15}});
    const int end = frags.back()->box.right;  // 104
    // A stem of 30 rows at a word space, with ten rows reaching left to
    // column 100, under (or over) the last letter.
    const int top = std::min(100, c.reachTop);
    // The picture always has 40 rows, 100..139 for the hook and 90..129 for the bar, and 31
    // columns, 100..130. The stem takes columns 125..130, a full word space after 104.
    std::vector<std::string> picture(40, std::string(end + 27 - 100, '.'));
    for (int row = 0; row < 40; ++row) {
      const int y = top + row;
      const bool stem = y >= 100 && y <= 129;
      const bool reach = y >= c.reachTop && y < c.reachTop + 10;
      for (int x = 100; x <= end + 26; ++x)
        if ((stem && x >= end + 21) || reach) picture[row][x - 100] = '#';
    }
    frags.push_back(FragmentDraw(top, 100, picture));
    ASSERT_EQ(LineBuildFromMeasures(ChainOf(frags), 1, nullptr), 0);
    const auto boxes = QueuedWordBoxes();
    ASSERT_EQ(boxes.size(), c.words);
    EXPECT_EQ(boxes.front().left, 50);
    // Without this the words of the first case would still be queued and counted in the second.
    WordIterReset();
  }
}

TEST_F(WordBuildTest, DottedLeaderBecomesOneFlaggedWord) {
  auto frags = TextRow(100, 50, {{16, 18, 15}});
  // The dots start at columns 124, 136 and so on to 208, each 4 columns wide and standing on the
  // letters' bottom row 129. The loop leaves x at 220, one pitch past the last dot, and the tail
  // word starts at 232.
  int x = frags.back()->box.right + 20;
  for (int i = 0; i < 8; ++i, x += 12) frags.push_back(FragmentRect(126, x, 129, x + 3));
  auto tail = TextRow(100, x + 12, {{16, 14}});
  frags.insert(frags.end(), tail.begin(), tail.end());
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(frags), 1, nullptr), 0);
  TextLine* line = LineQueueHead();
  ASSERT_NE(line, nullptr);
  std::vector<WordChunk*> words;
  for (WordChunk* w = line->firstWord; w; w = w->next) words.push_back(w);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_FALSE(words[0]->wordFlags & kWordDottedLeader);
  EXPECT_TRUE(words[1]->wordFlags & kWordDottedLeader);
  int dots = 0;
  for (const Fragment* f = words[1]->fragments; f; f = f->next) ++dots;
  EXPECT_EQ(dots, 8);
  // Worked back from x = 220: the leader runs from 220 - 96 = 124 to 220 - 12 + 3 = 211, so
  // neither neighbouring word has lost a letter to it.
  EXPECT_EQ(words[1]->box.left, x - 8 * 12);
  EXPECT_EQ(words[1]->box.right, x - 12 + 3);
  EXPECT_FALSE(words[2]->wordFlags & kWordDottedLeader);
}

TEST_F(WordBuildTest, SideBySideRawLinesJoin) {
  // With 0 as second argument a line may join one already queued. Rows 100..129 and 102..131
  // overlap and the columns are apart, so the second call extends the first line instead of adding
  // another.
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(TextRow(100, 50, {{16, 18}})), 0, nullptr), 0);
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(TextRow(102, 300, {{16, 18}})), 0, nullptr), 0);
  EXPECT_EQ(QueuedLines(), 1);
  EXPECT_EQ(QueuedWordBoxes().size(), 2u);
  // A line from a block (no re-split) stays apart.
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(TextRow(101, 800, {{16, 18}})), 1, nullptr), 0);
  EXPECT_EQ(QueuedLines(), 2);
}

TEST_F(WordBuildTest, QueueOrdersByBottomAndDropsShortLines) {
  // Queued out of order on purpose: the bottoms are 329, 129 and 205, and delivery must follow
  // 129, 205, 329.
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(TextRow(300, 50, {{16}})), 1, nullptr), 0);
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(TextRow(100, 50, {{16}})), 1, nullptr), 0);
  ASSERT_EQ(LineBuildFromMeasures(ChainOf({FragmentRect(200, 50, 205, 90)}), 1, nullptr), 0);
  ASSERT_EQ(QueuedLines(), 3);
  EXPECT_EQ(LineQueueHead()->box.top, 100);
  struct Source {
    // The source has nothing to give, so each line delivered below can only come from the queue.
    static int Next(void*) { return kLineSourceEnd; }
  };
  WordSourceSet(&Source::Next, nullptr);
  TextLine* line = nullptr;
  ASSERT_EQ(WordIterNextLine(&line, nullptr), 0);
  EXPECT_EQ(line->box.top, 100);
  // A delivered line belongs to the caller, who must free it. Otherwise its spans would show in
  // the TearDown check.
  LineFree(line);
  ASSERT_EQ(WordIterNextLine(&line, nullptr), 0);
  // This line is only six rows high and is still delivered, because it was queued before the
  // iterator started. The test below covers short lines that the source itself produces.
  EXPECT_EQ(line->box.top, 200) << "queued lines are delivered before the source is asked";
  LineFree(line);
  ASSERT_EQ(WordIterNextLine(&line, nullptr), 0);
  EXPECT_EQ(line->box.top, 300);
  LineFree(line);
  EXPECT_EQ(WordIterNextLine(&line, nullptr), kLineSourceEnd);
}

TEST_F(WordBuildTest, ShortLinesFromTheSourceAreDropped) {
  struct Source {
    static int Next(void* arg) {
      int* calls = static_cast<int*>(arg);
      // The first call queues a six-row line and a line of two words and reports the zone's end.
      // Each later call reports the end of all lines.
      if ((*calls)++ > 0) return kLineSourceEnd;
      LineBuildFromMeasures(ChainOf({FragmentRect(200, 50, 205, 90)}), 1, nullptr);
      LineBuildFromMeasures(ChainOf(TextRow(300, 50, {{16, 12}, {14}})), 1, nullptr);
      return kLineSourceZoneEnd;
    }
  };
  int calls = 0;
  WordSourceSet(&Source::Next, &calls);
  std::vector<int> statuses;
  int words = 0;
  // Two words and two statuses need four calls. The bound of 8 stops the test if the end never
  // comes.
  for (int i = 0; i < 8; ++i) {
    WordChunk* w = nullptr;
    const int s = WordNext(&w, nullptr);
    if (s == 0) {
      ++words;
      EXPECT_EQ(w->box.top, 300);
      WordFree(w);
    } else {
      statuses.push_back(s);
      if (s == kLineSourceEnd) break;
    }
  }
  EXPECT_EQ(words, 2);
  // A source status must reach the caller once and in order, and the lines queued in the same call
  // must not be lost because of it.
  EXPECT_EQ(statuses, (std::vector<int>{kLineSourceZoneEnd, kLineSourceEnd}));
}

TEST_F(WordBuildTest, ZonePendingWhileWordsWaitAboveTheRow) {
  auto frags = TextRow(100, 50, {{16, 12}});
  // The zone is set on the fragments because LineBuildFromMeasures is given no zone of its own
  // here.
  for (Fragment* f : frags) f->zoneId = 3;
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(frags), 1, nullptr), 0);
  // Zone 3 is complete down to row 500, so for rows 101 and 100 only the queued word can keep it
  // pending. That word's top is 100: above row 101, but not above row 100.
  LineSegCompleteRowSet(3, 500);
  EXPECT_EQ(WordZonePending(3, 101), 1) << "a queued word starts above";
  EXPECT_EQ(WordZonePending(3, 100), 0);
  EXPECT_EQ(WordZonePending(4, 101), 1) << "zone 4's lines are not complete yet";
  LineSegCompleteRowSet(4, kRowComplete);
  EXPECT_EQ(WordZonePending(4, 101), 0);
  // The rows set for zones 3 and 4 are dropped again so that they do not reach another test.
  LineSegReset();
}

TEST_F(WordBuildTest, CursorRemovalContinuesWithSuccessor) {
  ASSERT_EQ(
      LineBuildFromMeasures(ChainOf(TextRow(100, 50, {{16, 9}, {17, 9}, {18, 9}, {19, 9}})), 1, nullptr), 0);
  TextLine* line = LineQueueHead();
  WordCursor cursor{nullptr, nullptr, line};
  std::vector<int> seen;
  while (WordChunk* w = WordIterNext(&cursor)) {
    // Each word is a letter of its own width, a gap of 3 and a letter of 9. Taking 12 from the box
    // width gives back the first letter's width: 28 - 12 = 16.
    seen.push_back(w->box.right - w->box.left + 1 - 12);
    // Removes the first and third words while the walk goes on. Removal only unlinks the word and
    // hands it over, so the caller frees it. The words of 17 and 19 stay as the line's first and
    // last.
    if (seen.size() % 2 == 1) WordFree(WordIterRemove(&cursor));
  }
  EXPECT_EQ(seen, (std::vector<int>{16, 17, 18, 19}));
  EXPECT_EQ(line->firstWord->box.right - line->firstWord->box.left + 1 - 12, 17);
  EXPECT_EQ(line->lastWord->box.right - line->lastWord->box.left + 1 - 12, 19);
  // The first element removed: the cursor restarts from the owner's first.
  WordCursor again{nullptr, nullptr, line};
  WordIterNext(&again);
  // Takes out the word of 17, which has no predecessor to continue from, so the next step must
  // answer the word of 19.
  WordFree(WordIterRemove(&again));
  EXPECT_EQ(WordIterNext(&again), line->firstWord);
}

TEST_F(WordBuildTest, MergeJoinsFragmentsAndFlags) {
  ASSERT_EQ(LineBuildFromMeasures(ChainOf(TextRow(100, 50, {{16, 9}, {17, 9}})), 1, nullptr), 0);
  TextLine* line = LineQueueHead();
  WordChunk* a = line->firstWord;
  WordChunk* b = a->next;
  // The flags differ on purpose: 0x20 only on a, 0x80 only on b, and kPipeFont only on a.
  a->pipelineFlags |= kPipeFont | 0x20;
  b->pipelineFlags |= 0x80;
  b->wordFlags |= 0x1000;
  // The first argument survives and takes in the second, although a stands before it in the line.
  // From here on a must not be used.
  WordMerge(b, a);
  EXPECT_EQ(line->firstWord, b);
  EXPECT_EQ(line->lastWord, b);
  EXPECT_EQ(b->box.left, 50);
  EXPECT_EQ(WordFragmentCount(b), 4);
  // b's own letters start at column 98, so a first fragment at 50 shows that a's were sorted in,
  // not appended.
  EXPECT_EQ(b->fragments->box.left, 50) << "merged by left column";
  EXPECT_EQ(b->pipelineFlags & (kPipeFont | 0x20 | 0x80), 0x20u | 0x80u) << "font flag needs both";
  EXPECT_TRUE(b->wordFlags & 0x1000);
  EXPECT_EQ(StateVarGet(kStateFatalError), 0);
  // Merging a word with itself is refused as a fatal error. The zero checked just before shows
  // that the code comes from this call and not from the valid merge.
  WordMerge(b, b);
  EXPECT_EQ(StateVarGet(kStateFatalError), 1001);
  EXPECT_TRUE(StateWord() & kStFatal);
}

TEST_F(WordBuildTest, AllocationFailureFreesTheChain) {
  // The word pool can obtain no block: the chain is freed and -1 answered.
  int wordPool = 0;
  // No handle of the word pool is at hand, so it is recognised by element size and block count. It
  // must also have no block yet, because a pool with free elements would not need to ask its
  // source.
  for (int h = 1; h <= kMaxPools; ++h) {
    const PoolDescriptor* d = PoolDescriptorOf(h);
    if (d && d->elementSize == static_cast<int32_t>(sizeof(WordChunk)) && d->perBlock == 80 && !d->blocks)
      wordPool = h;
  }
  ASSERT_NE(wordPool, 0);
  // Static because the pool is given its address. Neither lambda captures anything, so both
  // convert to plain function pointers.
  static constexpr BlockSource kRefuse{[](size_t) -> void* { return nullptr; }, [](void*, size_t) {}};
  PoolSetBlockSource(wordPool, &kRefuse);
  // The caller has given up the fragments even when -1 comes back, so the test frees nothing and
  // still expects no live spans and an empty queue.
  EXPECT_EQ(LineBuildFromMeasures(ChainOf(TextRow(100, 50, {{16, 12}})), 1, nullptr), -1);
  EXPECT_EQ(LineQueueHead(), nullptr);
  EXPECT_EQ(LiveFragments(), 0);
  // The refusing source is taken out before TearDown works on the pools.
  PoolSetBlockSource(wordPool, nullptr);
  StateWordReset(0);
}

}  // namespace
}  // namespace tvk
