// Fax line decoder. Input is read into one buffer, compacted and refilled
// between lines so that it always holds a whole line (or the rest of the
// stream); a line that runs out of input is dropped and decoded again from
// its start on the next call. Bits are taken most significant first through
// a 64-bit window, code words through the lookups of fax_tables.
//
// A line is decoded into its changing elements: the positions, in
// increasing order, where the colour changes (white first). Every change
// must lie strictly right of the one before and inside the line, which is
// what makes a line hold at most `width` changes; a run that passes the line
// end, a zero-length run inside a line, an invalid code or an EOL inside a
// line make the line damaged. Damaged T.4 lines are repaired from the row
// above and decoding resynchronises on the next EOL; T.6 and EOL-less T.4
// report them as errors.
#include "raster/fax_decode.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "raster/fax_tables.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Zero bytes kept after the buffered input, so that a window may always be
// loaded a little past the data: a code word read there sees zeros, which
// are never a complete code, so decoding stops within 13 bits of the end.
constexpr size_t kInputPad = 16;
constexpr int32_t kSentinels = 3;

}  // namespace

struct FaxDecoder {
  DecodeTarget* target;
  const StreamCallbacks* input;
  int32_t code;
  int32_t width;
  bool reverse;
  uint8_t* in;  // buffered input, capacity + kInputPad bytes
  size_t capacity;
  size_t length;    // bytes of input in the buffer
  size_t bitPos;    // read position, in bits from the buffer start
  size_t lineBits;  // input bits one line may need
  bool inputEnded;  // a read of this call answered nothing
  bool imageEnded;  // EOFB seen
  bool stripStart;  // the next line starts a strip
  bool seekEol;     // a damaged line waits for the next EOL
  bool nextTwoD;    // code 2: the next line is two-dimensional
  int32_t repairs;
  int32_t repairLimit;
  int32_t* coding;     // changes of the line being decoded, then sentinels
  int32_t* reference;  // changes of the line above, then sentinels
};

