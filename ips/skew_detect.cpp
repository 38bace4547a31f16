// Skew detection of a bilevel page: a coarse slope from the bottom edges of
// ink followed 16 pixels at a time, then a narrowing search over a window of
// slopes with a shear-projection measure, turned into an angle (library
// units, 16384 = 180 degrees; lines going down to the right give negative
// angles) and a confidence 0..100. Images carry a 32-pixel frame; the inner
// area starts 32 rows down and 4 bytes in.
#include <algorithm>
#include <cstdlib>

#include "ips/ips_words.h"

namespace tvk {

using ips::Load32;

namespace {

constexpr const char* kUnit = "skew_detect";

constexpr uint32_t kShearPattern[32] = {
    0x00000000, 0x00010000, 0x00400800, 0x01010100, 0x04082040, 0x08210820, 0x10884220, 0x11111110,
    0x22444890, 0x24892448, 0x24922492, 0x49494948, 0x4A5294A4, 0x52A552A4, 0x552AA554, 0x55555554,
    0xAAAAAAAA, 0xAAD55AAA, 0xAD5AAD5A, 0xB5AD6B5A, 0xB6B6B6B6, 0xDB6DDB6C, 0xDB76DBB6, 0xDDBBB76E,
    0xEEEEEEEE, 0xEF77BDDE, 0xF7DEF7DE, 0xFBF7DFBE, 0xFEFEFEFE, 0xFFBFF7FE, 0xFFFEFFFE, 0xFFFFFFFE};

// The page as the edge tracker sees it: 16-pixel halves of words at buffer
// rows within [rowLo, rowHi] and pixels below the inner width.
struct Page {
  const uint8_t* bits;
  int32_t stride, innerWidth, rowLo, rowHi;
  // 16 pixels from buffer pixel column px (a multiple of 16) of buffer row r.
  uint32_t Half(int32_t r, int32_t px) const {
    const uint32_t w = Load32(bits + static_cast<size_t>(r) * stride + 4 * static_cast<size_t>(px / 32));
    return px % 32 ? w & 0xFFFFu : w >> 16;
  }
  bool RowOk(int32_t r) const { return r >= rowLo && r <= rowHi; }
  int32_t ColumnEnd() const { return 32 + innerWidth; }
  bool ColumnOk(int32_t px) const { return px >= 32 && px + 16 <= ColumnEnd(); }
};

struct Track {
  int32_t row, px, miss = 2, steps = 0, movement = 0;
};

// One step 16 pixels right along the edge; the vertical move, or -1 when the
// track ends.
int32_t IpsSkewTrackStep(const Page& p, Track& t) {
  const int32_t px = t.px + 16;
  if (!p.ColumnOk(px) || !p.RowOk(t.row)) return -1;
  t.px = px;
  if (p.Half(t.row, px) == 0) {
    for (int32_t k = 1; k <= 15; ++k) {
      if (!p.RowOk(t.row - k)) break;
      if (p.Half(t.row - k, px) != 0) {
        t.row -= k;
        ++t.steps;
        t.movement -= k;
        t.miss = 2;
        return k;
      }
    }
    ++t.steps;
    if (--t.miss == 0) return -1;
    return 4;
  }
  if (p.Half(t.row + 1, px) == 0) {
    ++t.steps;
    return 0;
  }
  // The first white row must lie within 31 rows below the edge; an edge that
  // moves out of the allowed rows ends the track at the next step.
  for (int32_t k = 2; k <= 31; ++k) {
    if (p.Half(t.row + k, px) == 0) {
      t.row += k - 1;
      ++t.steps;
      t.movement += k - 1;
      t.miss = 2;
      return k - 1;
    }
  }
  return -1;
}

// Follows the bottom edge of the ink found in the word at (row, px); adds
// the accepted stretch (more than 3 steps) to the accumulator.
void IpsSkewTrackEdge(const Page& p, int32_t row, int32_t px, int64_t& steps, int64_t& movement,
                      int32_t budget) {
  if (px >= p.ColumnEnd()) return;  // block start beyond the inner width: no ink
  int32_t f = -1;
  for (int32_t d = 0; d <= 16 && f < 0; d += 8)
    if (p.RowOk(row + d) && (p.Half(row + d, px) | p.Half(row + d, px + 16)) != 0) f = row + d;
  if (f < 0) return;
  int32_t white = -1;
  for (int32_t d = 8; d <= 24 && white < 0; d += 8) {
    if (!p.RowOk(f + d)) return;
    if ((p.Half(f + d, px) | p.Half(f + d, px + 16)) == 0) white = f + d;
  }
  if (white < 0) return;
  int32_t edge = white - 1;
  while (edge > f && (p.Half(edge, px) | p.Half(edge, px + 16)) == 0) --edge;
  Track t{edge, px - 16};
  bool started = false, excursion = false;
  int small = 0, savedSteps = 0, savedMove = 0;
  for (int32_t n = 0; n < budget; ++n) {
    if (started && !excursion) {
      savedSteps = t.steps;
      savedMove = t.movement;
    }
    const int32_t move = IpsSkewTrackStep(p, t);
    if (move < 0) break;
    const bool big = move > 3;
    if (!started) {
      if (big) {
        t.steps = t.movement = 0;
        small = 0;
      } else if (++small == 2) {
        started = true;
      }
      continue;
    }
    if (big) {
      excursion = true;
      small = 0;
    } else if (excursion && ++small == 2) {
      if (t.steps - savedSteps > 5) break;
      excursion = false;
    }
  }
  if (savedSteps > 3) {
    steps += savedSteps;
    movement += savedMove;
  }
}

struct Refiner {
  const uint8_t* bits;
  int32_t stride, height, firstRow, rows, sampling, words, columnStep, k;

