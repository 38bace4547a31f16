// Layout scores of a zone: how well the components of the zone's line
// blocks sit on their lines' reference rows. A component that fits its
// line adds weight to the text side; one that fits no reference row, is
// far taller than the line, or is made of very many runs, adds weight to
// the other side; a block whose fits are weak hands its text weight over.
#include <algorithm>
#include <array>

#include "blocks/strip_analyzer.h"

namespace tvk {

namespace {

constexpr int kCategoryFrame = 8;  // block top to block bottom

// Reference rows of a block for the top and the bottom edge of each
// category: 0..4 small components, 5..8 the others.
struct ReferenceRows {
  int32_t top, bottom, baseline, charTop, descent;
  std::array<std::array<int32_t, 2>, 9> Pairs() const {
    return {{{top, top},
             {baseline, baseline},
             {descent, descent},
             {charTop, charTop},
             {bottom, bottom},
             {charTop, baseline},
             {top, baseline},
             {charTop, bottom},
             {top, bottom}}};
  }
};

// The misfit of one component in [0, 1].
float ComponentMisfit(const SpanRef& c, const ReferenceRows& rows, int32_t textHeight, int32_t xDpi,
                      int32_t yDpi) {
  const int32_t h = c->box.Height(), w = c->box.Width(), H = textHeight;
  const float t = h > 2 * H ? static_cast<float>((h - 2 * H) / H) : 0.0f;
  float f =
      static_cast<float>(w) * static_cast<float>(yDpi) / (static_cast<float>(xDpi) * static_cast<float>(H));
  if (f <= 1) f = 1;
  const float runs = static_cast<float>(c->runCount);
  const float r = runs > 4 * static_cast<float>(h) * f ? runs / (8 * static_cast<float>(h) * f) : 0.0f;
  const bool small = 3 * h < H;
  const auto pairs = rows.Pairs();
  std::array<CategoryDistance, 5> candidates{};
  const int first = small ? 0 : 5, count = small ? 5 : 4;
  for (int i = 0; i < count; ++i) {
    const auto& p = pairs[static_cast<size_t>(first + i)];
    candidates[static_cast<size_t>(i)] = {first + i,
                                          std::abs(c->box.Top() - p[0]) + std::abs(c->box.Bottom() - p[1])};
  }
  std::stable_sort(candidates.begin(), candidates.begin() + count, CategoryDistanceLess);
  CategoryDistance win = candidates[0];
  if (win.category == kCategoryFrame && 2 * int64_t{w} * yDpi < 3 * int64_t{h} * xDpi) win = candidates[1];
  float m = static_cast<float>(win.distance) / static_cast<float>(H);
  if (small) {
    m = std::max(std::min(m, 0.6f), 0.5f);
  } else {
    m = std::min(m, 1.0f);
    if (win.category == kCategoryFrame) m = std::max(m, 0.2f);
    if (win.category == 6 || win.category == 7) m = std::max(m, 0.1f);
  }
  return std::min(m + r + t, 1.0f);
}

}  // namespace

bool CategoryDistanceLess(const CategoryDistance& a, const CategoryDistance& b) {
  return a.distance < b.distance;
}

void StripAnalyzer::GetLayoutScores(int* first, int* second) {
  *first = 0, *second = 100;
  if (components_->IsEmpty()) return;
  if (!skewApplied_) ApplySkew();
  BuildStrips();
  if (smallPixels_ > largePixels_) {
    *first = 0, *second = 50;
    ClearStrips();
    return;
  }
  FillRowProfiles();
  ComputeConsistency();
  BuildLinePieces();
  JoinPiecesForScores();
  ClearStrips();
  PiecesToBlocks();
  pieces_.clear();
  float f = 0, s = 0;
  ScoreBlocks(&f, &s);
  *first = static_cast<int>(f * 100), *second = static_cast<int>(s * 100);
}

void StripAnalyzer::ScoreBlocks(float* first, float* second) {
  *first = 0, *second = 0;
  if (xDpi_ == 0 || yDpi_ == 0) return;
  float textWeight = 0, otherWeight = 0, textPixels = 0, otherPixels = 0;
  for (const SpanRef& c : components_->items) otherPixels += static_cast<float>(c->pixelCount);
  for (Block* b : blockSet_->blocks) {
    b->region = 0;
    b->ComputeStats(blockSet_, static_cast<float>(skewAngle_));
    const BlockStats& st = b->stats;
    const int32_t H = st.textHeight;
    if (H == 0) continue;
    const ReferenceRows rows{st.top, st.bottom, st.baseline, st.CharTop(), st.baseline + H / 2};
    float tw = 0, nw = 0, tp = 0, np = 0;
    for (const SpanRef& c : b->components.items) {
      if (c->box.IsEmpty()) continue;
      const float v = ComponentMisfit(c, rows, H, xDpi_, yDpi_);
      const float px = static_cast<float>(c->pixelCount);
      tw += 1 - v, nw += v, tp += px * (1 - v), np += px * v;
    }
    float confidence = std::min((tw - 2 * nw) / (nw + 2), 1.0f);
    if (confidence <= 0) confidence = 0;
    textWeight += tw;
    otherWeight += nw + tw * (1 - confidence);
    textPixels += confidence * tp;
    otherPixels += np + tp * (1 - confidence);
  }
  *second = (std::max(textWeight, otherWeight) - std::min(textWeight, otherWeight)) /
            (textWeight + otherWeight + 5);
  const float f1 = textWeight == 0 ? 0 : textWeight / (textWeight + otherWeight);
  const float f2 = textPixels == 0 ? 0 : textPixels / (textPixels + otherPixels);
  *first = (f1 + f2) * 0.5f;
  if ((*first > 0.5f) != (textWeight > otherWeight)) *second = 0;
}

}  // namespace tvk