namespace {

// The 64 bits from bit position pos, first bit in the top bit. At least the
// top 57 come from the buffer.
inline uint64_t Window(const uint8_t* in, size_t pos) {
  uint64_t v;
  std::memcpy(&v, in + (pos >> 3), sizeof v);
  return __builtin_bswap64(v) << (pos & 7);
}

inline size_t BitsLeft(const FaxDecoder& d) { return d.length * 8 > d.bitPos ? d.length * 8 - d.bitPos : 0; }

// Drops the consumed bytes and reads until the buffer is full or the
// stream answers nothing.
void Refill(FaxDecoder& d) {
  size_t consumed = std::min(d.bitPos >> 3, d.length);
  std::memmove(d.in, d.in + consumed, d.length - consumed);
  d.length -= consumed;
  d.bitPos -= consumed * 8;
  while (d.length < d.capacity) {
    int got = d.input->read(d.in + d.length, 1, d.capacity - d.length, d.input->handle);
    if (got <= 0) {
      d.inputEnded = true;
      break;
    }
    if (d.reverse) BytesTranslate(d.in + d.length, static_cast<size_t>(got));
    d.length += static_cast<size_t>(got);
  }
  std::memset(d.in + d.length, 0, kInputPad);
}

// True when at least `bits` bits are buffered, reading more if needed.
bool Available(FaxDecoder& d, size_t bits) {
  if (BitsLeft(d) >= bits) return true;
  if (!d.inputEnded) Refill(d);
  return BitsLeft(d) >= bits;
}

inline void AlignToByte(FaxDecoder& d) { d.bitPos = (d.bitPos + 7) & ~size_t{7}; }

inline bool IsEofb(uint64_t window) { return (window >> 40) == 0x001001; }

void ResetReference(FaxDecoder& d) {
  for (int32_t i = 0; i < kSentinels; ++i) d.reference[i] = d.width;
}

// Looks for ones in the buffered input. Answers the zero bits before the
// next one-bit (z) and whether that one-bit is buffered; with no one-bit in
// view, z is the zero bits that were seen.
struct OneBit {
  size_t zeros;
  bool found;
};
OneBit NextOneBit(FaxDecoder& d) {
  Available(d, 64);
  size_t left = BitsLeft(d);
  if (left == 0) return {0, false};
  uint64_t w = Window(d.in, d.bitPos);
  size_t view = 64 - (d.bitPos & 7);
  if (view > left) view = left;
  size_t z = w ? static_cast<size_t>(__builtin_clzll(w)) : 64;
  if (z >= view) return {view, false};
  return {z, true};
}

// Skips past the next EOL (code 2: past the next EOL whose tag bit is 1).
// False when the input ends first.
bool SkipToEol(FaxDecoder& d) {
  size_t zeros = 0;
  for (;;) {
    OneBit one = NextOneBit(d);
    if (!one.found) {
      if (one.zeros == 0 || d.inputEnded) return false;
      d.bitPos += one.zeros;
      zeros += one.zeros;
      continue;
    }
    zeros += one.zeros;
    d.bitPos += one.zeros + 1;
    if (zeros < 11) {
      zeros = 0;
      continue;
    }
    zeros = 0;
    if (d.code != kImgFaxMr) return true;
    if (!Available(d, 1)) return false;
    bool tag = Window(d.in, d.bitPos) >> 63;
    d.bitPos += 1;
    if (tag) {
      d.nextTwoD = false;
      return true;
    }
  }
}

// Skips fill bits and EOLs in front of a T.4 line (code 2: taking the
// coding of the line from the tag bit). False when the input ends first.
bool SkipEols(FaxDecoder& d) {
  size_t zeros = 0;
  for (;;) {
    OneBit one = NextOneBit(d);
    if (!one.found) {
      if (d.inputEnded) return false;
      d.bitPos += one.zeros;
      zeros += one.zeros;
      continue;
    }
    if (zeros + one.zeros < 11) return true;  // a code word begins here
    if (d.code == kImgFaxMr) {
      if (BitsLeft(d) < one.zeros + 2) return false;
      d.nextTwoD = !((Window(d.in, d.bitPos + one.zeros + 1) >> 63) & 1);
      d.bitPos += 1;
    }
    d.bitPos += one.zeros + 1;
    zeros = 0;
  }
}

// Moves to where the next line's code words begin. False when there is no
// line to decode: the input ended, or EOFB ended the image.
bool SeekLineStart(FaxDecoder& d) {
  if (d.imageEnded) return false;
  if (d.stripStart) {
    // Strips start on a byte boundary. A T.6 strip may end with EOFB
    // before its padding; the padding of a T.4 strip is fill in front of
    // the next strip's first EOL, which may follow an RTC unaligned.
    if (d.code == kImgFaxT6 && Available(d, 24) && IsEofb(Window(d.in, d.bitPos))) d.bitPos += 24;
    if (d.code == kImgFaxT6 || d.code == kImgFaxMhNoEol) AlignToByte(d);
    d.stripStart = false;
  }
  if (d.seekEol) {
    if (!SkipToEol(d)) return false;
    d.seekEol = false;
  }
  if (d.code != kImgFaxT6) {
    if (!SkipEols(d)) return false;
  } else {
    OneBit one = NextOneBit(d);
    if (!one.found && d.inputEnded) return false;  // only zero padding is left
    if (Available(d, 24) && IsEofb(Window(d.in, d.bitPos))) {
      d.bitPos += 24;
      d.imageEnded = true;
      return false;
    }
  }
  return true;
}

// Reads one run of the colour whose lookup is given, make-up codes
// included. The run, or -1 for an invalid code or a run above `limit`.
inline int32_t ReadRun(const FaxRunLookup& t, const uint8_t* in, size_t& pos, int32_t limit) {
  int32_t run = 0;
  for (;;) {
    uint64_t w = Window(in, pos);
    FaxLookup e = t.first[w >> 56];
    if (e.kind == kFaxSecondLevel) e = t.second[e.value][(w >> 51) & 31];
    if (e.kind == kFaxTerminating) {
      pos += e.length;
      run += e.value;
      return run <= limit ? run : -1;
    }
    if (e.kind != kFaxMakeUp) return -1;
    pos += e.length;
    run += e.value;
    if (run > limit) return -1;
  }
}

// Outcome of decoding one line's code words.
struct LineCodes {
  int32_t changes;  // entries of d.coding
  int32_t reached;  // pixels decoded
  bool ok;
};

// One-dimensional line: runs alternate from white; only the first white
// run may be empty.
LineCodes DecodeLine1D(FaxDecoder& d) {
  const uint8_t* in = d.in;
  size_t pos = d.bitPos;
  const int32_t width = d.width;
  int32_t* changes = d.coding;
  int32_t a0 = 0;
  int32_t n = 0;
  bool black = false;
  bool ok = true;
  for (;;) {
    int32_t run = ReadRun(black ? kFaxBlackLookup : kFaxWhiteLookup, in, pos, width - a0);
    if (run < 0 || (run == 0 && (a0 > 0 || black))) {
      ok = false;
      break;
    }
    a0 += run;
    if (a0 == width) break;
    changes[n++] = a0;
    black = !black;
  }
  d.bitPos = pos;
  return {n, a0, ok};
}

// The decoding position of a two-dimensional line: the input bit, the
// changes written so far, a0 and the colour right of a0.
struct Line2DCursor {
  const uint8_t* in;
  size_t pos;
  int32_t width;
  int32_t* changes;
  int32_t a0, n, colour;
};

// A vertical code of `length` bits that places a1: a change when inside
// the line; a0 moves to a1 and the colour flips.
inline void TakeVertical(Line2DCursor& c, int32_t a1, int32_t length) {
  c.pos += length;
  if (a1 < c.width) c.changes[c.n++] = a1;
  c.a0 = a1;
  c.colour ^= 1;
}

// A horizontal code of `length` bits: two runs of the two colours from a0
// (only a first run at the line's start may be empty, and only a second
// run that reaches the end). False for an invalid run.
inline bool TakeHorizontal(Line2DCursor& c, int32_t length) {
  c.pos += length;
  const int32_t start = c.a0 < 0 ? 0 : c.a0;
  const int32_t r1 = ReadRun(c.colour ? kFaxBlackLookup : kFaxWhiteLookup, c.in, c.pos, c.width - start);
  if (r1 < 0 || (r1 == 0 && c.a0 >= 0)) return false;
  const int32_t a1 = start + r1;
  const int32_t r2 = ReadRun(c.colour ? kFaxWhiteLookup : kFaxBlackLookup, c.in, c.pos, c.width - a1);
  if (r2 < 0 || (r2 == 0 && a1 < c.width)) return false;
  const int32_t a2 = a1 + r2;
  if (a1 < c.width) c.changes[c.n++] = a1;
  if (a2 < c.width) c.changes[c.n++] = a2;
  c.a0 = a2;
  return true;
}

// One code word of a mode other than V0 against b1 = ref[kb]; false for an
// invalid one.
inline bool TakeMode(Line2DCursor& c, const FaxModeLookup& m, const int32_t* ref, int32_t kb) {
  if (m.mode == kFaxModeVertical) {
    const int32_t a1 = ref[kb] + m.delta;
    if (a1 <= c.a0 || a1 > c.width) return false;
    TakeVertical(c, a1, m.length);
    return true;
  }
  if (m.mode == kFaxModePass) {
    c.pos += m.length;
    c.a0 = ref[kb + 1];
    return true;
  }
  return m.mode == kFaxModeHorizontal && TakeHorizontal(c, m.length);
}

// Two-dimensional line against the reference line's changes. a0 starts
// just left of the line (-1); b1 is the first reference change right of a0
// whose new colour is the opposite of a0's.
LineCodes DecodeLine2D(FaxDecoder& d) {
  const int32_t* ref = d.reference;
  Line2DCursor c{d.in, d.bitPos, d.width, d.coding, -1, 0, 0};
  int32_t k = 0;  // first reference change right of a0
  bool ok = true;
  while (ok && c.a0 < c.width) {
    while (ref[k] <= c.a0) ++k;
    const int32_t kb = k + ((k ^ c.colour) & 1);
    const uint64_t w = Window(c.in, c.pos);
    if (w >> 63) {  // V0, the commonest mode, without the lookup
      ok = ref[kb] > c.a0;
      if (ok) TakeVertical(c, ref[kb], 1);
    } else {
      ok = TakeMode(c, kFaxModes.entry[w >> 57], ref, kb);
    }
  }
  d.bitPos = c.pos;
  return {c.n, c.a0 < 0 ? 0 : c.a0, ok};
}

// Sets pixels x0 .. x1 - 1 of a cleared row.
inline void FillSpan(uint8_t* row, int32_t x0, int32_t x1) {
  if (x0 >= x1) return;
  int32_t b0 = x0 >> 3;
  int32_t b1 = (x1 - 1) >> 3;
  uint8_t first = static_cast<uint8_t>(0xFF >> (x0 & 7));
  uint8_t last = static_cast<uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
  if (b0 == b1) {
    row[b0] |= first & last;
    return;
  }
  row[b0] |= first;
  if (b1 > b0 + 1) std::memset(row + b0 + 1, 0xFF, static_cast<size_t>(b1 - b0 - 1));
  row[b1] |= last;
}

// Paints a line from its changes; black spans end at the changes, an open
// one at `end`.
void RenderLine(uint8_t* row, int32_t stride, const int32_t* changes, int32_t n, int32_t end) {
  std::memset(row, 0, static_cast<size_t>(stride));
  int32_t i = 0;
  for (; i + 1 < n; i += 2) FillSpan(row, changes[i], changes[i + 1]);
  if (i < n) FillSpan(row, changes[i], end);
}

// A damaged line: count the repair, resynchronise on the next EOL and
// repeat the row above (the buffer's first row keeps what was decoded).
int32_t RepairLine(FaxDecoder& d, uint8_t* row, const LineCodes& line) {
  if (d.code == kImgFaxMhNoEol || d.code == kImgFaxT6) return kErrImageData;
  if (++d.repairs > d.repairLimit) return kErrImageData;
  d.seekEol = true;
  const DecodeTarget& t = *d.target;
  if (row != t.base) std::memcpy(row, row - t.stride, static_cast<size_t>(t.stride));
  else RenderLine(row, t.stride, d.coding, line.changes, line.reached);
  return 0;
}

}  // namespace

