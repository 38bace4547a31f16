// Spacing statistics of a run of words. The measuring pass builds columns:
// a fragment that overlaps the current column by at least three eighths of
// the narrower width joins it (an "i" and its dot are one column); any other
// fragment records the gap to it and, for a column at least the
// big-fragment height, the column's width, height and the pitch to the new
// one. The space search then looks for the plateau of the gap histogram's
// count-above curve between the character gaps and the word spaces.
#include "recog/spacing_stats.h"

#include <algorithm>
#include <cmath>

#include "core/prop_tables.h"
#include "recog/words.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

// Page-level values shared with the word builder.
struct SpacingPage {
  int32_t minSpace = 0;
  int32_t fivePoint = 0;
  bool narrow = false;
  bool fixedPitch = false;
  int32_t wordSpace = 0;
  bool farValley = false;  // the last space is the valley beyond the gap band
} g_page;

int32_t ToHorizontal(double rows) {
  const RecogLimits& lim = RecogLimitsGet();
  if (lim.yResolution <= 0) return static_cast<int32_t>(std::lround(rows));
  return static_cast<int32_t>(std::lround(rows * lim.xResolution / lim.yResolution));
}

int32_t ValueOr(const SpacingHist& h, int bin, int32_t fallback) {
  return bin < 0 ? fallback : h.Bins()[bin].value;
}

// The gap threshold bin: the first bin past the limit or the densest cluster
// when the gaps spread (standard deviation 4 or more), else the median.
int HistGapThreshold(const SpacingHist& gaps, int32_t limit) {
  if (g_page.narrow || g_page.fixedPitch || gaps.Total() < 15 || gaps.BinCount() < 5 ||
      SettingGet(kSettingImageMode) == kImageModeLowResolution || gaps.Highest() < 8)
    return gaps.MedianUpTo(limit);
  const auto& bins = gaps.Bins();
  int32_t bestSum = -1, e = 0;
  for (size_t i = 0; i < bins.size(); ++i) {
    int32_t sum = 0;
    size_t j = i;
    for (; j < bins.size() && bins[j].value <= bins[i].value + 4; ++j) sum += bins[j].count;
    if (sum >= bestSum) {
      bestSum = sum;
      e = bins[j - 1].value;
    }
  }
  const int32_t n = gaps.Total();
  int32_t lower = n / 8;
  if (lower < 3) lower = 2;
  int32_t before = 0, after = 0;
  const int32_t upper =
      std::max(lower, gaps.LargestStep(n / 2, n - n / 8 - 1, &before, &after) ? before : n - n / 4 - n / 8);
  if (gaps.StdDev(lower, upper) < 4) return gaps.MedianUpTo(limit);
  for (size_t i = 0; i < bins.size(); ++i)
    if (bins[i].value > limit || bins[i].value >= e) return static_cast<int>(i);
  return static_cast<int>(bins.size()) - 1;
}

// The upper end of the gaps worth looking at: the highest value, or the
// value below a final jump of more than 40 that leaves at most 3 gaps.
int32_t GapUpper(const SpacingHist& gaps) {
  if (gaps.Total() < 30) return gaps.Highest();
  const auto& bins = gaps.Bins();
  int32_t running = 0;
  for (size_t i = 0; i + 1 < bins.size(); ++i) {
    running += bins[i].count;
    if (running < gaps.Total() - 3) continue;
    if (bins[i + 1].value - bins[i].value > 40 && bins[i].value >= 3) return bins[i].value;
    break;
  }
  return gaps.Highest();
}

struct Band {
  int32_t a, b, c;
};

