// Area-coverage glyph scaling. Source pixel i of an axis of length L
// covers [i * M, (i + 1) * M) and target pixel j covers [j * L, (j + 1) * L)
// on a common integer scale (M the target length), so the area of a target
// pixel is sw * sh units and ink coverage is a sum of overlap products.
//
// The fill runs on SSE2 registers of 16-bit lanes. An overlap along an axis
// is at most the shorter of the two pixel lengths, a column sum (the
// y-overlaps of the inked source pixels of one column under one target row)
// at most sh, and a target pixel's sum at most sw * sh < 2^32, so 16-bit
// column sums and 32-bit pixel sums are exact.
#include "lang/glyph_area_scale.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace tvk {

namespace {

constexpr int32_t kBlock = 16;  // source columns per block of the column sums
constexpr int32_t kLanes = 8;   // 16-bit lanes of a register
constexpr int32_t kStep = 4;    // window weights of one target column in half a register
constexpr int32_t kGroup = 4;   // target columns whose sums share one register

int32_t RoundUp(int32_t v, int32_t step) { return (v + step - 1) / step * step; }

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
__m128i LoadHalf(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

// Records for each target pixel of one axis which source pixels it covers.
// Target pixel j begins at j L = q M + r; q and r advance by the quotient
// and remainder of L / M, so that no pixel costs a division.
void GlyphScaleAxis(int32_t sourceLength, int32_t targetLength, GlyphAxisSpan* steps) {
  const int32_t L = sourceLength, M = targetLength;
  const int32_t quotient = L / M, remainder = L % M;
  int32_t q = 0, r = 0;  // the pixel's begin
  for (int32_t j = 0; j < targetLength; ++j) {
    int32_t nextQ = q + quotient, nextR = r + remainder;  // its end
    if (nextR >= M) {
      nextR -= M;
      ++nextQ;
    }
    GlyphAxisSpan& s = steps[j];
    s.first = q;
    s.last = nextR > 0 ? nextQ : nextQ - 1;
    if (s.first == s.last) {
      s.firstOverlap = L;
      s.lastOverlap = 0;
    } else {
      s.firstOverlap = M - r;
      s.lastOverlap = nextR > 0 ? nextR : M;
    }
    s.innerFirst = s.first + 1;
    s.innerCount = std::max(s.last - s.first - 1, 0);
    s.spare = 0;
    q = nextQ;
    r = nextR;
  }
}

// The fill's view of the work bytes for one call. The column sums of each
// target row cover `columns` source columns (the width rounded up to whole
// blocks). Target column tx weighs the column sums starts[tx] ..
// starts[tx] + window - 1 by its x-overlaps, window being the widest span
// rounded up to whole steps. Target columns pair up: a pair's weights are
// stored step by step, four of the first column then four of the second,
// so that one register holds a step of both. The target columns are padded
// with empty windows to whole groups.
struct FillWork {
  int32_t columns, window, groups, rows;
  uint16_t* weights;  // groups * kGroup windows of `window` weights
  uint16_t* sums;     // `columns` column sums for each of the `rows` target rows
  int32_t* starts;    // groups * kGroup window starts
  uint8_t* tail;      // 2 * `columns` bytes for the image's last rows
};

FillWork FillLayout(const GlyphScaleCtx* ctx, int32_t sw, int32_t tw, int32_t th) {
  FillWork w{};
  w.rows = th;
  w.columns = RoundUp(sw, kBlock);
  int32_t span = 1;
  for (int32_t tx = 0; tx < tw; ++tx) span = std::max(span, ctx->spansX[tx].last - ctx->spansX[tx].first + 1);
  w.window = RoundUp(span, kStep);
  w.groups = RoundUp(tw, kGroup) / kGroup;
  return w;
}

size_t FillBytes(const FillWork& w) {
  const size_t windows = static_cast<size_t>(w.groups) * kGroup;
  const size_t columns = static_cast<size_t>(w.columns);
  return windows * w.window * 2 + columns * w.rows * 2 + windows * 4 + columns * 2;
}

void FillPlace(uint8_t* bytes, FillWork* w) {
  const size_t windows = static_cast<size_t>(w->groups) * kGroup;
  w->weights = reinterpret_cast<uint16_t*>(bytes);
  w->sums = w->weights + windows * w->window;
  w->starts = reinterpret_cast<int32_t*>(w->sums + static_cast<size_t>(w->columns) * w->rows);
  w->tail = reinterpret_cast<uint8_t*>(w->starts + windows);
}

// Writes each target column's x-overlaps into its window. A window never
// reaches past the column sums: one that would starts earlier (the widest
// span fits the rounded width, so it still holds the whole span).
void FillWindows(const GlyphAxisSpan* spans, int32_t tw, FillWork* w) {
  const size_t windows = static_cast<size_t>(w->groups) * kGroup;
  std::memset(w->weights, 0, windows * w->window * sizeof(uint16_t));
  std::memset(w->starts, 0, windows * sizeof(int32_t));
  for (int32_t tx = 0; tx < tw; ++tx) {
    const GlyphAxisSpan& s = spans[tx];
    const int32_t start = std::min(s.first, w->columns - w->window);
    // Weight k of the window sits in step k / 4 of the pair, after the
    // first column's four weights when tx is the second: at k + 4 (k / 4).
    uint16_t* pair = w->weights + static_cast<size_t>(tx / 2) * 2 * w->window + (tx % 2) * kStep;
    auto weight = [pair](int32_t k) -> uint16_t& { return pair[k + (k & -kStep)]; };
    weight(s.first - start) = static_cast<uint16_t>(s.firstOverlap);
    for (int32_t k = s.innerFirst - start; k < s.innerFirst - start + s.innerCount; ++k)
      weight(k) = static_cast<uint16_t>(tw);
    if (s.last != s.first) weight(s.last - start) = static_cast<uint16_t>(s.lastOverlap);
    w->starts[tx] = start;
  }
}

// Source rows, each readable for `columns` bytes from its start: rows whose
// blocks stay inside the image's pixels are read in place, the last ones
// from a copy of the image's end followed by zeros.
struct RowReader {
  const uint8_t* pixels;
  const uint8_t* tail;
  int32_t width, directRows;

  const uint8_t* Row(int32_t y) const {
    return y < directRows ? pixels + static_cast<size_t>(y) * width
                          : tail + static_cast<size_t>(y - directRows) * width;
  }
};

// The rows of source; the copied end is shorter than `columns` bytes, since
// the first row left out starts within the image's last `columns` bytes.
RowReader Rows(const CharLabelImage* source, const FillWork& w) {
  const size_t sw = source->width, n = sw * source->height, columns = static_cast<size_t>(w.columns);
  const size_t direct = n < columns ? 0 : (n - columns) / sw + 1;
  const size_t copied = n - direct * sw;
  std::memcpy(w.tail, source->pixels + direct * sw, copied);
  std::memset(w.tail + copied, 0, 2 * columns - copied);
  return {source->pixels, w.tail, source->width, static_cast<int32_t>(direct)};
}

// Adds weight to the two registers of 16-bit lanes for each inked byte of
// one block of 16.
void WeighBlock(const uint8_t* row, __m128i weight, __m128i* low, __m128i* high) {
  const __m128i empty = _mm_cmpeq_epi8(Load(row), _mm_setzero_si128());
  *low = _mm_add_epi16(*low, _mm_andnot_si128(_mm_unpacklo_epi8(empty, empty), weight));
  *high = _mm_add_epi16(*high, _mm_andnot_si128(_mm_unpackhi_epi8(empty, empty), weight));
}

// The column sums of each target row: block by block, every source row
// under it adds its y-overlap where it has ink (the first and last rows by
// their overlaps, the rows between at the full weight th). A row's span is
// read into locals, since the stores of the sums could otherwise alias it.
void ColumnSums(const RowReader rows, const GlyphAxisSpan* spans, int32_t th, int32_t columns,
                uint16_t* sums) {
  const __m128i innerWeight = _mm_set1_epi16(static_cast<int16_t>(th));
  for (int32_t ty = 0; ty < th; ++ty, sums += columns) {
    const GlyphAxisSpan& ys = spans[ty];
    const __m128i firstWeight = _mm_set1_epi16(static_cast<int16_t>(ys.firstOverlap));
    const __m128i lastWeight = _mm_set1_epi16(static_cast<int16_t>(ys.lastOverlap));
    const int32_t innerFirst = ys.innerFirst, innerEnd = ys.innerFirst + ys.innerCount;
    const bool twoEnds = ys.last != ys.first;
    const uint8_t* first = rows.Row(ys.first);
    const uint8_t* last = rows.Row(ys.last);
    for (int32_t x = 0; x < columns; x += kBlock) {
      __m128i low = _mm_setzero_si128(), high = low;
      WeighBlock(first + x, firstWeight, &low, &high);
      for (int32_t sy = innerFirst; sy < innerEnd; ++sy)
        WeighBlock(rows.Row(sy) + x, innerWeight, &low, &high);
      if (twoEnds) WeighBlock(last + x, lastWeight, &low, &high);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + kLanes), high);
    }
  }
}

