// Greedy word chunking. At each position a chunk of up to five fragments is
// grouped (each next fragment must pass the join test: a real overlap, a
// gap within the mode's limit, a small mark above the chunk, or a touching
// outline, without growing beyond the maximum width) and scored. A good
// chunk (180 or more, with a reading) is taken; a weak one is retried
// without the trailing fragments that stand apart, and when no retry is
// left the first, widest attempt stands.
#include "recog/word_chunking.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "lang/lang_services.h"
#include "pageprep/pageprep_services.h"
#include "raster/count_vectors.h"
#include "recog/cell_recognize.h"
#include "recog/chunk_scoring.h"
#include "recog/chunks.h"
#include "recog/evaluator_search.h"
#include "recog/recog_services.h"
#include "recog/shape_extremes.h"
#include "recog/spacing_stats.h"
#include "recog/stem_joins.h"
#include "recog/text_lines.h"
#include "recog/typed_underscores.h"
#include "recog/word_exchange.h"
#include "recog/word_ref_step.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_shape_bits.h"
#include "records/frag_status_bits.h"
#include "records/fragments.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

constexpr int kMaxGroup = 5;
constexpr int kGoodConfidence = 180;
constexpr int kSingleChunkFragments = 192;
constexpr int kRepeatTallies = 4;
constexpr int kMinBandHeight = 12;  // lines shorter than this have no reliable bands
constexpr int kThickStroke =
    4;  // a stroke from which a speck beside a letter is told from a period by place alone

struct ChunkLimits {
  int largeText = 0, touch = 0, smallMark = 0;
} g_limits;

int Rows(const Box& b) { return b.Height(); }

SpacingRec WordSpacing(WordChunk* word) {
  if (word->line) return word->line->spacing;
  SpacingRec scratch{};
  SpacingStats(word, word, &scratch);
  return scratch;
}

int HeightMeasure(const WordChunk* word) { return word->line ? word->line->measures.heightMeasure : 0; }

int Score(WordChunk* word, Schunk* chunk, int mode, const ChunkCursor* cursor) {
  return SchunkScore(word, chunk, mode, SchunkSingleShapeTest(word, chunk, mode, cursor->maxWidth));
}

int JoinDistance(const Schunk* chunk) {
  const int d = RecogLimitsGet().xResolution / 60;
  return (chunk->flags & kChunkJoinWanted) ? 2 * d : d;
}

// The best reading mapped through its character group is a letter whose
// arm overhangs the baseline to its right: v-like, or a small "r", under
// whose arm a period or comma sits as closely as under a "y".
bool ReadsVLike(const Schunk* chunk) {
  if (!chunk->firstGuess || !GuessIsSingle(chunk->firstGuess)) return false;
  const int read = static_cast<uint8_t>(chunk->firstGuess->text[0]);
  const int group = CharGroupGet(read);
  const int code = group ? group : read;
  return code > 0 && code < 256 && std::strchr("wyvWYVr", code) != nullptr;
}

// Regroups exactly count fragments from first; scored; null without a reading.
Schunk* Regroup(WordChunk* word, Fragment* first, int count, ChunkCursor* cursor, int mode) {
  cursor->first = first;
  Schunk* joined = ChunkGroup(word, count, count, cursor);
  if (!joined) return nullptr;
  if (joined->memberCount != count) {
    SchunkFree(joined);
    return nullptr;
  }
  Score(word, joined, mode, cursor);
  if (!joined->firstGuess) {
    SchunkFree(joined);
    return nullptr;
  }
  return joined;
}

void AppendChunks(WordChunk* word, Schunk** tail, Schunk* chain) {
  if (*tail) (*tail)->next = chain;
  else word->chunks = chain;
  for (*tail = chain; (*tail)->next;) *tail = (*tail)->next;
}

// A baseline mark (its top in the lower third of the line's height) and a
// stroke from near the line's top that ends above the line's middle: a
// period or comma with a closing quote kerned over it. They are two
// characters however far their columns overlap.
bool MarkUnderHighStroke(const WordChunk* word, const Box& a, const Box& b) {
  if (!word->line || !word->line->measures.computed) return false;
  const int h = word->line->measures.referenceHeight, r = word->line->measures.referenceY;
  if (h < kMinBandHeight) return false;
  const auto low = [&](const Box& x) { return x.top > r - h / 3 && x.bottom <= r + h / 2; };
  const auto high = [&](const Box& x) { return x.top <= r - h + h / 6 && x.bottom < r - h / 2; };
  return (low(a) && high(b)) || (high(a) && low(b));
}

