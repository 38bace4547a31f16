// Seed-fill passes. A row is filled word by word, last word first: the seed
// bits of a word spread toward its first pixel (most significant bit) by
// adding them to the mask word, whose carry runs through a run of mask bits,
// and toward its last pixel by a doubling shift fill. A filled first pixel
// seeds the last pixel of the word to its left; a filled last pixel whose
// run continues to the right completes the words there at once. The passes
// run on rows in the library's word order or in byte order, reading and
// writing the same words either way.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "ips/ips_words.h"
#include "tvk/ipsfill.h"

namespace tvk {
namespace {

using ips::Load32;
using ips::Store32;

// Mask runs of m holding a bit of t spread toward the most significant bit (t within m).
inline uint32_t SpreadUp(uint32_t t, uint32_t m) { return (m & ~(m + t)) | t; }

// Mask runs of m holding a bit of t spread toward the least significant bit.
inline uint32_t SpreadDown(uint32_t t, uint32_t m) {
  uint32_t p = m;
  t |= p & (t >> 1);
  p &= p >> 1;
  t |= p & (t >> 2);
  p &= p >> 2;
  t |= p & (t >> 4);
  p &= p >> 4;
  t |= p & (t >> 8);
  p &= p >> 8;
  t |= p & (t >> 16);
  return t;
}

inline uint32_t SpreadBoth(uint32_t t, uint32_t m) {
  if (m == ~0u) return ~0u;  // one run: any seed fills the word
  const uint32_t up = SpreadUp(t, m);
  // Done unless some run still has mask pixels below its filled part.
  return (m & ~up & (up >> 1)) == 0 ? up : SpreadDown(up, m);
}

// Word access in the two row layouts: the library's word order, and byte
// order (the first pixel in the most significant bit of the first byte),
// whose words are the byte-reversed ones.
struct WordOrder {
  static uint32_t Load(const uint8_t* p) { return Load32(p); }
  static void Store(uint8_t* p, uint32_t w) { Store32(p, w); }
};
struct ByteOrder {
  static uint32_t Load(const uint8_t* p) { return __builtin_bswap32(Load32(p)); }
  static void Store(uint8_t* p, uint32_t w) { Store32(p, __builtin_bswap32(w)); }
};

// One interior row of each buffer and the neighbour row the seeds come from.
struct RowSet {
  uint8_t* dest;
  const uint8_t* mask;
  const uint8_t* neighbour;  // null: only the row's own pixels seed
  int32_t words;
};

// Fills the words right of word i along the mask run that leaves its last pixel.
template <typename O>
int32_t CompleteRight(const RowSet& r, int32_t i) {
  int32_t stores = 0;
  for (int32_t j = i + 1; j < r.words; ++j) {
    const uint32_t m = O::Load(r.mask + 4 * j), d = O::Load(r.dest + 4 * j);
    if ((m >> 31) == 0 || (d >> 31) != 0) break;  // run ends, or already filled from here
    const uint32_t f = m == ~0u ? ~0u : d | ips::HighBits(std::countl_one(m));
    O::Store(r.dest + 4 * j, f);
    ++stores;
    if (m != ~0u) break;
  }
  return stores;
}

// The idle test of a row in byte order over whole groups of four words
// (SSE2), the words from *next on left to the plain test: a neighbour seed
// on an unfilled mask pixel, or (kOwn) two neighbouring mask pixels of which
// one is filled, either within a byte or across a byte boundary (the byte
// after each pair's first lies inside the interior, as i + 4 < words). With
// kEight the neighbour row's pixels also seed the pixels left and right of
// them; the byte before the interior is the row's frame, read as it is (ink
// there only costs the fill a look).
template <bool kEight, bool kOwn>
bool GroupsIdle(const RowSet& r, int32_t* next) {
  const __m128i low7 = _mm_set1_epi8(0x7F), low1 = _mm_set1_epi8(1);
  auto at = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  __m128i need = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 < r.words; i += 4) {
    const __m128i m = at(r.mask + 4 * i), d = at(r.dest + 4 * i);
    if (r.neighbour) {
      const uint8_t* n = r.neighbour + 4 * i;
      __m128i seeds = at(n);
      if constexpr (kEight) {
        // Each pixel's left neighbour (the byte before gives a byte's first
        // pixel) and right neighbour (the byte after gives its last).
        const __m128i high1 = _mm_set1_epi8(static_cast<char>(0x80)),
                      high7 = _mm_set1_epi8(static_cast<char>(0xFE));
        const __m128i left = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(seeds, 1), low7),
                                          _mm_and_si128(_mm_slli_epi16(at(n - 1), 7), high1));
        const __m128i right = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(seeds, 1), high7),
                                           _mm_and_si128(_mm_srli_epi16(at(n + 1), 7), low1));
        seeds = _mm_or_si128(seeds, _mm_or_si128(left, right));
      }
      need = _mm_or_si128(need, _mm_andnot_si128(d, _mm_and_si128(seeds, m)));
    }
    if constexpr (kOwn) {
      // Pixel pairs within a byte: each bit against the one after it.
      const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_xor_si128(d, _mm_srli_epi16(d, 1)), m),
                                           _mm_and_si128(_mm_srli_epi16(m, 1), low7));
      // Each byte's last pixel against the first pixel of the next byte.
      const __m128i dn = at(r.dest + 4 * i + 1), mn = at(r.mask + 4 * i + 1);
      const __m128i across = _mm_and_si128(_mm_and_si128(_mm_xor_si128(d, _mm_srli_epi16(dn, 7)), m),
                                           _mm_and_si128(_mm_srli_epi16(mn, 7), low1));
      need = _mm_or_si128(need, _mm_or_si128(inside, across));
    }
  }
  *next = i;
  return _mm_movemask_epi8(_mm_cmpeq_epi8(need, _mm_setzero_si128())) == 0xFFFF;
}

