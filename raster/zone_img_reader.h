// The zone-image reader: delivers the rows of a page image in strips to the
// bilevel image output coders (raster/img_encode.h), which keep their
// encoding state in it. Its source is an in-memory row buffer of 1, 2, 4 or
// 8 bits per pixel, the whole image, unless a fill is installed: page
// preparation installs one that delivers a region's rows of the page.
#pragma once

#include <cstdint>

namespace tvk {

struct ByteQueue;
struct CmprsSlots;

// A source image in memory: height rows of stride bytes, pixels packed
// most significant bit first (1 = black for 1-bit images).
struct ZoneImgSource {
  const uint8_t* rows = nullptr;
  int32_t width = 0, height = 0, stride = 0, bitsPerPixel = 1;
  int32_t resX = 300, resY = 300;
};

// What the coders are asked to produce.
struct ZoneImgRequest {
  int32_t resX = 300, resY = 300;  // output resolution
  int32_t scale = 100;             // percent
  int32_t bitsPerPixel = 1;        // output depth
  int32_t compression = 5;         // coder kind (raster/img_encode.h)
  int32_t rowAlign = 1;            // output rows padded to a multiple of this many bytes
  int32_t rowsPerStrip = 64;       // output rows per coded block
};

struct ZoneImgReader {
  // Source and request (input to the coders' setup).
  const uint8_t* source;
  int32_t sourceStride;
  int32_t srcWidth, srcHeight, srcRowBytes, srcBitsPerPixel;
  int32_t srcResX, srcResY;
  int32_t outResX, outResY, scale, outBitsPerPixel, compression;
  uint8_t rawOutput;  // set for kinds other than 1, 3, 4, 5 and 8
  uint8_t unpack;     // always set
  int32_t rowAlign, rowsPerStrip;

  // Strip buffer: rows of srcRowBytes from stripStart to stripEnd; readPos
  // is the next unread row. fillRow and fillRows say which source rows the
  // next fill delivers (at most fillRows of them).
  uint8_t* stripStart;
  uint8_t* stripEnd;
  int64_t stripSize;
  uint8_t* readPos;
  int32_t fillRow, fillRows;
  int32_t stripFirstRow;  // source row of stripStart
  // A fill from elsewhere than the source rows (a region's rows of the
  // page image); null: ZoneImgReaderFill copies the source rows.
  void (*fill)(ZoneImgReader* reader, void* context);
  void* fillContext;

  // Encoding state, set by CmprsSetup and CmprsWriteImage.
  uint8_t configured;
  int32_t outWidth, outHeight;
  uint8_t resampling, passThrough;
  int32_t hStep, hRem, hDen;        // horizontal nearest-neighbour step
  int32_t vStep, vRem, vAcc, vDen;  // vertical step in source rows
  int32_t srcRow;                   // next output row's source row
  int32_t outRow;                   // output rows coded so far
  int32_t stripsLeft;
  int32_t outRowBytes, alignedRowBytes, padBytes;
  const CmprsSlots* slots;
  uint8_t* rowA;  // row buffers (stages)
  uint8_t* rowB;
  int32_t rowBufferBytes;
  ByteQueue* queue;
};

// Fills the source, request and compression fields, sets the raw-output
// flag for kinds other than 1, 3, 4, 5 and 8 and the unpack flag, and
// clears the rest. The caller then runs CmprsSetup. 0, or -1000 when the
// source is missing or its width, height, stride or depth is unusable.
int ZoneImgReaderAttach(ZoneImgReader* reader, const ZoneImgSource& source, const ZoneImgRequest& request);
// Makes the strip buffer hold at least bytes (contents not kept); false
// when memory fails, with the old buffer kept.
bool ZoneImgReaderStripReserve(ZoneImgReader* reader, int64_t bytes);
// Clears the strip buffer and copies into it at most fillRows source rows
// from fillRow on (fewer when the buffer or the image ends); the strip end
// follows the last row filled and fillRow advances past it.
void ZoneImgReaderFill(ZoneImgReader* reader);
// Frees the strip buffer (the coders' state goes with ZoneImgReaderDispose).
void ZoneImgReaderRelease(ZoneImgReader* reader);

}  // namespace tvk
