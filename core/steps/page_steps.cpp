// Page image steps: declaration and buffer layout, acquisition part by part
// and strip by strip, preprocessing, recognition of the parts, the image
// set-up request and the geometry services of page preparation.
#include "core/steps/page_steps.h"

#include <algorithm>
#include <cstring>

#include "blocks/block_services.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/run_steps.h"
#include "doc/doc_services.h"
#include "lang/lang_services.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/stroke_class.h"
#include "raster/img_decode.h"
#include "recog/recog_services.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

enum Status : int32_t { kStatusInputEnded = 0x1, kStatusStripDone = 0x2 };
constexpr int32_t kFormatLast = 13;
constexpr int32_t kFormatBigStrips = 9;
constexpr size_t kBigStripBytes = 0x100000;
constexpr int32_t kRecordBytes = 12;
constexpr uint32_t kPreprocessClears = kPartRecognised | kPartRecognisedNow;

PageImageState g_page;
DecodeTarget g_decode;  // the input decoder's view of the part being read
int32_t g_partRowsLimit = 0;

size_t RoundUp32(int32_t v) { return (static_cast<size_t>(v) + 31) / 32 * 32; }

bool IsRawFormat(int32_t format) { return format == 6 || format == 7 || format == 13; }

// Frees the records of a chain of several parts (the built-in record is
// not one of them); the built-in record becomes the only part.
void PagePartsFree() {
  for (PagePart* p = g_page.first; p && p != &g_page.builtIn;) {
    PagePart* next = p->next;
    MemFree(p);
    p = next;
  }
  g_page.first = g_page.current = g_page.partCount > 0 ? &g_page.builtIn : nullptr;
  g_page.partCount = std::min(g_page.partCount, 1);
}

void AcqReset() {
  PagePartsFree();
  g_page.builtIn = PagePart{};
  g_page.first = g_page.current = nullptr;
  g_page.partCount = 0;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageDeclared | kStAcquiring | kStImageSetup));
}

bool Validate(int32_t present, int32_t format, int32_t xRes, int32_t yRes, int32_t xOffset, int32_t yOffset,
              int32_t rows, int32_t width, int32_t depth, int32_t inputBytesPerRow, int32_t stripRows,
              int32_t zone1, int32_t zone2) {
  if (present != 0 && present != 1) return false;
  if (format < 0 || format > kFormatLast || xRes < 1 || yRes < 1) return false;
  if (rows < 1 || width < 1 || xOffset < 0 || xOffset > width || yOffset < 0 || yOffset > rows) return false;
  if (depth != 0 && depth != 1) return false;
  // Whole pixels: a row of width pixels needs (width + 7) / 8 bytes; raw
  // rows longer than the engine's row stride would overrun the page buffer.
  if (inputBytesPerRow < (depth == 1 ? (width + 7) / 8 : width / 8)) return false;
  if (depth == 1 && IsRawFormat(format) && inputBytesPerRow > static_cast<int32_t>(RoundUp32(width) / 8))
    return false;
  if (stripRows < 0 || stripRows > rows) return false;
  return zone1 >= 0 && zone2 >= zone1;
}

// The working and the kept declared resolution; the document page header
// takes them with the page size (PageDocGeometrySet).
void PageResolutionSet(int32_t xRes, int32_t yRes) {
  g_page.workXResolution = g_page.declXResolution = xRes;
  g_page.workYResolution = g_page.declYResolution = yRes;
}

// The document page header: the page's resolution and size as the page
// now stands (after a quarter turn too, so that the writers' page sizes
// and unit conversions follow the turned page).
void PageDocGeometrySet() {
  DocPageVarsSet(
      DocPageVars{g_page.workXResolution, g_page.workYResolution, g_page.pageWidth, g_page.pageRows, 0, 0});
}

void PageGeometryDeclare(int32_t xRes, int32_t yRes, int32_t xOffset, int32_t yOffset, int32_t rows,
                         int32_t width, int32_t depth, int32_t zone1, int32_t zone2) {
  PageResolutionSet(xRes, yRes);
  g_page.depth = depth;
  g_page.pageWidth = width;
  g_page.xOffset = xOffset;
  g_page.pageRows = g_page.declaredRows = rows;
  g_page.yOffset = yOffset;
  g_page.zoneValue1 = zone1;
  g_page.zoneValue2 = zone2;
  StateVarSet(kStateDeclareReset21, 0);
  g_page.bytesPerRow = depth == 1 ? static_cast<int32_t>(RoundUp32(width) / 8) : kRecordBytes;
  PageDocGeometrySet();
}

