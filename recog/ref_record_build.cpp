// Building a word's reference record from its chunks (see ref_lines.h).
// Every chunk contributes the position classes of all its readings, so a
// chunk read both "o" and "O" counts for neither level alone; a chunk whose
// reading could sit raised (a trademark sign, an ordinal) and does sit off
// the word's letters is left out, and so is a short chunk that claims no
// full-height class. The letter statistics give the word's own letters'
// average top and baseline for that judgement.
#include <algorithm>
#include <cstdlib>

#include "lang/lang_services.h"
#include "recog/position_checks.h"
#include "recog/ref_lines.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {
// WordRefRecordBuild drives the pass: it takes the letter statistics once, then walks the chunks
// in order, lets RefMarkOffLine judge each reading, and adds the top and bottom rows of the chunks
// that pass to the record's bands. The statistics must come first, because the marking compares a
// chunk with the averages of the whole word. State runs from chunk to chunk through previousMarked
// and afterNumber, so the order of the chunks matters. The neighbours vote last, since their rows
// are tested against the filled bands.
constexpr int kCodeDegree = 176;
constexpr int kEnoughBaselines = 4;

// The unsigned cast keeps codes above 127, such as the degree sign, from turning negative where
// char is signed.
int FirstCode(const Guess* g) { return static_cast<unsigned char>(g->text[0]); }
int Single(const Guess* g) { return g->text[0] && !g->text[1] ? FirstCode(g) : 0; }

// The AND of the position classes of a chunk's readings, or 0 when one
// of them does not start with a letter.
bool LetterChunkClass(const Schunk* k, uint16_t* cls) {
  *cls = kPosAttributeMask;
  for (const Guess* g = k->firstGuess; g; g = g->next) {
    if (!CharClassTest(FirstCode(g), kClassLetter)) return false;
    *cls &= PosClassOfText(g->text);
  }
  // A chunk without readings fails here, as its class would otherwise still be the full mask.
  return k->firstGuess != nullptr;
}

bool AnyRaisable(const Schunk* k) {
  for (const Guess* g = k->firstGuess; g; g = g->next)
    if (CharClassTest(FirstCode(g), kClassRaisable)) return true;
  return false;
}

// A degree sign counts when it is the best reading or follows a number.
bool CountsInClass(const Guess* g, const Guess* best, bool afterNumber) {
  return Single(g) != kCodeDegree || g == best || afterNumber;
}

}  // namespace

WordLetterStatsRec WordLetterStats(const RefWordView& w) {
  WordLetterStatsRec s{};
  s.wordTop = w.top;
  s.wordBottom = w.bottom;
  // Five eighths of the typical height: 32 gives 16 + 4 = 20, so lower chunks stay out of the
  // averages.
  const int minHeight = w.typicalHeight / 2 + w.typicalHeight / 8;
  const int wordHeight = w.bottom - w.top;
  int smallestTop = kRowNone, smallestBottom = kRowNone;
  int64_t topSum = 0, baseSum = 0;
  int topCount = 0, baseCount = 0, largestBase = 0, smallestBase = w.bottom;
  for (const Schunk* k = w.chunks; k; k = k->next) {
    const int top = k->box.top, bottom = k->box.bottom, h = bottom - top;
    uint16_t cls;
    if (h < minHeight || !LetterChunkClass(k, &cls)) continue;
    // This skip waits for four baselines, so the first letters always count even if raised. After
    // that, a small raisable chunk high in the word no longer pulls the averages up.
    if (baseCount >= kEnoughBaselines && AnyRaisable(k) && h + 1 < wordHeight / 2 &&
        w.bottom - bottom > h / 2 && top <= w.top + w.heightMeasure / 2)
      continue;
    smallestTop = std::min(smallestTop, top);
    smallestBottom = std::min(smallestBottom, bottom);
    int base = -1;
    // A class that allows both baseline and descender is ambiguous and gives no base. A
    // descender's baseline is estimated a quarter of its height above its bottom: bottom 100 and
    // height 40 give 90.
    if ((cls & kPosBottomBaseline) && !(cls & kPosBottomDescender)) base = bottom;
    else if ((cls & kPosBottomDescender) && !(cls & kPosBottomBaseline)) base = bottom - h / 4;
    if (base >= 0) {
      baseSum += base;
      ++baseCount;
      largestBase = std::max(largestBase, base);
      smallestBase = std::min(smallestBase, base);
    }
    if ((cls & kPosTopX) && !(cls & kPosTopCap)) topSum += top, ++topCount;
    else if ((cls & kPosTopCap) && !(cls & kPosTopX)) topSum += top + h / 8, ++topCount;
  }
  s.averageTop = topCount ? static_cast<int32_t>(topSum / topCount) : 0;
  s.averageBaseline = baseCount ? static_cast<int32_t>(baseSum / baseCount) : 0;
  // With no baseline measured the spread is -1, so a letter ending level with the average baseline
  // already passes the spread test in RefMarkOffLine.
  s.spread = baseCount ? largestBase - smallestBase : -1;
  if ((!s.averageTop || !s.averageBaseline) && smallestTop != kRowNone && smallestTop > 0) {
    if (!s.averageTop) s.averageTop = smallestTop;
    if (!s.averageBaseline) s.averageBaseline = smallestBottom;
  }
  s.fifth = (s.averageBaseline - s.averageTop) / 5;
  // 2 means a top or baseline was measured by class, 1 that only the fallback rows exist, and 0
  // that there is nothing to judge by, which turns off the marking.
  s.result = static_cast<int16_t>(topCount || baseCount ? 2 : s.averageTop > 0 ? 1 : 0);
  return s;
}

