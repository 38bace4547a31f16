// Page image steps: the declaration of the page image with the margined
// page buffer, acquisition strip by strip through a stream, preprocessing,
// recognition of every page part and the image set-up request; and the two
// services through which page preparation describes a re-laid-out image.
//
// The page buffer holds [margin][page][margin][extra]: 32 rows of the wider
// of page width and page rows above and below the page, so that whole-page
// kernels find a white frame, and room for rows padded to 32 afterwards.
#pragma once

#include <cstdint>

#include "tvk/defines.h"
#include "tvk/streams.h"

namespace tvk {

// One part of the page image; its first sixteen fields are also the image
// parameter block that page preparation exchanges.
struct PagePart {
  uint8_t* start;       // first byte of the part's image
  uint8_t* writePos;    // end of the data read so far
  uint8_t* readStart;   // copy of start
  void* decoderBuffer;  // the input decoder's work buffer
  int32_t bytesToRead;  // still to read for this part
  int32_t rows;         // rows in the buffer
  int32_t bytesPerRow;
  int32_t width;      // pixels
  intptr_t carried8;  // carried along for page preparation
  int32_t left, top;  // offsets
  int32_t moreParts;  // 0 or 1
  intptr_t carried12, carried13;
  int32_t decoderPhase;  // the input decoder's phase (1: it sets up on its next call)
  int32_t depth;         // 0 records, 1 one bit per pixel
  PagePart* next;
  uint32_t flags;  // kPartAcquired, kPartRecognised
};

enum PagePartFlags : uint32_t {
  kPartAcquired = 0x1,
  kPartRecognised = 0x4,
  kPartRecognisedNow = 0x10,  // state flags word: a part was recognised in this step
};

// The page image state (one per engine), zeroed by AcqStateClear.
struct PageImageState {
  int imagePool, acqPool;
  int32_t present, inputFormat, inputBytesPerRow, inputFlag;
  int32_t stripRows, stripRowsLeft;
  int32_t declXResolution, declYResolution;
  int32_t workXResolution, workYResolution;
  int32_t pageWidth, pageRows, declaredRows;
  int32_t depth, xOffset, yOffset;
  int32_t zoneValue1, zoneValue2;
  int32_t bytesPerRow;
  int32_t partRows;  // rows of one page part (the computed strip rows)
  uint8_t* buffer;
  size_t bufferSize;
  size_t pageBytes, partBytes, availableBytes, marginBytes, extraBytes;
  size_t bytesLeft;  // of the page still to acquire
  int32_t partCount;
  PagePart builtIn;  // its flags are the state's flags word
  PagePart* first;
  PagePart* current;
};

// The page image state (read-only for other steps and for tests).
const PageImageState& PageState();
// Working resolution 0.
void PageSizeReset();
// Makes the "image" and "Acquistion" pools; 0 or kErrNoMemory.
EngineCode AcqPoolsInit();
// True when the declared x or y resolution is below 230.
bool PageIsLowResolution();
// Test setting, kept across pages: at most rows rows to a page part of a
// 1-bit page read top down (0, the default: the page is one part), so that
// such a page is acquired in several parts.
void PagePartRowsLimit(int32_t rows);
// A new page buffer of n bytes from the image pool; 0 or kErrNoMemory.
EngineCode PageBufferAlloc(size_t n);
// Frees the page buffer and clears kStImageAcquired.
void PageBufferFree();
// Frees the buffer and the page parts, zeroes the state (keeping the
// pools) and resets the "Acquistion" pool.
void AcqStateClear();

// API step (kGuardImageLoad): declares the page image and lays out the buffer.
// kErrInvalidArgument for a bad declaration (including rows shorter than (width + 7) / 8
// bytes), kErrNoMemory without buffer, kErrNoDictContext without dictionary context, kErrNoPageImage when
// present is 0. On failure no page stays declared.
EngineCode PageImageLoad(int32_t present, int32_t inputFormat, int32_t xResolution, int32_t yResolution,
                         int32_t xOffset, int32_t yOffset, int32_t rows, int32_t width, int32_t depth,
                         int32_t inputBytesPerRow, int32_t unused, int32_t stripRows, int32_t zoneValue1,
                         int32_t zoneValue2, int32_t flags);
// API step (kGuardAcquire), one read step: reads rows through the stream into
// the current part. *status gets 0x1 when the input ended and 0x2 when a
// strip was completed; call again while neither the page is acquired nor
// an error came back. kErrImageAcquired after the page was acquired, kErrImageData bad input,
// kErrNoImage when the input ended before any row, kErrNoMemory without label map; a
// failure resets the parts and leaves the page not acquired.
EngineCode PageAcquire(const StreamCallbacks* in, int32_t* status);
// API step (kGuardPreprocess): page preparation on an acquired 1-bit page, then
// PagePreprocessRun.
EngineCode PagePreprocess(int32_t mode);
// Image mode (kSettingImageMode), recogniser readiness and kStPreprocessed; 0 or kErrNoMemory.
EngineCode PagePreprocessRun(int32_t mode);
// API step (kGuardRecognizeAll): recognises every acquired page part; kErrNoLanguageData without
// language data, else the first failing run's code.
EngineCode PageRecognizeAll();
// API step (kGuardImageModeSet): runs the image set-up pipeline on the page.
EngineCode ImageModeSet(int32_t mode);
// Fills block with the values widened by 32 margin rows above and below.
void ImageParamBlockMake(PagePart* block, const PagePart& values);
// Takes the page geometry from a re-laid-out image parameter block; flags
// 0x8 or 0x10 swap the working resolutions, 0x20 drops the extra bytes.
void PageGeometrySet(const PagePart& block, uint32_t flags);

}  // namespace tvk
