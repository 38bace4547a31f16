// The strip analyser's decision: a row profile per strip, the lines of every
// strip and of their sum, and the consistency score; below 0.9 the region is
// split into line pieces that become its blocks.
#include <algorithm>

#include "blocks/strip_analyzer.h"

namespace tvk {
namespace {

constexpr float kSplitBelow = 0.9f;
// Compared with the count after cuts were dropped and inserted, not the one first planned.
constexpr int32_t kMinStrips = 3;

}  // namespace

// Each component in the height band adds a constant amount per row, not its real pixels row by
// row, to every strip its columns touch. One that crosses a cut counts in full on both sides.
void StripAnalyzer::FillRowProfiles() {
  int32_t f = xDpi_ > 0 ? medianDensity_ * yDpi_ / xDpi_ : medianDensity_;
  if (manySmall_ || flaggedRegion_) f *= 5;
  const int32_t hh = medianHeight_ / 2;
  for (const SpanRef& c : components_->items) {
    const int32_t h = c->box.IsEmpty() ? 1 : c->box.Height();
    const int32_t w = c->box.IsEmpty() ? 0 : c->box.Width();
    if (h > maxHeight_ || h < minHeight_) continue;
    const int32_t r0 = ShearedTop(c) - shearedTop_, r1 = r0 + h;
    const int64_t q = (static_cast<int64_t>(c->pixelCount) + h / 2) / h;
    // Holds back large solid shapes. With f = 30 and a median height of 30, a solid 90 by 90
    // square has q = 90 but a cap of 90 * 30 / 90 = 30. An empty box has w = 0 and so adds
    // nothing.
    const int64_t cap = static_cast<int64_t>(w) * f / std::max(std::min(w, medianHeight_), h);
    // The upper limit leaves room for doubling v below without overflow.
    const auto v = static_cast<uint32_t>(std::clamp<int64_t>(std::min(cap, q), 0, UINT32_MAX / 4));
    const bool weighted = h > hh;  // the middle third counts twice
    // A height of 30 starting at row 100 doubles rows 110 to 119, which raises the line's middle
    // above its edges.
    const int32_t third = h / 3;
    const int32_t s1 = StripOfColumn(c->box.left), s2 = StripOfColumn(c->box.right);
    for (int32_t s = s1; s <= s2; ++s) {
      std::vector<uint32_t>& p = strips_[static_cast<size_t>(s)].rowProfile;
      const int32_t lo = std::max(r0, 0), hi = std::min(r1, static_cast<int32_t>(p.size()));
      for (int32_t r = lo; r < hi; ++r)
        p[static_cast<size_t>(r)] += weighted && r >= r0 + third && r < r1 - third ? 2 * v : v;
    }
  }
}

// A line opens at the first nonzero row, starts falling once the profile is under a/b of its peak,
// and closes at a zero row or when the profile climbs above c/d of the lowest value since. With 1,
// 2, 2, 1 the rows 4 10 4 3 7 0 give two lines: rows 0 to 3 with peak 10, split at the valley of 3
// because 7 > 6, and one from row 4 with peak 7.
void RowProfileFindLines(const uint32_t* profile, int32_t firstRow, int32_t length, int32_t a, int32_t b,
                         int32_t c, int32_t d, std::vector<LineRecord>* out) {
  enum { kOutside, kRising, kFalling } state = kOutside;
  LineRecord line{};
  int64_t peak = 0, valley = 0;
  int32_t valleyRow = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int64_t p = profile[i];
    const int32_t row = firstRow + i;
    if (state == kOutside) {
      if (p > 0) {
        line = {row, 0, 0, 0, 0};
        peak = p;
        state = kRising;
      }
      continue;
    }
    if (state == kRising) {
      peak = std::max(peak, p);
      // A zero row fails this test too, so it passes on to the falling part and closes the line in
      // the same step.
      if (p * b >= peak * a) continue;
      state = kFalling;
      valley = p, valleyRow = row;
    }
    if (p < valley) valley = p, valleyRow = row;
    if (p == 0) {
      // Here the end is the empty row after the line, whereas a line split at a valley ends on the
      // valley row itself.
      line.end = row, line.peak = static_cast<int32_t>(peak), line.valleyAfter = 0;
      out->push_back(line);
      state = kOutside;
    } else if (p * d > valley * c) {
      line.end = valleyRow, line.peak = static_cast<int32_t>(peak),
      line.valleyAfter = static_cast<int32_t>(valley);
      out->push_back(line);
      line = {valleyRow + 1, 0, 0, static_cast<int32_t>(valley), 0};
      peak = p;
      state = kRising;
    }
  }
  if (state != kOutside) {
    line.end = firstRow + length, line.peak = static_cast<int32_t>(peak), line.valleyAfter = 0;
    out->push_back(line);
  }
}

// Spans the first to the last row with at least half the line's peak; weaker rows between them
// stay inside. The clamp on the last row is needed because a line's end may lie one past the
// profile.
OutlineEntry LineCore(const uint32_t* profile, int32_t firstRow, int32_t length, const LineRecord& line) {
  OutlineEntry core;
  const int32_t from = std::max(line.start - firstRow, 0), to = std::min(line.end - firstRow, length - 1);
  for (int32_t i = from; i <= to; ++i) {
    if (2 * static_cast<int64_t>(profile[i]) < line.peak) continue;
    if (core.Height() <= 0) core.top = firstRow + i;
    core.bottom = firstRow + i;
  }
  return core;
}

