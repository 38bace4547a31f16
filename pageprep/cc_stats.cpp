// Connected-component statistics over the imaging library's labeller.
#include "pageprep/cc_stats.h"

#include <type_traits>

#include "core/memory.h"
#include "raster/ccr.h"
#include "raster/rast_context.h"
#include "tvk/ipslib.h"
#include "tvk/ipsruns.h"

namespace tvk {
namespace {

// The components of one rectangle of a bitmap are labelled by the imaging library, which hands
// each one to a callback. The callback turns it into a measure relative to the rectangle, drops it
// if it fails the limits, and either adds it to the statistic groups or appends it to a linked
// list. Statistics can later be drawn from that list without labelling again. All of this state
// sits in one CcStats, which owns the list and the drawn bitmap but only borrows the page bits.
constexpr RastMargins kFrame{32, 32, 32, 32};
constexpr int kNoObject = -1, kNoMemory = -2;
constexpr int kLibraryOrder = 1;

// Reads the measure as an array starting at x, which holds only while its fields are adjacent
// uint64_t values and kCcMeasureFields matches their number. The same index identifies a field in
// the range filters.
uint64_t& Field(CcMeasure& m, int i) { return (&m.x)[i]; }
uint64_t FieldOf(const CcMeasure& m, int i) { return (&m.x)[i]; }

// Rows of the rectangle into the library's bit order and back.
void CcStatsSwapRows(CcStats* s) {
  // The swap works in place on the caller's bits and is its own inverse, so Label calls this
  // before and after labelling. Whole rows are swapped, even when the rectangle is narrower.
  if (RastCodePath() != kLibraryOrder) return;
  IpsSwapRowBytes(RastIpsContext(), s->bits + static_cast<size_t>(s->y) * s->bytesPerRow, s->bytesPerRow,
                  s->height);
}

// Density and aspect are whole percentages, rounded down: 30 pixels in a 10 x 4 box give area 40,
// density 75 and aspect 250. An empty box gives 0 instead of a division by zero.
CcMeasure MeasureOf(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint64_t pixels) {
  CcMeasure m{x, y, w, h, pixels, 0, 0, 0};
  m.area = static_cast<uint64_t>(w) * h;
  m.density = m.area ? pixels * 100 / m.area : 0;
  m.aspect = h ? static_cast<uint64_t>(w) * 100 / h : 0;
  return m;
}

// The component passes the object's limits and, while filtering, its range
// filter.
bool Passes(const CcStats* s, const CcMeasure& m) {
  const CcRangeFilter limits = CcRangeFilterBuild(&s->minLimits, &s->maxLimits);
  return CcRangeFilterTest(m, limits) && (!s->filtering || CcRangeFilterTest(m, s->filter));
}

// Adds a component to the statistic groups; strict comparisons keep the
// first of equal components.
void CcStatsAdd(CcStats* s, const CcMeasure& m) {
  CcMeasureAdd(&s->groups[kCcSums], m);
  CcMeasureAdd(&s->groups[kCcSquares], CcMeasureSquare(m));
  if (m.width > s->groups[kCcWidest].width) s->groups[kCcWidest] = m;
  if (m.height > s->groups[kCcHighest].height) s->groups[kCcHighest] = m;
  if (m.pixels > s->groups[kCcMostPixels].pixels) s->groups[kCcMostPixels] = m;
  if (m.area > s->groups[kCcLargestArea].area) s->groups[kCcLargestArea] = m;
  const CcMeasure& d = s->groups[kCcDensest];
  if (m.pixels * 100 > d.density * m.height * m.width) s->groups[kCcDensest] = m;
}

// Area, density and aspect are not stored, since CcMeasureFromRaw computes them again from the box
// and pixel count. On a failed allocation the list and the count stay as they were.
bool RawAppend(CcStats* s, const CcMeasure& m) {
  auto* raw = static_cast<CcRaw*>(MemAlloc(sizeof(CcRaw)));
  if (!raw) return false;
  *raw = {static_cast<uint32_t>(m.x),      static_cast<uint32_t>(m.y),      static_cast<uint32_t>(m.width),
          static_cast<uint32_t>(m.height), static_cast<uint32_t>(m.pixels), nullptr};
  (s->tail ? s->tail->next : s->head) = raw;
  s->tail = raw;
  // The first entry also becomes the read position, so kCcNextRaw works without a kCcFirstRaw
  // before it.
  if (!s->cursor) s->cursor = raw;
  ++s->count;
  return true;
}

// The count is not touched here; callers that go on using the object reset it themselves.
void RawListFree(CcStats* s) {
  for (CcRaw* r = s->head; r;) {
    CcRaw* next = r->next;
    MemFree(r);
    r = next;
  }
  s->head = s->tail = s->cursor = nullptr;
}

// The labeller reports buffer positions: with the rectangle at x = 32, a component at column 40
// gets x = 8.
CcMeasure Relative(const CcStats* s, int32_t left, int32_t top, int32_t w, int32_t h, int64_t pixels) {
  return MeasureOf(static_cast<uint32_t>(left - s->x), static_cast<uint32_t>(top - s->y),
                   static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint64_t>(pixels));
}

int OnStatistic(IpsContext*, void* user, int32_t left, int32_t top, int32_t w, int32_t h, int64_t pixels,
                int32_t, int32_t, int32_t) {
  auto* s = static_cast<CcStats*>(user);
  const CcMeasure m = Relative(s, left, top, w, h, pixels);
  if (w < 1 || h < 1 || !Passes(s, m)) return 0;
  CcStatsAdd(s, m);
  ++s->count;
  return 0;
}

// A component that is filtered out returns 0 just like a stored one; only a failed allocation
// returns 1.
int OnCollect(IpsContext*, void* user, int32_t left, int32_t top, int32_t w, int32_t h, int64_t pixels,
              int32_t, int32_t, int32_t) {
  auto* s = static_cast<CcStats*>(user);
  const CcMeasure m = Relative(s, left, top, w, h, pixels);
  if (w < 1 || h < 1 || !Passes(s, m)) return 0;
  return RawAppend(s, m) ? 0 : 1;
}

int OnCollectRuns(IpsContext*, void* user, int32_t left, int32_t top, int32_t w, int32_t h, int64_t pixels,
                  int32_t runs, IpsLabelRun* newest) {
  auto* s = static_cast<CcStats*>(user);
  const CcMeasure m = Relative(s, left, top, w, h, pixels);
  if (w < 1 || h < 1 || !Passes(s, m)) return 0;
  if (!RawAppend(s, m)) return 1;
  // A component too large to come with its runs is drawn as its box.
  if (!newest) {
    // The bitmap covers just the rectangle, so its margin is added and the rectangle's origin
    // taken off. With a margin of 32, s->x = 100, left = 110 and w = 5, the span is columns 42 to
    // 46, both ends included.
    for (int32_t row = 0; row < h; ++row)
      RastSetRowSpan(s->owned, s->owned->marginLeft + left - s->x, s->owned->marginLeft + left - s->x + w - 1,
                     s->owned->marginTop + top - s->y + row);
    return 0;
  }
  return CcrDrawRunInfo(newest, s->owned, h, runs, top, s->x, s->y, 0, 0) == kRastNoMemory ? 1 : 0;
}

// Labels the rectangle with the callback; 0 or kNoMemory.
template <typename Callback>
int Label(CcStats* s, Callback callback) {
  CcStatsSwapRows(s);
  int stopped = 0;
  IpsStatus status;
  // The labeller is chosen at compile time by the exact callback type, which is why callers cast
  // the function they pass.
  if constexpr (std::is_same_v<Callback, IpsCompRunsFn>)
    status = IpsLabelComponentsRuns(RastIpsContext(), s->bits, s->bytesPerRow, s->x, s->y, s->width,
                                    s->height, 1, 1, s->connectivity, s, callback, &stopped);
  else
    status = IpsLabelComponents(RastIpsContext(), s->bits, s->bytesPerRow, s->x, s->y, s->width, s->height, 1,
                                1, s->connectivity, s, callback, &stopped);
  // Runs on failure too, so the caller's bits get their own order back.
  CcStatsSwapRows(s);
  return status == kIpsOk ? 0 : kNoMemory;
}

// The zero fill matters: it means no list, no bitmap, nothing computed and, as zero limits are not
// tested, no limits.
CcStats* NewObject() { return static_cast<CcStats*>(MemCalloc(1, sizeof(CcStats))); }

}  // namespace

CcMeasure CcMeasureFromRaw(const CcRaw& raw) {
  return MeasureOf(raw.x, raw.y, raw.width, raw.height, raw.pixels);
}

void CcMeasureAdd(CcMeasure* sum, const CcMeasure& m) {
  for (int i = 0; i < kCcMeasureFields; ++i) Field(*sum, i) += FieldOf(m, i);
}

CcMeasure CcMeasureSquare(const CcMeasure& m) {
  CcMeasure q{};
  for (int i = 0; i < kCcMeasureFields; ++i) Field(q, i) = FieldOf(m, i) * FieldOf(m, i);
  return q;
}

// With no components the zero sums stay zero.
void CcMeasureDivide(CcMeasure* m, uint64_t n) {
  if (n == 0) return;
  for (int i = 0; i < kCcMeasureFields; ++i) Field(*m, i) /= n;
}

// A zero field, like a null measure, sets no bound, so a maximum of 0 cannot be asked for. Tests
// are packed at the front of each array, and the counts tell how many are valid.
CcRangeFilter CcRangeFilterBuild(const CcMeasure* minimum, const CcMeasure* maximum) {
  CcRangeFilter f{};
  for (int i = 0; i < kCcMeasureFields; ++i) {
    if (minimum && FieldOf(*minimum, i)) f.minTests[f.minCount++] = {i, FieldOf(*minimum, i)};
    if (maximum && FieldOf(*maximum, i)) f.maxTests[f.maxCount++] = {i, FieldOf(*maximum, i)};
  }
  return f;
}

// Both bounds are inclusive.
int CcRangeFilterTest(const CcMeasure& m, const CcRangeFilter& filter) {
  for (int i = 0; i < filter.minCount; ++i)
    if (FieldOf(m, filter.minTests[i].field) < filter.minTests[i].value) return 0;
  for (int i = 0; i < filter.maxCount; ++i)
    if (FieldOf(m, filter.maxTests[i].field) > filter.maxTests[i].value) return 0;
  return 1;
}

CcStats* CcStatsCreateWithLimits(uint8_t* bits, int32_t bytesPerRow, int32_t x, int32_t y, int32_t width,
                                 int32_t height, const CcMeasure* minimum, const CcMeasure* maximum,
                                 int32_t connectivity) {
  // The width is checked against the row in 64 bits so that the sum cannot overflow. The number of
  // rows in the buffer is not known here, so the caller must make sure that y + height rows exist.
  if (!bits || bytesPerRow < 1 || x < 0 || y < 0 || width < 1 || height < 1 || connectivity < 0 ||
      connectivity > 1 || static_cast<int64_t>(x) + width > static_cast<int64_t>(bytesPerRow) * 8 ||
      x + width >= kIpsRunEnd)
    return nullptr;
  CcStats* s = NewObject();
  if (!s) return nullptr;
  s->bits = bits;
  s->bytesPerRow = bytesPerRow;
  s->x = x, s->y = y, s->width = width, s->height = height;
  s->connectivity = connectivity;
  if (minimum) s->minLimits = *minimum;
  if (maximum) s->maxLimits = *maximum;
  return s;
}

CcStats* CcExtractRect(RastImage* bitmap, const int32_t* box, int32_t connectivity) {
  if (!bitmap) return nullptr;
  int32_t x0 = 0, y0 = 0, x1 = bitmap->width - 1, y1 = bitmap->height - 1;
  // The box holds inclusive corners: 10, 5, 19, 9 is 10 columns by 5 rows. The margins are added
  // below because the bits and stride describe the framed buffer.
  if (box) x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
  if (x0 < 0 || y0 < 0 || x1 >= bitmap->width || y1 >= bitmap->height || x1 < x0 || y1 < y0) return nullptr;
  return CcStatsCreateWithLimits(bitmap->bits, bitmap->stride, bitmap->marginLeft + x0,
                                 bitmap->marginTop + y0, x1 - x0 + 1, y1 - y0 + 1, nullptr, nullptr,
                                 connectivity);
}

int CcStatsCollect(CcStats* s) {
  if (!s) return kNoObject;
  RawListFree(s);
  s->count = 0;
  s->filtering = false;
  const int r = Label(s, static_cast<IpsCompFn>(OnCollect));
  s->collected = 1;
  return r == 0 ? 1 : r;
}

int CcStatsCollectInRange(CcStats* s, const CcMeasure* minimum, const CcMeasure* maximum) {
  if (!s) return kNoObject;
  // The earlier list and bitmap go first, so a failure to create the new bitmap leaves an empty
  // list and a count of 0.
  RawListFree(s);
  RastFree(&s->owned);
  s->count = 0;
  s->owned = RastCreate(s->width, s->height, kFrame);
  if (!s->owned) return kNoMemory;
  s->filter = CcRangeFilterBuild(minimum, maximum);
  // Passes applies the filter only while this flag is set, so it is cleared again right after
  // labelling.
  s->filtering = true;
  const int r = Label(s, static_cast<IpsCompRunsFn>(OnCollectRuns));
  s->filtering = false;
  s->collected = 1;
  return r == 0 ? 1 : r;
}

int CcStatsCompute(CcStats* s) {
  if (!s) return kNoObject;
  if (s->computed) return 0;
  for (CcMeasure& g : s->groups) g = CcMeasure{};
  // After a collection the groups cover just the listed components, and the count kept by
  // RawAppend is the divisor.
  if (s->collected) {
    for (const CcRaw* r = s->head; r; r = r->next) CcStatsAdd(s, CcMeasureFromRaw(*r));
  } else {
    s->count = 0;
    // Leaving before computed is set lets a later call try again.
    if (int r = Label(s, static_cast<IpsCompFn>(OnStatistic)); r != 0) return r;
  }
  // Both groups now hold means, rounded down: widths 4 and 7 give 5 for the mean and 32 for the
  // mean square.
  CcMeasureDivide(&s->groups[kCcSums], s->count);
  CcMeasureDivide(&s->groups[kCcSquares], s->count);
  s->computed = 1;
  return 0;
}

int32_t CcStatsCount(CcStats* s) {
  if (!s) return kNoObject;
  // Labels only if neither a collection nor a computation has already set the count.
  if (!s->computed && !s->collected && CcStatsCompute(s) != 0) return kNoMemory;
  return static_cast<int32_t>(s->count);
}

std::optional<CcMeasure> CcStatsGet(CcStats* s, int k) {
  if (!s) return std::nullopt;
  // Groups are returned as they stand, so CcStatsCompute has to run first.
  if (k >= 0 && k < kCcGroupCount) return s->groups[k];
  // Rewinds and then carries on as for the next entry; each read moves the cursor forward, and
  // past the last entry the result is nullopt.
  if (k == kCcFirstRaw) s->cursor = s->head;
  if ((k != kCcFirstRaw && k != kCcNextRaw) || !s->cursor) return std::nullopt;
  const CcMeasure m = CcMeasureFromRaw(*s->cursor);
  s->cursor = s->cursor->next;
  return m;
}

// The source list is left as it is and matching entries are copied. If nothing matches, the result
// is an object with count 0, while null means no source entries or no memory.
CcStats* CcStatsSelect(const CcStats* s, const CcMeasure* minimum, const CcMeasure* maximum) {
  if (!s || !s->head) return nullptr;
  CcStats* out = NewObject();
  if (!out) return nullptr;
  out->bits = s->bits;
  out->bytesPerRow = s->bytesPerRow;
  out->x = s->x, out->y = s->y, out->width = s->width, out->height = s->height;
  out->connectivity = s->connectivity;
  const CcRangeFilter filter = CcRangeFilterBuild(minimum, maximum);
  for (const CcRaw* r = s->head; r; r = r->next) {
    const CcMeasure m = CcMeasureFromRaw(*r);
    if (CcRangeFilterTest(m, filter) && !RawAppend(out, m)) {
      CcStatsFree(out);
      return nullptr;
    }
  }
  // Makes counting and statistics use the selected list; otherwise they would label the page again
  // and bring back the components left out.
  out->collected = 1;
  return out;
}

// The page bits are not freed, as they belong to the caller and may be shared with objects from
// CcStatsSelect.
void CcStatsFree(CcStats* s) {
  if (!s) return;
  RawListFree(s);
  RastFree(&s->owned);
  MemFree(s);
}

}  // namespace tvk