Schunk* PredecessorIn(const WordChunk* word, const Schunk* chunk) {
  Schunk* p = word->chunks;
  while (p && p->next != chunk) p = p->next;
  return p;
}

// Puts joined in the place of the neighbours left and right, which are freed.
Schunk* ChunksReplaceByJoined(WordChunk* word, Schunk* left, Schunk* right, Schunk* joined) {
  Schunk* before = PredecessorIn(word, left);
  joined->next = right->next;
  if (before) before->next = joined;
  else word->chunks = joined;
  SchunkFree(left);
  SchunkFree(right);
  return joined;
}

}  // namespace

int SchunkSetResLimits() {
  const RecogLimits& lim = RecogLimitsGet();
  g_limits.largeText = lim.yResolution / 9;
  g_limits.touch = lim.xResolution / 150;
  g_limits.smallMark = lim.yResolution / 100;
  // The classifiers read the page's resolution, its small-text height and
  // its minimum character height (the big-fragment height) with the chunks.
  PageValues& page = RecogPageValues();
  page.xResolution = lim.xResolution;
  page.yResolution = lim.yResolution;
  page.smallTextHeight = lim.smallTextHeight;
  page.minCharHeight = lim.largeHeight;
  return 0;
}

void ChunkLimitsSet(WordChunk* word, int mode, ChunkCursor* cursor) {
  const SpacingRec s = WordSpacing(word);
  const int g = s.gap, w = s.width, h = s.height;
  switch (mode) {
    case 0:
      if (SettingGet(kSettingImageMode) == kImageModeLowResolution) cursor->maxGap = g >> 1;
      else cursor->maxGap = h < g_limits.largeText ? 0 : -4;
      cursor->maxWidth = w + (w >> 1);
      break;
    case 1:
      cursor->maxGap = (g >> 1) + 1;
      cursor->maxWidth = 2 * w - 1;
      break;
    default:
      cursor->maxGap = (g + 1) >> 1;
      cursor->maxWidth = 2 * w;
      break;
  }
  if (word->pipelineFlags & kPipeContinues) cursor->maxWidth = 8 * w;
}

bool ShapeTouchTest(const Schunk* chunk, const Fragment* fragment, int distance) {
  const Box& c = chunk->box;
  const Box& f = fragment->box;
  const int top = std::max(c.top, f.top), bottom = std::min(c.bottom, f.bottom);
  if (bottom < top) return true;
  Comb comb{nullptr, const_cast<Fragment*>(fragment)};
  Schunk shape{};
  shape.box = f;
  shape.firstComb = &comb;
  Extreme* ce = ShapeColumnExtremes(chunk);
  Extreme* fe = ShapeColumnExtremes(&shape);
  bool touch = false;
  for (int row = top - 2; ce && fe && row <= bottom + 2 && !touch; ++row) {
    const Extreme& a = ce[std::clamp<int>(row, c.top, c.bottom) - c.top];
    const Extreme& b = fe[std::clamp<int>(row, f.top, f.bottom) - f.top];
    const int right = b.min - a.max, left = a.min - b.max;
    touch = (right >= 0 && right <= distance) || (left >= 0 && left <= distance);
  }
  MemFree(ce);
  MemFree(fe);
  return touch;
}

