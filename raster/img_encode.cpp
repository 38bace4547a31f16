// Bilevel image output coders: set-up, the row stages (unpack, nearest-
// neighbour resample, pack), strip coding into the reader's encoded queue,
// and draining. The coding itself is in raster/fax_encode.cpp.
#include "raster/img_encode.h"

#include <algorithm>
#include <cstring>

#include "core/byte_queue.h"
#include "core/memory.h"
#include "raster/fax_encode.h"
#include "raster/grey_wrappers.h"
#include "raster/rast_image.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

constexpr int64_t kMaxOutputSide = int64_t{1} << 24;

// Raw bytes: the padded row as it is.
const CmprsSlots kSlotsRawBytes = {[](CmprsCoder*) {}, nullptr, nullptr, [](CmprsCoder*) {}, CodeWriterBytes};

// A requested resolution below 50 or above 600 is pulled to that limit
// unless the source is on the same side of the request.
int32_t ClampResolution(int32_t request, int32_t source) {
  if (request < 50 && source > request) return 50;
  if (request > 600 && source < request) return 600;
  return request;
}

bool IsRunKind(int32_t kind) {
  return kind == kCmprsT4Aligned || kind == kCmprsT4Eol || kind == kCmprsT4Fill || kind == kCmprsT6;
}

const CmprsSlots* SlotsFor(const ZoneImgReader& r) {
  const int32_t kind = r.compression;
  if (kind == kCmprsRawBytes) return &kSlotsRawBytes;
  if (kind == kCmprsPackBits) return &kCmprsSlotsPackBits;
  if (!IsRunKind(kind) || r.rawOutput) return &kCmprsSlotsRawBits;
  if (kind == kCmprsT4Aligned) return &kCmprsSlotsT4Aligned;
  if (kind == kCmprsT4Eol) return &kCmprsSlotsT4Eol;
  if (kind == kCmprsT4Fill) return &kCmprsSlotsT4Fill;
  return &kCmprsSlotsT6;
}

// Whether the depths have a coder: the run coders and raw bits take 1-bit
// rows; raw bytes and PackBits keep a 1-, 2- or 8-bit depth.
bool DepthsSupported(const ZoneImgReader& r, const CmprsSlots* slots) {
  const int32_t in = r.srcBitsPerPixel, out = r.outBitsPerPixel;
  if (slots->wholeRow == nullptr) return in == 1 && out == 1;
  return in == out && (in == 1 || in == 2 || in == 8);
}

// Grey output: 4-bit cells of a 1-bit source reduced by the factor source
// x resolution / output x resolution, coded with PackBits.
bool IsGrey(const ZoneImgReader& r) { return r.outBitsPerPixel == 4; }
int32_t GreyFactor(const ZoneImgReader& r) { return r.srcResX / r.outResX; }

// Whether the grey path can serve the request: PackBits of a 1-bit source,
// a factor of 2, 4 or 8, a strip that fits a bitmap, and an output row
// within the reduced image's cells (the cells past them are not the
// source's).
bool GreySupported(const ZoneImgReader& r) {
  const int32_t f = GreyFactor(r);
  constexpr int64_t kMaxBitmapSide = 65535;
  return r.compression == kCmprsPackBits && r.srcBitsPerPixel == 1 && (f == 2 || f == 4 || f == 8) &&
         r.srcWidth <= kMaxBitmapSide && int64_t{r.rowsPerStrip} * f <= kMaxBitmapSide &&
         r.outWidth <= (r.srcWidth + 31) / 32 * 32 / f;
}

// One output size from a source size: size x scale x out / (res x 100).
int64_t OutputSide(int32_t size, int32_t scale, int32_t out, int32_t res) {
  return int64_t{size} * scale * out / (int64_t{res} * 100);
}

// Nearest-neighbour step from size to outSize: integer part, remainder and
// denominator of (size - 1) / max(outSize - 1, 1).
void StepOf(int32_t size, int32_t outSize, int32_t& step, int32_t& rem, int32_t& den) {
  den = std::max(outSize - 1, 1);
  step = (size - 1) / den;
  rem = (size - 1) % den;
}

// d-bit pixels (most significant first) to one byte each.
void Unpack(const uint8_t* row, uint8_t* pixels, int32_t width, int32_t depth) {
  const int32_t perByte = 8 / depth, mask = (1 << depth) - 1;
  for (int32_t x = 0; x < width; ++x) {
    const int32_t shift = 8 - depth * (x % perByte + 1);
    pixels[x] = static_cast<uint8_t>((row[x / perByte] >> shift) & mask);
  }
}