void StripSizesCompute() {
  const int32_t side = std::max(g_page.pageWidth, g_page.pageRows);
  const size_t sideWords = RoundUp32(side) / 32 * 4;
  g_page.marginBytes = sideWords * 32;
  if (g_page.inputFormat == kFormatBigStrips) {
    g_page.pageBytes = g_page.partBytes = kBigStripBytes;
    g_page.extraBytes = 0;
    return;
  }
  // Bottom-up rows fill the page from its end, and records are read in one
  // go, so only a 1-bit page read top down is taken in several parts.
  g_page.partRows = g_page.declaredRows;
  if (g_partRowsLimit > 0 && g_page.depth == 1 && g_page.inputFormat != kImgRawBottomUp)
    g_page.partRows = std::min(g_page.partRows, g_partRowsLimit);
  g_page.pageBytes = static_cast<size_t>(g_page.bytesPerRow) * static_cast<size_t>(g_page.declaredRows);
  g_page.partBytes = static_cast<size_t>(g_page.bytesPerRow) * static_cast<size_t>(g_page.partRows);
  const size_t padW = RoundUp32(g_page.pageWidth) - static_cast<size_t>(g_page.pageWidth);
  const size_t padH = RoundUp32(g_page.pageRows) - static_cast<size_t>(g_page.pageRows);
  g_page.extraBytes = std::max(padW, padH) * sideWords;
}

int PageBufferLayout() {
  const size_t needed = g_page.extraBytes + 2 * g_page.marginBytes + g_page.pageBytes;
  if (g_page.bufferSize < needed) {
    PageBufferFree();
    if (int e = PageBufferAlloc(needed); e != kOk) return e;
  }
  g_page.availableBytes = std::min(g_page.bufferSize - 2 * g_page.marginBytes, g_page.pageBytes);
  return kOk;
}

// The decoder's target for a part: its image from the part's start, its
// bytes to read as the free bytes; the decoder's phase and state carry on
// from the part before.
void DecodeTargetSet(const PagePart& part) {
  g_decode.base = g_decode.writePos = g_decode.rowStart = part.start;
  g_decode.freeBytes = part.bytesToRead;
  g_decode.rowsWritten = 0;
  g_decode.moreInput = part.moreParts;
}

// The chain of count parts, copies of the built-in record, the k-th
// starting k - 1 part sizes after the page start; 0 or kErrNoMemory.
int PagePartsChain(int32_t count) {
  const PagePart& b = g_page.builtIn;
  PagePart** link = &g_page.first;
  for (int32_t k = 0; k < count; ++k) {
    auto* part = static_cast<PagePart*>(MemAlloc(sizeof(PagePart)));
    if (!part) return kErrNoMemory;
    *part = b;
    part->start = part->writePos = part->readStart = b.start + static_cast<size_t>(k) * g_page.partBytes;
    part->next = nullptr;
    part->flags = 0;
    *link = part;
    link = &part->next;
    ++g_page.partCount;
  }
  g_page.first->bytesToRead = static_cast<int32_t>(g_page.partBytes);
  g_page.first->moreParts = count > 1;
  return kOk;
}

// Lays the buffer out: the built-in record covers the whole page; a page
// of one part has the built-in record as that part, a larger one a chain
// of part records.
int PagePartsBuild() {
  if (int e = PageBufferLayout(); e != kOk) return e;
  std::memset(g_page.buffer, 0, g_page.bufferSize);
  PagePart& b = g_page.builtIn;
  b.start = b.writePos = b.readStart = g_page.buffer + g_page.marginBytes;
  b.bytesPerRow = g_page.bytesPerRow;
  b.width = g_page.pageWidth;
  b.left = g_page.xOffset;
  b.top = g_page.yOffset;
  b.depth = g_page.depth;
  b.decoderPhase = kImgPhaseFirst;
  b.bytesToRead = static_cast<int32_t>(g_page.pageBytes);
  g_page.bytesLeft = g_page.pageBytes;
  const int32_t count =
      g_page.partBytes > 0
          ? static_cast<int32_t>((g_page.availableBytes + g_page.partBytes - 1) / g_page.partBytes)
          : 1;
  if (count <= 1) {
    g_page.partCount = 1;
    g_page.first = &b;
  } else if (int e = PagePartsChain(count); e != kOk) {
    return e;
  }
  g_page.current = g_page.first;
  g_decode = DecodeTarget{};
  g_decode.stride = b.bytesPerRow;
  g_decode.width = static_cast<uint16_t>(b.width);
  g_decode.phase = kImgPhaseFirst;
  g_decode.bitsPerPixel = b.depth;
  DecodeTargetSet(*g_page.first);
  return kOk;
}