void RefMarkOffLine(WordLetterStatsRec* s, uint16_t c, Schunk* k, Guess* g) {
  // The old marks are cleared before any early return, so a reading that is not judged again does
  // not keep them.
  g->kind &= static_cast<uint16_t>(~(kGuessKindHigh | kGuessKindLow));
  if (!s->result) return;
  const int code = FirstCode(g);
  const bool judged = CharClassTest(code, kClassRaisable) &&
                      (CharClassTest(code, kClassDigit) ||
                       (CharClassTest(code, kClassLetter) && s->averageBaseline - k->box.bottom > s->spread));
  const bool sided =
      ((c & kPosTopAny) && !(c & kPosTopBelowX)) || ((c & kPosBottomAny) && !(c & kPosBottomRaised));
  if (!judged || (CharClassTest(code, kClassPunctuation) && !s->previousMarked) || !sided) return;
  const int h = ((s->averageBaseline - s->averageTop) + (k->box.bottom - k->box.top)) / 2;
  // The threshold is about nine sixteenths of the mean of letter height and chunk height. With
  // letters from row 60 to 100 and a chunk from 50 to 74, h is 32 and u is 18; the offsets 26 and
  // 10 sum to 36, so the chunk counts as high if it also starts near the word's top.
  const int u = h / 16 + h / 2;
  const int basePart = (c & kPosBottomAny) ? s->averageBaseline - k->box.bottom : 0;
  const int r = basePart + ((c & kPosTopAny) ? s->averageTop - k->box.top : 0);
  if (r > u && k->box.top - s->wordTop < s->fifth) {
    g->kind |= kGuessKindHigh;
    k->flags |= kRefChunkOffLine;
  } else if (-r > u && !(k->box.bottom <= s->wordBottom && basePart >= s->fifth)) {
    g->kind |= kGuessKindLow;
    k->flags |= kRefChunkOffLine;
  }
}

