// Skew measure, decision and rotation on the declared page (PrepPage()).
// The page buffer holds 32 blank rows above and below the image, which the
// imaging library's kernels use as their frame; the image's first and last
// word of every row serve as the left and right frame and are saved,
// cleared and restored around the kernels, so the kernels never see ink in
// the frame and the border comes back as it was.
#include "pageprep/skew_correct.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "pageprep/prep_flags.h"
#include "pageprep/prep_state.h"
#include "raster/rast_context.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

constexpr int32_t kFineResolution = 230;
constexpr int32_t kSkewMinSide = 128;
constexpr int32_t kSkewSampling = 4;
constexpr int kBitOrderLibrary = 1;

struct SkewState {
  bool measured = false;
  bool pending = false;
  bool upright = true;
  int32_t accumulated = 0;
} g_skew;

// The page buffer from its first margin row: the frame the kernels see.
struct FramedPage {
  uint8_t* bits;
  int32_t width, height, stride;
};

FramedPage Framed(const PrepPageImage& page) {
  return FramedPage{page.bits - static_cast<ptrdiff_t>(kIpsFrame) * page.bytesPerRow, page.bytesPerRow * 8,
                    page.rows + 2 * kIpsFrame, page.bytesPerRow};
}

// The first and last word of every image row; the margin rows are blank.
class SkewBorder {
 public:
  explicit SkewBorder(const PrepPageImage& page) : page_(page), saved_(2 * static_cast<size_t>(page.rows)) {
    for (int32_t y = 0; y < page.rows; ++y) {
      uint8_t* row = Row(y);
      std::memcpy(&saved_[2 * y], row, 4);
      std::memcpy(&saved_[2 * y + 1], row + page.bytesPerRow - 4, 4);
      std::memset(row, 0, 4);
      std::memset(row + page.bytesPerRow - 4, 0, 4);
    }
  }
  ~SkewBorder() {
    for (int32_t y = 0; y < page_.rows; ++y) {
      uint8_t* row = Row(y);
      std::memcpy(row, &saved_[2 * y], 4);
      std::memcpy(row + page_.bytesPerRow - 4, &saved_[2 * y + 1], 4);
    }
  }
  SkewBorder(const SkewBorder&) = delete;
  SkewBorder& operator=(const SkewBorder&) = delete;

 private:
  uint8_t* Row(int32_t y) const { return page_.bits + static_cast<size_t>(y) * page_.bytesPerRow; }
  const PrepPageImage& page_;
  std::vector<uint32_t> saved_;
};

// The page's words in the library's order while the bit-order state asks
// for it, and back.
void PageBitsSwap(const PrepPageImage& page) {
  if (StateVarGet(kStateRasterCodePath) != kBitOrderLibrary) return;
  IpsSwapRowBytes(RastIpsContext(), page.bits, page.bytesPerRow, page.rows);
}

int SkewThresholdSetting(const PrepPageImage& page) {
  const bool coarse = page.xResolution < kFineResolution || page.yResolution < kFineResolution ||
                      SettingGet(kSettingHeadersFirst) == 0;
  return coarse ? kSettingSkewThreshold : kSettingSkewThresholdFine;
}

bool SkewWorthCorrecting(int32_t angle, int32_t confidence, int threshold) {
  return std::abs(angle) > SettingGet(threshold) && confidence > SettingGet(kSettingSkewMeasure);
}

int SkewMeasure(uint32_t flags, int threshold) {
  StateVarSet(kStateSkewMeasure, 0);
  StateVarSet(kStateSkewAngle, 0);
  StateVarSet(kStateSkewConfidence, 0);
  int32_t angle = 0, confidence = 0;
  const int r = SkewDetect(&angle, &confidence);
  PipelineCheckpoint();
  if (r != 0) return r;
  StateVarSet(kStateSkewMeasure, angle);
  StateVarSet(kStateSkewAngle, angle);
  StateVarSet(kStateSkewConfidence, confidence);
  g_skew.measured = true;
  if ((flags & kPrepDeskew) && SkewWorthCorrecting(angle, confidence, threshold)) g_skew.pending = true;
  return 0;
}

}  // namespace

int SkewCorrect(uint32_t flags) {
  const PrepPageImage& page = PrepPage();
  const int threshold = SkewThresholdSetting(page);
  if (g_skew.measured && !g_skew.pending) {
    if (!(flags & kPrepDeskew)) return 0;
    if (!SkewWorthCorrecting(StateVarGet(kStateSkewAngle), StateVarGet(kStateSkewConfidence), threshold))
      return 0;
    g_skew.pending = true;
  }
  int result = 0;
  if (!g_skew.measured) result = SkewMeasure(flags, threshold);
  if (!g_skew.pending || result != 0) return result;
  if ((flags & kPrepOrientTurn) && !g_skew.upright) return 0;  // the rotation waits for the turn
  g_skew.pending = false;
  const int32_t angle = std::clamp(StateVarGet(kStateSkewAngle), -kSkewRotateLimit, kSkewRotateLimit);
  StateVarSet(kStateSkewAngle, angle);
  if (SkewRotate(angle, 0) != 0) return -1;
  StateVarSet(kStateSkewAngle, 0);
  return 1;
}

int SkewDetect(int32_t* angle, int32_t* confidence) {
  *angle = *confidence = 0;
  const PrepPageImage& page = PrepPage();
  if (!page.bits || page.width < kSkewMinSide || page.rows < kSkewMinSide) return 0;
  PageBitsSwap(page);
  IpsStatus s;
  {
    SkewBorder border(page);
    const FramedPage f = Framed(page);
    s = IpsSkewDetect(RastIpsContext(), f.bits, f.width, f.height, f.stride, kSkewSampling, angle, confidence,
                      page.xResolution, page.yResolution);
  }
  PageBitsSwap(page);
  return s == kIpsOk ? 0 : 1;
}

int SkewRotate(int32_t angle, int /*mode*/) {
  angle = std::clamp(angle, -kSkewRotateLimit, kSkewRotateLimit);
  if (angle == 0) return 0;
  const PrepPageImage& page = PrepPage();
  if (!page.bits) return 1;
  PageBitsSwap(page);
  IpsStatus s;
  {
    SkewBorder border(page);
    const FramedPage f = Framed(page);
    s = IpsDeskewRotate(RastIpsContext(), f.bits, f.width, f.height, f.stride, angle, 1, 0, page.xResolution,
                        page.yResolution);
  }
  PageBitsSwap(page);
  if (s != kIpsOk) return 1;
  g_skew.accumulated += angle;
  PagePrepDoneClear();
  StateVarSet(kStatePageRotation, angle);
  return 0;
}

bool SkewMeasured() { return g_skew.measured; }
void SkewMeasuredSet() { g_skew.measured = true; }
bool SkewPending() { return g_skew.pending; }
void SkewPendingSet() { g_skew.pending = true; }
void SkewPendingClear() { g_skew.pending = false; }

void SkewStateReset() {
  StateVarSet(kStateSkewMeasure, 0);
  StateVarSet(kStateSkewAngle, 0);
  StateVarSet(kStateSkewConfidence, 0);
  g_skew.measured = g_skew.pending = false;
}

int32_t PageRotationAccumulated() { return g_skew.accumulated; }
void PageRotationAccumulatedClear() { g_skew.accumulated = 0; }

bool PageUpright() { return g_skew.upright; }
void PageUprightSet() { g_skew.upright = true; }
void PageUprightClear() { g_skew.upright = false; }

}  // namespace tvk
