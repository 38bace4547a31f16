// Word byte reversal between bitmaps at rest in byte order (first pixel in
// the most significant bit of the first byte) and the library's word order,
// with variants that also complement every bit. Two methods give the same
// words: byte moves (chosen on family-3 processors) and the byte-swap
// method (every other processor): SSE2 shuffles four words at a time, the
// byte-swap instruction for the words left over.
#include <emmintrin.h>

#include <cstring>

#include "ips/ips_words.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

template <bool Invert>
void SwapMove(const void* source, void* destination, size_t count) {
  const auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < count; ++i, s += 4, d += 4) {
    const uint8_t b0 = s[0], b1 = s[1], b2 = s[2], b3 = s[3];
    d[0] = Invert ? static_cast<uint8_t>(~b3) : b3;
    d[1] = Invert ? static_cast<uint8_t>(~b2) : b2;
    d[2] = Invert ? static_cast<uint8_t>(~b1) : b1;
    d[3] = Invert ? static_cast<uint8_t>(~b0) : b0;
  }
}

template <bool Invert>
void SwapBswap(const void* source, void* destination, size_t count) {
  const auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  constexpr uint32_t kFlip = Invert ? ~0u : 0u;
  const __m128i flip = _mm_set1_epi32(static_cast<int>(kFlip));
  size_t i = 0;
  for (; i + 4 <= count; i += 4, s += 16, d += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // the bytes of each half
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);   // the halves of each word
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_xor_si128(v, flip));
  }
  for (; i < count; ++i, s += 4, d += 4) ips::Store32(d, __builtin_bswap32(ips::Load32(s)) ^ kFlip);
}

int CachedFamily() {
  static const int family = [] {
    int f = 4;
    IpsCpuFamily(nullptr, &f);
    return f;
  }();
  return family;
}

}  // namespace

void IpsSwapWordsMove(IpsContext*, const void* source, void* destination, size_t count) {
  SwapMove<false>(source, destination, count);
}

void IpsSwapWordsMoveInvert(IpsContext*, const void* source, void* destination, size_t count) {
  SwapMove<true>(source, destination, count);
}

void IpsSwapWordsBswap(IpsContext*, const void* source, void* destination, size_t count) {
  SwapBswap<false>(source, destination, count);
}

void IpsSwapWordsBswapInvert(IpsContext*, const void* source, void* destination, size_t count) {
  SwapBswap<true>(source, destination, count);
}

IpsStatus IpsGetSwapRoutine(IpsContext*, int invert, int selector, IpsSwapRoutine* out1, IpsSwapRoutine* out2,
                            IpsSwapRoutine* out3) {
  IpsSwapRoutine* out = selector == 1 ? out1 : selector == 0 ? out2 : out3;
  if (!out) return kIpsBadArgument;
  if (CachedFamily() == 3) *out = invert ? IpsSwapWordsMoveInvert : IpsSwapWordsMove;
  else *out = invert ? IpsSwapWordsBswapInvert : IpsSwapWordsBswap;
  return kIpsOk;
}

IpsStatus IpsSwapRowBytes(IpsContext* ctx, void* bits, int32_t stride, int32_t rows) {
  if (rows < 1 || stride < 4) return kIpsOk;
  if (!bits) return kIpsBadArgument;
  IpsSwapRoutine swap = nullptr;
  IpsGetSwapRoutine(ctx, 0, 1, &swap, nullptr, nullptr);
  auto* row = static_cast<uint8_t*>(bits);
  const size_t words = static_cast<size_t>(stride) / 4;
  for (int32_t r = 0; r < rows; ++r, row += stride) swap(ctx, row, row, words);
  return kIpsOk;
}

}  // namespace tvk
