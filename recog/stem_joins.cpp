// Broken-arch joins: a piece and the bare stem after it regrouped as one
// chunk when the pair reads well as the letter its shapes allow.
#include "recog/stem_joins.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "recog/chunk_scoring.h"
#include "recog/chunks.h"
#include "recog/word_chunking.h"
#include "records/fragments.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

constexpr int kGoodConfidence = 180;

int SingleReading(const Schunk* chunk) {
  const Guess* g = chunk->firstGuess;
  return g && GuessIsSingle(g) ? static_cast<uint8_t>(g->text[0]) : -1;
}

// Feet on one line, with a tenth of the left chunk's height of slack.
bool OnOneLine(const Schunk* left, const Schunk* right) {
  return std::abs(right->box.bottom - left->box.bottom) <= std::max(1, left->box.Height() / 10);
}

bool Narrow(const Schunk* c) { return 2 * c->box.Width() <= c->box.Height(); }

// One narrow fragment (at most half as wide as tall), no higher than the
// chunk before it: no dotted "i" and no ascender.
bool BareStem(const Schunk* stem, const Schunk* left) {
  const int slack = std::max(1, left->box.Height() / 10);
  return stem->memberCount == 1 && Narrow(stem) && stem->box.top + slack >= left->box.top;
}

// The letters the pair may read, or none: after an "n" this pass joined,
// an "m" (its third stem); after a piece of one fragment a fifth taller
// than the stem, an "h"; after any other piece of one fragment, an "n" or
// a "u". Never after a piece of several fragments (a dotted "i") or one
// too far off.
const char* PairLetters(const Schunk* left, const Schunk* right, bool leftJoined) {
  if (right->box.left - left->box.right > RecogLimitsGet().xResolution / 30 || !OnOneLine(left, right) ||
      !BareStem(right, left))
    return nullptr;
  if (leftJoined) return SingleReading(left) == 'n' ? "m" : nullptr;
  if (left->memberCount != 1) return nullptr;
  return 5 * (right->box.top - left->box.top) >= left->box.Height() ? "h" : "nu";
}

// Whether the ink between the stems (the middle third of the columns)
// lies in the half of the rows the letter's arch takes: the top for "n",
// "m" and "h", the bottom for "u". A pair of stems read as one of them
// must have its joining stroke there.
bool ArchWhereRead(const Schunk* c, int code) {
  const Box& b = c->box;
  const int x0 = b.left + b.Width() / 3, x1 = b.right - b.Width() / 3, middle = b.top + b.Height() / 2;
  int64_t top = 0, bottom = 0;
  for (const Comb* m = c->firstComb; m; m = m->next)
    SpanChainWalk(m->fragment, false, [&](const RowSpan& s) {
      const int lo = std::max<int>(s.first, x0), hi = std::min<int>(s.last, x1);
      if (hi >= lo) (s.row < middle ? top : bottom) += hi - lo + 1;
      return true;
    });
  return code == 'u' ? bottom > top : top > bottom;
}

// The pair as one scored chunk, or null when its members are no run of
// the word's fragments or it does not read well as one letter.
Schunk* JoinedPair(WordChunk* word, const Schunk* left, const Schunk* right, const char* letters,
                   ChunkCursor* cursor, int mode) {
  const int count = ChunkPairRunCount(left, right);
  if (count == 0) return nullptr;
  cursor->first = left->firstComb->fragment;
  Schunk* joined = ChunkGroup(word, count, count, cursor);
  if (!joined) return nullptr;
  if (joined->memberCount == count) {
    SchunkScore(word, joined, mode, SchunkSingleShapeTest(word, joined, mode, cursor->maxWidth));
    const int code = SingleReading(joined);
    if (code > 0 && std::strchr(letters, code) && joined->firstGuess->confidence >= kGoodConfidence &&
        ArchWhereRead(joined, code))
      return joined;
  }
  SchunkFree(joined);
  return nullptr;
}

}  // namespace

void ChunkJoinBrokenArches(WordChunk* word, ChunkCursor* cursor, int mode) {
  const ChunkCursor saved = *cursor;
  Schunk* before = nullptr;
  bool leftJoined = false;
  for (Schunk* left = word->chunks; left && left->next;) {
    Schunk* right = left->next;
    const char* letters = PairLetters(left, right, leftJoined);
    Schunk* joined = letters ? JoinedPair(word, left, right, letters, cursor, mode) : nullptr;
    *cursor = saved;
    if (!joined) {
      before = left;
      left = right;
      leftJoined = false;
      continue;
    }
    joined->next = right->next;
    if (before) before->next = joined;
    else word->chunks = joined;
    SchunkFree(left);
    SchunkFree(right);
    // A joined "n" may take the third stem of an "m".
    left = joined;
    leftJoined = true;
  }
}

}  // namespace tvk
