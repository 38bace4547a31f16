// The rule table of the position checks (see position_checks.h). Top and
// bottom classes are read exactly (mask 29 and 224): a class of several
// bits, such as 5 for accented small letters, has its own rule or none.
#include "recog/position_checks.h"

#include <algorithm>

#include "records/char_shape_bits.h"

namespace tvk {

namespace {

constexpr int kTallMissSpan = 8;  // rows over which a too-tall x-height letter fades out
constexpr int kBulletDivisor = 4;
constexpr int kOffLineReadmitted = 120;  // confidence of an off-line reading on an empty chunk

// The confidence as the rules pass it on. Each penalty works on what earlier ones left, so they
// compound: 400 losing a quarter and then a half ends at 150.
struct Running {
  int confidence;
  bool penalised = false;

  // d counts the rows past a limit; zero or less means the edge lies within it. A miss sets
  // penalised even when integer division rounds the loss down to nothing.
  void Miss(int d, int tolerance) {
    if (d <= 0) return;
    confidence = PositionPenalty(confidence, d, tolerance);
    penalised = true;
  }
  void Impossible() {
    confidence = 0;
    penalised = true;
  }
};

// Rows grow downwards, so f.top minus a limit is positive when the reading starts too low, and the
// reverse when it starts too high.
void TopRule(const ReadingFacts& f, const WordRefRecord& r, Running* run) {
  const RefBand& cap = r.band[kBandCap];
  const RefBand& x = r.band[kBandX];
  switch (f.posClass & kPosTopMask) {
    case kPosTopCap:
      // In a word of capitals only, a capital is exempt from the cap band, even an excluded one.
      if (f.capsOnlyWord && f.upperCase) return;
      if (cap.excluded) run->Impossible();
      else run->Miss(f.top - cap.lowerLimit, cap.tolerance);
      return;
    case kPosTopX:
      if (x.excluded) run->Impossible();
      else run->Miss(std::max(x.upperLimit - f.top, f.top - x.lowerLimit), x.tolerance);
      return;
    case kPosTopBelowX: run->Miss(x.line - f.top, x.tolerance); return;
    case kPosTopAny: run->Miss(f.top - x.lowerLimit, x.tolerance); return;
    case kPosTopBaseline:
      if (f.underscore && f.narrowChunk) run->Impossible();
      else run->Miss(r.band[kBandBaseline].upperLimit - f.top, r.band[kBandBaseline].tolerance);
      return;
    default: return;
  }
}

// Mirrors TopRule for the lower edge. Baseline readings are held on both sides of the band, the
// other classes on one side only.
void BottomRule(const ReadingFacts& f, const WordRefRecord& r, Running* run) {
  const RefBand& base = r.band[kBandBaseline];
  const RefBand& desc = r.band[kBandDescender];
  switch (f.posClass & kPosBottomMask) {
    case kPosBottomBaseline:
      if (base.excluded) run->Impossible();
      else run->Miss(std::max(f.bottom - base.lowerLimit, base.upperLimit - f.bottom), base.tolerance);
      return;
    case kPosBottomDescender:
      if (desc.excluded) run->Impossible();
      else run->Miss(desc.upperLimit - f.bottom, desc.tolerance);
      return;
    case kPosBottomAny: run->Miss(base.upperLimit - f.bottom, base.tolerance); return;
    case kPosBottomRaised: run->Miss(f.bottom - base.upperLimit, base.tolerance); return;
    // On the baseline or above it (guillemets): never below the baseline band.
    case kPosBottomBaseline | kPosBottomRaised: run->Miss(f.bottom - base.lowerLimit, base.tolerance); return;
    default: return;
  }
}

// An x-height letter on the baseline taller than the x-height band allows.
void TallXRule(const ReadingFacts& f, const WordRefRecord& r, Running* run) {
  const int h = r.band[kBandX].largestHeight;
  // An eighth over the largest x-height is allowed. With h = 24 the limit is 27 rows, so a letter
  // of 29 rows has d = 2 and loses 2/8 of its confidence; from 35 rows on it drops to 0.
  const int d = (f.bottom - f.top + 1) - h - h / 8;
  if (d <= 0) return;
  run->confidence = d < kTallMissSpan ? run->confidence - run->confidence * d / kTallMissSpan : 0;
  run->penalised = true;
}

void HeightRule(const ReadingFacts& f, const WordRefRecord& r, Running* run) {
  const int h = r.band[kBandX].largestHeight;
  // Small shapes are held to just under half the x-height, other readings to an eighth above it.
  // With h = 32 a small shape's limit is 14.
  const int limit = std::max(1, (f.shape & kShapeSmall) ? h / 2 - h / 16 : h + h / 8);
  const int d = (f.bottom - f.top) - limit;
  // An excess under an eighth of the limit is forgiven. From there the loss is 4 * d / limit,
  // reaching everything at a quarter: with limit 14, d = 1 costs nothing, d = 2 takes 280 down to
  // 120, and d = 4 gives 0.
  if (run->confidence == 0 || d <= 0 || 8 * d < limit) return;
  run->confidence = 4 * d < limit ? run->confidence - run->confidence * 4 * d / limit : 0;
  run->penalised = true;
}

// A reading that claims a top line but no bottom line, or the reverse.
void OneSidedRule(const ReadingFacts& f, const WordRefRecord& r, Running* run) {
  const bool topSide = f.posClass & kPosTopAny, bottomSide = f.posClass & kPosBottomAny;
  if (topSide == bottomSide || run->confidence <= 0) return;
  // Following an off-line reading, a one-sided reading survives only if it is itself an off-line
  // mark.
  if (f.previousOffLine && !f.offLineMark) {
    run->Impossible();
    return;
  }
  const int span = r.band[kBandBaseline].lowerLimit - r.band[kBandX].upperLimit;
  // b is about three quarters of the span from the x-height band to the baseline band; readings no
  // taller than b pass. With span 40, b is 30, and a height of 60 takes 400 down to 200.
  const int b = span / 4 + span / 2;
  const int height = f.bottom - f.top;
  if (b <= 0 || b >= height) return;
  run->confidence -= b * run->confidence / height;
  run->penalised = true;
}

}  // namespace

// Linear fade: with tolerance 8, a miss of 2 takes 400 to 300 and a miss of 8 gives 0. A tolerance
// of 0 turns any miss into 0 without dividing.
int PositionPenalty(int confidence, int miss, int tolerance) {
  if (miss <= 0) return confidence;
  return miss < tolerance ? confidence - confidence * miss / tolerance : 0;
}

PositionVerdict ReadingPosRules(const ReadingFacts& f, const WordRefRecord& record) {
  Running run{f.confidence};
  TopRule(f, record, &run);
  BottomRule(f, record, &run);
  const bool xOnBaseline =
      (f.posClass & kPosTopMask) == kPosTopX && (f.posClass & kPosBottomMask) == kPosBottomBaseline;
  if (xOnBaseline && !f.exactBands) TallXRule(f, record, &run);
  // Small shapes get the height check whatever their position class; other readings only as
  // x-height letters on the baseline.
  if (f.heightCheck && (xOnBaseline || (f.shape & kShapeSmall))) HeightRule(f, record, &run);
  OneSidedRule(f, record, &run);
  if (f.bulletPenalty) {
    run.confidence /= kBulletDivisor;
    run.penalised = true;
  }
  return {run.confidence, run.penalised};
}

// Applies just the below-x top and raised bottom limits, measured as in the full rules. Excluded
// bands, heights and the bullet penalty play no part.
PositionVerdict ReadingPosRulesPartial(const ReadingFacts& f, const WordRefRecord& record) {
  Running run{f.confidence};
  if ((f.posClass & kPosTopMask) == kPosTopBelowX)
    run.Miss(record.band[kBandX].line - f.top, record.band[kBandX].tolerance);
  if ((f.posClass & kPosBottomMask) == kPosBottomRaised)
    run.Miss(f.bottom - record.band[kBandBaseline].upperLimit, record.band[kBandBaseline].tolerance);
  return {run.confidence, run.penalised};
}

// Returns the confidence a reading comes back with, or -1 to leave it out.
int ReadmitConfidence(const ReadmitFacts& f, int threshold) {
  if (f.gridSource && !f.singlePunctuation) {
    // A negative template score counts as none. A weaker reading is lifted halfway to s:
    // confidence 100 with template score 180 and threshold 140 gives 140.
    const int s = f.templateScore >= 0 ? std::max(f.templateScore, threshold) : threshold;
    return f.confidence < s ? (f.confidence + s) / 2 : f.confidence;
  }
  // The mark's own confidence is ignored: it takes half the best reading's, or the fixed value
  // when bestConfidence is negative.
  if (f.offLineMark) return f.bestConfidence >= 0 ? f.bestConfidence / 2 : kOffLineReadmitted;
  return f.confidence < threshold ? -1 : f.confidence;
}

}  // namespace tvk