// True when filling the row would change nothing: no neighbour seed falls
// on an unfilled mask pixel, and (with kOwn) no mask run is partly filled
// within a word or across a word boundary. A branch-free scan, much cheaper
// than the fill itself, so that idle rows cost little.
template <bool kEight, bool kOwn, typename O>
bool RowIdle(const RowSet& r) {
  int32_t first = 0;
  if constexpr (std::is_same_v<O, ByteOrder>) {
    if (!GroupsIdle<kEight, kOwn>(r, &first)) return false;
  }
  const int32_t words = r.words;
  const uint8_t *m = r.mask, *d = r.dest, *n = r.neighbour;
  auto M = [m](int32_t i) { return O::Load(m + 4 * i); };
  auto D = [d](int32_t i) { return O::Load(d + 4 * i); };
  uint32_t need = 0;
  if (n) {
    auto N = [n](int32_t i) { return O::Load(n + 4 * i); };
    for (int32_t i = first; i < words; ++i) {
      uint32_t seeds = N(i);
      if constexpr (kEight) seeds |= (seeds >> 1) | (seeds << 1);
      need |= seeds & M(i) & ~D(i);
    }
    if constexpr (kEight)  // the pair across the groups' end included
      for (int32_t i = std::max(first - 1, 0); i + 1 < words; ++i)
        need |= ((N(i) << 31) & M(i + 1) & ~D(i + 1)) | ((N(i + 1) >> 31) & M(i) & ~D(i));
    if (need) return false;
  }
  if constexpr (kOwn) {
    for (int32_t i = first; i < words; ++i) need |= (D(i) ^ (D(i) >> 1)) & M(i) & (M(i) >> 1);
    for (int32_t i = first; i + 1 < words; ++i)
      need |= ((D(i + 1) >> 31) ^ D(i)) & (M(i + 1) >> 31) & M(i) & 1;
  }
  return need == 0;
}