FaxDecoder* FaxDecoderOpen(const DecodeTarget* target, int32_t code, bool bitReverse, int32_t pool) {
  int32_t width = target->width;
  // Room for one line: 13 bits a pixel bounds every code sequence that
  // advances through a line, valid or damaged.
  size_t lineBytes = ((static_cast<size_t>(13) * width + 33 + 7) / 8 + 3) / 4 * 4 + 4;
  size_t capacity = 3 * lineBytes;
  size_t changeBytes = (static_cast<size_t>(width) + kSentinels + 1) * sizeof(int32_t);
  auto* d = static_cast<FaxDecoder*>(PoolAlloc(pool, sizeof(FaxDecoder)));
  if (!d) return nullptr;
  *d = FaxDecoder{};
  d->in = static_cast<uint8_t*>(PoolAlloc(pool, capacity + kInputPad));
  d->coding = static_cast<int32_t*>(PoolAlloc(pool, changeBytes));
  d->reference = static_cast<int32_t*>(PoolAlloc(pool, changeBytes));
  if (!d->in || !d->coding || !d->reference) {
    FaxDecoderClose(d, pool);
    return nullptr;
  }
  std::memset(d->in, 0, capacity + kInputPad);
  d->code = code;
  d->width = width;
  d->reverse = bitReverse;
  d->capacity = capacity;
  d->lineBits = lineBytes * 8;
  d->repairLimit = target->stride > 0 ? target->freeBytes / target->stride / 2 : 0;
  d->stripStart = true;
  ResetReference(*d);
  return d;
}

