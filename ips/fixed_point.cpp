// Fixed-point sine and arctangent of the imaging library (angles in library
// units, 16384 = 180 degrees; values scaled by 32768), evaluated as odd
// polynomial series in integer arithmetic so every processor gives the same
// results.
#include "tvk/ipslib.h"

namespace tvk {
namespace {

// (a * b + 16384) / 32768, truncating toward zero like the fixed-point series.
int64_t MulFx(int64_t a, int64_t b) { return (a * b + 16384) / 32768; }

}  // namespace

IpsStatus IpsSinFx(IpsContext*, int32_t angle, int32_t* result) {
  if (!result || angle < -32768 || angle > 32768) return kIpsBadArgument;
  int64_t a = angle < 0 ? -int64_t{angle} : angle;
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

IpsStatus IpsAtan2Fx(IpsContext*, int32_t x, int32_t y, int32_t* result) {
  if (!result) return kIpsBadArgument;
  const int64_t ax = x < 0 ? -int64_t{x} : x;
  const int64_t ay = y < 0 ? -int64_t{y} : y;
  if (ax >= 32768 || ay >= 32768) {
    *result = 32769;
    return kIpsBadArgument;
  }
  if (ax == 0 && ay == 0) {
    *result = y;
    return kIpsBadArgument;
  }
  const bool steep = ay > ax;
  const int64_t t = steep ? ax * 32768 / ay : ay * 32768 / ax;
  int64_t p;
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
  const int64_t g = (p + 8192) / 16384;
  const int64_t e = (20861 * g + 131072) / 262144;
  int64_t r;
  if (y >= 0) r = x >= 0 ? (steep ? 8192 - e : e) : (steep ? 8192 + e : 16384 - e);
  else r = x < 0 ? (steep ? -8192 - e : e - 16384) : (steep ? e - 8192 : -e);
  *result = static_cast<int32_t>(r);
  return kIpsOk;
}

}  // namespace tvk