// Products of column sums c and x-overlaps w, in 32-bit pairs (pmaddwd).
// pmaddwd multiplies signed lanes; with wide lanes (values of 2^15 and
// more) each product is completed modulo 2^32 by the high bits' shares,
// c w = s(c) s(w) + 2^16 (c15 w + w15 c), which leaves every total exact
// since it is below 2^32.
template <bool kWide>
__m128i Products(__m128i c, __m128i w) {
  const __m128i signedProducts = _mm_madd_epi16(c, w);
  if (!kWide) return signedProducts;
  const __m128i shares =
      _mm_add_epi32(_mm_madd_epi16(_mm_srli_epi16(c, 15), w), _mm_madd_epi16(_mm_srli_epi16(w, 15), c));
  return _mm_add_epi32(signedProducts, _mm_slli_epi32(shares, 16));
}

// The partial sums of a pair of target columns, two 32-bit lanes each:
// step by step, four column sums under each window side by side times the
// pair's weights of the step.
template <bool kWide>
__m128i PairSum(const uint16_t* sumsA, const uint16_t* sumsB, const uint16_t* weights, int32_t window) {
  __m128i total = Products<kWide>(_mm_unpacklo_epi64(LoadHalf(sumsA), LoadHalf(sumsB)), Load(weights));
  for (int32_t k = kStep; k < window; k += kStep) {
    const __m128i sums = _mm_unpacklo_epi64(LoadHalf(sumsA + k), LoadHalf(sumsB + k));
    total = _mm_add_epi32(total, Products<kWide>(sums, Load(weights + 2 * k)));
  }
  return total;
}