  // Sum over sampled rows of d x 2^(d / 16), d the bytes whose last seven
  // pixels differ in ink presence between the line's row and two rows on.
  uint64_t IpsSkewShearMeasure(int32_t s) const {
    const uint32_t u = static_cast<uint32_t>(std::abs(s)) << k;
    const int32_t dir = s >= 0 ? 1 : -1;
    uint64_t measure = 0;
    for (int32_t i = 0; i < rows; ++i) {
      int32_t row = firstRow + i * sampling;
      uint32_t pattern = kShearPattern[u % 32];
      int32_t d = 0;
      for (int32_t j = 0; j < words; ++j) {
        if (j > 0) {
          const uint32_t out = pattern >> 31;
          pattern = pattern << 1 | out;
          row += dir * static_cast<int32_t>(u / 32 + out);
        }
        const int32_t other = row + 2 * dir;
        if (row < 0 || row >= height || other < 0 || other >= height) continue;
        const size_t col = 4 + 4 * static_cast<size_t>(j) * columnStep;
        const uint32_t a = Load32(bits + static_cast<size_t>(row) * stride + col) & 0x7F7F7F7Fu;
        const uint32_t b = Load32(bits + static_cast<size_t>(other) * stride + col) & 0x7F7F7F7Fu;
        // A byte counts when exactly one of the two holds ink; the four
        // byte flags are summed by one multiply (no popcount call).
        const uint32_t inkA = (a + 0x7F7F7F7Fu) & 0x80808080u, inkB = (b + 0x7F7F7F7Fu) & 0x80808080u;
        d += static_cast<int32_t>((((inkA ^ inkB) >> 7) * 0x01010101u) >> 24);
      }
      measure += static_cast<uint64_t>(d) << (d / 16);
    }
    return measure;
  }
};

}  // namespace

IpsStatus IpsSkewCoarse(IpsContext*, const void* bits, int32_t width, int32_t height, int32_t stride,
                        int32_t repeat, int32_t* slope) {
  *slope = 999;
  if (width / 8 < 32 || height / 32 - 2 < 1) return kIpsTooLittleContent;
  const Page p{static_cast<const uint8_t*>(bits), stride, width, 32, 32 + 32 * (height / 32 - 2)};
  const int64_t target = int64_t{width / 16} * repeat;
  int64_t steps = 0, movement = 0;
  for (int32_t c = 0; c < width / 8 && steps < target; c += 32)
    for (int32_t r = 0; r < height - 16 && steps < target; r += 32)
      IpsSkewTrackEdge(p, 32 + r, 8 * (20 + c), steps, movement, stride / 2);
  if (steps < target || steps == 0) return kIpsTooLittleContent;
  *slope = static_cast<int32_t>(movement * 1024 / (steps * 16));
  return kIpsOk;
}

namespace {

// The measures taken during one refinement, with their slopes (the first
// 100 kept).
struct SlopeMeasures {
  const Refiner& refiner;
  uint64_t* measures;
  int32_t* slopes;
  int n = 0;