// Readies the part after the finished one: it starts where the finished
// one stopped writing, reads at most a part's bytes of what is left, lies
// a part's rows further down, and says whether parts and bytes remain
// beyond it.
void PagePartNext(const PagePart& finished) {
  PagePart* next = finished.next;
  if (!next) return;
  PagePart* after = next->next;
  *next = finished;
  next->next = after;
  next->flags = 0;
  next->start = next->writePos = next->readStart = finished.writePos;
  next->rows = 0;
  next->bytesToRead = static_cast<int32_t>(std::min(g_page.partBytes, g_page.bytesLeft));
  next->top = finished.top + g_page.partRows;
  next->moreParts = after && g_page.bytesLeft > static_cast<size_t>(next->bytesToRead);
  DecodeTargetSet(*next);
}

// The built-in record becomes the page's only part, covering the rows
// that were read; the part records of a page read in several parts go.
void PagePartsSingle() {
  if (g_page.first == &g_page.builtIn || !g_page.first) return;
  PagePart& b = g_page.builtIn;
  b.rows = g_page.declaredRows;
  b.writePos = b.start + static_cast<size_t>(b.bytesPerRow) * static_cast<size_t>(b.rows);
  b.bytesToRead = 0;
  b.moreParts = 0;
  b.decoderBuffer = nullptr;
  b.decoderPhase = g_decode.phase;
  PagePartsFree();
}

int AcqReadRecords(PagePart* part, const StreamCallbacks* in) {
  int total = 0;
  while (part->bytesToRead >= kRecordBytes) {
    if (in->read(part->writePos, kRecordBytes, 1, in->handle) < 1) break;
    part->writePos += kRecordBytes;
    part->bytesToRead -= kRecordBytes;
    total += kRecordBytes;
  }
  g_page.bytesLeft = static_cast<size_t>(total);
  part->bytesToRead = 0;
  return total;
}

// Decodes rows of the input into the part; bytes written or a negative code.
int AcqReadRows(PagePart* part, const StreamCallbacks* in) {
  if (g_page.depth == 0) return AcqReadRecords(part, in);
  DecodeTarget& t = g_decode;
  const int r = ImgDecodeRows(&t, g_page.inputFormat, g_page.inputBytesPerRow, &g_page.stripRowsLeft, in,
                              g_page.inputFlag, g_page.acqPool);
  part->decoderBuffer = t.state;
  part->decoderPhase = t.phase;
  if (r < 0) return r;
  part->writePos = t.writePos;
  part->rows = t.rowsWritten;
  part->bytesToRead = t.freeBytes;
  return r;
}

// One read step on the current part: true when the input is finished.
int AcqReadStep(PagePart* part, const StreamCallbacks* in, int32_t* status, bool* finished) {
  const int r = AcqReadRows(part, in);
  if (r < 0) return r;
  const size_t got = static_cast<size_t>(r);
  const bool atEnd = in->eof(in->handle) != 0;
  *finished = (atEnd && got == 0) || got >= g_page.bytesLeft || (atEnd && g_page.depth == 0);
  if (got > 0 && (g_page.stripRowsLeft == 0 || got >= g_page.bytesLeft)) {
    g_page.stripRowsLeft = g_page.stripRows;
    *status |= kStatusStripDone;
  }
  const size_t rowsIn = static_cast<size_t>(part->writePos - g_page.builtIn.start) / g_page.bytesPerRow;
  g_page.bytesLeft -= std::min(got, g_page.bytesLeft);
  if (*finished) {
    if (atEnd) ImgDecodeClose(&g_decode, g_page.inputFormat, g_page.acqPool);
    g_page.bytesLeft = 0;
    g_page.declaredRows = static_cast<int32_t>(rowsIn);
    part->decoderPhase = g_decode.phase;
    *status |= kStatusInputEnded;
  }
  part->bytesToRead =
      static_cast<int32_t>(std::min(static_cast<size_t>(part->bytesToRead), g_page.bytesLeft));
  return kOk;
}