// The totals of two pairs' partial sums, one target column per lane.
__m128i Totals(__m128i pairAB, __m128i pairCD) {
  const __m128 ab = _mm_castsi128_ps(pairAB), cd = _mm_castsi128_ps(pairCD);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Sets the target pixels from the column sums, a group of four target
// columns at a time down all rows (their windows and starts stay the same):
// 1 where the sum reaches the threshold (an unsigned comparison, made
// signed by flipping the top bits), else 0.
template <bool kWide>
void PixelsFromSums(const FillWork& w, uint32_t threshold, CharLabelImage* target) {
  const __m128i flip = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m128i limit = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(threshold)), flip);
  const int32_t tw = target->width, th = target->height, window = w.window;
  const size_t columns = static_cast<size_t>(w.columns);
  for (int32_t tx = 0; tx < tw; tx += kGroup) {
    const uint16_t* const weights = w.weights + static_cast<size_t>(tx) * window;
    const uint16_t* a = w.sums + w.starts[tx];
    const uint16_t* b = w.sums + w.starts[tx + 1];
    const uint16_t* c = w.sums + w.starts[tx + 2];
    const uint16_t* d = w.sums + w.starts[tx + 3];
    const int32_t set = std::min(kGroup, tw - tx);
    uint8_t* out = target->pixels + tx;
    for (int32_t ty = 0; ty < th; ++ty, a += columns, b += columns, c += columns, d += columns, out += tw) {
      const __m128i total =
          Totals(PairSum<kWide>(a, b, weights, window), PairSum<kWide>(c, d, weights + 2 * window, window));
      const __m128i below = _mm_cmpgt_epi32(limit, _mm_xor_si128(total, flip));
      const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(below, below), below);
      const auto pixels = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi8(bytes, _mm_set1_epi8(1))));
      if (set == kGroup) {
        std::memcpy(out, &pixels, kGroup);
      } else {
        for (int32_t j = 0; j < set; ++j) out[j] = static_cast<uint8_t>(pixels >> (8 * j));
      }
    }
  }
}

// Sets each target pixel whose inked overlap area reaches threshold: first
// the column sums of every target row, then each target column's x-overlap
// weighted sum of them. Keeping the passes apart lets the stores of the
// sums (and of the windows) settle before the unaligned window loads read
// them, which would otherwise wait on store forwarding.
template <bool kWide>
void GlyphScaleFill(const GlyphScaleCtx* ctx, const CharLabelImage* source, CharLabelImage* target,
                    const FillWork& w, uint32_t threshold) {
  ColumnSums(Rows(source, w), ctx->spansY, target->height, w.columns, w.sums);
  PixelsFromSums<kWide>(w, threshold, target);
}

}  // namespace

int GlyphAreaScale(GlyphScaleCtx* ctx, const CharLabelImage* source, CharLabelImage* target) {
  const int32_t sw = source->width, sh = source->height, tw = target->width, th = target->height;
  int rc = GlyphScaleCtxReserve(ctx, std::max(tw, th), 0);
  if (rc != 0) return rc;
  const int64_t n = static_cast<int64_t>(sw) * sh;
  const auto ink = static_cast<int64_t>(CharImgCountInk(source->pixels, static_cast<size_t>(n)));
  if (ink == 0) return 0;
  const int64_t d = std::min<int64_t>((n / 2 + 100 * ink) / n, kGlyphInkSteps - 1);
  const int64_t f = sh < kGlyphScaleTallRows ? ctx->thresholdA[d] : ctx->thresholdB[d];
  const int64_t threshold = (n * f + 500) / 1000;
  GlyphScaleAxis(sw, tw, ctx->spansX);
  GlyphScaleAxis(sh, th, ctx->spansY);
  FillWork work = FillLayout(ctx, sw, tw, th);
  rc = GlyphScaleCtxReserve(ctx, std::max(tw, th), FillBytes(work));
  if (rc != 0) return rc;
  FillPlace(ctx->work, &work);
  FillWindows(ctx->spansX, tw, &work);
  const bool wide = sh > INT16_MAX || std::min(sw, tw) > INT16_MAX;
  (wide ? GlyphScaleFill<true> : GlyphScaleFill<false>)(ctx, source, target, work,
                                                        static_cast<uint32_t>(threshold));
  return 1;
}

}  // namespace tvk
