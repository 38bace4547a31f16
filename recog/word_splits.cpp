#include "recog/word_splits.h"

#include <algorithm>
#include <cstring>

#include "core/prop_tables.h"
#include "lang/lang_services.h"
#include "recog/recog_services.h"
#include "recog/word_join_chars.h"
#include "recog/word_pipeline.h"
#include "recog/word_steps.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_position_bits.h"
#include "records/char_shape_bits.h"
#include "records/chunk.h"
#include "records/lex_flag_bits.h"
#include "records/lex_set_bits.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

constexpr int kOverhangSecondConf = 400;
constexpr int kMinWordGapDivisor = 44;
constexpr int kLettersFewest = 65;
constexpr int kSplitPiecesMax = kSplitPointsMax + 1;

bool OneNarrowChar(const Guess* g) { return IsOneChar(g) && CharShapeTest(FirstCodeOf(g), kShapeNarrow); }
bool BrokenPrint() { return SettingGet(kSettingImageMode) == kImageModeLowResolution; }

// Slant corrections of one pair's edges, each side by its own word.
void SlantCorrect(const Schunk* leftChunk, const WordChunk* leftWord, const Schunk* rightChunk,
                  const WordChunk* rightWord, int* r, int* l) {
  if (rightWord && rightWord->baseline > 0 && WordAttrMajority(rightWord)) {
    const int y0 = rightWord->baseline, first = FirstCodeOf(BestOf(rightChunk));
    // A leading t moves the left edge outward and narrows the gap. Other letters but q that reach
    // below the baseline move it inward, since a slanted tail runs back under the space: 10 rows
    // below give (10 + 2) / 4 = 3.
    if (first == 't' && y0 - rightChunk->box.top > 0) *l -= (y0 - rightChunk->box.top + 3) / 6;
    else if (first && first != 't' && first != 'q' && rightChunk->box.bottom - y0 > 0)
      *l += (rightChunk->box.bottom - y0 + 2) / 4;
  }
  if (leftWord && leftWord->baseline > 0 && WordAttrMajority(leftWord)) {
    const int y0 = leftWord->baseline, last = LastCodeOf(BestOf(leftChunk));
    // A slanted letter's top leans into the space, so the right edge is drawn back by a quarter of
    // its height above the baseline: 30 rows give 32 / 4 = 8. The tall stems of h, k and b stand
    // at their left side, so these keep their edge.
    if (last && last != 'h' && last != 'k' && last != 'b' && y0 - leftChunk->box.top > 0)
      *r -= (y0 - leftChunk->box.top + 2) / 4;
  }
}

// Overhanging letters (an "f" over the next letter, a "W" under the last
// one) leave a word space narrower than their boxes say: widen it. A lower
// case letter whose top stands at the x-height ("r", "v", "w", "y") reaches
// furthest right at that height, beside the next letter, so its box shows
// a letter gap truly: a gap no wider than the line's typical letter gap
// after it stays as it is, or "vy|ložil" and "nauczy|cielka" would split.
void OverhangCorrect(const Schunk* leftChunk, const Schunk* rightChunk, const WordChunk* refWord, int* r,
                     int* l) {
  if (!refWord || refWord->baseline <= 0) return;
  const Guess* lb = BestOf(leftChunk);
  const Guess* l2 = lb ? lb->next : nullptr;
  const int first = FirstCodeOf(BestOf(rightChunk));
  const bool hangRight = first == 'j' || first == 'W' || first == 'V';
  int hangLeft = 0;  // the overhanging letter on the left, 0 for none
  if (CharShapeTest(LastCodeOf(lb), kShapeOverhang)) hangLeft = LastCodeOf(lb);
  else if (l2 && l2->confidence > kOverhangSecondConf && CharShapeTest(LastCodeOf(l2), kShapeOverhang))
    hangLeft = LastCodeOf(l2);
  if (!hangRight && !hangLeft) return;
  const int typical = refWord->line ? refWord->line->spacing.gap : 0;
  if (!hangRight && CharPosGet(hangLeft, kPosTopMask) == kPosTopX && typical > 0 && *l - *r - 1 <= typical)
    return;
  const int d = (((leftChunk->box.Height() - 1 + 9) >> 3) + 1) >> 1;
  *r -= d;
  *l += d;
}