// The page as page preparation reads it: the declared rows of the page's
// one part, with the buffer's blank margin rows around them.
PrepPageImage PrepImageOfPage() {
  const size_t margins = 2 * g_page.marginBytes;
  return PrepPageImage{g_page.builtIn.start,
                       g_page.pageWidth,
                       g_page.declaredRows,
                       g_page.bytesPerRow,
                       g_page.declXResolution,
                       g_page.declYResolution,
                       g_page.partCount > 1,
                       g_page.bufferSize > margins ? g_page.bufferSize - margins : 0,
                       static_cast<int32_t>(g_page.marginBytes / 32)};
}

EngineCode AcqFail(int code) {
  ImgDecodeClose(&g_decode, g_page.inputFormat, g_page.acqPool);
  AcqReset();
  PoolReset(g_page.acqPool);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageAcquired | kStAcquiring));
  return ToEngineCode(code);
}

}  // namespace

const PageImageState& PageState() { return g_page; }

void PageSizeReset() { g_page.workXResolution = g_page.workYResolution = 0; }

EngineCode AcqPoolsInit() {
  g_page.imagePool = PoolCreate("image", kPoolImage | kPoolVariable, -1, -1, -1, NoOpHook);
  g_page.acqPool = PoolCreate("Acquistion", kPoolVariable, 0, -1, 1, nullptr);
  return g_page.imagePool && g_page.acqPool ? kOk : kErrNoMemory;
}

bool PageIsLowResolution() {
  return ImageModeForResolution(g_page.declXResolution, g_page.declYResolution) == kImageModeLowResolution;
}

EngineCode PageBufferAlloc(size_t n) {
  g_page.buffer = static_cast<uint8_t*>(PoolAlloc(g_page.imagePool, n));
  g_page.bufferSize = g_page.buffer ? n : 0;
  return g_page.buffer ? kOk : kErrNoMemory;
}

void PageBufferFree() {
  MemFree(g_page.buffer);
  g_page.buffer = nullptr;
  g_page.bufferSize = 0;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageAcquired));
}

void PagePartRowsLimit(int32_t rows) { g_partRowsLimit = std::max(rows, 0); }

void AcqStateClear() {
  PagePartsFree();
  PageBufferFree();
  const int imagePool = g_page.imagePool, acqPool = g_page.acqPool;
  g_page = PageImageState{};
  g_decode = DecodeTarget{};
  g_page.imagePool = imagePool;
  g_page.acqPool = acqPool;
  PoolReset(acqPool);
}

EngineCode PageImageLoad(int32_t present, int32_t inputFormat, int32_t xResolution, int32_t yResolution,
                         int32_t xOffset, int32_t yOffset, int32_t rows, int32_t width, int32_t depth,
                         int32_t inputBytesPerRow, int32_t, int32_t stripRows, int32_t zoneValue1,
                         int32_t zoneValue2, int32_t flags) {
  if (int e = ApiGuard(kGuardImageLoad); e != kOk) return ToEngineCode(e);
  int result = kOk;
  if (!Validate(present, inputFormat, xResolution, yResolution, xOffset, yOffset, rows, width, depth,
                inputBytesPerRow, stripRows, zoneValue1, zoneValue2))
    result = kErrInvalidArgument;
  if (result == kOk) {
    PoolReset(g_page.acqPool);
    g_page.present = present;
    g_page.inputFormat = inputFormat;
    g_page.inputBytesPerRow = inputBytesPerRow;
    g_page.inputFlag = flags & 1;
    RegionDeleteAutoOfKind(kRegionKindUserZone);
    RegionDeleteAutoOfKind(kRegionKindPicture);
    DocModelClear();
    PagePrepFreeAll();
    ImageSetupSucceededClear();
    RuleSegmentsFree();
    AcqReset();
    if (ImLifePoolCreate() == 0) result = kErrNoMemory;
  }
  if (result == kOk) {
    StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageAcquired | kStLayoutDone));
    StateVarSet(kStateOrientation, 0);
    StateVarSet(kStateDeclareReset20, 0);
    // A strip height of 0 reads the page as one strip.
    g_page.stripRows = g_page.stripRowsLeft = stripRows > 0 ? stripRows : rows;
    PageGeometryDeclare(xResolution, yResolution, xOffset, yOffset, rows, width, depth, zoneValue1,
                        zoneValue2);
    StripSizesCompute();
    result = PagePartsBuild();
  }
  if (result == kOk) result = SelectMpdContext(g_page.workXResolution, g_page.workYResolution);
  if (result == kOk) {
    PagePrepPageStart(PrepImageOfPage());
    PageFrameSet(g_page.pageWidth, g_page.pageRows);
    BlockDecompParamsInit(g_page.workXResolution, g_page.workYResolution);
    PageSpanAllocatorCreate(g_page.builtIn.start, g_page.bytesPerRow, g_page.pageWidth, g_page.pageRows,
                            g_page.workXResolution, g_page.workYResolution);
    StripBufferAlloc(std::max(width, rows));
    SettingSet(kSettingImageMode, kImageModeNormal);
    StateVarSet(kStateStrokeClass, 0);
    StateVarSet(kStateWordVar, static_cast<int32_t>(kStImageDeclared));
    if (g_page.present == 0) result = kErrNoPageImage;
  }
  if (result != kOk) StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageDeclared));
  PageSplitReset();
  return ToEngineCode(result);
}