Band GapBand(const SpacingHist& gaps, SpacingRec* rec) {
  const int32_t w = rec->width, hx = ToHorizontal(rec->height);
  const RecogLimits& lim = RecogLimitsGet();
  const int32_t p = GapUpper(gaps);
  int th = HistGapThreshold(gaps, p / 2);
  int32_t a = ValueOr(gaps, th, 0);
  if (w != 0 && lim.xResolution / w < 11) {
    th = HistGapThreshold(gaps, gaps.Highest());
    a = ValueOr(gaps, th, 0) + 1;
  }
  const int32_t thValue = ValueOr(gaps, th, 0);
  if (rec->pitchKind != kPitchProportional) {
    const int m = gaps.MedianUpTo(static_cast<int32_t>(0.375 * hx));
    if (m >= 0 && m + 1 <= gaps.BinCount()) {
      const int32_t v = gaps.Bins()[m + 1].value;
      if (v < 3 * thValue && v < hx / 2 && v < a) a = v;
    }
  }
  rec->gap = static_cast<int16_t>(thValue);
  const int32_t g = std::max(thValue, (w + 3) / 6);
  int32_t b = rec->pitchKind == kPitchProportional ? hx - hx / 4 : g / 2 + w;
  b = std::min(b, gaps.Highest() + 1);
  b = ValueOr(gaps, gaps.FindBin(b, 0), hx);
  if (rec->pitchKind == kPitchProportional) b = std::min(b, g / 4 + 2 * g + 2);
  b = std::max(b, w / 16 + 1);
  int32_t c = w + w / 8 - 1;
  const int above = gaps.FindBin(b, 1);
  if (above >= 0) c = std::min(c, gaps.Bins()[above].value);
  c = std::min(c, 3 * g);
  if (rec->pitchKind != kPitchProportional) c = std::max(c, w + g);
  c = std::min(c, 2 * b - a);
  a = std::min(a, b);
  b = std::min(b, c - 1);
  return {a, b, c};
}

// A valley between the character gaps and a later peak, or false. The walk
// reaches at least the typical height: when broken letters narrow the
// typical width, the band ends inside the character gaps and the word-space
// peak lies beyond it. A valley before such a peak keeps a value between
// them, so that the word space derived from it stays below the peak.
bool GapValley(const SpacingHist& gaps, const Band& band, int32_t heightReach, int32_t* valley) {
  const auto& bins = gaps.Bins();
  const int32_t bandReach = std::max(band.b, band.c);
  const int32_t reach = std::max(bandReach, heightReach);
  int32_t best = 0, peak = 0;
  bool havePeak = false, rose = false;
  for (size_t i = 0; i + 1 < bins.size() && bins[i].value <= reach; ++i) {
    if (bins[i].value <= band.a || bins[i].count <= best) continue;
    peak = bins[i].value;
    havePeak = true;
    if (bins[i + 1].count > bins[i].count || rose) {
      rose = true;
      best = bins[i].count;
    } else {
      best = 0;
    }
  }
  if (!havePeak || peak < band.a + 2) return false;
  const int32_t end = peak > bandReach ? peak - 1 : peak;
  int32_t lowest = best;
  bool found = false;
  for (const auto& bin : bins) {
    if (bin.value <= band.a) continue;
    if (bin.value >= end) break;
    if (bin.count < lowest) {
      lowest = bin.count;
      *valley = bin.value;
      found = true;
    }
  }
  return found;
}

void SpaceEdges(const SpacingHist& gaps, SpacingRec* rec) {
  const int32_t s = rec->space, g = rec->gap, w = rec->width;
  rec->spaceHigh = static_cast<int16_t>(s + (s + 4) / 8 + 1);
  const int32_t n = gaps.CountAbove(s);
  const int32_t target = std::max(n + (n + 4) / 8, n + 1);
  const int32_t low = std::max({s - s / 4, g, (w + 2) / 4});
  const int32_t stop = std::min(low, s - 1);
  int32_t v = s;
  while (v > stop) {
    --v;
    if (gaps.CountAbove(v) >= target) {
      --v;
      break;
    }
  }
  int32_t spaceLow = s == g_page.minSpace ? g_page.minSpace - 1 : std::max(stop + 1, v);
  if (s <= g / 2 + 2 * g) {
    const int lo = gaps.FindBin(s, 0), hi = gaps.FindBin(s, 1);
    if (lo >= 0 && hi >= 0) {
      const auto& lb = gaps.Bins()[lo];
      const int32_t up = gaps.Bins()[hi].value;
      const bool stands = (s - lb.value > 1 && s - lb.value >= g / 2) || (up - s < g + g / 2 && lb.count < 3);
      if (!stands) spaceLow = s + 2;
    } else if (lo >= 0) {
      if (s - gaps.Bins()[lo].value < g + g / 2) spaceLow = s + 2;
    } else if (hi < 0 && rec->gap > 0) {
      spaceLow = s + 2;
    }
  }
  rec->spaceLow = static_cast<int16_t>(spaceLow);
}

