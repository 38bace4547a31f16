// Chunk records, the stroke-width measure, shape extremes, position classes
// of texts and fraction reduction.
#include <numeric>
#include <vector>

#include "core/memory.h"
#include "recog/chunks.h"
#include "recog/shape_extremes.h"
#include "recog/text_classes.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

// Builds chunks from drawn fragments and checks what is derived from them: box, flags, stroke
// width and extremes, with text classes and fractions beside them. Chunks handed to Own are freed
// with their member fragments in TearDown, which compares the live counts with zero while the
// pools still exist and lets the base class destroy them last. A fragment removed from its chunk
// is out of TearDown's reach, so the test has to free it.
class ChunkTest : public WordsTest {
 protected:
  Schunk* Own(Schunk* chunk) {
    owned_.push_back(chunk);
    return chunk;
  }
  void TearDown() override {
    for (Schunk* c : owned_) ChunkFreeWithFragments(c);
    EXPECT_EQ(LiveFragments(), 0);
    EXPECT_EQ(LiveRecords(), 0) << "every chunk, comb and guess returned";
    WordsTest::TearDown();
  }
  std::vector<Schunk*> owned_;
};

TEST_F(ChunkTest, FromFragmentTakesBoxAndKind14Flag) {
  Fragment* f = FragmentRect(10, 20, 29, 25);
  f->status = 128;
  Schunk* chunk = Own(SchunkFromFragment(f));
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->box.top, 10);
  EXPECT_EQ(chunk->box.right, 25);
  EXPECT_TRUE(SchunkTestFlags(chunk, kChunkKind14Member));
  EXPECT_EQ(SchunkFromFragment(nullptr), nullptr);
  Fragment* g = FragmentRect(5, 30, 12, 33);
  ASSERT_EQ(SchunkAddFragment(chunk, g), 0);
  EXPECT_EQ(chunk->box.top, 5);
  EXPECT_EQ(chunk->box.right, 33);
  EXPECT_EQ(SchunkRemoveFragment(chunk, g), 1);
  EXPECT_EQ(SchunkRemoveFragment(chunk, g), 0);
  EXPECT_EQ(chunk->box.right, 33) << "the box is not shrunk";
  FragmentFree(g);
}

TEST_F(ChunkTest, FreeListReturnsEveryRecord) {
  Fragment* a = FragmentRect(0, 0, 9, 3);
  Fragment* b = FragmentRect(0, 6, 9, 9);
  Schunk* first = SchunkFromFragment(a);
  first->next = SchunkFromFragment(b);
  GuessAdd(first, "a", nullptr, 500, 0, 1);
  GuessAdd(first->next, "b", nullptr, 500, 0, 1);
  SchunkCharImageAlloc(first, 8, 8);
  // One call on the head must release both linked chunks with their combs and guesses, but not the
  // fragments. The proof is the pair of counts in TearDown.
  SchunkFreeList(first);
  FragmentFree(a);
  FragmentFree(b);
}

// Naive reference of the stroke width: the rule applied to the list of
// span lengths in the band.
int StrokeReference(std::vector<int> lengths, int w, int h) {
  const int m = std::min(w, h);
  std::vector<int> shortOnes;
  for (int l : lengths)
    if (l <= m / 16 + m / 2) shortOnes.push_back(l);
  // Short spans are used if there are more than max(1, n / 16) of them: up to 31 spans need two,
  // 32 need three. The reference binds to local data, so the sort leaves the caller's list alone.
  std::vector<int>& use =
      static_cast<int>(shortOnes.size()) > std::max<int>(1, static_cast<int>(lengths.size()) / 16) ? shortOnes
                                                                                                   : lengths;
  std::sort(use.begin(), use.end());
  const int n = static_cast<int>(use.size());
  if (n == 0) return 0;
  int target = (n + 1) / 2;
  // With a single span (n + 1) / 2 equals n, one past the end, so the target steps back to 0.
  if (target == n) --target;
  const int k = use[target];  // the length where the running count passes the target
  const int s0 = static_cast<int>(std::lower_bound(use.begin(), use.end(), k) - use.begin());
  const int s1 = static_cast<int>(std::upper_bound(use.begin(), use.end(), k) - use.begin());
  // One is taken off when the run of k begins close before the target and reaches further beyond
  // it. Seven spans of 2 and nine of 3 give target 8, k 3, s0 7 and s1 16: 8 > 1 and 7 > 6, so the
  // result is 2.
  const int result = (s1 - target > target - s0 && s0 > target - target / 4) ? k - 1 : k;
  return std::min(result, m);
}