// The chunk gaps g(i) of the word, from the table and the boxes.
int PairGap(const GapTable& t, int i) {
  // i must lie between 1 and chunks - 1: both chunks are used without a null test, and the table's
  // closing entry may hold none.
  const Schunk* a = t.entries[i - 1].chunk;
  const Schunk* b = t.entries[i].chunk;
  // Taking the wider of the plain and the corrected gap means a correction can widen a gap here
  // but not narrow it.
  int g = std::max<int>(b->box.left - a->box.right - 1, t.entries[i].gap);
  const Guess* ga = BestOf(a);
  const Guess* gb = BestOf(b);
  if (ga && (ga->kind & kGuessKindHigh) && !(gb && (gb->kind & kGuessKindHigh))) g += g / 8;
  return g;
}

int LettersOf(const Guess* g, int limit) {
  int n = 0;
  // Punctuation uses up the limit without being counted: with a limit of 5, "a.b.cd" gives 3.
  for (int k = 0; g && g->text[k] && k < limit; ++k)
    if (!CharClassTest(CharCode(g->text[k]), kClassPunctuation)) ++n;
  return n;
}

bool IsAlnum(int code) {
  const int lower = code | 0x20;
  return (code >= '0' && code <= '9') || (lower >= 'a' && lower <= 'z') || code >= 128;
}

// The several-gap attempt: -1 nothing to do, 0 no split, 1 split.
int SplitSeveral(WordChunk* w, const GapTable& t, int mode, int* bestGap) {
  const int chunks = t.count - 1;
  // Comparing gaps takes at least two inner ones. A table with all 120 chunk slots in use may have
  // cut the word short, so it is refused too.
  if (chunks < 3 || chunks >= kGapTableChunks) return -1;
  int letters = 0;
  for (int i = 0; i < chunks; ++i) letters += LettersOf(BestOf(t.entries[i].chunk), 5);
  int threshold = SplitThreshold(w);
  // Stands in for the missing neighbour gap at both ends of the word. A threshold of 12 gives 15,
  // so the first gap must reach 24 to pass the 3:2 test below (48 against 47).
  const int past = threshold + threshold / 4;
  if (letters < 5) return 0;
  const bool slant = WordAttrMajority(w) != 0;
  const bool lone = !w->previous && !w->next;
  const int prevWord = t.entries[0].gap, nextWord = t.entries[chunks].gap;
  Schunk* points[kSplitPointsMax];
  int count = 0, strong = 0, widest = -1, widestAt = -1, prev = past;
  bool reachedLast = true;
  for (int i = 1; i < chunks; ++i) {
    const int g = PairGap(t, i);
    const int next = i + 1 < chunks ? PairGap(t, i + 1) : past;
    const bool widestSoFar = g > widest;
    if (g >= threshold) {
      const bool apostrophe = FirstCodeOf(BestOf(t.entries[i].chunk)) == '\'';
      // The gap must be over one and a half times both its neighbours and at least half of each
      // word gap beside the word. A word gap above five thresholds is no measure and is ignored;
      // the negative values for a missing neighbour pass by themselves.
      const bool a = 2 * g >= 3 * prev + 2 && 2 * g >= 3 * next + 2 && !apostrophe &&
                     (2 * g >= prevWord || prevWord > 5 * threshold) &&
                     (2 * g >= nextWord || nextWord > 5 * threshold);
      // A word without neighbours has no word gaps to compare with, so a weaker lead over the
      // inner gaps is enough, but only in upright text outside low-resolution mode.
      const bool b = lone && (g > 2 * prev || g > next || widestSoFar) && !slant && !BrokenPrint() &&
                     BestOf(t.entries[i - 1].chunk) && !OneNarrowChar(BestOf(t.entries[i - 1].chunk));
      if (a || b) {
        points[count++] = t.entries[i - 1].chunk;
        if (g > widest) widest = g, widestAt = i;
        // A gap as wide as both real word gaps is strong evidence: SplitTry then waives its count
        // of known pieces, and later points must be at least this wide.
        if (prevWord >= 0 && nextWord >= 0 && g >= prevWord && g >= nextWord) {
          strong = 1;
          threshold = g;
        }
        if (count == kSplitPointsMax) {
          // When the 16 slots fill before the last gap, further points might be left out, so the
          // whole attempt is dropped rather than splitting part of the word.
          reachedLast = i == chunks - 1;
          break;
        }
      }
    }
    widest = std::max(widest, g);
    prev = g;
  }
  // Only a one-point attempt is reported, so that SplitSingle does not repeat it.
  if (count != 1) widestAt = -1;
  *bestGap = widestAt;
  if (count == 0 || !reachedLast) return 0;
  return SplitTry(w, points, strong, count, mode);
}