RefNeighbourVotes RefNeighbourVote(const RefWordView& w, const WordRefRecord& record) {
  // The first vote over the chunks of the neighbours in order (previous
  // word first) that read one character.
  const auto first = [&w](auto vote) {
    // The first nonzero vote ends the search, and top and bottom are searched separately, so the
    // two may come from different chunks.
    for (const Schunk* chunks : w.neighbours)
      for (const Schunk* k = chunks; k; k = k->next)
        if (const int code = k->firstGuess ? Single(k->firstGuess) : 0)
          if (const int v = vote(k, code)) return v;
    return 0;
  };
  const auto within = [](const RefBand& b, int row) {
    return b.count && row >= b.lowest && row <= b.highest;
  };
  const RefBand& tops = record.band[kBandTops];
  const RefBand& bottoms = record.band[kBandBottoms];
  RefNeighbourVotes v;
  v.topClass = first([&](const Schunk* k, int code) {
    const int top = CharPosGet(code, kPosTopMask);
    return (top == kPosTopCap || top == kPosTopX) && within(tops, ChunkTopRow(k, code)) ? top : 0;
  });
  v.bottomClass = first([&](const Schunk* k, int code) {
    const int bottom = CharPosGet(code, kPosBottomMask);
    return (bottom == kPosBottomBaseline || bottom == kPosBottomDescender) &&
                   !CharClassTest(code, kClassPunctuation) && within(bottoms, k->box.bottom)
               ? bottom
               : 0;
  });
  return v;
}

bool WordRefRecordBuild(const RefWordView& w, bool own, bool exactBands, WordRefRecord* record) {
  RefRecordReset(record);
  const int minTall = w.typicalHeight - w.typicalHeight / 8 - 1;
  WordLetterStatsRec stats = WordLetterStats(w);
  uint16_t usableClass = kPosAttributeMask;
  bool afterNumber = false;
  for (Schunk* k = w.chunks; k; k = k->next) {
    // Flags left by an earlier build would otherwise exclude the chunk again.
    k->flags &= ~static_cast<uint32_t>(kRefChunkOffLine | kRefChunkCompared);
    Guess* best = k->firstGuess;
    if (!best) continue;
    uint16_t cls = PosClassOfText(best->text);
    RefMarkOffLine(&stats, cls, k, best);
    // In a numeric word a chunk best read as a digit keeps that reading's class alone; its other
    // readings are neither merged nor judged.
    if (!(w.numeric && CharClassTest(FirstCode(best), kClassDigit))) {
      cls = 0;
      for (Guess* g = best; g; g = g->next) {
        if (!CountsInClass(g, best, afterNumber)) continue;
        const uint16_t gc = PosClassOfText(g->text);
        // The flag belongs to the chunk, so one alternative reading judged off the line excludes
        // the whole chunk.
        if (g != best) RefMarkOffLine(&stats, gc, k, g);
        cls |= gc;
      }
    }
    afterNumber = CharClassTest(FirstCode(best), kClassNumericSeparator | kClassNumeric);
    stats.previousMarked = (k->flags & kRefChunkOffLine) ? 1 : 0;
    const int bottom = k->box.bottom;
    const bool usable = !(bottom - k->box.top < minTall && (cls & (kPosTopBelowX | kPosBottomRaised))) &&
                        !(k->flags & kRefChunkOffLine) && (cls & kPosTopAny) && (cls & kPosBottomAny);
    // Once a chunk with readings is unusable or stacked, own stays false for the rest of the word.
    own = own && usable && !(k->flags & kRefChunkStacked);
    if (!usable) continue;
    usableClass &= cls;
    const int top = ChunkTopRow(k, Single(best)), h = bottom - top;
    RefBandAddTop(&record->band[kBandTops], top, h);
    // Equality is needed here: a class holding both cap and x-height bits feeds only the general
    // tops.
    if ((cls & kPosTopMask) == kPosTopCap) RefBandAddTop(&record->band[kBandCap], top, h);
    if ((cls & kPosTopMask) == kPosTopX) RefBandAddTop(&record->band[kBandX], top, h);
    if (CharClassTest(FirstCode(best), kClassLetterOrDigit))
      RefBandAddTop(&record->band[kBandLetterTops], top, h);
    RefBandAddBottom(record, kBandBottoms, bottom, h);
    if ((cls & kPosBottomAny) == kPosBottomBaseline) RefBandAddBottom(record, kBandBaseline, bottom, h);
    if ((cls & kPosBottomAny) == kPosBottomDescender) RefBandAddBottom(record, kBandDescender, bottom, h);
  }
  return RefRecordSettle(record, usableClass, own, RefNeighbourVote(w, *record), exactBands);
}

}  // namespace tvk
