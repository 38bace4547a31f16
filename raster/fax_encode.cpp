// Strip coder of the bilevel image output coders: bit writer, run splitter,
// T.4 one-dimensional and T.6 coding, raw bits and PackBits. The run codes
// come from the shared T.4/T.6 code lists (raster/fax_tables.h).
#include "raster/fax_encode.h"

#include <algorithm>
#include <cstring>

#include "core/byte_queue.h"
#include "core/memory.h"
#include "raster/fax_tables.h"

namespace tvk {
namespace {

// Two-dimensional mode codes: pass, horizontal, and vertical by offset + 3.
constexpr FaxCode kPass = {0x1, 4};
constexpr FaxCode kHorizontal = {0x1, 3};
constexpr FaxCode kVertical[7] = {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7}};
constexpr int32_t kExtended2560 = 12;  // index of the 2560 make-up code

// A failure sticks: later buffers are dropped rather than queued, but fill still returns to 0 so
// that PutByte has room, and CmprsCoderClose reports the loss.
void FlushBuffer(CmprsCoder* coder) {
  if (coder->fill == 0) return;
  if (coder->failed || ByteQueueWrite(coder->queue, coder->buffer, 1, coder->fill) != coder->fill)
    coder->failed = true;
  coder->fill = 0;
}

// Bypasses the pending bits, so direct callers must be byte-aligned; flushing on the 64th byte
// leaves room for one more at every entry.
inline void PutByte(CmprsCoder* coder, uint8_t byte) {
  coder->buffer[coder->fill++] = byte;
  if (coder->fill == static_cast<int32_t>(sizeof coder->buffer)) FlushBuffer(coder);
}

inline void PutCode(CmprsCoder* coder, FaxCode code) { CodeWriterPut(coder, code.bits, code.length); }

// Pads the pending bits with 0 bits to a byte boundary.
void AlignBits(CmprsCoder* coder) {
  if (coder->bits > 0) CodeWriterPut(coder, 0, 8 - coder->bits);
}

// The T.4 codes of one run: make-up codes for 2560 while needed, the
// make-up code of the remaining multiple of 64, the terminating code.
void PutT4Run(CmprsCoder* coder, int colour, int32_t length) {
  const FaxCode* terminating = colour ? kFaxBlackTerminating : kFaxWhiteTerminating;
  const FaxCode* makeUp = colour ? kFaxBlackMakeUp : kFaxWhiteMakeUp;
  // A run of 5200 gives 2560 twice and leaves 80, which becomes make-up 64 and terminating 16.
  for (; length >= 2560; length -= 2560) PutCode(coder, kFaxExtendedMakeUp[kExtended2560]);
  if (length >= 64) {
    const int32_t m = length >> 6;
    PutCode(coder, m <= 27 ? makeUp[m - 1] : kFaxExtendedMakeUp[m - 28]);
    length &= 63;
  }
  // Written even for 0, since a make-up code does not end a run: 64 is coded as make-up 64 and
  // terminating 0.
  PutCode(coder, terminating[length]);
}

void NoBlock(CmprsCoder*) {}

void AlignRow(CmprsCoder* coder) { AlignBits(coder); }

void PutEol(CmprsCoder* coder) { PutCode(coder, kFaxEol); }

// Kind 4: four fill bits and EOL, byte-aligned from a block start.
void BeginFillBlock(CmprsCoder* coder) { CodeWriterPut(coder, 0x0001, 16); }

// Kind 4: 0 fill bits so that the EOL's last bit ends a byte.
void EndFillRow(CmprsCoder* coder) {
  // With 3 bits pending, 3 + 12 leaves 7 over, so fill is 1 and the EOL ends at bit 16; with 4
  // pending no fill is needed.
  const int32_t fill = (16 - (coder->bits + 12) % 8) % 8;
  if (fill > 0) CodeWriterPut(coder, 0, fill);
  PutEol(coder);
}

// T.6: a white reference line and an empty coding line.
void BeginT6Block(CmprsCoder* coder) {
  for (int i = 0; i < 3; ++i) coder->reference[i] = coder->width;
  coder->changes = 0;
  coder->runTotal = 0;
}

// Stores where each run ends, so the index parity carries the colour and the argument is unused:
// runs 0, 5, 11 become 0, 5, 16, an even index marking the end of a white run.
void PutT6Run(CmprsCoder* coder, int, int32_t length) {
  coder->runTotal += length;
  coder->coding[coder->changes++] = coder->runTotal;
}

// Codes the coding line against the reference line in pass, vertical and
// horizontal modes, then makes it the reference line.
void EndT6Row(CmprsCoder* coder) {
  int32_t* a = coder->coding;
  const int32_t w = coder->width;
  a[coder->changes] = a[coder->changes + 1] = a[coder->changes + 2] = w;
  const int32_t* b = coder->reference;
  int32_t a0 = -1, ia = 0, ib = 0;
  while (a0 < w) {
    // A vertical code can move a0 left of the b1 just used, so the element before it may now be
    // b1. One step back is enough: the element two before b1 was already at or left of the old a0.
    if (ib > 0) --ib;
    while (b[ib] <= a0 || ((ib ^ ia) & 1)) ++ib;
    const int32_t b1 = b[ib], b2 = b[ib + 1];
    const int32_t a1 = a[ia];
    // Pass: the reference run b1..b2 ends before a1, so a0 moves under b2 while ia, and with it
    // the colour, stays. With b2 equal to a1 this is not taken.
    if (b2 < a1) {
      PutCode(coder, kPass);
      a0 = b2;
      continue;
    }
    const int32_t offset = a1 - b1;
    if (offset >= -3 && offset <= 3) {
      PutCode(coder, kVertical[offset + 3]);
      a0 = a1;
      ++ia;
      continue;
    }
    const int32_t a2 = a[ia + 1];
    const int colour = ia & 1;
    PutCode(coder, kHorizontal);
    // At the row start a0 is -1 but the run begins at pixel 0: a1 = 5 must give a length of 5, not
    // 6.
    PutT4Run(coder, colour, a1 - std::max(a0, 0));
    PutT4Run(coder, colour ^ 1, a2 - a1);
    a0 = a2;
    ia += 2;
  }
  std::swap(coder->coding, coder->reference);
  coder->changes = 0;
  coder->runTotal = 0;
}

// EOFB: two EOLs.
void EndT6Block(CmprsCoder* coder) {
  PutEol(coder);
  PutEol(coder);
}

void PutRawBits(CmprsCoder* coder, int colour, int32_t length) {
  const uint32_t ones = colour ? 0xFFFFFFu : 0u;
  // With 3 bits pending a black run of 20 splits into 5 bits to fill the byte, one 0xFF byte and 7
  // bits left pending. The PutByte loop is only right once no bits are pending.
  while (length > 0 && coder->bits > 0) {
    const int32_t n = std::min(length, 8 - coder->bits);
    CodeWriterPut(coder, ones >> (24 - n), n);
    length -= n;
  }
  for (; length >= 8; length -= 8) PutByte(coder, static_cast<uint8_t>(ones));
  if (length > 0) CodeWriterPut(coder, ones >> (24 - length), length);
}

void EndRawBitsRow(CmprsCoder* coder) {
  AlignBits(coder);
  for (int32_t i = 0; i < coder->padBytes; ++i) PutByte(coder, 0);
}

// Next pixel at or after x that is not of colour, or width.
inline int32_t NextChange(const uint8_t* row, int32_t width, int32_t x, int colour) {
  const uint8_t flip = colour ? 0xFF : 0x00;
  const uint64_t flipWord = colour ? ~uint64_t{0} : 0;
  while (x < width) {
    // The word path needs a byte boundary and 64 pixels within the width, which keeps the 8-byte
    // read inside the row.
    if ((x & 7) == 0 && x + 64 <= width) {
      uint64_t word;
      std::memcpy(&word, row + (x >> 3), sizeof word);
      word = __builtin_bswap64(word) ^ flipWord;
      if (word == 0) {
        x += 64;
        continue;
      }
      return x + __builtin_clzll(word);
    }
    const uint32_t byte = static_cast<uint8_t>((row[x >> 3] ^ flip) << (x & 7));
    // The clamp matters in the last byte, where padding bits past the width may look like a
    // change.
    if (byte != 0) return std::min(width, x + __builtin_clz(byte) - 24);
    x = (x | 7) + 1;
  }
  return width;
}

}  // namespace