bool ChunkJoinTest(WordChunk* word, Schunk* chunk, const Fragment* fragment, int minimum,
                   const ChunkCursor* cursor, int* gapOut) {
  const Box& cb = chunk->box;
  const Box& fb = fragment->box;
  const int gap = fb.left - cb.right;
  *gapOut = gap;
  if (cursor->count < minimum) return true;
  if (MarkUnderHighStroke(word, cb, fb)) return false;
  const int fw = fb.right - fb.left, cw = cb.right - cb.left;
  const int fh = fb.bottom - fb.top, ch = cb.bottom - cb.top;
  const int m = std::min(fw, cw);
  const int newWidth = fb.right >= cb.right ? fb.right - cb.left : cw;
  bool touch = false;
  if ((fh > 3 * ch || ch > 3 * fh) && gap <= g_limits.touch) {
    const int q = fh / 4 + 1;
    if (cb.top >= fb.top + q && cb.bottom <= fb.bottom - q) return false;
    touch = ShapeTouchTest(chunk, fragment, g_limits.touch);
  }
  const Fragment* successor = fragment->next;
  const bool smallMark = fh <= g_limits.smallMark && fb.bottom < cb.bottom - ch / 2 &&
                         (!successor || gap < 1 || gap < successor->box.left - fb.right);
  const bool overlap = (m + 2) / 4 + m / 8 <= -gap;
  if (newWidth > cursor->maxWidth || !(overlap || gap <= cursor->maxGap || smallMark || touch)) return false;
  const int h = HeightMeasure(word);
  // The height measure is the line's median stroke: ordinary print has one
  // below 4, so only a line without block measures (0) joins at once here.
  // Near the word's end is measured from the joined ink's right edge, so a
  // trailing mark that reaches past the letter is still tested below.
  if (h < 1 || word->box.right - std::max(cb.right, fb.right) >= h || cw <= 2 * fw) return true;
  // Near the word's end beside a much wider chunk: a mark near the
  // reference row is a separate character when the chunk alone reads as a
  // letter whose arm it sits under. The reference row is the baseline, on
  // which a period ends. Print of strokes thinner than 4 pixels also leaves
  // specks of its own stroke's size there: such a mark is no period and
  // stays with the letter.
  const int r = word->line->measures.referenceY;
  const bool topNear = fb.top > r - 2 * h && fb.top < r + h && fb.top != r;
  const bool bottomNear = fb.bottom > r - h && fb.bottom < r + 2 * h;
  const bool markSized = h >= kThickStroke || (fw + 1 > h && fh + 1 > h);
  if (!(topNear && bottomNear && markSized)) return true;
  CellRecognize(chunk, word, 0);
  if (ReadsVLike(chunk)) return false;
  GuessFreeAll(chunk);
  return true;
}

Schunk* ChunkGroup(WordChunk* word, int n, int minimum, ChunkCursor* cursor) {
  Schunk* chunk = SchunkFromFragment(cursor->first);
  if (!chunk) return nullptr;
  cursor->last = cursor->first;
  cursor->count = 1;
  int largestGap = 0;
  while (cursor->count < n && cursor->last->next) {
    Fragment* next = cursor->last->next;
    int gap = 0;
    if (!ChunkJoinTest(word, chunk, next, minimum, cursor, &gap)) break;
    if (SchunkAddFragment(chunk, next) != 0) break;
    largestGap = std::max(largestGap, gap);
    cursor->last = next;
    ++cursor->count;
  }
  chunk->largestGap = static_cast<int16_t>(largestGap);
  chunk->memberCount = static_cast<int16_t>(cursor->count);
  return chunk;
}

int ChunkRetryDrop(const Schunk* chunk, int count, int mode) {
  if (mode == 2) return count > 1 ? 1 : 0;
  const Comb* c = chunk->firstComb;
  if (!c) return 0;
  Box box = c->fragment->box;
  int taken = 1;
  for (c = c->next; c; c = c->next, ++taken) {
    const Box& f = c->fragment->box;
    const int o = std::min(box.right, f.right) - std::max(box.left, f.left) + 1;
    if (o < 1) break;
    const int vo = std::min(box.bottom, f.bottom) - std::max(box.top, f.top) + 1;
    if (vo * 2 >= std::min(Rows(box), Rows(f)) && o + o / 2 + 1 < box.Width() && o + o / 2 + 1 < f.Width())
      break;
    BoxUnion(&box, f);
  }
  return count - taken > 0 ? count - taken : 0;
}

int SchunkSingleShapeTest(const WordChunk* word, const Schunk* chunk, int mode, int maxWidth) {
  const int height = word->line ? word->line->spacing.height : 0;
  const double limit = mode == 0 ? 2.0 * maxWidth : 1.6 * maxWidth;
  const Box& b = chunk->box;
  if ((b.bottom - b.top) * 2 >= height && (b.right - b.left) > limit) return 0;
  if (mode != 0) return 1;
  for (const Comb* c = chunk->firstComb; c && c->next; c = c->next) {
    const Box& p = c->fragment->box;
    const Box& q = c->next->fragment->box;
    const int overlap = std::min(p.bottom, q.bottom) - std::max(p.top, q.top) + 1;
    if (overlap * 2 > std::max(Rows(p), Rows(q)) && q.left - p.right >= 0) return 0;
  }
  return 1;
}

bool SchunkFragmentRun(const Schunk* chunk, int* count, Fragment** last) {
  int n = 0;
  Fragment* previous = nullptr;
  for (const Comb* c = chunk->firstComb; c; c = c->next, ++n) {
    if (previous && previous->next != c->fragment) return true;
    previous = c->fragment;
  }
  *count = n;
  *last = previous;
  return false;
}

