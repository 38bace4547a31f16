// A word's font sample and its scoring against the known fonts: five
// comparisons (size, italic, pitch, serif, stroke) per group head, each
// rejecting the font, adding its score, or adding 200 to the favoured or
// the plain total; the best font wins when its evidence is strong enough.
#include <algorithm>
#include <cstdlib>

#include "core/prop_tables.h"
#include "lang/lang_services.h"
#include "recog/font_identify.h"
#include "records/char_classes.h"
#include "records/char_position_bits.h"
#include "records/char_shape_bits.h"
#include "records/chunk.h"
#include "records/reading_kind_bits.h"

namespace tvk {

namespace {

constexpr int kConfident = 240;
// Five comparisons give at most 200 each, so 810 needs a contribution from every one of them,
// while 740 can be reached with four.
constexpr int kStrong = 810;
constexpr int kFair = 740;
constexpr int kFull = 200;
constexpr int kSizeFilteredFont = 1;

// A tie is neither yes nor no, so it counts as undecided in the comparisons below.
bool YesWins(const FontVotes& v) { return v.no < v.yes; }
bool NoWins(const FontVotes& v) { return v.yes < v.no; }
void Vote(FontVotes& v, int yes, int no) {
  v.yes += yes;
  v.no += no;
  v.total += 1;
}

bool PlainReading(const Guess* r) { return !(r->kind & kGuessKindOffLine); }
bool AlnumFirst(const Guess* r) {
  return CharClassTest(static_cast<uint8_t>(r->text[0]), kClassLetterOrDigit) != 0;
}

// The vertical class of a reading's characters: p from the bottom bits,
// s from the top bits of their position attributes.
void VerticalClass(const Guess* r, int* p, int* s) {
  *p = *s = 0;
  // One box covers all characters of the reading, so their classes are merged: a descender
  // outranks an undetermined bottom, and a top below x-height outranks a cap top, whatever their
  // order in the text.
  for (int i = 0; i < kGuessTextBytes && r->text[i]; ++i) {
    const int code = static_cast<uint8_t>(r->text[i]);
    const int bottom = CharPosGet(code, kPosBottomMask), top = CharPosGet(code, kPosTopMask);
    if (bottom == kPosBottomDescender) *p = 2;
    else if (bottom == kPosBottomAny && *p != 2) *p = 1;
    if (top == kPosTopCap && *s != 3) *s = 2;
    else if ((top & kPosTopCap) && *s == 0) *s = 1;
    if (top & kPosTopBelowX) *s = 3;
  }
}

void FontSampleChunk(const Schunk* c, const Guess* r, FontRec* sample, bool force, bool fallback) {
  int p = 0, s = 0;
  VerticalClass(r, &p, &s);
  const int hc = c->box.Height();
  // These heights do not point to one class: the bottom or top is undetermined, or the chunk is
  // stacked. They are used, as tall letters, only when the word is forced or nothing better was
  // found.
  const bool tail = p == 1 || (p == 0 && s == 1) || (p == 2 && (c->flags & kChunkStacked));
  if (tail) {
    if (force || fallback) FontMeanAddOne(&sample->h1, hc);
  } else if (p == 2) {
    // With a top class set, a quarter is taken off: a box 40 high adds 30.
    FontMeanAddOne(&sample->h2, s == 0 ? hc : hc - hc / 4);
  } else if (s == 0) {
    FontMeanAddOne(&sample->h3, hc);
  } else if (s == 2) {
    FontMeanAddOne(&sample->h1, hc);
  } else {
    FontMeanAddOne(&sample->h4, hc);
  }
}

void FontSampleWidth(const TextLine* line, const Schunk* c, const Guess* r, FontRec* sample) {
  // The first character alone picks the width class; one in none of the three classes adds no
  // width but still votes on pitch.
  const int code = static_cast<uint8_t>(r->text[0]);
  FontMean* mean = CharShapeTest(code, kShapeNarrowLetter)   ? &sample->w3
                   : CharShapeTest(code, kShapeMiddleLetter) ? &sample->w2
                   : CharShapeTest(code, kShapeWideLetter)   ? &sample->w1
                                                             : nullptr;
  if (mean) FontMeanAddOne(mean, c->box.Width());
  if (!line) return;
  const int kind = line->spacing.pitchMeasured;
  // A fixed line does not return here, so the neighbouring line is asked as well and can add a
  // second fixed vote or an opposing one. A proportional line settles the matter with one vote.
  if (kind == kPitchFixed) Vote(sample->fixedVotes, 1, 0);
  if (kind == kPitchProportional) {
    Vote(sample->fixedVotes, 0, 1);
    return;
  }
  // The previous line is preferred, and the next one stands in when it is absent or undecided.
  const TextLine* o = line->previous;
  if (!o || o->spacing.pitchMeasured == kPitchUndecided) o = line->next;
  if (!o || o->spacing.pitchMeasured == kPitchUndecided) return;
  if (o->spacing.pitchMeasured == kPitchFixed) Vote(sample->fixedVotes, 1, 0);
  else if (o->spacing.pitchMeasured == kPitchProportional) Vote(sample->fixedVotes, 0, 1);
}

// h4 is left out because the size comparison does not use it.
bool NoHeights(const FontRec& s) { return s.h1.weight + s.h2.weight + s.h3.weight < 1; }

// Loosens the rules in two steps: first letters and digits of any confidence, then, if still no
// height of any class was found, every chunk with a reading. Widths and pitch votes are not taken
// here.
void FontSampleFallback(const WordChunk* word, FontRec* sample, bool force) {
  for (const Schunk* c = word->chunks; c; c = c->next)
    if (const Guess* r = c->firstGuess; r && AlnumFirst(r) && PlainReading(r))
      FontSampleChunk(c, r, sample, force, true);
  if (NoHeights(*sample) && sample->h4.weight < 1)
    for (const Schunk* c = word->chunks; c; c = c->next)
      if (c->firstGuess) FontSampleChunk(c, c->firstGuess, sample, force, true);
}

bool BroadMode() { return SettingGet(kSettingImageMode) == kImageModeLowResolution; }

int Sign(int v) { return (v > 0) - (v < 0); }

// Serif evidence of the word, or of its line when that says otherwise
// more strongly.
int SerifEvidence(const FontRec& sample, const TextLine* line) {
  // A word at 3 to 1 has d = 2. A line at 2 to 8 has e = -6, opposite and stronger, so -6 is used;
  // a line at 8 to 2 agrees and leaves d at 2.
  int d = sample.serifVotes.yes - sample.serifVotes.no;
  if (line && (line->serifYes || line->serifNo)) {
    const int e = line->serifYes - line->serifNo;
    if (e != 0 && (d == 0 || Sign(d) != Sign(e)) && std::abs(e) > std::abs(d)) d = e;
  }
  return d;
}

struct Score {
  int a = 0, b = 0;
  bool rejected = false;
  // Adds one comparison; false when it rejects the font.
  bool Add(int v, bool favoured) {
    // A zero means no evidence either way. It still earns the full score, but a font that is not
    // favoured gets it in b, which the stricter tests on a ignore.
    if (v < 0) rejected = true;
    else if (v > 0) a += v;
    else (favoured ? a : b) += kFull;
    return !rejected;
  }
};

// Stops at the first rejection. Size must be positive, so a font sharing no height class with the
// sample is rejected even if its size is compatible. The neighbour's font is favoured throughout,
// a font from the previous line only in the pitch and serif steps.
Score ScoreFont(const FontRec& s, const FontRec& f, int id, const FontMatchArgs& m, int d) {
  Score sc;
  const int size = FontCompareSize(s, f, m.m2 ? kSizeRecheck : kSizeNarrow);
  if (size <= 0) {
    sc.rejected = true;
    return sc;
  }
  sc.a += size;
  if (sc.Add(FontCompareVotes(s.italicVotes, f.italicVotes), id == m.nbr) &&
      sc.Add(FontComparePitch(s.fixedVotes, f.fixedVotes), id == m.candidate) &&
      sc.Add(FontCompareSerif(s.serifVotes, f.serifVotes, d), id == m.candidate))
    sc.Add(FontCompareStroke(s.stroke, f.stroke, m.q, m.m2), id == m.nbr);
  return sc;
}

}  // namespace

void FontSampleWord(const WordChunk* word, FontRec* sample, bool force, bool m2) {
  for (const Schunk* c = word->chunks; c; c = c->next) {
    const Guess* r = c->firstGuess;
    if (!r || (r->confidence < kConfident && !force) || !AlnumFirst(r) || !PlainReading(r)) continue;
    FontSampleChunk(c, r, sample, force, false);
    FontSampleWidth(word->line, c, r, sample);
  }
  // Only mode 2 falls back to weaker readings; otherwise the sample stays without heights and
  // FontTabMatch gives 0.
  if (m2 && NoHeights(*sample)) FontSampleFallback(word, sample, force);
}

int FontRelDiff(int32_t a, int32_t b) {
  // A missing mean reads as no difference, so callers must judge by weights whether there was
  // evidence. For 40 and 50 the result is 10 * 100 / 40 = 25.
  if (a == 0 || b == 0 || a == b) return 0;
  return static_cast<int>(std::abs(int64_t{a} - b) * 100 / std::min(std::abs(a), std::abs(b)));
}

bool FontSizeCompatible(const FontRec& a, const FontRec& b) {
  int64_t s[2], n[2];
  const FontRec* side[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const FontRec& f = *side[i];
    s[i] = int64_t{f.h1.mean} * f.h1.weight * 145 + int64_t{f.h3.mean} * f.h3.weight * 100;
    n[i] = int64_t{f.h1.weight} + f.h3.weight;
  }
  // h2 joins in on both sides as soon as one side has neither h1 nor h3.
  if (n[0] == 0 || n[1] == 0)
    for (int i = 0; i < 2; ++i) {
      s[i] += int64_t{side[i]->h2.mean} * side[i]->h2.weight * 145;
      n[i] += side[i]->h2.weight;
    }
  // Nothing to compare counts as compatible.
  if (n[0] == 0 || n[1] == 0) return true;
  return std::abs(s[0] / n[0] - s[1] / n[1]) * 100 / std::min(n[0], n[1]) < 31;
}

int FontCompareSize(const FontRec& a, const FontRec& b, FontSizeTolerance size) {
  const int tolerance = size;
  const FontMean* ma[3] = {&a.h1, &a.h2, &a.h3};
  const FontMean* mb[3] = {&b.h1, &b.h2, &b.h3};
  int64_t sum = 0, weight = 0;
  for (int i = 0; i < 3; ++i) {
    // The smaller weight counts, so a class measured on one side only has no influence.
    const int64_t w = std::min(ma[i]->weight, mb[i]->weight);
    sum += w * FontRelDiff(ma[i]->mean, mb[i]->mean);
    weight += w;
  }
  if (weight < 1) return FontSizeCompatible(a, b) ? 0 : -kFull;
  const int d = static_cast<int16_t>(sum / weight);
  if (d < tolerance) return kFull;
  // With tolerance 15, a difference of 10 gives 200, 18 gives -3 * 100 / 15 = -20, and 45 or more
  // gives -200. Exactly 15 would give 0, which callers treat as failure, so it becomes 1.
  const int v = std::max((tolerance - d) * 100 / tolerance, -kFull);
  return v == 0 ? 1 : v;
}

int FontCompareVotes(const FontVotes& a, const FontVotes& b) {
  if ((YesWins(a) && NoWins(b)) || (NoWins(a) && YesWins(b))) return -kFull;
  if ((YesWins(a) && YesWins(b)) || (NoWins(a) && NoWins(b))) return kFull;
  return 0;
}

int FontComparePitch(const FontVotes& a, const FontVotes& b) {
  // Never 0: undecided pitch counts as agreement, so this step rejects the font or adds 200 to a.
  return (YesWins(a) && NoWins(b)) || (NoWins(a) && YesWins(b)) ? -kFull : kFull;
}

int FontCompareSerif(const FontVotes& a, const FontVotes& b, int d) {
  // d may come from the line, yet it is held against the word's own vote total: with 10 votes it
  // must reach 5 either way.
  if (d == 0 || b.yes == b.no || std::abs(d) < a.total / 2) return 0;
  return Sign(d) == Sign(b.yes - b.no) ? kFull : -kFull;
}

int FontCompareStroke(const FontMean& a, const FontMean& b, int q, bool m2) {
  const bool broad = BroadMode();
  const int k = broad ? 56 : 36, t = broad ? 2500 : 1500;
  // Outside mode 2 the stroke needs at least two values and about one for every two letters or
  // digits.
  if (!m2 && (a.weight < q / 2 || a.weight < 2)) return 0;
  const int rel = FontRelDiff(a.mean, b.mean);
  // Two thin strokes, equal strokes or a missing mean say nothing.
  if ((a.mean < t && b.mean < t) || rel == 0) return 0;
  const int d = std::min(rel, 100);
  // With k = 36, a difference of 18 % gives 50 and one of 54 % gives -50.
  int v = (k - d) * 100 / k;
  if (v == 0) v = 1;
  // A difference of at least 1 % scores below 100, so outside mode 2 the stroke can reject a font
  // but never adds a score of its own.
  if (!m2 && v >= 1 && v <= 99) v = 0;
  if (m2 && v < 0 && v > -51 && (a.weight < t || b.weight < t)) v = 0;
  return std::clamp(v, -kFull, kFull);
}

// Heights without a stroke reach 800 at most, so passing kStrong takes heights, stroke and all
// three kinds of votes.
int FontSampleQuality(const FontRec& s) {
  int q = 0;
  if (s.h1.mean > 0 || s.h2.mean > 0 || s.h3.mean > 0) q += s.stroke.mean > 0 ? 400 : 200;
  if (s.italicVotes.total > 0) q += kFull;
  if (s.fixedVotes.total > 0) q += kFull;
  if (s.serifVotes.total > 0) q += kFull;
  return q;
}

namespace {

// The scores over the group heads: the best and second-best A (a later
// font wins a tie for best) and the best A + B (an earlier font wins).
struct Ranking {
  int best = 0, bestA = -1, second = 0, secondA = -1, bestAB = 0, bestABScore = -1, candidateA = -1;
};

Ranking RankFonts(const FontRec& sample, const FontMatchArgs& m, const WordChunk* word) {
  const int d = SerifEvidence(sample, word->line);
  Ranking r;
  for (int f = FontTabFirstId(); f < m.n; ++f) {
    const FontRec* font = FontTabGet(f);
    // Members of a group are represented by its lowest id; a candidate that is such a member is
    // skipped too and keeps candidateA at -1.
    if (!font || (font->group > 0 && font->group < f)) continue;
    const Score sc = ScoreFont(sample, *font, f, m, d);
    if (sc.rejected) continue;
    if (f == m.candidate) r.candidateA = sc.a;
    // On a tie the earlier font moves to second place with the same score, which makes the margin
    // 0.
    if (sc.a >= r.bestA) {
      r.second = r.best, r.secondA = r.bestA;
      r.best = f, r.bestA = sc.a;
    } else if (sc.a > r.secondA) {
      r.second = f, r.secondA = sc.a;
    }
    if (sc.a + sc.b > r.bestABScore) r.bestAB = f, r.bestABScore = sc.a + sc.b;
  }
  return r;
}

// Mode 2 always ends with a font.
int ChooseRecheck(const Ranking& r, const FontMatchArgs& m) {
  if (r.best && r.bestA >= kFair) return r.best;
  if (r.bestAB && r.bestAB < kFontIdLimit && r.bestABScore >= kFair) return r.bestAB;
  // A fresh id is preferred to a weak match; weak matches are used only once the ids have run out.
  if (m.n < kFontIdLimit) return m.n;
  return r.best ? r.best : r.bestAB ? r.bestAB : kFontIdLimit - 1;
}

}  // namespace

int FontTabMatch(const FontRec& sample, const FontMatchArgs& m, const WordChunk* word) {
  if (word->wordFlags & kWordOutsideRows) return kSizeFilteredFont;
  if (NoHeights(sample) && !m.m2) return 0;
  // The first id being free means there is no font to compare with. Outside mode 2 the sample must
  // then be good enough to found one: three plain readings and complete evidence.
  if (m.n == FontTabFirstId()) {
    if (!m.m2 && (m.p < 3 || FontSampleQuality(sample) < kStrong)) return 0;
    return m.n;
  }
  Ranking r = RankFonts(sample, m, word);
  // A missing runner-up counts as 0, so a lone font's margin is its own score.
  const int margin = r.bestA - std::max(r.secondA, 0);
  if (r.best && r.best != m.candidate) {
    // A strong candidate wins even over a font that scored higher.
    if (r.candidateA >= kStrong) {
      r.best = m.candidate, r.bestA = r.candidateA;
    } else if (!m.m2 && r.secondA >= kStrong) {
      return 0;
    } else if (m.m2 && r.second == m.candidate && r.candidateA >= kFair) {
      r.best = m.candidate, r.bestA = r.candidateA;
    }
  }
  // Outside mode 2 a font other than the neighbour's gets at most 800 in a, below kStrong. It wins
  // as the previous line's candidate above 740, or, with no candidate at all, when it leads by
  // more than 740.
  if (r.best &&
      (r.bestA >= kStrong || (r.bestA > kFair && r.best == m.candidate) || (!m.candidate && margin > kFair)))
    return r.best;
  if (m.m2) return ChooseRecheck(r, m);
  // Some font fits once its unfavoured points are counted, as with 800 + 200, so the word stays
  // undecided and no near-duplicate font is opened.
  if (r.bestABScore >= kStrong) return 0;
  if (m.p < 3 && !m.force) return 0;
  // When no id is free the best font is taken, which is 0 if every font was rejected.
  return m.n < kFontIdLimit ? m.n : r.best;
}

}  // namespace tvk
