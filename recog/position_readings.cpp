// The position checks applied to a word's chunks (see position_checks.h):
// each chunk once, each of its readings judged by the rule table, the
// penalised ones taken out and re-admitted. A reading that sat off the
// word's lines marks its chunk, and the mark carries to the next chunk so
// that a one-sided reading there is not trusted either.
#include <algorithm>

#include "lang/lang_services.h"
#include "recog/char_fixes.h"
#include "recog/position_checks.h"
#include "records/char_classes.h"
#include "records/char_shape_bits.h"

namespace tvk {

namespace {

constexpr int kCodeUnderscore = '_', kCodeBullet = 149, kCodeEnDash = 150, kCodeEmDash = 151;
constexpr int kBarMaxHeightQuarters = 1;

int SingleCode(const Guess* g) {
  return g->text[0] && !g->text[1] ? static_cast<unsigned char>(g->text[0]) : 0;
}

// The highest top of a stacked chunk's fragments that do not stand apart:
// a fragment stands apart when its top rises more than height/8 + 1 rows
// above the others' highest top (a dot or an accent over the body). Only a
// rise counts, so the body of an "i" is never set apart by its own dot and
// some fragment always remains.
int StackedTop(const Schunk* k) {
  const int apart = (k->box.bottom - k->box.top) / 8 + 1;
  int best = k->box.bottom;
  for (const Comb* c = k->firstComb; c; c = c->next) {
    int othersTop = k->box.bottom;
    for (const Comb* o = k->firstComb; o; o = o->next)
      if (o != c) othersTop = std::min<int>(othersTop, o->fragment->box.top);
    if (othersTop - c->fragment->box.top <= apart) best = std::min<int>(best, c->fragment->box.top);
  }
  return best;
}

ReadingFacts FactsOf(const Schunk* k, const Guess* g, const PosCheckWord& w, bool first,
                     bool previousOffLine) {
  const int code = SingleCode(g);
  ReadingFacts f{};
  f.posClass = PosClassOfText(g->text);
  f.shape = code ? static_cast<uint16_t>(CharShapeGet(code, kShapeAll)) : 0;
  f.top = ChunkTopRow(k, code);
  f.bottom = k->box.bottom;
  f.confidence = g->confidence;
  f.upperCase = code && CharClassTest(code, kClassUpper);
  f.underscore = code == kCodeUnderscore;
  f.narrowChunk = k->box.Width() < w.typicalWidth - w.typicalWidth / 4;
  f.capsOnlyWord = w.capsOnlyWord;
  f.exactBands = w.exactBands;
  f.heightCheck = w.heightCheck;
  f.previousOffLine = previousOffLine;
  f.offLineMark = g->kind & kGuessKindOffLine;
  f.bulletPenalty = code == kCodeBullet && (!first || w.closeToPrevious);
  return f;
}

// Unlinks every reading with an off-line or penalty mark into a chain.
Guess* TakeMarked(Schunk* k) {
  Guess* removed = nullptr;
  Guess** tail = &removed;
  for (Guess* g = k->firstGuess; g;) {
    Guess* next = g->next;
    if (g->kind & (kGuessKindOffLine | kGuessKindPenalised)) {
      GuessUnlink(k, g);
      *tail = g;
      tail = &g->next;
    }
    g = next;
  }
  return removed;
}

// Marks of the baseline zone: a mark that reaches the baseline band, rises
// no more than half the x-height above the baseline, reaches no deeper
// than two fifths of it below, and is no wider than five eighths of it
// (a bold comma's head is about half the x-height tall and wide).
constexpr int kLowTopTenths = 5, kLowBottomTenths = 4;
constexpr int kLowWidthEighths = 5;
constexpr int kLowMarkConf = 200;  // at least this, above the readings that missed
constexpr int kMaxConf = 1000;
constexpr int kCallerMarkRead = 7;

// Only marks follow the chunk in its word (a broken letter's foot is
// followed by the rest of the word).
bool EndsWord(const Schunk* k) {
  for (const Schunk* n = k->next; n; n = n->next) {
    const Guess* g = n->firstGuess;
    if (!g || !g->text[0] || g->text[1]) return false;
    if (!CharClassTest(static_cast<unsigned char>(g->text[0]), kClassPunctuation)) return false;
  }
  return true;
}

// A chunk of one fragment in a word whose baseline and x-height line are known.
bool OneFragmentOnBands(const Schunk* k, const WordRefRecord& r) {
  return r.band[kBandBaseline].count && r.band[kBandX].count && k->firstComb && k->firstComb->fragment &&
         !k->firstComb->next;
}

bool LowMark(const Schunk* k, const WordRefRecord& r) {
  const RefBand& base = r.band[kBandBaseline];
  const RefBand& x = r.band[kBandX];
  if (!OneFragmentOnBands(k, r)) return false;
  const int b = base.line, e = b - x.line;
  return e > 0 && k->box.top >= b - kLowTopTenths * e / 10 && k->box.bottom >= base.upperLimit &&
         k->box.bottom <= b + kLowBottomTenths * e / 10 && 8 * k->box.Width() <= kLowWidthEighths * e;
}

// Raises the one-character reading `c` to `confidence`, adding it when
// the chunk lacks it, and re-sorts the readings.
void MarkReadingRaise(Schunk* k, char c, int confidence) {
  const char text[2] = {c, 0};
  const uint8_t* active = CharActiveTable();
  if (!active || !active[static_cast<unsigned char>(c)]) return;
  Guess* g = GuessFindText(k, text);
  if (!g) GuessAdd(k, text, nullptr, confidence, kCallerMarkRead, 0);
  else if (g->confidence < confidence) GuessSetConf(g, confidence, kCallerMarkRead, 0);
  GuessResort(k);
  k->flags &= ~kRefChunkRecognise;
}

// A mark in the baseline zone whose every reading missed the word's lines:
// only "." and "," sit there, and the mark's height-to-width ratio tells
// which; that reading goes ahead of the ones that missed.
void LowMarkRead(Schunk* k, const WordRefRecord& r) {
  if (!LowMark(k, r) || !EndsWord(k)) return;
  const PeriodCommaPick pick = PeriodCommaShape(k->firstComb->fragment, k->box.Height());
  if (pick == PeriodCommaPick::kNone) return;
  const int confidence = std::min(kMaxConf, std::max(kLowMarkConf, SchunkBestConf(k) + 1));
  MarkReadingRaise(k, pick == PeriodCommaPick::kComma ? ',' : '.', confidence);
}

// A low mark the classifiers read as a comma that the line's x-height
// shows to be a dot.
void LowDotRead(Schunk* k, const WordRefRecord& r) {
  if (!LowMark(k, r)) return;
  const int baseline = r.band[kBandBaseline].line;
  PeriodByLineFix(k, baseline - r.band[kBandX].line, baseline);
}

// A raised stroke: one fragment that reaches above the x-height line, ends
// above the middle of the x-height, and is no taller than three quarters
// of the x-height nor wider than a quarter of it. Quotes and apostrophes
// are such strokes; a superscript one stands about as tall as the
// x-height and is wider with its flag and foot.
constexpr int kStrokeHeightQuarters = 3, kStrokeWidthQuarters = 1;
constexpr int kCodeSuperscriptOne = 185;

bool RaisedStroke(const Schunk* k, const WordRefRecord& r) {
  const RefBand& base = r.band[kBandBaseline];
  const RefBand& x = r.band[kBandX];
  if (!OneFragmentOnBands(k, r)) return false;
  const int e = base.line - x.line;
  const int h = k->box.Height(), width = k->box.Width();
  return e > 0 && k->box.top <= x.line && 2 * (k->box.bottom - x.line) < e &&
         4 * h <= kStrokeHeightQuarters * e && 4 * width <= kStrokeWidthQuarters * e;
}

// A superscript one read on a raised stroke is out of its place.
bool SuperscriptOnStroke(const Schunk* k, const Guess* g, const WordRefRecord& r) {
  return SingleCode(g) == kCodeSuperscriptOne && RaisedStroke(k, r);
}

// "." and "," tied at the head of a mark's readings, as the position
// checks can leave them when they remove a better reading the classifiers
// gave it (a middle dot): the classifiers cannot tell the two apart, the
// mark's shape can.
bool PeriodCommaTied(const Schunk* k) {
  const Guess* best = k->firstGuess;
  const Guess* next = best ? best->next : nullptr;
  if (!next || best->text[1] || next->text[1] || best->confidence != next->confidence) return false;
  const char a = best->text[0], b = next->text[0];
  return (a == '.' && b == ',') || (a == ',' && b == '.');
}

}  // namespace

bool UnderscoreBar(const Box& box, const WordRefRecord& r) {
  if (!r.band[kBandBaseline].count || !r.band[kBandX].count) return false;
  const int b = r.band[kBandBaseline].line, e = b - r.band[kBandX].line;
  const int h = box.Height(), width = box.Width();
  return e > 0 && 8 * box.top >= 8 * b - e && box.bottom <= b + e && 4 * h <= kBarMaxHeightQuarters * e &&
         2 * width >= e && width >= kUnderscoreBarMinAspect * h;
}

bool DashReading(const Guess* g) {
  const int code = g ? SingleCode(g) : 0;
  return code == '-' || code == kCodeEnDash || code == kCodeEmDash;
}

bool UnderscoreFromDash(Schunk* k, const WordRefRecord& r) {
  if (!UnderscoreBar(k->box, r)) return false;
  for (Guess* g = k->firstGuess; g; g = g->next)
    if (DashReading(g)) {
      GuessSetChar(g, kCodeUnderscore);
      return true;
    }
  return false;
}

int ChunkTopRow(const Schunk* k, int code) {
  if (!(k->flags & kRefChunkStacked) || !k->firstComb || !code || !CharClassTest(code, kClassLetter) ||
      !CharShapeTest(code, kShapeSeveralPieces))
    return k->box.top;
  if (k->firstComb->next) return StackedTop(k);
  const int divisor = CharShapeTest(code, kShapeTopDots) ? 16 : 8;
  return k->box.top + (k->box.bottom - k->box.top) / divisor;
}

void ReadingsReadmit(Guess* removed, Schunk* k, int threshold) {
  while (Guess* r = removed) {
    removed = r->next;
    r->next = nullptr;
    const int code = SingleCode(r);
    const MpdAlter* glyph = TemplateLookup(r);
    const ReadmitFacts facts{r->confidence,
                             (r->sources & kSourceGridSure) != 0,
                             code && CharClassTest(code, kClassPunctuation),
                             (r->kind & kGuessKindOffLine) != 0,
                             glyph ? TemplateGridScore(r, glyph, threshold) : -1,
                             k->firstGuess ? static_cast<int>(k->firstGuess->confidence) : -1};
    const int confidence = ReadmitConfidence(facts, threshold);
    if (confidence < 0) {
      if (code && CharClassTest(code, kClassUpper)) k->flags |= kRefChunkUpperDropped;
      GuessFree(r);
      continue;
    }
    GuessSetConf(r, confidence, 0, 0);
    GuessAddExisting(k, r);
  }
  if (!k->firstGuess) k->flags |= kRefChunkRecognise;
}

void ReadingPosCheckPartial(Schunk* chunks, int wordHeight, int typicalHeight, int lineWords,
                            const PosCheckWord& w) {
  const WordRefRecord& r = *w.record;
  if (wordHeight <= typicalHeight - typicalHeight / 8 - 1 || lineWords <= 1 || !r.band[kBandTops].count ||
      !r.band[kBandBottoms].count)
    return;
  for (Schunk* k = chunks; k; k = k->next) {
    UnderscoreFromDash(k, r);
    for (Guess* g = k->firstGuess; g; g = g->next) {
      const PositionVerdict v = ReadingPosRulesPartial(FactsOf(k, g, w, k == chunks, false), r);
      if (!v.penalised) continue;
      GuessSetConf(g, v.confidence, 0, 0);
      g->kind |= kGuessKindPenalised;
    }
    if (Guess* removed = TakeMarked(k)) ReadingsReadmit(removed, k, w.threshold);
  }
}

void ReadingPosCheck(Schunk* first, const PosCheckWord& w) {
  bool carried = false;
  for (Schunk* k = first; k; k = k->next) {
    if (k->flags & kRefChunkCompared) continue;
    k->flags |= kRefChunkCompared;
    if ((k->flags & kRefChunkStacked) && !k->firstComb) continue;
    const bool previousOffLine = carried && k->next && (k->flags & kRefChunkOffLine);
    int superscript = 0;  // the confidence of a superscript one read on a raised stroke
    UnderscoreFromDash(k, *w.record);
    for (Guess* g = k->firstGuess; g; g = g->next) {
      if (g->kind & (kGuessKindPenalised | kGuessKindOffLine)) continue;
      PositionVerdict v = ReadingPosRules(FactsOf(k, g, w, k == first, previousOffLine), *w.record);
      if (SuperscriptOnStroke(k, g, *w.record)) {
        superscript = std::max(superscript, static_cast<int>(g->confidence));
        v = {0, true};
      }
      if (!v.penalised) continue;
      GuessSetConf(g, v.confidence, 0, 0);
      g->kind |= kGuessKindPenalised;
    }
    if (Guess* removed = TakeMarked(k)) {
      const bool noneKept = !k->firstGuess;
      ReadingsReadmit(removed, k, w.threshold);
      carried = k->firstGuess && (k->firstGuess->kind & kGuessKindOffLine);
      if (noneKept) LowMarkRead(k, *w.record);
      else if (PeriodCommaTied(k)) PeriodCommaFix(k);
      // The quote a superscript one on a raised stroke stands for takes its confidence.
      if (superscript) MarkReadingRaise(k, '\'', superscript);
    }
    LowDotRead(k, *w.record);
  }
}

}  // namespace tvk
