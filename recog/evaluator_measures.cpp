// Print classes of a word and the reading position check of a cell.
#include "recog/evaluator_measures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "lang/lang_services.h"
#include "recog/font_table.h"
#include "recog/position_checks.h"
#include "recog/reading_standins.h"
#include "recog/ref_estimates.h"
#include "recog/text_classes.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_position_bits.h"
#include "records/char_shape_bits.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

// Inclusive upper limits in percent; the index of the first limit not exceeded is the class. For
// touching print 15 gives class 1, 16 gives class 2 and 31 gives class 3.
constexpr int kTouchingTable[4] = {0, 15, 30, 100};
constexpr int kBrokenTable[4] = {0, 5, 15, 100};
constexpr int kMinCountedChars = 5;
constexpr int kDefaultMeanConf = 400;

int ClassOf(const int (&table)[4], int percent) {
  for (int i = 0; i < 4; ++i)
    if (percent <= table[i]) return i;
  // Reached only by a percentage above the last limit of 100, which stays in the worst class.
  return 3;
}

constexpr int kCodeGrave = 96;
constexpr int kCodeBullet = 149;
constexpr int kCodePage1251 = 1251;
constexpr int kMinBandHeight = 5;
constexpr int kReadWellConf = 700;

// Rows count downwards, so a larger value lies lower on the page. The midpoints between
// neighbouring lines act as limits: a cell may miss its line by about half the distance to the
// next one before a rule fires.
struct Rows {
  int c, x, b, e;
  bool hasC, hasE;
  int hb, mid, top, desc;  // T and D; 0 when not set
};

bool HasSamples(const RefBand& band) { return band.count != 0; }

Rows RowsOf(const EvalCtx& ctx) {
  const RefBand* band = ctx.record.band;
  Rows r{};
  r.c = band[kBandCap].line;
  r.x = band[kBandX].line;
  r.b = band[kBandBaseline].line;
  r.e = band[kBandDescender].line;
  r.hasC = HasSamples(band[kBandCap]);
  r.hasE = HasSamples(band[kBandDescender]);
  r.hb = r.b - r.x + 1;
  r.mid = (r.b + r.x) / 2;
  // With the cap line at 30 and the x line at 40 the limit is 35. A cap line without samples, or
  // one not above the x line, leaves 0.
  r.top = r.hasC && r.c < r.x ? (r.c + r.x) / 2 : 0;
  if (r.top >= r.x) r.top = 0;
  r.desc = r.hasE && r.e > r.b ? (r.e + r.b) / 2 : 0;
  if (r.desc <= r.b) r.desc = 0;
  // Puts a letter of the reference height centred on the band: x 40, baseline 60 and height 30
  // give a top of 35.
  const int fallbackTop = (r.x + r.b - ctx.referenceHeight) / 2;
  // A limit further from the band than the band is high is not believed. An unset top counts as
  // row 0 here, so it also takes this branch, and drops desc, whenever the x row exceeds hb.
  if (r.x - r.top > r.hb) {
    r.desc = 0;
    r.top = fallbackTop;
  } else if (r.top == 0 || r.desc - r.b > r.hb) {
    r.top = fallbackTop;
    if (r.desc - r.b > r.hb) r.desc = 0;
  }
  return r;
}

// A colon, semicolon or bullet stands free of its neighbours, so RuledOut rejects these readings
// for a piece severed from ink on either side.
bool CutOutOfTouching(const Schunk* chunk) {
  return (chunk->flags & (kChunkCutLeftInk | kChunkCutRightInk)) != 0;
}

// First pass: readings the chunk's place rules out.
bool RuledOut(int code, const Rows& r, const Schunk* chunk) {
  const int t = chunk->box.top, B = chunk->box.bottom;
  switch (code) {
    case '"':
    case '^':
    case '~':
    case kCodeGrave: return B > r.mid;
    case '(':
    case ')':
    case '{':
    // Parentheses and braces must reach at least one of the two outer limits; with either limit
    // unset the reading stands.
    case '}': return r.top && r.desc && t > r.top && B < r.desc;
    case '-':
    // A dash must float inside the band. With x 40 and baseline 60 its top must lie in rows 41 to
    // 55 and its bottom in rows 45 to 59.
    case '=': return t <= r.x || B >= r.b || B < (r.x + r.mid) / 2 || t > (r.mid + r.b) / 2;
    case ':':
    case ';': return (r.top && t < r.top) || CutOutOfTouching(chunk);
    case '[':
    case ']': return r.top && t > r.top && B < r.b;
    case kCodeBullet: return B <= r.mid || CutOutOfTouching(chunk);
    default: return false;
  }
}