int SplitSingle(WordChunk* w, const GapTable& t, int mode, int reported) {
  const int chunks = t.count - 1;
  if (chunks < 2 || chunks >= kGapTableChunks) return 0;
  const bool slant = WordAttrMajority(w) != 0;
  int widest = -1, second = -1, at = -1;
  for (int i = 1; i < chunks; ++i) {
    const Schunk* a = t.entries[i - 1].chunk;
    const Schunk* b = t.entries[i].chunk;
    const Guess* ga = BestOf(a);
    const Guess* gb = BestOf(b);
    // Gaps beside punctuation or after a narrow letter can look wide without being word spaces, so
    // they count neither as widest nor as runner-up.
    if (!ga || !gb || CharClassTest(FirstCodeOf(ga), kClassPunctuation) || OneNarrowChar(ga) ||
        CharClassTest(FirstCodeOf(gb), kClassPunctuation))
      continue;
    if (i == chunks - 1 && !IsAlnum(FirstCodeOf(gb))) continue;
    int g = PairGap(t, i);
    // Slanted descenders and overhangs hide part of the space, so an eighth of the right chunk's
    // height is added, 4 for a height of 32.
    if (slant && i >= 2 &&
        (CharPosTest(FirstCodeOf(gb), kPosBottomDescender) || CharShapeTest(LastCodeOf(ga), kShapeOverhang)))
      g += b->box.Height() / 8;
    if (g > widest) {
      second = widest;
      widest = g;
      at = i;
    } else {
      second = std::max(second, g);
    }
  }
  if (at < 0) return 0;
  const bool hang = CharShapeTest(LastCodeOf(BestOf(t.entries[at - 1].chunk)), kShapeOverhang) != 0;
  // On a tie the leftmost of the widest gaps is kept, and it is accepted only when an overhanging
  // letter stands before it.
  if (!(widest > second || (widest == second && hang))) return 0;
  const SpacingRec& s = w->line->spacing;
  const int threshold = SplitThreshold(w);
  // Both tries below ask for the threshold anyway, so this floor matters only where the line's
  // letter gap exceeds it. With a width of 20, a letter gap of 7 becomes the floor (56 <= 60),
  // while 8 leaves the threshold (64 > 60).
  const int floor = 8 * s.gap > 3 * s.width ? threshold : s.gap;
  if (widest < floor) return 0;
  Schunk* point = t.entries[at - 1].chunk;
  // A forced try starts at the split threshold: from the typical letter gap
  // on, every letter gap widened under an overhanging letter would force one.
  if (hang && widest >= threshold) return SplitTry(w, &point, 0, -1, mode);
  // An unforced try at the point SplitSeveral has already put forward would fail again; the forced
  // try above may still succeed there through its bonus.
  if (widest >= threshold && chunks >= 5 && at != reported) return SplitTry(w, &point, 0, 1, mode);
  return 0;
}

// ---- The tentative split

struct Piece {
  Schunk* first;
  Schunk* last;
};

struct Tally {
  // found can exceed the number of pieces, because a piece that ends a sentence may count twice.
  int found = 0, prefixed = 0, suffixed = 0, single = 0, shortPieces = 0, fewest = kLettersFewest;
  bool unread = false;
  bool shortUnknown = false;  // a piece of 3 letters or fewer that is no known word
};