// Fills every mask run of the row holding a seed: the neighbour row's pixels
// and, with kOwn, the row's own black pixels (rows left by an earlier sweep
// of this pass are already whole). Returns the number of words stored.
// The loop avoids data-dependent branches: a word is spread only when it
// gains a seed or, with kOwn, holds part of a mask run.
template <bool kEight, bool kOwn, typename O>
int32_t FillRow(const RowSet& r, bool checkIdle) {
  if (r.words < 1 || (checkIdle && RowIdle<kEight, kOwn, O>(r))) return 0;
  int32_t stores = 0;
  uint32_t carry = 0;      // bit 0: the first pixel of the word to the right is filled
  uint32_t rightMask = 0;  // bit 0: ... and lies in the mask
  const uint8_t* n = r.neighbour;
  uint32_t nRight = 0, nHere = n ? O::Load(n + 4 * (r.words - 1)) : 0;
  for (int32_t i = r.words - 1; i >= 0; --i) {
    const uint32_t m = O::Load(r.mask + 4 * i), d = O::Load(r.dest + 4 * i);
    uint32_t seeds = nHere;
    if constexpr (kEight) {
      const uint32_t nLeft = n && i > 0 ? O::Load(n + 4 * (i - 1)) : 0;
      seeds |= (nHere >> 1) | (nHere << 1) | (nLeft << 31) | (nRight >> 31);
      nRight = nHere;
      nHere = nLeft;
    } else {
      nHere = n && i > 0 ? O::Load(n + 4 * (i - 1)) : 0;
    }
    const uint32_t fresh = (seeds | carry) & m;
    uint32_t need = fresh & ~d;
    if constexpr (kOwn) need |= (d ^ (d >> 1)) & m & (m >> 1);  // part of a run filled
    uint32_t f = d;
    if (need != 0) {
      f = SpreadBoth(d | fresh, m);
      if (f != d) {
        O::Store(r.dest + 4 * i, f);
        ++stores;
      }
    }
    // A filled last pixel whose run goes on into an unfilled word to the right.
    if (f & rightMask & ~carry & 1) stores += CompleteRight<O>(r, i);
    carry = f >> 31;
    rightMask = m >> 31;
  }
  return stores;
}

struct Geometry {
  uint8_t* dest;
  const uint8_t* mask;
  int32_t destStride, maskStride, words, rows;
  uint8_t* DestRow(int32_t y) const { return dest + (y + kIpsFrame) * ptrdiff_t(destStride) + 4; }
  const uint8_t* MaskRow(int32_t y) const { return mask + (y + kIpsFrame) * ptrdiff_t(maskStride) + 4; }
};

// Copies the seed interior into the destination (unless it is the same
// buffer) and ANDs the mask into it when asked.
void Prepare(IpsContext* ctx, void* dest, const void* seed, const void* mask, int32_t destStride,
             int32_t seedStride, int32_t maskStride, int32_t w, int32_t h, bool andMask) {
  if (seed != dest)
    IpsRasterOp(ctx, dest, 0, 0, 0, 0, kIpsFrame, kIpsFrame, w - 64, h - 64, 1, destStride, 25, seed, 0, 0,
                kIpsFrame, kIpsFrame, 0, 0, 1, seedStride);
  if (andMask)
    IpsRasterOp(ctx, dest, 0, 0, 0, 0, kIpsFrame, kIpsFrame, w - 64, h - 64, 1, destStride, 17, mask, 0, 0,
                kIpsFrame, kIpsFrame, 0, 0, 1, maskStride);
}