bool PassedOver(int code, int codePage) {
  // Codes below 6 cover the empty reading (0) and kUnknownReading (1), neither of which has a
  // letter position to compare.
  return code < 6 || code == '"' || code == '\'' || code == ',' || code == ';' || code == '^' ||
         code == '_' || code == kCodeGrave || (codePage == kCodePage1251 && code > 125);
}

// Second pass on one reading; answers whether a rule other than the
// baseline rule changed the confidence.
bool WeighByPosition(Guess* g, int code, const Rows& r, const Schunk* chunk, bool capTops) {
  const int t = chunk->box.top, B = chunk->box.bottom;
  const int conf = g->confidence;
  auto set = [&](double factor) { g->confidence = static_cast<uint16_t>(g->confidence * factor); };
  // In a word with capital tops only lower case readings are weighed, and the position rules below
  // are skipped for all readings.
  if (capTops) {
    if (!CharClassTest(code, kClassLower)) return false;
    set(0.5);
    return g->confidence != conf;
  }
  if (code == 'j') {
    // A j is judged at both ends by one test, so failing both still halves it only once.
    if ((r.top && t > r.top + 1) || (r.desc && B < (r.b + 2 * r.e) / 3)) set(0.5);
    return g->confidence != conf;
  }
  const int p = CharPosGet(code, kPosAll);
  bool other = false;
  // With x 40 and baseline 60 the limit is row 53: a baseline letter ending above it is halved,
  // and one ending above the middle row 50 drops to 0. This branch leaves other false, so on its
  // own it does not make ChunkPositionCheck sort again.
  const int lowLimit = std::min((r.x + 2 * r.b) / 3, r.b + 3);
  if ((p & (kPosBottomBaseline | kPosBottomDescender)) && !(p & kPosBottomRaised) && B < lowLimit &&
      !CharClassTest(code, kClassRaisable)) {
    if (B < r.mid) g->confidence = 0;
    else set(0.5);
  } else {
    const int before = g->confidence;
    // A character that may end at either the baseline or the descender passes both tests below,
    // since neither end can be held against it.
    const bool desc = p & kPosBottomDescender, base = p & kPosBottomBaseline;
    if (desc && !base) {
      if (r.desc && B < (r.e + 2 * r.b) / 3) set(0.5);
    } else if (!desc) {
      if (r.desc && B > r.desc) set(0.5);
    }
    other = g->confidence != before;
  }
  // The top rule is applied on top of the bottom rule, so a reading of 800 that fails both by half
  // ends at 200.
  const int before = g->confidence;
  if ((p & (kPosTopCap | kPosTopX)) && !(p & kPosTopBelowX) && t > r.mid) {
    set(0.5);
  } else if (p & kPosTopCap) {
    if (r.top && t > r.top + 1) set(0.5);
  } else if (r.top && t <= r.top) {
    set(0.7);
  }
  return other || g->confidence != before;
}

constexpr int kFixTag = 30;
constexpr int kFixConf = 200;
constexpr int kCodeRightQuote = 146;
constexpr int kSpeckMaxArea = 8;
const char kUnknownReading[2] = {1, 0};

// The end mark a low cell reads as, by its height to width ratio.
void AddEndMark(Schunk* chunk, double ratio) {
  // A mark at most half as high as wide is too flat for either reading and gets none.
  if (ratio > 1.5) GuessAdd(chunk, ",", nullptr, kFixConf, kFixTag, kSourceStep);
  else if (ratio > 0.5) GuessAdd(chunk, ".", nullptr, kFixConf, kFixTag, kSourceStep);
}

// The cast keeps codes above 127 positive, which the comparison with kCodeRightQuote (146) relies
// on. A chunk without readings gives 0.
int BestCode(const Schunk* chunk) {
  return chunk->firstGuess ? static_cast<uint8_t>(chunk->firstGuess->text[0]) : 0;
}

}  // namespace

int TouchingClassOf(int percent) { return ClassOf(kTouchingTable, percent); }
int BrokenClassOf(int percent) { return ClassOf(kBrokenTable, percent); }

