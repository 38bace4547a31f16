// Imaging library utilities: the context (allocation entries, settings,
// progress callback, MMX flag), the error hook, fixed-point sine and
// arctangent, and clearing the bits after the last pixel of each row.
#include <cstdlib>

#include "ips/ips_words.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

// The four heap adapters drop the class number and user pointer, which the C heap has no use for,
// to fit the entry types kept in the context.
void* HeapAlloc(size_t size, int, void*) { return std::malloc(size); }
void* HeapCalloc(size_t count, size_t size, int, void*) { return std::calloc(count, size); }
void* HeapRealloc(void* p, size_t size, int, void*) { return std::realloc(p, size); }
void HeapFree(void* p, int, void*) { std::free(p); }

// (a * b + 16384) / 32768, truncating toward zero like the fixed-point series.
int64_t MulFx(int64_t a, int64_t b) { return (a * b + 16384) / 32768; }

}  // namespace

IpsStatus IpsContextSize(size_t* size) {
  if (!size) return kIpsBadArgument;
  *size = sizeof(IpsContext);
  return kIpsOk;
}

IpsStatus IpsSetAllocator(IpsContext* ctx, int cls, IpsAllocFn alloc, IpsCallocFn calloc,
                          IpsReallocFn realloc, IpsFreeFn free, void* user) {
  if (!ctx) return kIpsNoContext;
  if (cls != 0 && cls != 1) return kIpsBadArgument;
  // Each null entry is replaced on its own, so a caller that passes its own alloc must pass the
  // matching free too, or its blocks would end up in std::free.
  ctx->alloc[cls] = alloc ? alloc : HeapAlloc;
  ctx->calloc[cls] = calloc ? calloc : HeapCalloc;
  ctx->realloc[cls] = realloc ? realloc : HeapRealloc;
  ctx->free[cls] = free ? free : HeapFree;
  ctx->user[cls] = user;
  return kIpsOk;
}

IpsStatus IpsSetWords11And12(IpsContext* ctx, intptr_t a, intptr_t b) {
  if (!ctx) return kIpsNoContext;
  ctx->setting11 = a;
  ctx->setting12 = b;
  return kIpsOk;
}

IpsStatus IpsSetProgress(IpsContext* ctx, intptr_t value, IpsProgressFn callback, void* argument) {
  if (!ctx) return kIpsNoContext;
  ctx->setting13a = value;
  ctx->setting13b = value;
  ctx->progress = callback;
  ctx->progressArgument = argument;
  return kIpsOk;
}

IpsStatus IpsSetMmx(IpsContext* ctx, intptr_t flag) {
  if (!ctx) return kIpsNoContext;
  ctx->mmx = flag;
  return kIpsOk;
}

IpsStatus IpsSetWord18(IpsContext* ctx, intptr_t value) {
  if (!ctx) return kIpsNoContext;
  ctx->setting18 = value;
  return kIpsOk;
}

IpsStatus IpsContextInit(IpsContext* ctx, IpsAllocFn alloc1, IpsCallocFn calloc1,
                         IpsReallocFn realloc1, IpsFreeFn free1, void* user1, IpsAllocFn alloc0,
                         IpsCallocFn calloc0, IpsReallocFn realloc0, IpsFreeFn free0, void* user0,
                         intptr_t setting11, intptr_t setting12, intptr_t setting13,
                         IpsProgressFn progress, void* progressArgument, size_t size) {
  if (!ctx) return kIpsNoContext;
  if (size < sizeof(IpsContext)) return kIpsBadArgument;
  IpsStatus s = IpsSetAllocator(ctx, 1, alloc1, calloc1, realloc1, free1, user1);
  if (s == kIpsOk) s = IpsSetAllocator(ctx, 0, alloc0, calloc0, realloc0, free0, user0);
  if (s != kIpsOk) return s;
  ctx->reserved = 0;
  IpsSetWords11And12(ctx, setting11, setting12);
  IpsSetProgress(ctx, setting13, progress, progressArgument);
  IpsSetMmx(ctx, 1);
  return IpsSetWord18(ctx, 0);
}

IpsStatus IpsReportError(IpsContext*, const char*, int, IpsStatus) { return kIpsOk; }