// Verifies one piece against the lexicon (its chunk chain cut after its
// last chunk for the call) and adds it to the tally. The first piece is
// verified as the word itself, the others as fresh records of the word's
// pipeline flags and zone. The lexicon lists every letter as a word, so a
// one-letter piece counts as known only when it stands apart (both its
// split gaps, as the boxes have them, reach the split threshold; see
// ApartGapAfter).
void PieceVerify(const WordChunk* w, const Piece& p, bool firstPiece, bool lastPiece, bool apart, int mode,
                 Tally* tally) {
  int letters = 0, chunks = 0;
  const Guess* only = nullptr;
  for (const Schunk* c = p.first;; c = c->next) {
    ++chunks;
    const Guess* g = c->firstGuess;
    if (!g) {
      // A chunk without a reading is taken as one letter and marks the split unread, which bars it
      // except in mode 2.
      ++letters;
      tally->unread = true;
    } else if (!CharClassTest(FirstCodeOf(g), kClassPunctuation)) {
      letters += static_cast<int>(std::strlen(g->text));
    }
    only = g;
    if (c == p.last) break;
  }
  if (letters <= 3) ++tally->shortPieces;
  tally->fewest = std::min(tally->fewest, letters);
  WordChunk piece{};
  if (firstPiece) {
    piece = *w;
  } else {
    piece.pipelineFlags = w->pipelineFlags;
    piece.zoneId = w->zoneId;
    piece.line = w->line;
  }
  piece.chunks = p.first;
  Schunk* after = p.last->next;
  // The pieces share the word's own chain, so the cut must be mended before any return, or the
  // rest of the word would be lost.
  p.last->next = nullptr;
  uint32_t result = 0;
  uint16_t second = 0;
  const int flags = LexVerifyWordCopy(&piece, mode, &result, &second, nullptr);
  p.last->next = after;
  bool found = (letters > 1 || apart) && (flags & kPipeLexFound) && !(second & kLrCapitalForm);
  // A letter that can stand alone as a word is accepted even without wide gaps around it, unless
  // it is narrow or the page is in low-resolution mode.
  if (!found && letters == 1 && chunks == 1 && IsOneChar(only) &&
      CharClassTest(FirstCodeOf(only), kClassStandalone) && !OneNarrowChar(only) && !BrokenPrint())
    found = true;
  if (!found) {
    if (letters <= 3) tally->shortUnknown = true;
    return;
  }
  ++tally->found;
  if (result & kSdOneChar) {
    ++tally->prefixed;
    if (result & kSdSuffixed) ++tally->suffixed;
  }
  if (chunks == 1 && IsOneChar(only)) ++tally->single;
  // A sentence end before another piece is further evidence for a space: in a two-piece split a
  // known "end." alone brings found to 2.
  if (!lastPiece && !(result & kSdOneChar) &&
      CharClassTest(LastCodeOf(p.last->firstGuess), kClassSentenceEnd))
    ++tally->found;
}

// The gap between the chunk and the next by their boxes alone.
int BoxGapAfter(const Schunk* c) { return c->next->box.left - c->box.right - 1; }

// The gap after a split point by which a lone letter stands apart: the
// boxes' gap, or, at low resolution, halfway to the table's when an
// overhanging letter widened it there, since an "f" then reaches over most
// of the space after it ("of a"). At higher resolution the boxes show the
// space, and the widened gap would part a lone letter from its word.
int ApartGapAfter(const GapTable& t, const Schunk* point) {
  const int box = BoxGapAfter(point);
  const RecogLimits& lim = RecogLimitsGet();
  if (ImageModeForResolution(lim.xResolution, lim.yResolution) != kImageModeLowResolution) return box;
  for (int i = 1; i + 1 < t.count; ++i)
    if (t.entries[i - 1].chunk == point) return std::max(box, (box + t.entries[i].gap) / 2);
  return box;
}

bool HyphenAt(const Schunk* c) {
  return c && c->firstGuess && CharClassTest(FirstCodeOf(c->firstGuess), kClassHyphen);
}