void SpaceSearch(const SpacingHist& gaps, SpacingRec* rec) {
  g_page.farValley = false;
  if (gaps.Empty()) return;
  const int32_t w = rec->width, h = rec->height;
  if (h > g_page.fivePoint) g_page.minSpace = RecogLimitsGet().pageSpace;
  g_page.minSpace = std::max(g_page.minSpace, w / 15);
  const Band band = GapBand(gaps, rec);
  const int32_t lo = std::max(band.a + band.a / 4, band.a + 1);
  const int th = HistGapThreshold(gaps, w / 2);
  int32_t f = th >= 0 ? gaps.Bins()[th].value + 2 : w / 4 + 1;
  f = std::max(f, lo);

  // Plateau of the count-above curve: the longest run of values from v
  // (up to c) over which the count above stays equal and positive.
  int32_t t = lo, tPrevious = lo, longest = 0;
  for (int32_t v = band.a; v <= band.b; ++v) {
    const int32_t count = gaps.CountAbove(v);
    if (count <= 0) continue;
    int32_t run = 1;
    for (int32_t u = v + 1; u <= band.c && gaps.CountAbove(u) == count; ++u) ++run;
    if (run >= longest) {
      tPrevious = t;
      t = v;
      longest = run;
    }
  }
  int32_t farValley = -1;
  if (longest < 2 && gaps.Total() > 15) {
    int32_t valley = 0;
    if (GapValley(gaps, band, ToHorizontal(h), &valley)) {
      t = valley;
      if (valley > std::max(band.b, band.c)) farValley = valley;
    }
  }
  const int32_t gap = rec->gap;
  const int32_t q = gaps.CountAbove(band.a) / 4;
  if ((q > 2 && gaps.CountAbove(t) <= q) || (t > h / 4 && t > 4 * gap)) {
    t = gap < 4 ? gap + 2 : gap + gap / 2;
    if (rec->pitchKind != kPitchProportional) t += t / 2;
  }
  const int32_t k = std::max(1, gaps.CountAbove(t));
  if (t >= 2 * gap && (gaps.Total() + k / 2) / k > 15) t = tPrevious;
  if (f < w / 4 + t && t < f) t = f;
  t = std::min(t, 2 * h);
  t = std::max(t, g_page.minSpace);
  t = std::min(t, gaps.Highest());
  rec->space = static_cast<int16_t>(t);
  g_page.farValley = t == farValley;
  SpaceEdges(gaps, rec);
}

bool WordQualifies(const WordChunk* w) { return w->fragments && !(w->pipelineFlags & kPipeContinues); }

}  // namespace

void SpacingHist::Add(int32_t value) {
  auto it = std::lower_bound(bins_.begin(), bins_.end(), value,
                             [](const Bin& b, int32_t v) { return b.value < v; });
  if (it != bins_.end() && it->value == value) {
    ++it->count;
  } else {
    highest_ = bins_.empty() ? value : std::max(highest_, value);
    bins_.insert(it, Bin{value, 1});
  }
  ++total_;
}

int32_t SpacingHist::CountAbove(int32_t v) const {
  int32_t n = total_;
  for (const Bin& b : bins_) {
    if (b.value > v) break;
    n -= b.count;
  }
  return n;
}

int SpacingHist::MedianUpTo(int32_t limit) const {
  if (bins_.empty()) return -1;
  const int32_t target = (total_ + 1) / 2 + (total_ + 1) / 16;
  int32_t running = 0;
  for (size_t i = 0; i < bins_.size(); ++i) {
    running += bins_[i].count;
    if (running > target) return static_cast<int>(i);
    if (i + 1 < bins_.size() && bins_[i + 1].value > limit) return static_cast<int>(i);
  }
  return static_cast<int>(bins_.size()) - 1;
}