EngineCode PageAcquire(const StreamCallbacks* in, int32_t* status) {
  if (StateWord() & kStImageAcquired) return kErrImageAcquired;
  if (int e = ApiGuard(kGuardAcquire); e != kOk) return ToEngineCode(e);
  if (!in || !status || !g_page.current) return kErrInvalidArgument;
  *status = 0;
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStAcquiring));
  PagePart* part = g_page.current;
  bool finished = false;
  if (int e = AcqReadStep(part, in, status, &finished); e != kOk) return AcqFail(e);
  if (part->bytesToRead > 0 && !finished) return kOk;
  part->flags |= kPartAcquired;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStAcquiring));
  g_page.current = part->next;
  if (g_page.bytesLeft > 0) {
    PagePartNext(*part);
    return kOk;
  }
  g_page.builtIn.flags = kPartAcquired;
  if (g_page.declaredRows == 0) return AcqFail(kErrNoImage);
  if (ZoneMapCreate() != 0) return AcqFail(kErrNoMemory);
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStImageAcquired));
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageDeclared | kStAcquiring));
  return kOk;
}

namespace {

// The page's stroke class from its horizontal runs, which chooses how the
// fragments of the page are labelled (thin strokes: 8-connected).
void PageStrokeClassMeasure() {
  StrokeHistReset(g_page.workXResolution);
  for (const PagePart* p = g_page.first; p; p = p->next)
    StrokeHistAddBand(p->start, p->bytesPerRow, p->width, p->rows);
  StrokeClassSet();
}

}  // namespace

EngineCode PagePreprocess(int32_t mode) {
  if (int e = ApiGuard(kGuardPreprocess); e != kOk) return ToEngineCode(e);
  if (g_page.depth > 0 && (StateWord() & kStImageAcquired))
    if (int r = PreprocessRun(PrepImageOfPage()); r != 0) return ToEngineCode(r);
  // The pipeline counts the page's strokes; a page it did not reach is
  // counted here.
  if (g_page.depth == 1 && (StateWord() & kStImageAcquired) && StateVarGet(kStateStrokeClass) == 0)
    PageStrokeClassMeasure();
  return PagePreprocessRun(mode);
}

EngineCode PagePreprocessRun(int32_t mode) {
  if (mode != 1) SettingSet(kSettingImageMode, mode);
  else if (PageIsLowResolution()) SettingSet(kSettingImageMode, kImageModeLowResolution);
  g_page.builtIn.flags &= ~kPreprocessClears;
  for (PagePart* p = g_page.first; p; p = p->next) p->flags &= ~kPreprocessClears;
  CharsetBuildFromTable();
  const int result = SpanPoolAlloc() ? kOk : kErrNoMemory;
  if (result == kOk) StateVarSet(kStateWordVar, static_cast<int32_t>(kStPreprocessed));
  RecCountersClear();
  return ToEngineCode(result);
}