void EvalClassesFromCounts(const EvalPrintCounts& n, EvalCtx* ctx) {
  ctx->touchingClass = ctx->brokenClass = 1;
  ctx->meanConf = kDefaultMeanConf;
  // Too few characters make percentages meaningless, so the middling defaults set above stand.
  // This also keeps the divisions below from dividing by zero.
  if (n.characters < kMinCountedChars) return;
  ctx->touchingClass = TouchingClassOf(100 * n.multiCharacters / n.characters);
  ctx->brokenClass = BrokenClassOf(100 * n.splitChars / n.characters);
  // Many surplus fragments per split character raise the class by one, but not past 3. With 40
  // characters, 3 split and 5 surplus, 7 percent gives class 2, and 2 * 100 / 3 = 66 lifts it to
  // 3.
  if (n.splitChars >= 1 && ctx->brokenClass < 3 && (n.surplusFrags - n.splitChars) * 100 / n.splitChars > 20)
    ++ctx->brokenClass;
  ctx->meanConf = n.confSum / n.characters;
}

namespace {

// The print counters of a line's reference-line estimate (none without one).
void CountsAdd(const TextLine* line, EvalPrintCounts* n) {
  const auto* e = line ? static_cast<const Estimate*>(line->estimate) : nullptr;
  if (!e || e->characters == 0) return;
  n->characters += e->characters;
  n->multiCharacters += e->multiCharacters;
  n->splitChars += e->narrowCharacters;
  n->surplusFrags += e->narrowSum;
  n->confSum += static_cast<int>(e->confidenceSum);
}

}  // namespace

bool SlantTest(const WordChunk* word) {
  constexpr int kConfident = 400;
  constexpr uint8_t kTallForm = 1;
  // A known font settles the matter; the readings vote only without one.
  if (word->fontId) return FontTabIsItalic(word->fontId) != 0;
  int read = 0, italic = 0;
  for (const Schunk* c = word->chunks; c; c = c->next)
    for (const Guess* g = c->firstGuess; g; g = g->next)
      if (g->confidence > kConfident) {
        ++read;
        italic += g->attributes[1] == kTallForm;
      }
  // Needs a strict majority: 4 of 6 is slanted, 3 of 6 is not, and a word with no confident
  // reading is not.
  return 2 * italic > read;
}

int CapTopTest(const WordChunk* word, const WordRefRecord& record) {
  constexpr int kConfident = 400;
  constexpr int kFewTops = 3, kManyCapitals = 4;
  const RefBand& cap = record.band[kBandCap];
  const RefBand& xBand = record.band[kBandX];
  if (!HasSamples(cap) || !HasSamples(xBand)) return 0;
  const int c = cap.line, x = xBand.line, b = record.band[kBandBaseline].line;
  int tops = 0, read = 0, upper = 0, nearCap = 0, nearX = 0;
  int64_t capSquares = 0, xSquares = 0;
  for (const Schunk* chunk = word->chunks; chunk; chunk = chunk->next) {
    const int t = chunk->box.top;
    // A chunk starting below the middle of the band, such as a full stop, says nothing about
    // letter tops.
    if (t > (x + b) / 2) continue;
    ++tops;
    const int toCap = std::abs(t - c), toX = std::abs(t - x);
    nearCap += toCap < toX;
    nearX += toCap > toX;
    // Every confident reading votes, not just the best, so a chunk with several counts several
    // times in read and upper.
    for (const Guess* g = chunk->firstGuess; g; g = g->next) {
      if (g->confidence <= kConfident) continue;
      ++read;
      if (!CharClassTest(static_cast<uint8_t>(g->text[0]), kClassUpper)) continue;
      ++upper;
      capSquares += static_cast<int64_t>(t - c) * (t - c);
      xSquares += static_cast<int64_t>(t - x) * (t - x);
    }
  }
  if (tops < kFewTops || PageBrokenPrintMark()) return 0;
  // Mixed readings go on only with at least three of them and more than half capitals. A word with
  // no confident reading passes, as both counts are 0, and is then decided by its tops alone.
  if (read != upper && (read < kFewTops || 2 * upper <= read)) return 0;
  // Capitals' tops nearer the cap line than the x-height line, on the whole.
  if (xSquares > capSquares) return 1;
  if (nearCap >= 1 && nearX == 0) return 1;
  return read == upper && read >= kManyCapitals && nearCap > nearX ? 1 : 0;
}