int32_t SpacingHist::StdDev(int32_t a, int32_t b) const {
  int64_t n = 0, sum = 0;
  int32_t running = 0;
  for (const Bin& bin : bins_) {
    running += bin.count;
    if (running < a || running > b) continue;
    n += bin.count;
    sum += int64_t{bin.value} * bin.count;
  }
  if (n < 1) return 0;
  const double mean = static_cast<double>(sum) / static_cast<double>(n);
  double var = 0;
  running = 0;
  for (const Bin& bin : bins_) {
    running += bin.count;
    if (running < a || running > b) continue;
    var += bin.count * (bin.value - mean) * (bin.value - mean);
  }
  return static_cast<int32_t>(std::sqrt(var / static_cast<double>(n)));
}

bool SpacingHist::LargestStep(int32_t a, int32_t b, int32_t* before, int32_t* after) const {
  int32_t running = 0, best = -1;
  for (size_t i = 0; i + 1 < bins_.size(); ++i) {
    running += bins_[i].count;
    if (running < a || running > b) continue;
    const int32_t jump = bins_[i + 1].value - bins_[i].value;
    if (jump > best) {
      best = jump;
      *before = running;
      *after = running + bins_[i + 1].count;
    }
  }
  return best >= 0;
}

int32_t SpacingHist::MaxSmoothed() const {
  int32_t best = 0;
  for (size_t i = 0; i < bins_.size(); ++i) {
    int32_t sum = bins_[i].count;
    if (i > 0 && bins_[i - 1].value >= bins_[i].value - 1) sum += bins_[i - 1].count;
    if (i + 1 < bins_.size() && bins_[i + 1].value <= bins_[i].value + 1) sum += bins_[i + 1].count;
    best = std::max(best, sum);
  }
  return best;
}

int32_t SpacingHist::CountNegative() const {
  int32_t n = 0;
  for (const Bin& b : bins_)
    if (b.value < 0) n += b.count;
  return n;
}

int SpacingHist::FindBin(int32_t v, int after) const {
  if (after == 0) {
    int found = -1;
    for (size_t i = 0; i < bins_.size() && bins_[i].value < v; ++i) found = static_cast<int>(i);
    return found;
  }
  for (size_t i = 0; i < bins_.size(); ++i)
    if (bins_[i].value > v) return static_cast<int>(i);
  return -1;
}

void SpacingHist::Subtract(const SpacingHist& other) {
  for (const Bin& o : other.bins_) {
    auto it = std::lower_bound(bins_.begin(), bins_.end(), o.value,
                               [](const Bin& b, int32_t v) { return b.value < v; });
    if (it != bins_.end() && it->value == o.value) it->count = std::max(0, it->count - o.count);
    total_ -= o.count;
  }
}

int32_t SpacingWordSpace() { return g_page.wordSpace; }