TEST_F(ChunkTest, StrokeWidthTable) {
  struct Case {
    const char* name;
    std::vector<std::string> picture;
  } cases[] = {
      {"full_width_spans_do_not_count", std::vector<std::string>(20, "###")},
      {"letter_n_strokes_of_two",
       {"##########", "##......##", "##......##", "##......##", "##......##", "##......##", "##......##",
        "##......##", "##......##", "##......##", "##......##", "##......##"}},
      {"mixed_strokes",
       {"####....####", "###.....####", "###......###", "####.....###", "###......###", "####....####",
        "###.....####", "###......###", "####.....###", "###......###"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fragment* f = FragmentDraw(100, 50, c.picture);
    Schunk* chunk = Own(SchunkFromFragment(f));
    SchunkStrokeWidth(chunk);
    const int h = chunk->box.bottom - chunk->box.top, w = chunk->box.right - chunk->box.left;
    std::vector<int> lengths;
    for (int r = 0; r < static_cast<int>(c.picture.size()); ++r) {
      // An eighth of the height is left out at top and bottom. The letter n has h 11, so it loses
      // one row at either end, the full-width bar among them.
      if (100 + r < chunk->box.top + h / 8 || 100 + r > chunk->box.bottom - h / 8) continue;
      const std::string& row = c.picture[r];
      for (size_t i = 0; i < row.size();) {
        if (row[i] != '#') {
          ++i;
          continue;
        }
        size_t e = i;
        while (e < row.size() && row[e] == '#') ++e;
        // w is one less than the column count, so a span across the whole box is dropped. In the
        // first case w is 2 and the spans are 3 long, which leaves no lengths and a width of 0.
        if (static_cast<int>(e - i) <= w) lengths.push_back(static_cast<int>(e - i));
        i = e;
      }
    }
    EXPECT_EQ(chunk->strokeWidth, StrokeReference(lengths, w, h));
  }
}

TEST_F(ChunkTest, ShapeExtremesOfHollowRectangleAndGap) {
  // Two members: a hollow box and a bar further right; column 5 is empty.
  Fragment* box = FragmentDraw(10, 0, {"#####", "#...#", "#...#", "#####"});
  Fragment* bar = FragmentDraw(11, 6, {"##", "##"});
  Schunk* shape = Own(SchunkFromFragment(box));
  SchunkAddFragment(shape, bar);
  Extreme* rows = ShapeRowExtremes(shape);
  ASSERT_NE(rows, nullptr);
  // The hollow middle does not show: columns 1 to 3 meet just the top and bottom bars, yet still
  // span rows 10 to 13.
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(rows[x].min, 10) << x;
    EXPECT_EQ(rows[x].max, 13) << x;
  }
  // An empty column keeps an inverted pair, min above max, by which a caller can tell it from a
  // filled one.
  EXPECT_EQ(rows[5].min, 32767);
  EXPECT_EQ(rows[5].max, 0);
  EXPECT_EQ(rows[6].min, 11);
  EXPECT_EQ(rows[7].max, 12);
  MemFree(rows);
  Extreme* cols = ShapeColumnExtremes(shape);
  EXPECT_EQ(cols[0].min, 0);
  EXPECT_EQ(cols[0].max, 4);
  EXPECT_EQ(cols[1].max, 7) << "the bar's row reaches further right";
  MemFree(cols);
}

// The expected values follow from the positions set by DefaultCharset: a is 32 | 4, g is 64 | 4, b
// is 32 | 1. One descender gives the text bottom 64 whether it stands first or last, and empty
// text has values of its own.
TEST_F(ChunkTest, TextClassTable) {
  struct Case {
    const char* text;
    int bottom, top;
  } cases[] = {
      {"", 128, 8},  {"a", 32, 4},  {"ag", 64, 4},  {"ga", 64, 4},
      {"ab", 32, 1}, {"Ab", 32, 1}, {"x.", 32, 16}, {"ya", 64, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBottomClass(c.text), c.bottom) << '"' << c.text << '"';
    EXPECT_EQ(TextTopClass(c.text), c.top) << '"' << c.text << '"';
  }
}

TEST(TextClasses, GcdAndFracReduceAgainstStd) {
  for (int a = -30; a <= 30; a += 7)
    for (int b = -24; b <= 24; b += 5) {
      EXPECT_EQ(Gcd(a, b), std::gcd(a, b)) << a << "," << b;
      int n = a, d = b;
      FracReduce(&n, &d);
      const int g = std::gcd(a, b);
      // Signs stay where they were: -30 and -24 have the divisor 6 and become -5 and -4. Neither
      // loop reaches zero.
      EXPECT_EQ(n, g > 1 ? a / g : a);
      EXPECT_EQ(d, g > 1 ? b / g : b);
    }
}

}  // namespace
}  // namespace tvk
