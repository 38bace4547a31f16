// Skew of the page: measured once per page (kStateSkewMeasure,
// kStateSkewAngle and kStateSkewConfidence),
// corrected by rotating the page image in place when the set-up asks for
// deskew and the angle and confidence pass the settings' thresholds
// (kStatePageRotation then holds the angle applied), and the upright flag of the
// orientation test. Angles are in the imaging library's unit: 16384 = 180
// degrees; a rotation is limited to +-910 (about 10 degrees).
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr int32_t kSkewRotateLimit = 910;

// The skew step of a set-up or preprocessing call with its flags word:
// measures once per page and, with kPrepDeskew, rotates when the angle
// exceeds the threshold (kSettingSkewThreshold, or kSettingSkewThresholdFine
// with kSettingHeadersFirst at 230 dpi and above) and the confidence
// exceeds kSettingSkewMeasure. A pending rotation waits while
// kPrepOrientTurn is set on a page not found upright. 1 page rotated, 0
// nothing rotated, -1 the rotation failed (the page is left as it was).
int SkewCorrect(uint32_t flags);
// The page's skew angle and confidence; a page under 128 pixels on a side
// gives 0 and 0. 0, or 1 when the measure fails.
int SkewDetect(int32_t* angle, int32_t* confidence);
// Rotates the page image in place by the angle clamped to +-910 (0 does
// nothing); adds it to the accumulated rotation, clears pipeline done and
// sets kStatePageRotation. 0, or 1 when the rotation fails.
int SkewRotate(int32_t angle, int mode);

bool SkewMeasured();
void SkewMeasuredSet();
bool SkewPending();
void SkewPendingSet();
void SkewPendingClear();
// kStateSkewMeasure, kStateSkewAngle and kStateSkewConfidence = 0,
// measured and pending cleared.
void SkewStateReset();
// The sum of the rotations applied to the page since it was declared.
int32_t PageRotationAccumulated();
void PageRotationAccumulatedClear();

// The upright flag of the orientation test (1 until a test finds the page
// turned).
bool PageUpright();
void PageUprightSet();
void PageUprightClear();

}  // namespace tvk