// One byte per pixel to d-bit pixels; the last byte's unused bits are 0.
void Pack(const uint8_t* pixels, uint8_t* row, int32_t width, int32_t depth) {
  const int32_t perByte = 8 / depth;
  std::memset(row, 0, static_cast<size_t>((int64_t{width} * depth + 7) / 8));
  for (int32_t x = 0; x < width; ++x)
    row[x / perByte] |= static_cast<uint8_t>(pixels[x] << (8 - depth * (x % perByte + 1)));
}

void Resample(const ZoneImgReader& r, const uint8_t* from, uint8_t* to) {
  int32_t x = 0, acc = -r.hDen;
  for (int32_t i = 0; i < r.outWidth; ++i) {
    to[i] = from[x];
    x += r.hStep;
    acc += r.hRem;
    if (acc >= 0) {
      ++x;
      acc -= r.hDen;
    }
  }
}

void StepRow(const ZoneImgReader& r, int32_t& row, int32_t& acc) {
  row += r.vStep;
  acc += r.vRem;
  if (acc >= 0) {
    ++row;
    acc -= r.vDen;
  }
}

void FreeRowBuffers(ZoneImgReader* r) {
  MemFree(r->rowA);
  MemFree(r->rowB);
  r->rowA = r->rowB = nullptr;
}

void ReleaseQueue(ZoneImgReader* r) {
  if (r->queue != nullptr) ByteQueueDestroy(r->queue);
  r->queue = nullptr;
}

// The packed output row of source row src: the source row itself without
// resampling (trailing pixel bits cleared), else unpacked, resampled and
// packed; pad bytes follow in the row buffer.
const uint8_t* OutputRow(ZoneImgReader* r, const uint8_t* src) {
  const int32_t d = r->outBitsPerPixel;
  if (r->resampling) {
    Unpack(src, r->rowB, r->srcWidth, d);
    Resample(*r, r->rowB, r->rowA);
    std::memcpy(r->rowB, r->rowA, static_cast<size_t>(r->outWidth));
    Pack(r->rowB, r->rowA, r->outWidth, d);
  } else {
    std::memcpy(r->rowA, src, static_cast<size_t>(r->outRowBytes));
    const int32_t used = static_cast<int32_t>(int64_t{r->outWidth} * d % 8);
    if (used != 0) r->rowA[r->outRowBytes - 1] &= static_cast<uint8_t>(0xFF00 >> used);
  }
  std::memset(r->rowA + r->outRowBytes, 0, static_cast<size_t>(r->padBytes));
  return r->rowA;
}

// Clears the bits after the image width in the words of each row, which
// the bitmap copied from beyond the source rows.
void ClearPastWidth(RastImage* image) {
  const int32_t used = image->width % 32;
  if (used == 0) return;
  const int32_t lastWord = image->marginLeft / 8 + image->width / 32 * 4;
  const uint32_t keep = ~uint32_t{0} << (32 - used);
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* word = image->bits + static_cast<size_t>(image->marginTop + y) * image->stride + lastWord;
    for (int32_t b = 0; b < 4; ++b) word[b] &= static_cast<uint8_t>(keep >> (24 - 8 * b));
  }
}

// Codes rows grey output rows from the strip of rows x factor source rows:
// the strip is reduced to 4-bit cells and each grey row, padded with 0xFF,
// goes to PackBits. False when memory failed.
bool CodeGreyStrip(ZoneImgReader* r, int32_t rows) {
  const int32_t f = GreyFactor(*r);
  RastImage* bitmap =
      RastCreateFromRows(r->srcWidth, rows * f, {32, 32, 32, 32}, r->stripStart, r->srcRowBytes);
  if (bitmap == nullptr) return false;
  ClearPastWidth(bitmap);
  int32_t pitch = 0;
  uint8_t *block = nullptr, *origin = nullptr;
  const int status = RastReduceToGrey(bitmap, &pitch, &block, &origin, f);
  RastFree(&bitmap);
  if (status != 0) return false;
  CmprsCoder coder;
  const bool ok = CmprsCoderOpen(&coder, r->queue, r->outWidth, r->padBytes, false);
  if (ok) {
    kCmprsSlotsPackBits.beginBlock(&coder);
    for (int32_t y = 0; y < rows; ++y) {
      std::memcpy(r->rowA, origin + static_cast<size_t>(y) * pitch, static_cast<size_t>(r->outRowBytes));
      std::memset(r->rowA + r->outRowBytes, 0xFF, static_cast<size_t>(r->padBytes));
      kCmprsSlotsPackBits.wholeRow(&coder, r->rowA, r->alignedRowBytes);
    }
    kCmprsSlotsPackBits.endBlock(&coder);
  }
  MemFree(block);
  return CmprsCoderClose(&coder) && ok;
}

