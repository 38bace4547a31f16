// The flags word of page preparation: each bit selects a pass of the image
// set-up or of the page pipeline; the preprocessing step of every page uses
// kPrepPreprocessWord. The passes answer 0 or one of the pass results below,
// which the dispatcher maps to engine codes (PagePrepResultMap).
#pragma once

#include <cstdint>

namespace tvk {

enum PagePrepFlags : uint32_t {
  kPrepRepair = 0x1,               // broken-print repair of the page image
  kPrepStrokeVariant = 0x2,        // second band pass clears the page under pictures
  kPrepZoning = 0x4,               // automatic zoning and the layout pass
  kPrepTurnQuarterA = 0x8,         // quarter turn, one direction
  kPrepTurnQuarterB = 0x10,        // quarter turn, the other direction
  kPrepTurnHalf = 0x20,            // half turn
  kPrepTopBandClass3 = 0x40,       // top-band search with page class 3; print quality 3
  kPrepOrientTest = 0x80,          // orientation test without automatic turn
  kPrepInvert = 0x100,             // invert the page image
  kPrepAltPasses = 0x200,          // alternative elements and mask rules
  kPrepDarkTest = 0x800,           // dark-page test only
  kPrepOrientTurn = 0x1000,        // orientation test with automatic turn and re-run
  kPrepDeskew = 0x2000,            // automatic deskew
  kPrepDarkInvert = 0x4000,        // dark-page test, invert when dark
  kPrepBrokenTest = 0x8000,        // broken-print test, re-run with repair when it fires
  kPrepClassQuality = 0x20000,     // page class decides print-quality mode 3
  kPrepClassTopBand = 0x40000,     // page class decides the top-band search
  kPrepPreprocess = 0x80000,       // no pass of its own: part of the preprocessing word
  kPrepPictureAux = 0x100000,      // picture segmentation with the auxiliary mask
  kPrepReverseVideo = 0x200000,    // reverse-video search
  kPrepRegionStats = 0x400000,     // region image statistics without zoning
  kPrepSkipPageChecks = 0x800000,  // no page checks after zoning
};

// The word of the preprocessing step: reverse video and the mask passes,
// skew measured but not corrected.
inline constexpr uint32_t kPrepPreprocessWord = kPrepPreprocess | kPrepReverseVideo;
// Any of these bits makes the dispatcher run the page pipeline.
inline constexpr uint32_t kPrepPipelineBits =
    kPrepStrokeVariant | kPrepZoning | kPrepTopBandClass3 | kPrepOrientTest | kPrepAltPasses |
    kPrepOrientTurn | kPrepBrokenTest | kPrepClassQuality | kPrepClassTopBand | kPrepPreprocess |
    kPrepPictureAux | kPrepReverseVideo | kPrepRegionStats;
static_assert(kPrepPipelineBits == 0x7e92c6);
// The set-up word of the module's road, run once the page is acquired when
// the host's recognition flag is non-zero: the dark-page test with
// inversion, the broken-print test with repair when it fires, the
// orientation test with the automatic turn, and deskew. The road adds
// kPrepZoning when the host handed over no user zones, and leaves out
// kPrepOrientTurn when it did (the host's zones fix the page's frame).
inline constexpr uint32_t kPrepSetupWord = kPrepDarkInvert | kPrepBrokenTest | kPrepOrientTurn | kPrepDeskew;
// The turn bits of the image set-up.
inline constexpr uint32_t kPrepTurnBits = kPrepTurnQuarterA | kPrepTurnQuarterB | kPrepTurnHalf;

// Results of the page passes.
enum PrepResult : int {
  kPrepOk = 0,
  kPrepUnsupported = -1,  // resolution or page geometry not supported
  kPrepNoMemory = -2,
  kPrepBadBand = -9,        // the band loop has no label-map level to reduce to
  kPrepOutlineFailed = -7,  // an outline could not be painted
  kPrepNotReady = -11,      // the previous dispatch failed and nothing re-initialised
  kPrepNoPagePart = -12,
};

// The engine code of a pass result: 0, -810 unsupported, -130 no memory,
// -250, -600, and -800 for every other failure (among them not ready).
int PagePrepResultMap(int passResult);

}  // namespace tvk
