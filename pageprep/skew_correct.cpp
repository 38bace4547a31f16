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

// While it lives, the page's words are in the library's order (when the
// bit-order state asks for it) and the first and last word of every image
// row are saved and cleared; the margin rows are blank.
class KernelView {
 public:
  explicit KernelView(const PrepPageImage& page) : page_(page), saved_(2 * static_cast<size_t>(page.rows)) {
    Swap();
    for (int32_t y = 0; y < page.rows; ++y) {
      uint8_t* row = Row(y);
      std::memcpy(&saved_[2 * y], row, 4);
      std::memcpy(&saved_[2 * y + 1], row + page.bytesPerRow - 4, 4);
      std::memset(row, 0, 4);
      std::memset(row + page.bytesPerRow - 4, 0, 4);
    }
  }
  ~KernelView() {
    for (int32_t y = 0; y < page_.rows; ++y) {
      uint8_t* row = Row(y);
      std::memcpy(row, &saved_[2 * y], 4);
      std::memcpy(row + page_.bytesPerRow - 4, &saved_[2 * y + 1], 4);
    }
    Swap();
  }
  KernelView(const KernelView&) = delete;
  KernelView& operator=(const KernelView&) = delete;

 private:
  uint8_t* Row(int32_t y) const { return page_.bits + static_cast<size_t>(y) * page_.bytesPerRow; }
  void Swap() const {
    if (StateVarGet(kStateRasterCodePath) == kBitOrderLibrary)
      IpsSwapRowBytes(RastIpsContext(), page_.bits, page_.bytesPerRow, page_.rows);
  }
  const PrepPageImage& page_;
  std::vector<uint32_t> saved_;
};

bool Measurable(const PrepPageImage& page) {
  return page.bits && page.width >= kSkewMinSide && page.rows >= kSkewMinSide;
}

// The kernels on a page held in a KernelView.
int DetectInView(const PrepPageImage& page, int32_t* angle, int32_t* confidence) {
  *angle = *confidence = 0;
  if (!Measurable(page)) return 0;
  const FramedPage f = Framed(page);
  return IpsSkewDetect(RastIpsContext(), f.bits, f.width, f.height, f.stride, kSkewSampling, angle,
                       confidence, page.xResolution, page.yResolution) == kIpsOk
             ? 0
             : 1;
}

int RotateInView(const PrepPageImage& page, int32_t angle) {
  angle = std::clamp(angle, -kSkewRotateLimit, kSkewRotateLimit);
  if (angle == 0) return 0;
  const FramedPage f = Framed(page);
  if (IpsDeskewRotate(RastIpsContext(), f.bits, f.width, f.height, f.stride, angle, 1, 0, page.xResolution,
                      page.yResolution) != kIpsOk)
    return 1;
  g_skew.accumulated += angle;
  PagePrepDoneClear();
  StateVarSet(kStatePageRotation, angle);
  return 0;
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
  const int r = DetectInView(PrepPage(), &angle, &confidence);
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
  if (!page.bits) return 0;
  KernelView view(page);
  int result = 0;
  if (!g_skew.measured) result = SkewMeasure(flags, threshold);
  if (!g_skew.pending || result != 0) return result;
  if ((flags & kPrepOrientTurn) && !g_skew.upright) return 0;  // the rotation waits for the turn
  g_skew.pending = false;
  const int32_t angle = std::clamp(StateVarGet(kStateSkewAngle), -kSkewRotateLimit, kSkewRotateLimit);
  StateVarSet(kStateSkewAngle, angle);
  if (RotateInView(page, angle) != 0) return -1;
  StateVarSet(kStateSkewAngle, 0);
  return 1;
}

int SkewDetect(int32_t* angle, int32_t* confidence) {
  const PrepPageImage& page = PrepPage();
  *angle = *confidence = 0;
  if (!Measurable(page)) return 0;
  KernelView view(page);
  return DetectInView(page, angle, confidence);
}

int SkewRotate(int32_t angle, int /*mode*/) {
  const PrepPageImage& page = PrepPage();
  if (!page.bits) return 1;
  KernelView view(page);
  return RotateInView(page, angle);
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