// Codes rows output rows from the strip; false when the queue failed.
bool CodeStrip(ZoneImgReader* r, int32_t rows) {
  const CmprsSlots& slots = *r->slots;
  CmprsCoder coder;
  const bool ok = CmprsCoderOpen(&coder, r->queue, r->outWidth, r->padBytes, &slots == &kCmprsSlotsT6);
  if (ok) {
    slots.beginBlock(&coder);
    for (int32_t i = 0; i < rows; ++i) {
      const uint8_t* src = r->stripStart + int64_t{r->srcRow - r->stripFirstRow} * r->srcRowBytes;
      if (slots.wholeRow != nullptr) {
        slots.wholeRow(&coder, OutputRow(r, src), r->alignedRowBytes);
      } else {
        CmprsRowRuns(&coder, slots, r->resampling ? OutputRow(r, src) : src, r->outWidth);
        slots.endRow(&coder);
      }
      StepRow(*r, r->srcRow, r->vAcc);
    }
    slots.endBlock(&coder);
  }
  return CmprsCoderClose(&coder) && ok;
}

}  // namespace

int CmprsSetup(ZoneImgReader* r) {
  r->configured = 0;
  r->queue = nullptr;
  r->rowA = r->rowB = nullptr;
  if (r->srcResX < 1 || r->srcResY < 1 || r->rowAlign < 1 || r->rowsPerStrip < 1) return 0;
  r->slots = SlotsFor(*r);
  if (!IsGrey(*r) && !DepthsSupported(*r, r->slots)) return 0;
  r->outResX = ClampResolution(r->outResX, r->srcResX);
  r->outResY = ClampResolution(r->outResY, r->srcResY);
  r->scale = std::clamp(r->scale, 20, 500);
  const int64_t w = OutputSide(r->srcWidth, r->scale, r->outResX, r->srcResX);
  const int64_t h = OutputSide(r->srcHeight, r->scale, r->outResY, r->srcResY);
  if (w < 1 || h < 1 || w > kMaxOutputSide || h > kMaxOutputSide) return 0;
  r->outWidth = static_cast<int32_t>(w);
  r->outHeight = static_cast<int32_t>(h);
  r->resampling = r->outWidth != r->srcWidth || r->outHeight != r->srcHeight;
  StepOf(r->srcWidth, r->outWidth, r->hStep, r->hRem, r->hDen);
  StepOf(r->srcHeight, r->outHeight, r->vStep, r->vRem, r->vDen);
  if (r->vStep == 0) r->rowsPerStrip = std::max(r->rowsPerStrip, r->vDen / std::max(r->srcHeight - 1, 1));
  if (IsGrey(*r) && !GreySupported(*r)) return 0;
  r->vAcc = -r->vDen;
  r->srcRow = r->outRow = 0;
  r->stripsLeft = static_cast<int32_t>((h + r->rowsPerStrip - 1) / r->rowsPerStrip);
  r->outRowBytes = static_cast<int32_t>((w * r->outBitsPerPixel + 7) / 8);
  r->alignedRowBytes =
      static_cast<int32_t>((int64_t{r->outRowBytes} + r->rowAlign - 1) / r->rowAlign * r->rowAlign);
  r->padBytes = r->alignedRowBytes - r->outRowBytes;
  r->passThrough = !r->resampling && r->compression == kCmprsRawBytes && r->unpack == r->rawOutput;
  const int64_t widest = std::max<int64_t>({r->srcWidth, w, r->alignedRowBytes});
  r->rowBufferBytes = static_cast<int32_t>((widest + 31) / 32 * 32);
  r->configured = 1;
  return 1;
}