void BoxFromChunks(WordChunk* w) {
  bool first = true;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    if (first) {
      w->box = c->box;
      first = false;
      continue;
    }
    w->box.top = std::min(w->box.top, c->box.top);
    w->box.bottom = std::max(w->box.bottom, c->box.bottom);
    w->box.left = std::min(w->box.left, c->box.left);
    w->box.right = std::max(w->box.right, c->box.right);
  }
}

bool ChunksName(const WordChunk* w, const Fragment* f) {
  for (const Schunk* c = w->chunks; c; c = c->next)
    for (const Comb* m = c->firstComb; m; m = m->next)
      if (m->fragment == f) return true;
  return false;
}

bool BoxHolds(const Box& b, const Box& f) {
  return f.left >= b.left && f.right <= b.right && f.top >= b.top && f.bottom <= b.bottom;
}

// Hands each fragment of the first word's chain to the piece whose chunks
// name it, else to the first piece whose box holds it, else to the first
// piece; every list keeps the left-column order.
void FragmentsDistribute(WordChunk* const* pieces, int n) {
  Fragment* chain = pieces[0]->fragments;
  Fragment* tails[kSplitPiecesMax] = {};
  for (int j = 0; j < n; ++j) pieces[j]->fragments = nullptr;
  while (chain) {
    Fragment* f = chain;
    chain = chain->next;
    // Cut loose before it is appended, so that no piece's list runs on into fragments of another.
    f->next = nullptr;
    int to = -1;
    for (int j = 0; j < n && to < 0; ++j)
      if (ChunksName(pieces[j], f)) to = j;
    // Reached only by fragments that no chunk names; the boxes must already be those of the single
    // pieces.
    for (int j = 0; j < n && to < 0; ++j)
      if (BoxHolds(pieces[j]->box, f->box)) to = j;
    if (to < 0) to = 0;
    if (tails[to]) tails[to]->next = f;
    else pieces[to]->fragments = f;
    tails[to] = f;
  }
}

WordChunk* PieceWord(const WordChunk* w) {
  WordChunk* p = WordNew();
  if (!p) return nullptr;
  p->line = w->line;
  p->dictionaryStamp = w->dictionaryStamp;
  p->lexiconFlags = w->lexiconFlags;
  p->wordFlags = w->wordFlags;
  p->serial = w->serial;
  p->state = w->state;
  p->pipelineFlags = w->pipelineFlags;
  p->zoneId = w->zoneId;
  p->baseline = w->baseline;
  return p;
}

// Makes the pieces words after the first on the line (and in the stream's
// buffer when the first is there); false when no record can be had.
bool SplitCommit(WordChunk* w, const Piece* pieces, int n) {
  WordChunk* words[kSplitPiecesMax] = {w};
  // All records are obtained before the word is touched, so a failure frees those already made and
  // leaves the word whole.
  for (int j = 1; j < n; ++j) {
    words[j] = PieceWord(w);
    if (!words[j]) {
      for (int k = 1; k < j; ++k) WordFree(words[k]);
      return false;
    }
  }
  for (int j = 0; j < n; ++j) {
    words[j]->chunks = pieces[j].first;
    pieces[j].last->next = nullptr;
    // The boxes must be set before FragmentsDistribute, which tests fragments against them.
    BoxFromChunks(words[j]);
  }
  FragmentsDistribute(words, n);
  // The font was that of the undivided word; it is dropped before the flags are copied to the
  // other pieces.
  w->fontId = 0;
  w->pipelineFlags &= ~kPipeFont;
  // Makes Joins return at once for each piece, so that a later pass does not start joining them
  // together again.
  w->wordFlags |= kWordSplit;
  WordChunk* oldNext = w->next;
  TextLine* line = w->line;
  for (int j = 1; j < n; ++j) {
    WordChunk* p = words[j];
    p->wordFlags = w->wordFlags;
    p->pipelineFlags = w->pipelineFlags;
    p->previous = words[j - 1];
    words[j - 1]->next = p;
    if (words[j - 1]->bufferNext) WordBufferInsert(words[j - 1], p);
  }
  words[n - 1]->next = oldNext;
  if (oldNext) oldNext->previous = words[n - 1];
  if (line && line->lastWord == w) line->lastWord = words[n - 1];
  // The lexicon check comes last, when each piece has its chunks, box, flags and neighbours.
  for (int j = 0; j < n; ++j) {
    WordChunk* p = words[j];
    LexCheckWord(&p, 0);
  }
  return true;
}

}  // namespace