void EvalStats(EvalCtx* ctx) {
  constexpr int kFewCharacters = 20;
  constexpr int kInkAvoidDensity = 1200;
  const WordChunk* word = ctx->word;
  const TextLine* line = word->line;
  EvalPrintCounts n{};
  CountsAdd(line, &n);
  // A short line borrows the counts of its direct neighbours, but only within the same zone and
  // closer than yResolution rows, so that print of another kind does not mix in.
  if (line && n.characters < kFewCharacters) {
    const int reach = RecogLimitsGet().yResolution;
    const TextLine* previous = line->previous;
    const TextLine* next = line->next;
    if (previous && previous->zoneId == line->zoneId && line->box.top - previous->box.bottom < reach)
      CountsAdd(previous, &n);
    if (next && next->zoneId == line->zoneId && next->box.top - line->box.bottom < reach) CountsAdd(next, &n);
  }
  EvalClassesFromCounts(n, ctx);
  if (line) {
    ctx->typicalGap = line->spacing.gap;
    ctx->typicalWidth = line->spacing.width;
    ctx->typicalHeight = line->spacing.height;
    ctx->heightMeasure = line->measures.heightMeasure;
    ctx->referenceHeight = std::max(1, line->measures.referenceHeight);
  }
  // In badly broken print the measured width may be that of fragments, so it is raised to at least
  // three quarters of the height: height 40 gives 30.
  if (ctx->brokenClass == 3)
    ctx->typicalWidth = std::max(ctx->typicalWidth, ctx->typicalHeight - ctx->typicalHeight / 4);
  // Must follow the line values and the widening above, since it replaces both with sizes taken
  // from the word's own box.
  if (word->pipelineFlags & kPipeContinues) {
    ctx->typicalHeight = word->box.Height();
    ctx->typicalWidth = 3 * ctx->typicalHeight / 4;
  }
  // Clears only the flags decided below, so a second call for the same context keeps no stale
  // answer.
  ctx->flags =
      static_cast<uint16_t>(ctx->flags & ~(kEvalSlant | kEvalCapTops | kEvalNoRefine | kEvalInkAvoiding));
  if (SlantTest(word)) ctx->flags |= kEvalSlant;
  // The word's kPipeRecognize flag mirrors this result in both directions. The reference record
  // must be filled before, as the test reads its bands.
  if (CapTopTest(word, ctx->record)) {
    ctx->flags |= kEvalCapTops;
    ctx->word->pipelineFlags |= kPipeRecognize;
  } else {
    ctx->word->pipelineFlags &= ~kPipeRecognize;
  }
  if (line && line->spacing.widthRaised) {
    ctx->flags |= kEvalNoRefine;
    if (line->spacing.density < kInkAvoidDensity) ctx->flags |= kEvalInkAvoiding;
  }
}

void CellPunctFix(Schunk* chunk, const SegCell& cell, const EvalCtx& ctx) {
  const RefBand* band = ctx.record.band;
  if (!HasSamples(band[kBandBaseline]) || !HasSamples(band[kBandX])) return;
  const int b = band[kBandBaseline].line, x = band[kBandX].line, bandHeight = b - x;
  const Box& box = chunk->box;
  const int h = box.Height(), w = box.Width();
  const double ratio = static_cast<double>(h) / w;
  const int s = ctx.meanStroke, wb = ctx.bigFragWidth;
  // With x 40 and baseline 60 a low cell starts at row 54 or below and ends at row 68 or above.
  const bool low = box.top >= b - (3 * bandHeight) / 10 && box.bottom <= b + (4 * bandHeight) / 10;
  const int last = ctx.cutCount - 1;
  if (s > 1 && w < std::max(wb, s)) {
    // A tall thin cell inside the word may be a real letter such as l, so it is left alone; at the
    // word's left edge it goes on to the tests below.
    if (cell.leftCut != 0 && h > 0.8 * bandHeight) return;
    // A thin low cell may be the last or the last but one, which leaves room for a closing mark
    // after it; the wider cells below must be the very last.
    if (cell.rightCut >= last - 1 && low) {
      AddEndMark(chunk, ratio);
    } else if (!(SchunkBestConf(chunk) >= kReadWellConf && CharShapeTest(BestCode(chunk), kShapeNarrow))) {
      GuessAdd(chunk, kUnknownReading, nullptr, kFixConf, kFixTag, kSourceStep);
    }
  } else if (w <= std::max(2 * s, 2 * wb) && cell.rightCut == last && low) {
    AddEndMark(chunk, ratio);
  }
}