int32_t CmprsWriteImage(ZoneImgReader* r) {
  if (r == nullptr || !r->configured) return kErrNoImageReader;
  ReleaseQueue(r);
  if (r->stripsLeft <= 0) return kErrOutput;
  const int32_t rows = std::min(r->rowsPerStrip, r->outHeight - r->outRow);
  const bool grey = IsGrey(*r);
  int32_t firstRow = r->srcRow, sourceRows = 0;
  int64_t stripBytes = 0;
  if (grey) {
    // Whole f x f blocks, white past the image; the bitmap copies rows in
    // 32-bit words, so the last row may be read up to 3 bytes beyond.
    firstRow = r->outRow * GreyFactor(*r);
    sourceRows = rows * GreyFactor(*r);
    stripBytes = int64_t{sourceRows} * r->srcRowBytes + 3;
  } else {
    int32_t last = r->srcRow, acc = r->vAcc;
    for (int32_t i = 1; i < rows; ++i) StepRow(*r, last, acc);
    sourceRows = std::min(last, r->srcHeight - 1) - r->srcRow + 1;
    stripBytes = int64_t{sourceRows} * r->srcRowBytes;
  }
  if (!ZoneImgReaderStripReserve(r, stripBytes)) {
    ZoneImgReaderDispose(r);
    return kErrNoMemory;
  }
  r->fillRow = firstRow;
  r->fillRows = sourceRows;
  ZoneImgReaderFill(r);
  if (r->stripEnd == r->stripStart) return kErrOutput;
  --r->stripsLeft;
  r->outRow += rows;
  if (r->passThrough) {
    r->srcRow += rows;
    return rows * r->alignedRowBytes;
  }
  r->rowA = static_cast<uint8_t*>(MemAllocNonFatal(static_cast<size_t>(r->rowBufferBytes)));
  r->rowB = static_cast<uint8_t*>(MemAllocNonFatal(static_cast<size_t>(r->rowBufferBytes)));
  const int32_t unit = std::max(r->alignedRowBytes, 1);
  r->queue = ByteQueueCreate(128 * unit, 16 * unit, MemAllocNonFatal, MemFree);
  const bool ok = r->rowA != nullptr && r->rowB != nullptr && r->queue != nullptr &&
                  (grey ? CodeGreyStrip(r, rows) : CodeStrip(r, rows));
  FreeRowBuffers(r);
  if (!ok) {
    ReleaseQueue(r);
    return kErrNoMemory;
  }
  return static_cast<int32_t>(r->queue->write - r->queue->read);
}

int32_t CmprsDrain(ZoneImgReader* r, int32_t n, const StreamCallbacks* stream) {
  if (r == nullptr || !r->configured) return kErrNoImageReader;
  if (r->passThrough) {
    const int64_t left = r->stripEnd - r->readPos;
    if (left <= 0) return kErrOutput;
    const int64_t rows = std::min<int64_t>(n, left) / r->srcRowBytes;
    static const uint8_t kZeros[32] = {};
    for (int64_t y = 0; y < rows; ++y) {
      if (stream->write(r->readPos, 1, static_cast<size_t>(r->srcRowBytes), stream->handle) != r->srcRowBytes)
        return kErrShortIo;
      for (int32_t pad = r->padBytes; pad > 0; pad -= 32) {
        const int32_t k = std::min(pad, 32);
        if (stream->write(kZeros, 1, static_cast<size_t>(k), stream->handle) != k) return kErrShortIo;
      }
      r->readPos += r->srcRowBytes;
    }
    return static_cast<int32_t>(rows * r->srcRowBytes);
  }
  if (r->queue == nullptr || r->queue->write == r->queue->read) {
    ReleaseQueue(r);
    return kErrOutput;
  }
  const int32_t count =
      std::min<int32_t>(std::max(n, 0), static_cast<int32_t>(r->queue->write - r->queue->read));
  const int written = stream->write(r->queue->read, 1, static_cast<size_t>(count), stream->handle);
  const int32_t done = std::clamp(written, 0, count);
  r->queue->read += done;
  if (r->queue->write == r->queue->read) ReleaseQueue(r);
  return done < count ? kErrShortIo : done;
}

void CmprsTablesInit() {}
void CmprsTablesRelease() {}

void ZoneImgReaderDispose(ZoneImgReader* r) {
  FreeRowBuffers(r);
  ReleaseQueue(r);
  r->configured = 0;
}

}  // namespace tvk