void GapTableFill(const WordChunk* w, GapTable* t) {
  *t = GapTable{};
  int n = 0;
  // The array has one slot more than the 120 chunks taken, so the closing entry for the next word
  // fits even when the table is full.
  for (Schunk* c = w->chunks; c && n < kGapTableChunks; c = c->next) t->entries[n++].chunk = c;
  const WordChunk* prevWord = w->previous && w->previous->chunks ? w->previous : nullptr;
  const WordChunk* nextWord = w->next && w->next->chunks ? w->next : nullptr;
  t->entries[n].chunk = nextWord ? nextWord->chunks : nullptr;
  t->count = static_cast<uint16_t>(n + 1);
  for (int i = 0; i <= n; ++i) {
    GapEntry& e = t->entries[i];
    const Schunk* right = e.chunk;
    const Schunk* left = i > 0 ? t->entries[i - 1].chunk : prevWord ? LastChunkOf(prevWord) : nullptr;
    // The plain edge stands until the next entry's pass replaces it with the corrected one.
    if (right && i < n) e.right = right->box.right;
    if (!left || !right) {
      e.left = right ? right->box.left : 0;
      e.gap = !left ? kGapNoPrevious : kGapNoNext;
      continue;
    }
    const WordChunk* leftWord = i > 0 ? w : prevWord;
    const WordChunk* rightWord = i < n ? w : nextWord;
    int r = left->box.right, l = right->box.left;
    SlantCorrect(left, leftWord, right, rightWord, &r, &l);
    // For the two outer gaps it is the neighbour word's baseline that decides whether the
    // correction applies.
    OverhangCorrect(left, right, i == 0 ? prevWord : i == n ? nextWord : w, &r, &l);
    e.left = static_cast<int16_t>(l);
    if (i > 0) t->entries[i - 1].right = static_cast<int16_t>(r);
    // Edges are inclusive columns: a right edge at 100 and a left edge at 111 leave 10 between
    // them. Overlapping boxes give a negative gap.
    e.gap = static_cast<int16_t>(l - r - 1);
  }
}

int WordAttrMajority(const WordChunk* w) {
  int n = 0, slanted = 0;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    ++n;
    if (c->firstGuess && c->firstGuess->attributes[1] == 1) ++slanted;
  }
  // The majority is strict: 3 slanted of 6 give 0, and chunks without a reading count against it.
  return 2 * slanted > n ? 1 : 0;
}

int SplitThreshold(const WordChunk* w) {
  const SpacingRec& s = w->line->spacing;
  const bool slant = WordAttrMajority(w) != 0;
  int t = s.spaceLow;
  // Slanted text lowers the limit by a quarter, 20 to 20 - 22 / 4 = 15, but not below the line's
  // space value.
  if (slant) t = std::max<int>(t - (t + 2) / 4, s.space);
  // The page resolution sets a lowest limit: 300 gives 300 / 44 - 1 = 5.
  const int threshold = std::max(t, RecogPageValues().xResolution / kMinWordGapDivisor - 1);
  if (w->previous || w->next || BrokenPrint()) return threshold;
  int n16 = 0, n32 = 0, n512 = 0, s16 = 0, s32 = 0, s512 = 0, singles = 0, gaps = 0, gapSum = 0;
  const Schunk* prev = nullptr;
  for (const Schunk* c = w->chunks; c; prev = c, c = c->next) {
    if (prev) {
      gapSum += c->box.left - prev->box.right - 1;
      ++gaps;
    }
    if (!IsOneChar(c->firstGuess)) continue;
    ++singles;
    const int code = FirstCodeOf(c->firstGuess), width = c->box.Width();
    if (CharShapeTest(code, kShapeMiddleLetter)) s16 += width, ++n16;
    if (CharShapeTest(code, kShapeWideLetter)) s32 += width, ++n32;
    if (CharShapeTest(code, kShapeNarrow)) s512 += width, ++n512;
  }
  const int a16 = n16 ? s16 / n16 : 0, a32 = n32 ? s32 / n32 : 0, a512 = n512 ? s512 / n512 : 0;
  const int ag = gaps ? gapSum / gaps : 0;
  // Half a middle letter, a whole narrow one or a third of a wide one, whichever is largest:
  // averages of 18, 7 and 27 give 9. A mean letter gap of 4 then offers only 5, so 9 stays.
  int v = std::max({a16 / 2, a512, a32 / 3});
  if (singles > 20) v = std::max<int>(v, s.gap);
  v = std::max(v, ag + ag / 4);
  if (slant) v -= (v + 2) / 4;
  // The estimate can only lower the limit; 0, when the word gives nothing to measure, leaves it as
  // it was.
  return v != 0 ? std::min(threshold, v) : threshold;
}