namespace {

// What the walk over a line's fragment columns gathers: the gaps between
// columns (and those of at most 3 beside narrow print), the widths, heights
// and pitches of the tall columns, and the count and height sum of narrow
// fragments.
struct ColumnTallies {
  SpacingHist gaps, smallGaps, widths, heights, pitches;
  int32_t narrowCount = 0, narrowSum = 0;
};

// A column of overlapping fragments (inclusive bounds; its extents are the
// differences of its bounds).
struct Column {
  int32_t top, bottom, left, right;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// Walks the fragments of the words from start to last (or the line's end)
// left to right, merging each that overlaps the current column enough into
// it and tallying every column it closes. Answers the width of the first
// fragment.
int32_t ColumnWalk(WordChunk* start, const WordChunk* last, int32_t hBig, ColumnTallies& t) {
  const Box& kb = start->fragments->box;
  Column k{kb.top, kb.bottom, kb.left, kb.right};
  const int32_t firstWidth = k.Width();
  int32_t kHeight = k.Height();
  for (WordChunk* w = start;; w = w->next) {
    for (const Fragment* f = w->fragments; f; f = f->next) {
      const int32_t g = f->box.left - k.right;
      const int32_t fw = f->box.right - f->box.left, fh = f->box.bottom - f->box.top;
      const int32_t m = std::min(k.Width(), fw);
      if (g >= 1 && fh < hBig && kHeight < hBig && fh * 4 > fw) {
        kHeight = fh;
        continue;
      }
      const bool narrow = fh < hBig;
      if (narrow) {
        ++t.narrowCount;
        t.narrowSum += fh;
      }
      if ((narrow || kHeight < hBig) && g >= 0 && g <= 3) t.smallGaps.Add(g);
      if (g < 1 && -g >= m / 8 + m / 4) {
        k.right = std::max<int32_t>(k.right, f->box.right);
        k.top = std::min<int32_t>(k.top, f->box.top);
        k.bottom = std::max<int32_t>(k.bottom, f->box.bottom);
        kHeight = k.Height();
        continue;
      }
      t.gaps.Add(g);
      if (kHeight >= hBig) {
        t.pitches.Add((f->box.left + f->box.right - k.left - k.right) / 2);
        t.widths.Add(k.Width());
        t.heights.Add(kHeight);
      }
      k = Column{f->box.top, f->box.bottom, f->box.left, f->box.right};
      kHeight = k.Height();
    }
    if (w == last || !w->next) break;
  }
  if (kHeight >= hBig) {
    t.widths.Add(k.Width());
    t.heights.Add(kHeight);
  }
  return firstWidth;
}

// The record's height and width (the median tall column, a width of at
// most half the height giving way to the next bin) and its pitch kind.
void SpacingMeasures(const ColumnTallies& t, SpacingRec* record) {
  if (!t.heights.Empty())
    record->height = static_cast<int16_t>(t.heights.Bins()[t.heights.MedianUpTo(32767)].value);
  const int32_t hx = ToHorizontal(record->height);
  if (!t.widths.Empty()) {
    const int bin = t.widths.MedianUpTo(hx);
    int32_t v = t.widths.Bins()[bin].value;
    if (v <= hx / 2 && bin + 1 <= t.widths.BinCount()) v = t.widths.Bins()[bin + 1].value;
    record->width = static_cast<int16_t>(v);
  }
  int32_t d = 0;
  if (!t.gaps.Empty() && !t.pitches.Empty()) d = t.pitches.MaxSmoothed() - t.gaps.MaxSmoothed();
  const int32_t tolerance = t.gaps.CountNegative() * 4 > t.gaps.Total() ? 6 : 1;
  record->pitchKind = d > tolerance ? kPitchFixed : d >= -2 ? kPitchUndecided : kPitchProportional;
  record->pitchMeasured = record->pitchKind;
}

// Very wide columns stand for several characters without gaps between
// them: when they are at least a quarter of the columns, a gap of 0 is
// added for each character width they hold.
void WideColumnGaps(ColumnTallies& t, const SpacingRec& record) {
  const int32_t u = ToHorizontal(1.5 * record.height);
  if (u <= 0) return;
  int32_t wideSum = 0, wideCount = 0;
  for (const auto& bin : t.widths.Bins())
    if (bin.value >= u) {
      wideSum += bin.value * bin.count;
      wideCount += bin.count;
    }
  if (wideCount * 4 >= t.widths.Total())
    for (int32_t i = wideSum / u; i > 0; --i) t.gaps.Add(0);
}

}  // namespace

void SpacingStats(WordChunk* first, WordChunk* last, SpacingRec* record) {
  WordChunk* start = first;
  while (start && !WordQualifies(start)) start = start == last ? nullptr : start->next;
  if (!start) return;

  const RecogLimits& lim = RecogLimitsGet();
  g_page.minSpace = lim.xResolution / 58;
  g_page.fivePoint = lim.yResolution * 5 / 72;
  *record = SpacingRec{};
  ColumnTallies t;
  record->width = static_cast<int16_t>(ColumnWalk(start, last, lim.largeHeight, t));
  SpacingMeasures(t, record);
  WideColumnGaps(t, *record);

  const int32_t measure = start->line ? start->line->measures.heightMeasure : 0;
  g_page.fixedPitch = measure >= 9 && measure * 100 / (record->width + 1) >= 31;
  g_page.narrow =
      t.narrowCount > 20 && t.narrowSum * 4 / t.narrowCount < record->height && record->height >= 11;
  if (g_page.narrow) t.gaps.Subtract(t.smallGaps);

  SpaceSearch(t.gaps, record);
  // A valley beyond the band already lies at the widest letter gap; raising
  // it towards the space high would take in the narrowest word spaces.
  const bool raise = g_page.narrow && !g_page.farValley;
  g_page.wordSpace = raise ? (record->space + record->spaceHigh) / 2 : record->space;
}

}  // namespace tvk