  uint64_t Record(int32_t s) {
    const uint64_t m = refiner.IpsSkewShearMeasure(s);
    if (n < 100) {
      measures[n] = m;
      slopes[n++] = s;
    }
    return m;
  }
};

// Narrows lo..hi towards the smaller measure, in steps of the range's
// 1/16, 1/8 or 1/4 by sampling, never past the middle from the far side;
// the slope of the lower measure at the end.
int32_t RefineSlope(SlopeMeasures& m, int32_t sampling, int32_t lo, int32_t hi) {
  uint64_t mLo = m.Record(lo), mHi = m.Record(hi);
  const int shift = sampling == 1 ? 4 : sampling == 2 ? 3 : 2;
  const int32_t mid = (lo + hi) / 2;
  while (hi - lo > 1) {
    const int32_t step = (hi - lo) >> shift;
    if (mLo <= mHi) {
      lo = step == 0 ? lo + 1 : lo < mid ? std::min(lo + step, mid) : lo + step;
      mLo = m.Record(lo);
    } else {
      hi = step == 0 ? hi - 1 : hi > mid ? std::max(hi - step, mid) : hi - step;
      mHi = m.Record(hi);
    }
  }
  return mLo <= mHi ? hi : lo;
}

// 0..100 from how the recorded measures spread around the best slope.
int32_t SlopeConfidence(const SlopeMeasures& m, int32_t best) {
  uint64_t sum = 0, dev = 0;
  for (int i = 0; i < m.n; ++i) {
    sum += m.measures[i];
    dev += m.measures[i] * static_cast<uint64_t>(std::abs(m.slopes[i] - best));
  }
  while ((sum >> 31) != 0 || (dev >> 31) != 0) {
    sum >>= 1;
    dev >>= 1;
  }
  const uint64_t r = sum != 0 ? dev / sum : 16;
  return sum != 0 && r < 16 ? static_cast<int32_t>((1600 - 100 * r) / 16) : 0;
}

// The row window and word count of the shear measure on a page of that
// size, or a status when the page holds too little.
IpsStatus RefinerFor(const void* bits, int32_t width, int32_t height, int32_t stride, int32_t sampling,
                     int32_t lo, int32_t hi, Refiner* rf) {
  if (sampling < 1) return kIpsBadArgument;
  const int64_t wp = width - 64;
  const int64_t below = std::max(0, hi + 48) * wp / 1024, above = std::max(0, 48 - lo) * wp / 1024;
  const int64_t usable = height - below - above - 63;
  if (wp < 64 || usable <= sampling) return kIpsTooLittleContent;
  *rf = Refiner{static_cast<const uint8_t*>(bits),
                stride,
                height + 64,
                static_cast<int32_t>(32 + above),
                static_cast<int32_t>(usable / sampling),
                sampling,
                static_cast<int32_t>(wp / 32 - 1),
                1,
                0};
  while (rf->words > 127) {
    rf->words /= 2;
    rf->columnStep *= 2;
    ++rf->k;
  }
  return kIpsOk;
}

// The angle of the best slope, corrected for unequal resolutions, and the
// confidence of the measures around it (four more taken 32 and 48 away).
IpsStatus SlopeAngle(IpsContext* ctx, SlopeMeasures& m, int32_t best, int32_t xres, int32_t yres,
                     int32_t* angle, int32_t* confidence) {
  if (ctx->progress && ctx->progress(ctx->progressArgument) != 0)
    return ips::Fail(ctx, kUnit, __LINE__, kIpsCancelled);
  const int32_t angleSlope = std::abs(xres - yres) >= 2 && yres != 0 ? best * xres / yres : best;
  int32_t result = 0;
  const IpsStatus s = IpsAtan2Fx(ctx, 1024, -angleSlope, &result);
  if (s != kIpsOk) return ips::Fail(ctx, kUnit, __LINE__, s);
  for (int32_t d : {-32, 32, -48, 48}) m.Record(best + d);
  *confidence = SlopeConfidence(m, best);
  *angle = result;
  return kIpsOk;
}

}  // namespace

IpsStatus IpsSkewRefine(IpsContext* ctx, const void* bits, int32_t width, int32_t height, int32_t stride,
                        int32_t sampling, int32_t lo, int32_t hi, int32_t* angle, int32_t* confidence,
                        int32_t xres, int32_t yres) {
  *angle = 0;
  *confidence = 0;
  Refiner rf{};
  if (const IpsStatus s = RefinerFor(bits, width, height, stride, sampling, lo, hi, &rf); s != kIpsOk)
    return s;
  auto* measures = static_cast<uint64_t*>(ips::CtxCalloc(ctx, 100, sizeof(uint64_t)));
  auto* slopes = static_cast<int32_t*>(ips::CtxCalloc(ctx, 100, sizeof(int32_t)));
  IpsStatus status = kIpsNoMemory;
  if (measures && slopes) {
    SlopeMeasures m{rf, measures, slopes};
    status = SlopeAngle(ctx, m, RefineSlope(m, sampling, lo, hi), xres, yres, angle, confidence);
  }
  ips::CtxFree(ctx, measures);
  ips::CtxFree(ctx, slopes);
  return status;
}

IpsStatus IpsSkewDetect(IpsContext* ctx, const void* bits, int32_t width, int32_t height, int32_t stride,
                        int32_t sampling, int32_t* angle, int32_t* confidence, int32_t xres, int32_t yres) {
  if (!ctx) return kIpsNoContext;
  if (!bits || !angle || !confidence || width < 64 || height < 64) return kIpsBadArgument;
  *angle = 0;
  *confidence = 0;
  if (xres != yres && (xres == 0 || yres == 0)) return kIpsBadArgument;
  const int32_t w = width - 64, h = height - 64;
  int32_t slope = 999;
  IpsStatus s = kIpsTooLittleContent;
  for (int32_t repeat = 10; repeat >= 1 && s == kIpsTooLittleContent; repeat /= 2)
    s = IpsSkewCoarse(ctx, bits, w, h, stride, repeat, &slope);
  if (s == kIpsTooLittleContent) return kIpsOk;
  if (s != kIpsOk) return s;
  if (ctx->progress && ctx->progress(ctx->progressArgument) != 0) return kIpsCancelled;
  const int32_t half = h <= w / 4 ? 16 : 32;
  return IpsSkewRefine(ctx, bits, w, h, stride, sampling, slope - half, slope + half, angle, confidence, xres,
                       yres);
}

}  // namespace tvk