void CellSpeckFix(Schunk* chunk, const SegCell&, const EvalCtx& ctx) {
  constexpr int kMinHeightMeasure = 3;
  if (!chunk->firstGuess || ctx.heightMeasure <= kMinHeightMeasure) return;
  const int code = BestCode(chunk);
  if (code != '\'' && code != kCodeRightQuote && code != kCodeGrave) return;
  const Box& box = chunk->box;
  // The limit is exclusive: a speck of 2 by 3 is replaced, one of 2 by 4 keeps its quote reading.
  if (box.Width() * box.Height() >= kSpeckMaxArea) return;
  GuessFreeAll(chunk);
  GuessAdd(chunk, kUnknownReading, nullptr, kFixConf, kFixTag, kSourceStep);
}

void CellBracketFix(Schunk* chunk, const SegCell& cell, const EvalCtx& ctx) {
  // Two or more crossings mean that the cut went through separate strokes. A bracket is open on
  // one side, so strokes severed there suggest part of a closed shape, such as half a round
  // letter. Both cut indices must be valid in the cut array.
  const int leftRuns = ctx.cuts[cell.leftCut].crossings, rightRuns = ctx.cuts[cell.rightCut].crossings;
  if (ctx.touchingClass >= 2 || (leftRuns < 2 && rightRuns < 2)) return;
  Guess* cursor = nullptr;
  while (Guess* g = GuessNext(chunk, &cursor)) {
    // Readings of several characters are kept, since their first character need not lie at both
    // cuts.
    if (!g->text[0] || g->text[1]) continue;
    const char c = g->text[0];
    const bool closes = c == '>' || c == ')' || c == '}' || c == ']';
    const bool opens = c == '<' || c == '(' || c == '{' || c == '[' || c == 'C';
    if ((leftRuns >= 2 && closes) || (rightRuns >= 2 && opens)) GuessIterRemove(chunk, &cursor);
  }
}

int ChunkPositionCheck(const EvalCtx& ctx, Schunk* chunk) {
  const RefBand* band = ctx.record.band;
  if (!chunk->firstGuess || !HasSamples(band[kBandBaseline]) || !HasSamples(band[kBandX])) return 0;
  const Rows r = RowsOf(ctx);
  if (r.hb < kMinBandHeight) return 0;
  // Set only once the lines are known to be usable, but it stays set even when the best reading is
  // then ruled out and the answer is 0.
  chunk->flags |= kChunkPositionChecked;
  // Has to come before the pass below, where a dash reaching down to the baseline loses its
  // reading.
  UnderscoreFromDash(chunk, ctx.record);
  // A ruled-out best reading stays as an empty reading of confidence 0,
  // which marks the cell unread; a ruled-out lesser reading leaves the list,
  // since an empty reading would offer the lexicon to drop the character.
  Guess* cursor = nullptr;
  while (Guess* g = GuessNext(chunk, &cursor)) {
    if (!RuledOut(static_cast<uint8_t>(g->text[0]), r, chunk)) continue;
    if (g == chunk->firstGuess) {
      g->confidence = 0;
      g->text[0] = 0;
    } else {
      GuessIterRemove(chunk, &cursor);
    }
  }
  // The lesser readings stay in the list unweighed behind the emptied first one; sorting them now
  // would move a lesser reading to the front and hide the mark.
  if (chunk->firstGuess->confidence == 0) return 0;
  bool resort = false;
  const bool capTops = ctx.flags & kEvalCapTops;
  for (Guess* g = chunk->firstGuess; g; g = g->next) {
    const int code = static_cast<uint8_t>(g->text[0]);
    if (PassedOver(code, ctx.codePage)) continue;
    resort |= WeighByPosition(g, code, r, chunk, capTops);
  }
  // Sorting waits until the walk over the list has ended, because it may change the order being
  // walked.
  if (resort) GuessSort(chunk);
  return 1;
}

}  // namespace tvk