int ChunkPairRunCount(const Schunk* left, const Schunk* right) {
  int leftCount = 0, rightCount = 0;
  Fragment *leftLast = nullptr, *rightLast = nullptr;
  if (!left->firstComb || !right->firstComb || SchunkFragmentRun(left, &leftCount, &leftLast) ||
      SchunkFragmentRun(right, &rightCount, &rightLast) || leftLast->next != right->firstComb->fragment)
    return 0;
  return leftCount + rightCount;
}

Schunk* ChunkJoinGrowing(WordChunk* word, Schunk* chunk, ChunkCursor* cursor, int mode, Schunk** tail) {
  while (chunk->flags & (kChunkJoinNext | kChunkJoinPrevious)) {
    const ChunkCursor saved = *cursor;
    const int distance = JoinDistance(chunk);
    int count = 0, tailCount = 0;
    Fragment* last = nullptr;
    Fragment* tailLast = nullptr;
    Schunk* joined = nullptr;
    uint32_t tried = 0;
    if (chunk->flags & kChunkJoinNext) {
      tried = kChunkJoinNext;
      Fragment* next = cursor->last ? cursor->last->next : nullptr;
      if (next && next->box.left - chunk->box.right <= distance && !SchunkFragmentRun(chunk, &count, &last))
        joined = Regroup(word, chunk->firstComb->fragment, count + 1, cursor, mode);
    } else {
      tried = kChunkJoinPrevious;
      Schunk* before = *tail;
      if (before && chunk->box.left - before->box.right <= distance &&
          !SchunkFragmentRun(chunk, &count, &last) && !SchunkFragmentRun(before, &tailCount, &tailLast) &&
          tailLast->next == chunk->firstComb->fragment) {
        joined = Regroup(word, before->firstComb->fragment, tailCount + count, cursor, mode);
        if (joined) {
          Schunk* p = PredecessorIn(word, before);
          if (p) p->next = nullptr;
          else word->chunks = nullptr;
          *tail = p;
          SchunkFree(before);
        }
      }
    }
    if (!joined) {
      *cursor = saved;
      chunk->flags &= ~tried;
      continue;
    }
    SchunkFree(chunk);
    chunk = joined;
  }
  return chunk;
}

Schunk* ChunkJoinPlaced(WordChunk* word, Schunk* chunk, ChunkCursor* cursor, int mode) {
  const int distance = JoinDistance(chunk);
  const bool toNext = chunk->flags & kChunkJoinNext;
  if (!toNext && !(chunk->flags & kChunkJoinPrevious)) return chunk;
  Schunk* left = toNext ? chunk : PredecessorIn(word, chunk);
  Schunk* right = toNext ? chunk->next : chunk;
  Schunk* joined = nullptr;
  const ChunkCursor saved = *cursor;
  // Only runs of fragments regroup: a chunk cut out of a word image has none.
  if (left && right && right->box.left - left->box.right <= distance)
    if (const int count = ChunkPairRunCount(left, right))
      joined = Regroup(word, left->firstComb->fragment, count, cursor, mode);
  if (!joined) {
    *cursor = saved;
    chunk->flags &= ~(toNext ? kChunkJoinNext : kChunkJoinPrevious);
    return chunk;
  }
  return ChunksReplaceByJoined(word, left, right, joined);
}

namespace {

// The next chunk from the cursor's first fragment: groups of up to
// kMaxGroup fragments, fewer while the retry test drops members, until one
// reads well; the first candidate (in mode 2 the best read) stands
// otherwise. A group that asks to be joined grows with its neighbours.
// Null when no record could be had.
Schunk* ChunkNextGroup(WordChunk* word, int mode, ChunkCursor* cursor, Schunk** tail) {
  Schunk* candidate = nullptr;
  ChunkCursor candidateCursor{};
  int candidateConf = 0;
  for (int n = kMaxGroup;;) {
    Schunk* chunk = ChunkGroup(word, n, 0, cursor);
    if (!chunk) return nullptr;
    BoxUnion(&word->box, chunk->box);
    const int c = Score(word, chunk, mode, cursor);
    if (chunk->flags & (kChunkJoinNext | kChunkJoinPrevious)) {
      if (candidate && candidate != chunk) SchunkFree(candidate);
      return ChunkJoinGrowing(word, chunk, cursor, mode, tail);
    }
    if (!candidate) {
      candidate = chunk;
      candidateCursor = *cursor;
      candidateConf = mode == 2 ? c : kGoodConfidence;
    } else if (mode == 2 && c > candidateConf) {
      SchunkFree(candidate);
      candidate = chunk;
      candidateCursor = *cursor;
      candidateConf = c;
    }
    if (c >= kGoodConfidence && chunk->firstGuess) {
      if (candidate != chunk) SchunkFree(candidate);
      return chunk;
    }
    const int d = cursor->count > 1 ? ChunkRetryDrop(chunk, cursor->count, mode) : 0;
    if (chunk != candidate) SchunkFree(chunk);
    if (d > 0) {
      n = cursor->count - d;
      cursor->first = candidateCursor.first;
      continue;
    }
    *cursor = candidateCursor;
    return candidate;
  }
}

}  // namespace