bool CoresAgree(const OutlineEntry& a, const OutlineEntry& b) {
  // A missing core is no evidence against a link, so it counts as agreement. Otherwise cores of 10
  // and 20 rows need at least 6 in common.
  if (a.Height() <= 0 || b.Height() <= 0) return true;
  return 2 * RowOverlap(a, b) > std::min(a.Height(), b.Height());
}

void TextLineStats(const std::vector<LineRecord>& lines, int32_t* sumPeaks, int32_t* sumValleys,
                   int32_t* medianGap) {
  int64_t peaks = 0, valleys = 0;
  std::vector<int32_t> gaps;
  for (size_t i = 0; i < lines.size(); ++i) {
    peaks += lines[i].peak;
    // A valley between two lines is stored with both, so each takes half; integer division turns a
    // valley of 3 into 1 + 1.
    valleys += (lines[i].valleyBefore + lines[i].valleyAfter) / 2;
    if (i > 0) gaps.push_back(lines[i].start - lines[i - 1].end);
  }
  std::sort(gaps.begin(), gaps.end());
  *sumPeaks = static_cast<int32_t>(std::min<int64_t>(peaks, INT32_MAX));
  *sumValleys = static_cast<int32_t>(std::min<int64_t>(valleys, INT32_MAX));
  *medianGap = gaps.empty() ? -1 : gaps[gaps.size() / 2];
}

// Compares the lines of the summed profile with those of the single strips. Lines level across
// strips add up, keeping peaks high and valleys low; shifted lines flatten the sum, which lowers
// both ratios. Two strips peaking at 100 on the same row give 200 / 200 = 1, but if the sum stays
// one line of height 100, r2 is 0.5.
void StripAnalyzer::ComputeConsistency() {
  std::vector<uint32_t> total(static_cast<size_t>(std::max(profileLength_, 0)), 0);
  for (const StripRecord& s : strips_)
    for (size_t r = 0; r < total.size() && r < s.rowProfile.size(); ++r) total[r] += s.rowProfile[r];
  regionLines_.clear();
  RowProfileFindLines(total.data(), shearedTop_, static_cast<int32_t>(total.size()), 1, 2, 2, 1,
                      &regionLines_);
  int32_t g = 0, gv = 0, gap = 0;
  TextLineStats(regionLines_, &g, &gv, &gap);
  int64_t peaks = 0, valleys = 0;
  for (StripRecord& s : strips_) {
    s.lines.clear();
    const auto length = static_cast<int32_t>(s.rowProfile.size());
    RowProfileFindLines(s.rowProfile.data(), shearedTop_, length, 1, 2, 2, 1, &s.lines);
    s.lineCores.clear();
    for (const LineRecord& line : s.lines)
      s.lineCores.push_back(LineCore(s.rowProfile.data(), shearedTop_, length, line));
    // Releases the profile once lines and cores are taken from it; a second run would need
    // FillRowProfiles again.
    std::vector<uint32_t>().swap(s.rowProfile);
    int32_t a = 0, b = 0;
    TextLineStats(s.lines, &a, &b, &s.medianGap);
    peaks += a, valleys += b;
  }
  // The 0.1 * g terms damp shallow valleys and the 1 avoids dividing by zero. With g = 1000, no
  // strip valleys and gv = 150, this is 101 / 251, about 0.4.
  double r1 = (static_cast<double>(valleys) + 0.1 * g + 1) / (gv + 0.1 * g + 1);
  if (r1 > 0.8) r1 = 1;
  const float r2 = peaks == 0 ? 1.0f : static_cast<float>(g) / static_cast<float>(peaks);
  score_ = static_cast<float>(r2 * r1);
  // Matters for r1 between 0.75 and 0.8: with r1 = 0.78 and r2 = 0.99 the product would force a
  // split, while the score becomes 0.99.
  if (r1 > 0.75 && r2 > 0.98f) score_ = r2;
}

// Valid after BuildStrips, which sets all three values.
bool StripAnalyzer::Splitting() const { return !manySmall_ && !flaggedRegion_ && stripCount_ >= kMinStrips; }

// Returns true when the region was split into blocks; otherwise the strips are dropped and the
// block set is not changed here.
bool StripAnalyzer::TrySplitSections() {
  if (components_->IsEmpty()) return false;
  if (!skewApplied_) ApplySkew();
  BuildStrips();
  if (Splitting()) {
    FillRowProfiles();
    ComputeConsistency();
    if (score_ < kSplitBelow) {
      Split();
      return true;
    }
  }
  ClearStrips();
  return false;
}

void StripAnalyzer::Split() {
  BuildLinePieces();
  JoinPieces();
  // The strips' lists point at the pieces, so they go before the pieces are turned into blocks.
  ClearStrips();
  PiecesToBlocks();
  // Clearing frees no piece; it keeps the destructor from deleting those already handed to
  // PiecesToBlocks.
  pieces_.clear();
}

}  // namespace tvk