int WordSplit(WordChunk* w, const GapTable& t, int mode, int* bestGap) {
  *bestGap = -1;
  if (!w || !w->line || !w->chunks) return 0;
  const int several = SplitSeveral(w, t, mode, bestGap);
  // Only 0 goes on to the single gap. -1 ends here, so a word of fewer than three chunks, or of
  // 120 and more, stays whole.
  if (several != 0) return several > 0 ? 1 : 0;
  return SplitSingle(w, t, mode, *bestGap);
}

int SplitTry(WordChunk* w, Schunk* const* points, int strong, int count, int mode) {
  const bool forced = count < 0;
  const int k = forced ? -count : count;
  if (k < 1 || k > kSplitPointsMax || !w->chunks) return 0;
  Piece pieces[kSplitPiecesMax];
  pieces[0].first = w->chunks;
  for (int j = 0; j < k; ++j) {
    pieces[j].last = points[j];
    pieces[j + 1].first = points[j]->next;
    if (!pieces[j + 1].first) return 0;
    if (j > 0 && (HyphenAt(points[j]) || HyphenAt(points[j]->next))) return 0;
  }
  pieces[k].last = LastChunkOf(w);
  const int p = k + 1;
  const int threshold = SplitThreshold(w);
  GapTable gaps;
  GapTableFill(w, &gaps);
  Tally tally;
  for (int j = 0; j < p; ++j) {
    if (j > 0) {
      const Comb* m = pieces[j].first->firstComb;
      if (m && m->fragment && m->fragment->box.left <= points[j - 1]->box.right) return 0;
    }
    const bool apart = (j == 0 || ApartGapAfter(gaps, points[j - 1]) >= threshold) &&
                       (j == p - 1 || ApartGapAfter(gaps, points[j]) >= threshold);
    PieceVerify(w, pieces[j], j == 0, j == p - 1, apart, mode, &tally);
  }
  int need = p / 2 + (tally.fewest < 3 ? 1 : 0);
  const bool loneFirst = pieces[0].first == pieces[0].last && IsOneChar(pieces[0].first->firstGuess);
  if (loneFirst || (tally.shortPieces >= 2 && mode != 2)) need = p;
  // The forced try's bonus stands in for an unknown piece, never for a short
  // one: short unknown pieces are what a cut at a letter gap leaves.
  int found = tally.found;
  if (forced && found && !tally.shortUnknown) ++found;
  // A word the lexicon found with doubt splits only when every piece is a
  // word: the bonus must not make one unknown piece count as found.
  const bool everyPiece = found == p && tally.found == p;
  const bool commit = (mode == 2 || !tally.unread) && (found >= need || found > 2 || strong) &&
                      !(2 * tally.prefixed > found && !tally.suffixed) &&
                      !(tally.prefixed && tally.single && found != p && 5 * found <= 4 * p) &&
                      (!(w->pipelineFlags & kPipeHeld) || everyPiece);
  if (!commit) return 0;
  return SplitCommit(w, pieces, p) ? 1 : 0;
}

}  // namespace tvk