EngineCode PageRecognizeAll() {
  if (int e = ApiGuard(kGuardRecognizeAll); e != kOk) return ToEngineCode(e);
  if (!(StateWord() & kStLanguageLoaded)) return kErrNoLanguageData;
  RegionIterState saved;
  RegionIterSave(&saved);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStLayoutDone));
  int result = kOk;
  StripIter iter{};
  if ((StateWord() & kStImageAcquired) && g_page.first && !(g_page.first->flags & kPartRecognised))
    PagePartsSingle();
  for (PagePart* p = g_page.first; p && (p->flags & kPartAcquired); p = p->next) {
    if (p->flags & kPartRecognised) continue;
    if (p == g_page.first && result == kOk) result = RecognizePage(&iter);
    if (result != kOk || (StateWord() & kStAbort)) continue;
    int32_t status = 0;
    result = RecognitionRun(p, &status, &iter, 0);
    if (result == kOk) {
      p->flags |= kPartRecognised;
      g_page.builtIn.flags |= kPartRecognisedNow;
    }
  }
  RegionObjectsClearAll();
  bool all = true;
  for (PagePart* p = g_page.first; p; p = p->next) all = all && (p->flags & kPartRecognised);
  if (all) {
    g_page.builtIn.flags = (g_page.builtIn.flags & ~kPartRecognisedNow) | kPartRecognised;
    PagePartsSingle();
  }
  RegionIterRestore(&saved);
  return ToEngineCode(result);
}

namespace {

// The page record after the set-up turned the page: its geometry, and the
// resolutions a quarter turn exchanged.
void PageTurnedRelayout(const PrepPageImage& page) {
  const bool swapped = page.xResolution != g_page.declXResolution;
  if (swapped) std::swap(g_page.declXResolution, g_page.declYResolution);
  g_page.builtIn.width = page.width;
  g_page.builtIn.bytesPerRow = page.bytesPerRow;
  PagePart block = g_page.builtIn;
  block.rows = page.rows;
  PageGeometrySet(block, swapped ? static_cast<uint32_t>(kPrepTurnQuarterA) : 0u);
  g_page.pageRows = page.rows;
  PageDocGeometrySet();
}

}  // namespace

EngineCode ImageModeSet(int32_t mode) {
  if (int e = ApiGuard(kGuardImageModeSet); e != kOk) return ToEngineCode(e);
  RegionIterState saved;
  RegionIterSave(&saved);
  const PrepPageImage before = PrepImageOfPage();
  PrepPageImage page = before;
  const int result = ImageSetupRun(page, static_cast<uint32_t>(mode));
  if (page.width != before.width || page.rows != before.rows || page.bytesPerRow != before.bytesPerRow)
    PageTurnedRelayout(page);
  RegionIterRestore(&saved);
  return ToEngineCode(result);
}

void ImageParamBlockMake(PagePart* block, const PagePart& v) {
  const ptrdiff_t margin = 32 * static_cast<ptrdiff_t>(v.bytesPerRow);
  *block = v;
  block->start = v.start - margin;
  block->writePos = v.writePos + margin;
  block->readStart = block->start;
  block->rows = v.rows + 64;
  block->top = v.top - 32;
  block->next = nullptr;
  block->flags = 0;
}

void PageGeometrySet(const PagePart& block, uint32_t flags) {
  // A re-laid-out image is one part: the parts it was read in no longer
  // describe it.
  PagePartsSingle();
  g_page.pageWidth = block.width;
  g_page.declaredRows = g_page.partRows = g_page.builtIn.rows = block.rows;
  g_page.bytesPerRow = block.bytesPerRow;
  g_page.pageBytes = g_page.availableBytes = g_page.partBytes =
      static_cast<size_t>(block.bytesPerRow) * static_cast<size_t>(block.rows);
  g_page.builtIn.writePos = g_page.builtIn.start + g_page.pageBytes;
  g_page.xOffset = block.left;
  g_page.yOffset = block.top;
  if (flags & (0x8 | 0x10)) std::swap(g_page.workXResolution, g_page.workYResolution);
  if (flags & 0x20) g_page.extraBytes = 0;
  BlockDecompParamsInit(g_page.workXResolution, g_page.workYResolution);
  PageSpanAllocatorDestroy();
  PageFrameSet(g_page.pageWidth, block.rows);
  PageSpanAllocatorCreate(g_page.builtIn.start, g_page.bytesPerRow, g_page.pageWidth, block.rows,
                          g_page.workXResolution, g_page.workYResolution);
}

}  // namespace tvk