// The same preparation on byte-order rows: whole words are copied and ANDed
// as they are; in the last word of a row the pixels right of the interior
// keep the destination's value, as the blits leave them.
void PrepareBytes(void* dest, const void* seed, const void* mask, int32_t destStride, int32_t seedStride,
                  int32_t maskStride, int32_t w, int32_t h, bool andMask) {
  const bool copy = seed != dest;
  const int32_t words = (w - 33) / 32;
  if ((!copy && !andMask) || words < 1) return;
  const uint32_t tail = ips::HighBits(w - 64 - 32 * (words - 1));  // interior pixels of the last word
  auto row = [](const void* bits, int32_t stride, int32_t y) {
    return static_cast<const uint8_t*>(bits) + (y + kIpsFrame) * ptrdiff_t(stride) + 4;
  };
  for (int32_t y = 0; y < h - 64; ++y) {
    auto* d = const_cast<uint8_t*>(row(dest, destStride, y));
    const uint8_t* s = copy ? row(seed, seedStride, y) : d;
    const uint8_t* m = row(mask, maskStride, y);
    for (int32_t i = 0; i + 1 < words; ++i)
      Store32(d + 4 * i, Load32(s + 4 * i) & (andMask ? Load32(m + 4 * i) : ~0u));
    const int32_t last = 4 * (words - 1);
    uint32_t v = ByteOrder::Load(s + last);
    if (andMask) v &= ByteOrder::Load(m + last);
    ByteOrder::Store(d + last, (v & tail) | (ByteOrder::Load(d + last) & ~tail));
  }
}

bool BadArguments(const void* dest, const void* seed, const void* mask, int32_t w, int32_t h) {
  return !dest || !seed || !mask || w < 64 || h < 64;
}

Geometry MakeGeometry(void* dest, const void* mask, int32_t destStride, int32_t maskStride, int32_t w,
                      int32_t h) {
  return {static_cast<uint8_t*>(dest),
          static_cast<const uint8_t*>(mask),
          destStride,
          maskStride,
          (w - 33) / 32,
          h - 64};
}

template <bool kEight, typename O>
IpsStatus SeedFillPass(IpsContext* ctx, void* dest, const void* seed, const void* mask, int32_t destStride,
                       int32_t seedStride, int32_t maskStride, int32_t w, int32_t h, int32_t andFirst,
                       int32_t* changed) {
  if (BadArguments(dest, seed, mask, w, h)) return ips::Fail(ctx, "seedfill", __LINE__, kIpsBadArgument);
  if constexpr (std::is_same_v<O, ByteOrder>)
    PrepareBytes(dest, seed, mask, destStride, seedStride, maskStride, w, h, andFirst != 0);
  else Prepare(ctx, dest, seed, mask, destStride, seedStride, maskStride, w, h, andFirst != 0);
  const Geometry g = MakeGeometry(dest, mask, destStride, maskStride, w, h);
  // A row after a changed row usually changes too; the idle scan is only
  // worth making after a row that did not.
  int32_t stores = 0, last = 0;
  for (int32_t y = 0; y < g.rows; ++y) {
    last = FillRow<kEight, true, O>({g.DestRow(y), g.MaskRow(y), y > 0 ? g.DestRow(y - 1) : nullptr, g.words},
                                    last == 0);
    stores += last;
  }
  last = 0;
  for (int32_t y = g.rows - 1; y >= 0; --y) {
    last = FillRow<kEight, false, O>(
        {g.DestRow(y), g.MaskRow(y), y + 1 < g.rows ? g.DestRow(y + 1) : nullptr, g.words}, last == 0);
    stores += last;
  }
  if (changed) *changed = stores;
  return kIpsOk;
}

// Black pixels extend rightward (toward later words) to the end of their run.
void ExtendRight(const RowSet& r) {
  uint32_t carry = 0;
  for (int32_t i = 0; i < r.words; ++i) {
    const uint32_t m = Load32(r.mask + 4 * i), d = Load32(r.dest + 4 * i);
    const uint32_t f = SpreadDown(d | (carry & m & 0x80000000u), m);
    if (f != d) Store32(r.dest + 4 * i, f);
    carry = f << 31;
  }
}