const CmprsSlots kCmprsSlotsT4Aligned = {NoBlock, PutT4Run, AlignRow, NoBlock, nullptr};
const CmprsSlots kCmprsSlotsT4Eol = {PutEol, PutT4Run, PutEol, NoBlock, nullptr};
const CmprsSlots kCmprsSlotsT4Fill = {BeginFillBlock, PutT4Run, EndFillRow, NoBlock, nullptr};
const CmprsSlots kCmprsSlotsT6 = {BeginT6Block, PutT6Run, EndT6Row, EndT6Block, nullptr};
const CmprsSlots kCmprsSlotsRawBits = {NoBlock, PutRawBits, EndRawBitsRow, NoBlock, nullptr};
const CmprsSlots kCmprsSlotsPackBits = {NoBlock, nullptr, nullptr, NoBlock, CmprsPackBits};

void CodeWriterPut(CmprsCoder* coder, uint32_t value, int32_t length) {
  // At most 7 pending bits plus 24 new ones fit the 32-bit accumulator. Bits already sent stay
  // above the pending ones and are cut off by the byte cast below.
  coder->acc = (coder->acc << length) | (value & ((uint32_t{1} << length) - 1));
  coder->bits += length;
  while (coder->bits >= 8) {
    coder->bits -= 8;
    PutByte(coder, static_cast<uint8_t>(coder->acc >> coder->bits));
  }
}