namespace {

// The lowest confidence at which two chunks side by side are taken for
// one letter drawn in two pieces.
constexpr int kSideBySideLevel = 500;

// A letter the character set draws in two pieces side by side (two width
// units, no stacked pieces), as the Cyrillic yery.
bool SideBySideCode(int code) {
  return CharClassTest(code, kClassLetter) && CharWidthGet(code) == 2 &&
         !CharShapeTest(code, kShapeSeveralPieces);
}

bool SideBySideLetter(const Guess* g) {
  return g && g->text[0] && !g->text[1] && SideBySideCode(static_cast<uint8_t>(g->text[0]));
}

// A stroke or mark that may be one piece of such a letter: a narrow box,
// or a reading of a narrow or small character.
bool NarrowPiece(const Schunk* chunk) {
  constexpr int kNarrowShapes = kShapeNarrowLetter | kShapeNarrow | kShapeSmall;
  const Guess* g = chunk->firstGuess;
  return 2 * chunk->box.Width() < Rows(chunk->box) ||
         (g && g->text[0] && !g->text[1] && CharShapeTest(static_cast<uint8_t>(g->text[0]), kNarrowShapes));
}

// Whether the character set in use holds such a letter (the Latin sets hold none).
bool AnySideBySideLetter() {
  const uint8_t* present = CharPresenceTable();
  for (int k = 1; present && k < 256; ++k)
    if (present[k] && SideBySideCode(k)) return true;
  return false;
}

}  // namespace

void ChunkJoinSideBySide(WordChunk* word, ChunkCursor* cursor) {
  constexpr int kJoinMode = 1;  // a chunk of pieces side by side is read only from mode 1 on
  if (!word->chunks || !word->chunks->next || !AnySideBySideLetter()) return;
  for (Schunk* left = word->chunks; left && left->next; left = left->next) {
    Schunk* right = left->next;
    const Box &a = left->box, &b = right->box;
    const int gap = b.left - a.right;
    const bool narrow =
        NarrowPiece(left) || NarrowPiece(right) || 2 * Rows(a) <= Rows(b) || 2 * Rows(b) <= Rows(a);
    const bool overlap = std::min(a.bottom, b.bottom) >= std::max(a.top, b.top);
    const int count =
        narrow && overlap && gap >= 0 && gap <= JoinDistance(left) ? ChunkPairRunCount(left, right) : 0;
    if (count == 0) continue;
    const ChunkCursor saved = *cursor;
    Schunk* joined = Regroup(word, left->firstComb->fragment, count, cursor, kJoinMode);
    *cursor = saved;
    if (!joined) continue;
    if (!SideBySideLetter(joined->firstGuess) || SchunkBestConf(joined) < kSideBySideLevel) {
      SchunkFree(joined);
      continue;
    }
    left = ChunksReplaceByJoined(word, left, right, joined);
  }
}

void ChunkGreedy(WordChunk* word, int mode) {
  WordChunksFree(word);
  ChunkCursor cursor{};
  ChunkLimitsSet(word, mode, &cursor);
  cursor.first = word->fragments;
  const bool oneChunk =
      !(word->wordFlags & kWordDottedLeader) && WordFragmentCount(word) > kSingleChunkFragments;
  Schunk* tail = nullptr;
  while (cursor.first) {
    Schunk* taken = ChunkNextGroup(word, mode, &cursor, &tail);
    if (!taken) break;  // no record could be had: the rest stays unchunked
    Fragment* after = cursor.last ? cursor.last->next : nullptr;
    AppendChunks(word, &tail, taken);
    cursor.first = after;
    if (oneChunk) break;
  }
  ChunkJoinSideBySide(word, &cursor);
  if (!oneChunk) ChunkJoinBrokenArches(word, &cursor, mode);
  ChunkMarkStacked(word);
  if (word->wordFlags & kWordDottedLeader) WordCollapseRepeats(word);
}

