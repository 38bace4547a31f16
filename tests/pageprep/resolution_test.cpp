// Resolution classes of page preparation: the classes, work shifts and
// work resolutions of near-equal, allowed unequal and refused pairs, and
// the zone label map shifts that follow from them.
#include "pageprep/resolution.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

// One resolution pair with the expected return value, shared work state and label map shifts; why
// names the row in a failure message.
struct Case {
  const char* why;
  int32_t x, y;
  int result;
  WorkResolution work;
  int32_t mapX, mapY;
};

// In the accepted rows the work dpi is the real dpi shifted right, not the class: 320 >> 2 is 80
// although its class is 300. The map shift is one more than the work shift, so 600 dpi with shift
// 3 gets 4. Refused rows expect a default record and map shifts of 4.
const Case kCases[] = {
    {"300 dpi square pixels", 300, 300, 0, {300, 300, 75, 75, 2, 2}, 3, 3},
    {"300 x 320 is near-equal: both class 300", 300, 320, 0, {300, 300, 75, 80, 2, 2}, 3, 3},
    {"200 x 400 keeps both classes with shifts 2", 200, 400, 0, {200, 400, 50, 100, 2, 2}, 3, 3},
    {"400 x 200 likewise", 400, 200, 0, {400, 200, 100, 50, 2, 2}, 3, 3},
    {"100 x 200 halves only y", 100, 200, 0, {100, 200, 100, 100, 0, 1}, 1, 2},
    {"200 x 100 halves only x", 200, 100, 0, {200, 100, 100, 100, 1, 0}, 2, 1},
    {"100 dpi is the finest level itself", 100, 100, 0, {100, 100, 100, 100, 0, 0}, 1, 1},
    {"200 dpi", 200, 200, 0, {200, 200, 100, 100, 1, 1}, 2, 2},
    {"600 dpi takes shift 3 and map shift 4", 600, 600, 0, {600, 600, 75, 75, 3, 3}, 4, 4},
    {"400 dpi shares the 300 shifts", 400, 400, 0, {400, 400, 100, 100, 2, 2}, 3, 3},
    {"near-equal tie: x takes the y class", 240, 260, 0, {300, 300, 60, 65, 2, 2}, 3, 3},
    {"300 x 600 is refused", 300, 600, -1, {}, 4, 4},
    {"100 x 300 is refused", 100, 300, -1, {}, 4, 4},
    {"below 70 dpi is refused", 60, 60, -1, {}, 4, 4},
    {"above 900 dpi is refused", 1000, 1000, -1, {}, 4, 4},
    {"70 and 900 are the limits", 70, 70, 0, {100, 100, 70, 70, 0, 0}, 1, 1},
};

TEST(Resolution, ClassesShiftsAndMapShiftsOfEveryPairKind) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ResolutionNormalize(c.x, c.y), c.result);
    // The state outlives the call, so a refused pair must also replace what the row before it
    // left: 300 x 600 follows a row with class 300.
    const WorkResolution& w = ResolutionState();
    EXPECT_EQ(w.xClass, c.work.xClass);
    EXPECT_EQ(w.yClass, c.work.yClass);
    EXPECT_EQ(w.xDpi, c.work.xDpi);
    EXPECT_EQ(w.yDpi, c.work.yDpi);
    EXPECT_EQ(w.xShift, c.work.xShift);
    EXPECT_EQ(w.yShift, c.work.yShift);
    int32_t mx = 0, my = 0;
    ResolutionReduction(&mx, &my);
    EXPECT_EQ(mx, c.mapX);
    EXPECT_EQ(my, c.mapY);
  }
}

}  // namespace
}  // namespace tvk