void FaxDecoderClose(FaxDecoder* decoder, int32_t pool) {
  if (!decoder) return;
  PoolFree(pool, decoder->in);
  PoolFree(pool, decoder->coding);
  PoolFree(pool, decoder->reference);
  PoolFree(pool, decoder);
}

void FaxDecoderBind(FaxDecoder* decoder, DecodeTarget* target, const StreamCallbacks* input) {
  decoder->target = target;
  decoder->input = input;
  decoder->inputEnded = false;
}

void FaxDecoderReset(FaxDecoder* decoder) {
  decoder->stripStart = true;
  decoder->imageEnded = false;
  decoder->seekEol = false;
  decoder->nextTwoD = false;
  ResetReference(*decoder);
}

int32_t FaxDecodeLine(FaxDecoder* decoder, uint8_t* row, bool* produced) {
  FaxDecoder& d = *decoder;
  *produced = false;
  if (!SeekLineStart(d)) return 0;
  Available(d, d.lineBits);
  size_t lineStart = d.bitPos;
  bool twoD = d.code == kImgFaxT6 || (d.code == kImgFaxMr && d.nextTwoD);
  LineCodes line = twoD ? DecodeLine2D(d) : DecodeLine1D(d);
  // A line that ran into the padding, or stopped at a code that may reach
  // into it, ended with the input.
  const size_t kLongestCode = 13;
  if (d.bitPos + (line.ok ? 0 : kLongestCode) > d.length * 8) {
    if (d.inputEnded) {
      d.bitPos = lineStart;
      return 0;
    }
    if (d.bitPos > d.length * 8) {
      d.bitPos = d.length * 8;
      line.ok = false;
    }
  }
  *produced = true;
  if (!line.ok) return RepairLine(d, row, line);
  for (int32_t i = 0; i < kSentinels; ++i) d.coding[line.changes + i] = d.width;
  RenderLine(row, d.target->stride, d.coding, line.changes, d.width);
  std::swap(d.coding, d.reference);
  if (d.code == kImgFaxMhNoEol) AlignToByte(d);
  return 0;
}

}  // namespace tvk
