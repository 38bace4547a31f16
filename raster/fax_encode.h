// The coder of one strip of the bilevel image output coders: the bit writer
// that collects codes into a small buffer flushed to the encoded queue, the
// run splitter for packed 1-bit rows, and the coder slots of each kind:
// T.4 one-dimensional (kinds 1, 3, 4), T.6 (kind 5), raw bits, and the
// whole-row PackBits coder. Driven by raster/img_encode.cpp.
#pragma once

#include <cstdint>

namespace tvk {

struct ByteQueue;

struct CmprsCoder {
  uint8_t buffer[64];
  int32_t fill;      // bytes in buffer
  ByteQueue* queue;  // where full buffers go
  bool failed;       // the queue could not take a buffer
  uint32_t acc;      // pending code bits, right-aligned
  int32_t bits;      // count of pending bits (< 8 between codes)
  int32_t width;     // pixels of an output row
  int32_t padBytes;  // bytes appended to each raw-bits row
  // T.6: changing elements of the coding and reference lines, each ended by
  // sentinels equal to the width; runTotal is the coding line's position.
  int32_t* coding;
  int32_t* reference;
  int32_t changes;
  int32_t runTotal;
};

// Coder slots of one compression kind; putRun gets colour 0 (white) or 1.
struct CmprsSlots {
  void (*beginBlock)(CmprsCoder* coder);
  void (*putRun)(CmprsCoder* coder, int colour, int32_t length);
  void (*endRow)(CmprsCoder* coder);
  void (*endBlock)(CmprsCoder* coder);
  // Codes a whole packed row of bytes (null for the run coders).
  void (*wholeRow)(CmprsCoder* coder, const uint8_t* row, int32_t bytes);
};

// The slots of kinds 1, 3, 4 and 5, raw bits, and PackBits.
extern const CmprsSlots kCmprsSlotsT4Aligned;  // kind 1
extern const CmprsSlots kCmprsSlotsT4Eol;      // kind 3
extern const CmprsSlots kCmprsSlotsT4Fill;     // kind 4
extern const CmprsSlots kCmprsSlotsT6;         // kind 5
extern const CmprsSlots kCmprsSlotsRawBits;
extern const CmprsSlots kCmprsSlotsPackBits;  // kind 8

// Starts a coder writing to queue; T.6 needs the two transition lines of
// width + 8 entries each. False when those cannot be allocated.
bool CmprsCoderOpen(CmprsCoder* coder, ByteQueue* queue, int32_t width, int32_t padBytes,
                    bool twoDimensional);
// Writes out pending bits (0-padded to a byte) and the buffer, and frees
// the transition lines. False when the queue refused bytes at any time.
bool CmprsCoderClose(CmprsCoder* coder);

// Appends a code of length bits (at most 24), most significant bit first.
void CodeWriterPut(CmprsCoder* coder, uint32_t value, int32_t length);
// Appends bytes, after the pending bits have been aligned.
void CodeWriterBytes(CmprsCoder* coder, const uint8_t* data, int32_t count);

// Splits a packed 1-bit row (most significant bit first, 1 = black) of
// width pixels into runs through the putRun slot, starting white.
void CmprsRowRuns(CmprsCoder* coder, const CmprsSlots& slots, const uint8_t* row, int32_t width);

// PackBits of one row: repeat stretches for every run of two or more equal
// bytes, literal stretches between them, 128 bytes per header at most.
void CmprsPackBits(CmprsCoder* coder, const uint8_t* row, int32_t bytes);

}  // namespace tvk