void CodeWriterBytes(CmprsCoder* coder, const uint8_t* data, int32_t count) {
  AlignBits(coder);
  while (count > 0) {
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(sizeof coder->buffer) - coder->fill);
    std::memcpy(coder->buffer + coder->fill, data, static_cast<size_t>(n));
    coder->fill += n;
    data += n;
    count -= n;
    if (coder->fill == static_cast<int32_t>(sizeof coder->buffer)) FlushBuffer(coder);
  }
}

bool CmprsCoderOpen(CmprsCoder* coder, ByteQueue* queue, int32_t width, int32_t padBytes,
                    bool twoDimensional) {
  *coder = CmprsCoder{};
  coder->queue = queue;
  coder->width = width;
  coder->padBytes = padBytes;
  if (!twoDimensional) return true;
  const size_t line = (static_cast<size_t>(width) + 8) * sizeof(int32_t);
  coder->coding = static_cast<int32_t*>(MemAllocNonFatal(line));
  coder->reference = static_cast<int32_t*>(MemAllocNonFatal(line));
  // After a failure one line may be allocated; it stays in the coder for CmprsCoderClose to free.
  return coder->coding != nullptr && coder->reference != nullptr;
}

bool CmprsCoderClose(CmprsCoder* coder) {
  AlignBits(coder);
  FlushBuffer(coder);
  MemFree(coder->coding);
  MemFree(coder->reference);
  coder->coding = coder->reference = nullptr;
  return !coder->failed;
}

void CmprsRowRuns(CmprsCoder* coder, const CmprsSlots& slots, const uint8_t* row, int32_t width) {
  int32_t x = 0;
  int colour = 0;
  // A row starting black yields a white run of 0 first: 0xE0 over 8 pixels gives 0, 3, 5.
  do {
    const int32_t end = NextChange(row, width, x, colour);
    slots.putRun(coder, colour, end - x);
    x = end;
    colour ^= 1;
  } while (x < width);
}

void CmprsPackBits(CmprsCoder* coder, const uint8_t* row, int32_t bytes) {
  int32_t i = 0;
  while (i < bytes) {
    int32_t run = 1;
    while (i + run < bytes && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      for (int32_t left = run; left > 0;) {
        const int32_t n = std::min(left, 128);
        // The header is 1 - n as a byte: 2 gives 0xFF, 128 gives 0x81. A run of 129 leaves n = 1,
        // whose header 0 is a valid literal of one byte.
        PutByte(coder, static_cast<uint8_t>(1 - n));
        PutByte(coder, row[i]);
        left -= n;
      }
      i += run;
      continue;
    }
    // The literal stops before the next equal pair: for A B C C it covers A and B, and the pair
    // starts a repeat.
    int32_t end = i + 1;
    while (end < bytes && !(end + 1 < bytes && row[end] == row[end + 1])) ++end;
    for (int32_t start = i; start < end;) {
      const int32_t n = std::min(end - start, 128);
      PutByte(coder, static_cast<uint8_t>(n - 1));
      CodeWriterBytes(coder, row + start, n);
      start += n;
    }
    i = end;
  }
}

}  // namespace tvk