void ChunkMarkStacked(WordChunk* word) {
  for (Schunk* chunk = word->chunks; chunk; chunk = chunk->next) {
    const Comb* c = chunk->firstComb;
    if (!c) continue;
    int top = c->fragment->box.top, bottom = c->fragment->box.bottom;
    for (c = c->next; c; c = c->next) {
      const Box& f = c->fragment->box;
      if (f.top > bottom || f.bottom < top) {
        chunk->flags |= kChunkStacked;
      } else {
        top = std::min<int>(top, f.top);
        bottom = std::max<int>(bottom, f.bottom);
      }
    }
  }
}

Schunk* WordRepeatedMark(const WordChunk* word) {
  struct Tally {
    int code = 0, count = 0;
    Schunk* last = nullptr;
  } tallies[kRepeatTallies];
  int t = 0, u = 0, classCount = 0, used = 0;
  for (Schunk* chunk = word->chunks; chunk; chunk = chunk->next) {
    ++t;
    if (!chunk->firstGuess) {
      ++u;
      continue;
    }
    const int code = static_cast<uint8_t>(chunk->firstGuess->text[0]);
    if (!CharClassTest(code, kClassRepeatable)) continue;
    ++classCount;
    Tally* tally = nullptr;
    for (int i = 0; i < used && !tally; ++i)
      if (tallies[i].code == code) tally = &tallies[i];
    if (!tally && used < kRepeatTallies) {
      tally = &tallies[used++];
      tally->code = code;
    }
    if (!tally) continue;
    ++tally->count;
    tally->last = chunk;
  }
  const Tally* winner = nullptr;
  for (int i = 0; i < used; ++i)
    if (tallies[i].count > 2 && (!winner || tallies[i].count > winner->count)) winner = &tallies[i];
  if (!winner) return nullptr;
  if (t < 4) return winner->count >= 20 ? winner->last : nullptr;
  if (u / 4 + classCount + u / 8 > t / 2 || winner->count >= 20) return winner->last;
  return nullptr;
}

void WordCollapseRepeats(WordChunk* word) {
  Schunk* keep = WordRepeatedMark(word);
  if (!keep) {
    for (Schunk* chunk = word->chunks; chunk; chunk = chunk->next)
      if (chunk->firstComb) chunk->firstComb->fragment->status &= ~kFragDottedLeader;
    word->wordFlags &= ~kWordDottedLeader;
    return;
  }
  Fragment* survivor = keep->firstComb->fragment;
  for (Fragment* f = word->fragments; f;) {
    Fragment* next = f->next;
    if (f != survivor) FragmentFree(f);
    f = next;
  }
  survivor->next = nullptr;
  word->fragments = survivor;
  for (Schunk* chunk = word->chunks; chunk;) {
    Schunk* next = chunk->next;
    if (chunk != keep) SchunkFree(chunk);
    chunk = next;
  }
  for (Comb* c = keep->firstComb->next; c;) {
    Comb* next = c->next;
    CombFree(c);
    c = next;
  }
  keep->firstComb->next = nullptr;
  keep->memberCount = 1;
  keep->next = nullptr;
  word->chunks = keep;
}

bool SchunkTooWideForReading(const Schunk* chunk, int typicalWidth) {
  // Percent of the typical width beyond which one letter of the class is
  // taken for two touching ones (an "m" or "w" may be that wide).
  constexpr int kNarrowLetterMost = 120, kMiddleLetterMost = 140;
  const Guess* best = chunk->firstGuess;
  if (typicalWidth <= 0 || !best || !GuessIsSingle(best)) return false;
  const int code = static_cast<uint8_t>(best->text[0]);
  if (!CharClassTest(code, kClassLetter) || code == 'm' || code == 'w' || SideBySideLetter(best))
    return false;
  const int width = chunk->box.Width();
  if (CharShapeTest(code, kShapeNarrowLetter)) return 100 * width > kNarrowLetterMost * typicalWidth;
  if (CharShapeTest(code, kShapeMiddleLetter)) return 100 * width > kMiddleLetterMost * typicalWidth;
  return false;
}