// Black pixels extend leftward to the start of their run.
void ExtendLeft(const RowSet& r) {
  uint32_t carry = 0;
  for (int32_t i = r.words - 1; i >= 0; --i) {
    const uint32_t m = Load32(r.mask + 4 * i), d = Load32(r.dest + 4 * i);
    const uint32_t f = SpreadUp(d | (carry & m & 1u), m);
    if (f != d) Store32(r.dest + 4 * i, f);
    carry = f >> 31;
  }
}

// Row y |= row from & mask y, word by word.
void OrMaskedRow(const Geometry& g, int32_t y, int32_t from) {
  uint8_t* d = g.DestRow(y);
  const uint8_t* n = g.DestRow(from);
  const uint8_t* m = g.MaskRow(y);
  for (int32_t i = 0; i < g.words; ++i) {
    const uint32_t v = Load32(d + 4 * i), f = v | (Load32(n + 4 * i) & Load32(m + 4 * i));
    if (f != v) Store32(d + 4 * i, f);
  }
}

}  // namespace

IpsStatus IpsSeedFill4Pass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                           int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                           int32_t andFirst, int32_t* changed) {
  return SeedFillPass<false, WordOrder>(ctx, dest, seed, mask, destStride, seedStride, maskStride, w, h,
                                        andFirst, changed);
}

IpsStatus IpsSeedFill8Pass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                           int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                           int32_t andFirst, int32_t* changed) {
  return SeedFillPass<true, WordOrder>(ctx, dest, seed, mask, destStride, seedStride, maskStride, w, h,
                                       andFirst, changed);
}

IpsStatus IpsSeedFill4PassBytes(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                                int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w,
                                int32_t h, int32_t andFirst, int32_t* changed) {
  return SeedFillPass<false, ByteOrder>(ctx, dest, seed, mask, destStride, seedStride, maskStride, w, h,
                                        andFirst, changed);
}

IpsStatus IpsSeedFill8PassBytes(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                                int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w,
                                int32_t h, int32_t andFirst, int32_t* changed) {
  return SeedFillPass<true, ByteOrder>(ctx, dest, seed, mask, destStride, seedStride, maskStride, w, h,
                                       andFirst, changed);
}

IpsStatus IpsSeedFillRowPass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                             int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                             int32_t variant) {
  if (BadArguments(dest, seed, mask, w, h)) return ips::Fail(ctx, "seedfill", __LINE__, kIpsBadArgument);
  Prepare(ctx, dest, seed, mask, destStride, seedStride, maskStride, w, h, true);
  const Geometry g = MakeGeometry(dest, mask, destStride, maskStride, w, h);
  for (int32_t y = 0; y < g.rows; ++y) {
    const RowSet r{g.DestRow(y), g.MaskRow(y), nullptr, g.words};
    if (variant == 1) ExtendRight(r);
    else if (variant == 2) ExtendLeft(r);
    else if (variant == 3) FillRow<false, true, WordOrder>(r, false);
  }
  return kIpsOk;
}

IpsStatus IpsSeedFillColPass(IpsContext* ctx, void* dest, const void* seed, const void* mask,
                             int32_t destStride, int32_t seedStride, int32_t maskStride, int32_t w, int32_t h,
                             int32_t variant) {
  if (BadArguments(dest, seed, mask, w, h)) return ips::Fail(ctx, "seedfill", __LINE__, kIpsBadArgument);
  Prepare(ctx, dest, seed, mask, destStride, seedStride, maskStride, w, h, true);
  const Geometry g = MakeGeometry(dest, mask, destStride, maskStride, w, h);
  if (variant == 1 || variant == 3)
    for (int32_t y = 1; y < g.rows; ++y) OrMaskedRow(g, y, y - 1);
  if (variant == 2 || variant == 3)
    for (int32_t y = g.rows - 2; y >= 0; --y) OrMaskedRow(g, y, y + 1);
  return kIpsOk;
}

}  // namespace tvk