// Sine with 32768 units to a full turn and 32768 standing for 1 in the result. The angle is folded
// into one rising or falling half wave, put through an odd polynomial, and the sign of a negative
// angle is restored last. Angle 910 gives x = -3640 and the result 5689, about 32768 times the
// sine of 10 degrees. A rejected angle leaves the result unwritten.
IpsStatus IpsSinFx(IpsContext*, int32_t angle, int32_t* result) {
  if (!result || angle < -32768 || angle > 32768) return kIpsBadArgument;
  int64_t a = angle < 0 ? -int64_t{angle} : angle;
  // Going back a full turn keeps x within -32768 to 32768, where the polynomial holds: 30000
  // becomes -2768 and x is 11072 instead of 54464.
  if (a >= 24577) a -= 32768;
  const int64_t d = a >= 8192 ? a - 8192 : 8192 - a;
  const int64_t x = 4 * d - 32768;
  const int64_t x2 = MulFx(x, x);
  const int64_t x3 = MulFx(x2, x);
  const int64_t x5 = MulFx(x3, x2);
  const int64_t x7 = MulFx(x5, x2);
  const int64_t r = (-51472 * x + 21165 * x3 - 2603 * x5 + 142 * x7 + 16384) / 32768;
  *result = static_cast<int32_t>(angle >= 0 ? r : -r);
  return kIpsOk;
}

// Direction of the point (x, y) with 16384 units to a half turn, negative below the x axis.
IpsStatus IpsAtan2Fx(IpsContext*, int32_t x, int32_t y, int32_t* result) {
  if (!result) return kIpsBadArgument;
  const int64_t ax = x < 0 ? -int64_t{x} : x;
  const int64_t ay = y < 0 ? -int64_t{y} : y;
  if (ax >= 32768 || ay >= 32768) {
    *result = 32769;
    return kIpsBadArgument;
  }
  // The origin has no direction: the result becomes 0, yet the status is an error, so the value
  // alone cannot tell this case from the positive x axis.
  if (ax == 0 && ay == 0) {
    *result = y;
    return kIpsBadArgument;
  }
  // Dividing the smaller magnitude by the larger keeps t within 0 to 32768 and the divisor above
  // zero.
  const bool steep = ay > ax;
  const int64_t t = steep ? ax * 32768 / ay : ay * 32768 / ax;
  int64_t p;
  // Large ratios use an expansion around 25601, because the plain arctangent series in the other
  // branch converges slowly near 1. Both leave p in radians times 2^30.
  if (t >= 16696) {
    const int64_t u = t - 25601;
    const int64_t u2 = MulFx(u, u);
    p = MulFx(u2, u2) * 1483 + MulFx(u2, u) * 2174 + 20348 * u - 9872 * u2 + 712114176;
  } else {
    const int64_t t2 = MulFx(t, t);
    const int64_t t3 = MulFx(t2, t);
    const int64_t t5 = MulFx(t3, t2);
    const int64_t t7 = MulFx(t5, t2);
    p = -10923 * t3 + 6554 * t5 - 4681 * t7 + t * 32768;
  }
  // Radians times 65536 are then turned into angle units; x = y = 100 gives g = 51473 and e =
  // 4096, an eighth of a turn.
  const int64_t g = (p + 8192) / 16384;
  const int64_t e = (20861 * g + 131072) / 262144;
  int64_t r;
  // e is measured from the nearest axis, so steep directions count from plus or minus 8192: (-100,
  // -100) gives 4096 - 16384 = -12288.
  if (y >= 0) r = x >= 0 ? (steep ? 8192 - e : e) : (steep ? 8192 + e : 16384 - e);
  else r = x < 0 ? (steep ? -8192 - e : e - 16384) : (steep ? e - 8192 : -e);
  *result = static_cast<int32_t>(r);
  return kIpsOk;
}

IpsStatus IpsClearRowTails(IpsContext*, void* bits, int32_t width, int32_t rows, int32_t stride,
                           int32_t depth) {
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return kIpsBadArgument;
  if (width < 1 || rows < 1) return kIpsOk;
  if (!bits) return kIpsBadArgument;
  const int perWord = 32 / depth;
  const int64_t word = (int64_t{width} - 1) / perWord;
  // Bits used in the word of the last pixel, 1 to 32. Width 35 at depth 1 gives word 1 and 3 used
  // bits, so the mask is 0xE0000000; later words of the row stay untouched.
  const int used = ((width - 1) % perWord + 1) * depth;
  if (used == 32) return kIpsOk;
  const uint32_t mask = ips::HighBits(used);
  auto* row = static_cast<uint8_t*>(bits) + word * 4;
  for (int32_t r = 0; r < rows; ++r, row += stride) {
    const uint32_t w = ips::Load32(row);
    if (w & ~mask) ips::Store32(row, w & mask);
  }
  return kIpsOk;
}

}  // namespace tvk