bool ChunkUseEvaluatorTest(const WordChunk* word, int mode) {
  constexpr int kUnread = 180, kWeakPair = 250;
  constexpr int kUnfoundDoubt = 450;  // below it a chunk of a word the lexicon did not find is doubted
  if (mode == 2) return true;
  if (word->pipelineFlags & kPipeNoEvaluator) return false;
  for (const Schunk* c = word->chunks; c; c = c->next) {
    if (SchunkTestFlags(c, kChunkLexRecognize | kChunkJoinWanted)) return false;
    if (!c->firstComb && !c->image) return false;
  }
  // A word the lexicon checked and did not find may be cut wrongly (touching
  // or broken letters read as one); a chunk that reads below the doubt
  // level then lets the evaluator try other cuts.
  const bool unfound = (word->pipelineFlags & kPipeLexChecked) && !(word->pipelineFlags & kPipeLexFound);
  int previous = 1000;
  const int typicalWidth = WordSpacing(const_cast<WordChunk*>(word)).width;
  for (const Schunk* c = word->chunks; c; c = c->next) {
    const int conf = SchunkBestConf(c);
    if (!c->firstGuess || conf < kUnread || (conf < kWeakPair && previous < kWeakPair)) return true;
    if (unfound && conf < kUnfoundDoubt) return true;
    // However well it reads, a chunk far wider than its letter holds
    // touching letters that only the evaluator's cuts can part.
    if (SchunkTooWideForReading(c, typicalWidth)) return true;
    previous = conf;
  }
  return false;
}

int SchunkCentroid(Schunk* chunk) {
  const Box& b = chunk->box;
  int64_t n = 0, sum = 0;
  for (const Comb* c = chunk->firstComb; c; c = c->next)
    SpanChainWalk(c->fragment, false, [&](const RowSpan& span) {
      if (span.row < b.top || span.row > b.bottom) return true;
      const int first = std::max<int>(span.first, b.left), last = std::min<int>(span.last, b.right);
      if (first > last) return true;
      const int64_t k = last - first + 1;
      n += k;
      sum += k * (first - b.left) + k * (k - 1) / 2;
      return true;
    });
  chunk->pixelCount = static_cast<uint32_t>(n);
  if (n == 0) return 0;
  // Positive whatever the member count: a dotted "i" is centred like a
  // dotless one.
  return static_cast<int>((n + 2 * sum) * 5 / n);
}

Schunk* ChunkJoinMarks(WordChunk* word, Schunk* chunk, ChunkCursor* cursor, int index, int mode) {
  constexpr int kUnknown = 1, kNarrowSkew = 4, kDigitSkew = 6;
  constexpr uint32_t kWantNext = kChunkJoinWanted | kChunkJoinNext;
  constexpr uint32_t kWantPrevious = kChunkJoinWanted | kChunkJoinPrevious;
  const int c = static_cast<uint8_t>(chunk->firstGuess->text[0]);
  const Schunk* next = chunk->next;
  uint32_t join = 0;
  if (c == kUnknown && next) {
    const int gap = next->box.left - chunk->box.right;
    join |= gap < (WordSpacing(word).gap >> 1) + 1 || index == 0 ? kChunkJoinNext : kChunkJoinPrevious;
  } else if (c == kUnknown && index > 0) {
    join |= kChunkJoinPrevious;
  }
  const int width = chunk->box.Width(), h = HeightMeasure(word);
  if (2 * width < Rows(chunk->box) && h > 0 && c && std::strchr("iI:1l", c)) {
    // Ink far off the box centre: the mark belongs to the neighbour on that side.
    const int d = (5 * width - SchunkCentroid(chunk)) / h;
    const int bound = c == '1' || c == 'l' ? kDigitSkew : kNarrowSkew;
    if (d < -bound && index > 0) join |= kWantPrevious;
    if (d > bound && next) join |= kWantNext;
  }
  if (c == '(' && index > 0) join |= kWantNext;
  if (next && next->firstGuess) {
    const int n = static_cast<uint8_t>(next->firstGuess->text[0]);
    if (c == 'i' && n == 'i') join |= kWantNext;
    if (c == ')' && n != ',' && n != '.') join |= kWantPrevious;
  }
  chunk->flags |= join;
  // A join with the previous chunk goes first.
  if (chunk->flags & kChunkJoinPrevious) chunk->flags &= ~kChunkJoinNext;
  if (chunk->flags & (kChunkJoinPrevious | kChunkJoinNext))
    chunk = ChunkJoinPlaced(word, chunk, cursor, mode);
  SchunkClearFlags(chunk, kChunkJoinWanted);
  return chunk;
}

