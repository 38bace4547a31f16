// Captions of picture areas: every moderate picture scores the text near
// it with the network of the side the text is on; the best positive score
// makes the text a caption (kind 4) of that picture.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "layout/lay_analyzer.h"
#include "layout/lay_caption_nets.h"

namespace tvk {

namespace {

// Links text to the picture it most likely captions. NetScorePass walks the areas, ScoreArea tries
// the texts against each, and NetCandidateTest filters by distance and size, builds the features
// from the geometry helpers and runs the network for the text's side. The best score so far is
// kept on the text itself, so a later picture takes a text over only by beating it. The feature
// buffer is shared by all areas and rewritten for each candidate.
constexpr int32_t kCaptionReach = 125;  // the farthest a caption stands from its picture

bool OverlapsVertically(const LayElement& x, const LayElement& y) {
  return y.Bottom() >= x.Top() && y.Top() <= x.Bottom();
}

}  // namespace

bool LayAnalyzer::BoxesTouch(const LayElement& x, const LayElement& y) {
  return OverlapsVertically(x, y) && y.Right() >= x.XExtentStart() && y.XExtentStart() <= x.Right();
}

// The larger of the vertical and the horizontal gap from a to t, to t's
// near edges or (far) to its far edges; 0 when the two touch.
int32_t LayAnalyzer::SideGap(const LayElement& a, const LayElement& t, bool far) {
  if (BoxesTouch(a, t)) return 0;
  int32_t dy = 0, dx = 0;
  // With the picture ending at 300 and the text from 320 to 380, the near gap is 20 and the far
  // gap 80.
  if (t.Top() > a.Bottom()) dy = (far ? t.Bottom() : t.Top()) - a.Bottom();
  else if (t.Bottom() < a.Top()) dy = a.Top() - (far ? t.Top() : t.Bottom());
  if (t.Left() > a.Right()) dx = (far ? t.Right() : t.Left()) - a.Right();
  else if (t.Right() < a.Left()) dx = a.Left() - (far ? t.Left() : t.Right());
  return std::max({dy, dx, 0});
}

int32_t LayAnalyzer::GapDistance(const LayElement& a, const LayElement& t) { return SideGap(a, t, false); }

int32_t LayAnalyzer::FarDistance(const LayElement& a, const LayElement& t) { return SideGap(a, t, true); }

LayAnalyzer::LaySide LayAnalyzer::RelativePosition(const LayElement& a, const LayElement& t) {
  // The sums are twice the centres. The factor does not matter when dx and dy are compared, but cx
  // has to be halved before it is held against the picture's edges.
  const int32_t dy = t.YSum() - a.YSum(), dx = t.XSum() - a.XSum();
  const int32_t cx = (t.XSum() + 1) / 2;
  // Text counts as beside only if its centre is outside the picture's columns and is farther off
  // sideways than vertically. Otherwise it is above or below, with equal heights going to above.
  if ((cx < a.Left() || cx > a.Right()) && std::abs(dx) > std::abs(dy)) return LaySide::kBeside;
  return dy > 0 ? LaySide::kBelow : LaySide::kAbove;
}

int32_t LayAnalyzer::CentreOffsetPercent(const LayElement& x, const LayElement& y) {
  if (y.Width() < 1) return 0;
  // This is twice the distance between the centres over y's width: centres 30 apart with a width
  // of 200 give 30 percent.
  return std::abs((y.Left() - x.Left()) - (x.Right() - y.Right())) * 100 / y.Width();
}

int32_t LayAnalyzer::IntersectPercent(const LayElement& a, const LayElement& t) {
  if (!BoxesTouch(a, t)) return 0;
  const int64_t m = std::min(a.Area(), t.Area());
  if (m < 1) return 100;
  const int64_t h = std::max(std::min(a.Bottom(), t.Bottom()) - std::max(a.Top(), t.Top()) + 1, 0);
  const int64_t w = std::max(std::min(a.Right(), t.Right()) - std::max(a.Left(), t.Left()) + 1, 0);
  // Share of the smaller box that is covered, rounded by the added m / 2: an overlap of 200 on an
  // area of 300 gives 20150 / 300 = 67.
  return static_cast<int32_t>((m / 2 + h * w * 100) / m);
}

int32_t LayAnalyzer::SpanAcross(const LayElement& a, const LayElement& t) {
  // Length of the picture's edge that faces the text: its height for text beside it, its width
  // otherwise, also when the two touch.
  return !BoxesTouch(a, t) && OverlapsVertically(a, t) ? a.Height() : a.Width();
}

int32_t LayAnalyzer::AspectPercent(const LayElement& a, const LayElement& t) {
  // The text's thickness away from the picture against its length along it. A caption 400 wide and
  // 40 high under a picture gives 10. Sizes below 2 divide by 1, which rules out a division by
  // zero.
  if (OverlapsVertically(a, t)) return t.Width() * 100 / (t.Height() < 2 ? 1 : t.Height());
  return t.Height() * 100 / (t.Width() < 2 ? 1 : t.Width());
}

int32_t LayAnalyzer::EdgeMisalign(const LayElement& a, const LayElement& t) {
  if (OverlapsVertically(a, t))
    return std::min(std::abs(a.Bottom() - t.Bottom()), std::abs(a.Top() - t.Top()));
  return std::min(std::abs(a.Right() - t.Right()), std::abs(a.Left() - t.Left()));
}

void LayAnalyzer::AddRatio(float* f, int64_t numerator, int64_t denominator, int& index) {
  float v = 0.0f;
  // A zero denominator never divides: zero over zero gives 0, and anything else over zero gives 1.
  if (denominator != 0) v = static_cast<float>(numerator) / static_cast<float>(denominator);
  else if (numerator != 0) v = 1.0f;
  f[index++] = v;
}

void LayAnalyzer::CaptionFeatures(const LayAreaElement& a, const LayTextElement& t, int32_t areaSize,
                                  float* f, int32_t textSize, int32_t gap, int32_t farGap) {
  // Each AddRatio call advances i, so the order of the calls is the feature order the network
  // weights rely on. Moving, adding or dropping a call shifts the inputs after it.
  int i = 0;
  const int32_t h = PageHeight();
  auto vote = [](int32_t v) { return v != 0 ? 1 : -1; };
  AddRatio(f, a.Width(), stats_.ContentWidth(), i);
  AddRatio(f, a.Height(), h, i);
  AddRatio(f, t.Top(), h, i);
  AddRatio(f, h - a.Bottom(), h, i);
  AddRatio(f, textSize, areaSize, i);
  AddRatio(f, CentreOffsetPercent(t, a), 100, i);
  AddRatio(f, IntersectPercent(a, t), 100, i);
  AddRatio(f, vote(t.ItalicVote()), 1, i);
  AddRatio(f, vote(t.BoldVote()), 1, i);
  AddRatio(f, vote(t.PitchVote()), 1, i);
  AddRatio(f, t.TextSize(), stats_.MeanSize(), i);
  AddRatio(f, farGap, 254, i);
  AddRatio(f, gap, kCaptionReach, i);
  AddRatio(f, OutsidePercent(a, t), 1, i);
  const int32_t span = SpanAcross(a, t);
  AddRatio(f, gap, span < 1 ? 1 : span, i);
  AddRatio(f, t.Sandwiched() ? 1 : -1, 1, i);
  AddRatio(f, AspectPercent(a, t), 400, i);
  AddRatio(f, EdgeMisalign(a, t), 100, i);
}

bool LayAnalyzer::NetCandidateTest(const LayAreaElement& a, LayTextElement& t, bool enabled, int32_t areaSize,
                                   float* f) {
  const int32_t d = GapDistance(a, t);
  if (d > kCaptionReach || t.Height() > 500 || t.Area() > areaSize) return false;
  const int32_t d2 = FarDistance(a, t);
  const int32_t k = t.Kind();
  // An existing caption is admitted as well, so that a better matching picture can still claim it.
  if (!enabled || (k != kLekBody && k != kLekKind4Zone && k != kLekCellIndexed)) return false;
  CaptionFeatures(a, t, areaSize, f, t.Area(), d, d2);
  float out[2] = {};
  switch (RelativePosition(a, t)) {
    case LaySide::kBelow: LayNetScoreA(f, out); break;
    case LaySide::kAbove: LayNetScoreB(f, out); break;
    case LaySide::kBeside: LayNetScoreC(f, out); break;
  }
  const float diff = out[0] - out[1];
  // An equal score is refused, so on a tie the picture that came first keeps the text.
  if (diff < 0.0f || t.Score() >= diff) return false;
  t.SetScore(diff);
  return true;
}

void LayAnalyzer::ScoreArea(const LayAreaElement& a, bool enabled, float* f) {
  // Without a positive content width and page size the position and size ratios would mean
  // nothing, so the area is passed over.
  if (stats_.ContentWidth() < 1 || PageWidth() < 1 || PageHeight() < 1 || !AreaIsModerate(a)) return;
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsEligible() && t->Kind() != kLekCellIndexed) continue;
    if (!NetCandidateTest(a, *t, enabled, a.Area(), f)) continue;
    t->SetKind(kLekCellIndexed);
    if (LayTableRef* ref = t->TableRef()) {
      ref->index = a.Id();
      // Tells the lower half from the upper: for a picture from 100 to 300 a text starting at 200
      // or lower gets 1.
      ref->flag = t->Top() >= (a.Top() + a.Bottom()) / 2 ? 1 : 0;
    }
  }
}

void LayAnalyzer::NetScorePass() {
  Note("NetScorePass");
  if (Crowded()) return;
  std::array<float, 29> block{};
  for (int cursor = 0; const LayAreaElement* a = store_.NextArea(cursor, false);)
    ScoreArea(*a, true, block.data());
}

}  // namespace tvk