void ChunkReview(WordChunk* word, int mode) {
  constexpr uint32_t kReviewed =
      kChunkRescoreMode1 | kChunkNoGridMatch | kChunkLexRecognize | kChunkJoinWanted;
  constexpr int kJoinMarkStrokes = 4;
  ChunkCursor cursor{};
  ChunkLimitsSet(word, mode, &cursor);
  const bool joinMarks = HeightMeasure(word) < kJoinMarkStrokes;
  int index = 0;
  for (Schunk* chunk = word->chunks; chunk; chunk = chunk->next, ++index) {
    if (joinMarks && chunk->firstGuess && !SchunkTestFlags(chunk, kChunkJoinWanted))
      chunk = ChunkJoinMarks(word, chunk, &cursor, index, mode);
    if ((!chunk->firstComb && !chunk->image) || !SchunkTestFlags(chunk, kReviewed)) continue;
    if (SchunkTestFlags(chunk, kChunkJoinWanted)) {
      Schunk* joined = ChunkJoinPlaced(word, chunk, &cursor, mode);
      if (joined != chunk) SchunkStrokeWidth(joined);
      chunk = joined;
    } else {
      Score(word, chunk, mode, &cursor);
    }
    SchunkClearFlags(chunk, kChunkLexRecognize | kChunkJoinWanted);
  }
}

Fragment* WordWideFragmentFind(const WordChunk* word) {
  const int width = word->box.Width();
  if (width < 2 * Rows(word->box)) return nullptr;
  for (Fragment* f = word->fragments; f; f = f->next) {
    if (f->box.Width() < width - width / 8) continue;
    for (const Schunk* c = word->chunks; c; c = c->next)
      for (const Comb* m = c->firstComb; m; m = m->next)
        if (m->fragment == f) return c->firstGuess ? nullptr : f;
    return nullptr;
  }
  return nullptr;
}

// The fragment was consumed by the line test: it is unlinked by address
// only, its successor given as after.
void WordFragmentReplace(WordChunk** slot, const Fragment* fragment, Fragment* after, Fragment* pieces) {
  WordChunk* word = *slot;
  Fragment** link = &word->fragments;
  while (*link && *link != fragment) link = &(*link)->next;
  if (*link) *link = after;
  WordChunksFree(word);
  while (pieces) {
    Fragment* piece = pieces;
    pieces = pieces->next;
    Fragment** at = &word->fragments;
    while (*at && (*at)->box.left <= piece->box.left) at = &(*at)->next;
    piece->next = *at;
    *at = piece;
  }
  if (word->fragments) {
    word->box = kEmptyBox;
    for (const Fragment* f = word->fragments; f; f = f->next) BoxUnion(&word->box, f->box);
    return;
  }
  TextLine* line = word->line;
  WordFree(word);
  *slot = nullptr;
  if (line && !line->firstWord && !WordAlignHoldsLine(line)) {
    ZoneLineUnlink(line->zoneId, line);
    LineFreeRecord(line);
  }
}

bool WordSplitRule(WordChunk** slot) {
  constexpr int kHorizontal = 0;
  Fragment* wide = WordWideFragmentFind(*slot);
  Fragment* pieces = nullptr;
  // A short bar on the line's base line is typed underscores, not a rule.
  if (!wide || BarWordUnderscores(*slot)) return false;
  Fragment* after = wide->next;
  if (!RuleLineTest(wide, kHorizontal, &pieces)) return false;
  WordFragmentReplace(slot, wide, after, pieces);
  return true;
}

void ChunkWord(WordChunk** slot, int mode) {
  WordChunk* word = *slot;
  if (!word) return;
  if (word->pipelineFlags & kPipeNoChunking) {
    word->pipelineFlags |= kPipeChunked;
    return;
  }
  if (mode == 0) word->pipelineFlags |= kPipeLastMode0;
  else word->pipelineFlags &= ~kPipeLastMode0;
  if (mode == 0 || (mode == 1 && !word->chunks)) ChunkGreedy(word, 0);
  else if (ChunkUseEvaluatorTest(word, mode)) EvalChunking(word, mode);
  else ChunkReview(word, mode);
  if (mode == 2 && WordSplitRule(slot) && *slot) ChunkGreedy(*slot, 2);
  word = *slot;
  if (!word) return;
  word->pipelineFlags |= kPipeChunked;
  word->wordFlags &= ~kWordUnchunked;
}

}  // namespace tvk
