// Scan lists of the template classes and the two kernels over them.
#include "lang/template_scan.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "core/memory.h"
#include "lang/lang_data.h"

namespace tvk {

namespace {

constexpr int kRowsPerBlock = kTemplateRows * kTemplateScanLanes;
// Row order within a block: the middle row first, as the distance adds it.
constexpr int kRowOrder[kTemplateRows] = {1, 0, 2};

// The scan lists of one class and the class state they were built from.
struct ClassScan {
  uint32_t load = ~0u;
  const TemplateNode* nodes = nullptr;
  void* memory = nullptr;  // one block holding every list's arrays
  TemplateScanList lists[kTemplateAspectClasses];
};

ClassScan g_scans[kTemplateClasses];

int BlocksOf(int count) { return (count + kTemplateScanLanes - 1) / kTemplateScanLanes; }

void ClassScanFree(ClassScan* s) {
  MemFree(s->memory);
  *s = ClassScan{};
}

// Copies the aspect lists of c into one allocation; false without memory.
bool ClassScanBuild(const TemplateClass* c, ClassScan* s) {
  size_t blocks = 0;
  for (int a = 0; a < kTemplateAspectClasses; ++a) blocks += static_cast<size_t>(BlocksOf(c->aspectCount[a]));
  const size_t rowBytes = blocks * kRowsPerBlock * sizeof(uint64_t);
  const size_t numberBytes = blocks * kTemplateScanLanes * sizeof(uint16_t);
  const size_t thresholdBytes = blocks * kTemplateScanLanes;
  auto* memory = static_cast<uint8_t*>(LangCalloc(rowBytes + numberBytes + thresholdBytes + 1));
  if (!memory) return false;
  s->memory = memory;
  auto* rows = reinterpret_cast<uint64_t*>(memory);
  auto* numbers = reinterpret_cast<uint16_t*>(memory + rowBytes);
  uint8_t* thresholds = memory + rowBytes + numberBytes;
  for (int a = 0; a < kTemplateAspectClasses; ++a) {
    const int count = c->aspectCount[a];
    const uint16_t* list = c->aspectNodes + a * c->nodeCount;
    s->lists[a] = TemplateScanList{count, rows, thresholds, numbers};
    for (int i = 0; i < count; ++i) {
      const int number = list[i], lane = i % kTemplateScanLanes;
      uint64_t* block = rows + (i / kTemplateScanLanes) * kRowsPerBlock;
      for (int r = 0; r < kTemplateRows; ++r)
        block[r * kTemplateScanLanes + lane] = c->rows[kTemplateRows * number + kRowOrder[r]];
      thresholds[i] = c->nodes[number].threshold;
      numbers[i] = static_cast<uint16_t>(number);
    }
    const int padded = BlocksOf(count) * kTemplateScanLanes;
    rows += static_cast<size_t>(BlocksOf(count)) * kRowsPerBlock;
    thresholds += padded;
    numbers += padded;
  }
  return true;
}

// Bytes of the XCR0 register: the register states the system saves.
uint64_t ExtendedControlRegister() {
  uint32_t low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t{high} << 32 | low;
}

constexpr unsigned kCpuidOsxsaveBit = 1u << 27;  // leaf 1, ECX
constexpr unsigned kCpuidAvxBit = 1u << 28;      // leaf 1, ECX
constexpr unsigned kCpuidAvx2Bit = 1u << 5;      // leaf 7, EBX
constexpr uint64_t kXcr0SseAvx = 0x6;            // XMM and YMM state

// Per-byte population counts of v (0..8 each).
__attribute__((target("avx2"))) inline __m256i BytePopcounts(__m256i v) {
  const __m256i nibbleCounts =
      _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  return _mm256_add_epi8(_mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(v, low)),
                         _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
}

// Per-byte shares (0..24) of the row score of four row values, lane by
// lane: the cells, vertical pairs and horizontal pairs of TemplateRowScore.
// Both pair sets lie inside x, so their sum with x is x ^ v ^ h plus twice
// v | h, which needs two population counts instead of three.
__attribute__((target("avx2"))) inline __m256i RowScoreBytes(__m256i x) {
  const __m256i vertical = _mm256_set1_epi64x(0x0000FFF0FFF0FFF0ll);
  const __m256i horizontal = _mm256_set1_epi64x(0x0000777777777777ll);
  const __m256i v = _mm256_and_si256(_mm256_and_si256(x, _mm256_slli_epi64(x, 4)), vertical);
  const __m256i h = _mm256_and_si256(x, _mm256_slli_epi64(_mm256_and_si256(x, horizontal), 1));
  const __m256i once = BytePopcounts(_mm256_xor_si256(_mm256_xor_si256(x, v), h));
  const __m256i twice = BytePopcounts(_mm256_or_si256(v, h));
  return _mm256_add_epi8(once, _mm256_add_epi8(twice, twice));
}

}  // namespace

TemplateScanList TemplateScanListGet(int classId, int aspect) {
  const TemplateClass* c = TemplateClassGet(classId);
  if (!c || aspect < 0 || aspect >= kTemplateAspectClasses || !c->rows || !c->aspectNodes) return {};
  ClassScan* s = &g_scans[classId];
  if (s->load != TemplateLoadCount() || s->nodes != c->nodes) {
    ClassScanFree(s);
    if (!ClassScanBuild(c, s)) {
      ClassScanFree(s);
      return {};
    }
    s->load = TemplateLoadCount();
    s->nodes = c->nodes;
  }
  return s->lists[aspect];
}

void TemplateScanRelease() {
  for (ClassScan& s : g_scans) ClassScanFree(&s);
}

bool TemplateScanHasAvx2() {
  static const bool has = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & kCpuidOsxsaveBit) || !(c & kCpuidAvxBit)) return false;
    if ((ExtendedControlRegister() & kXcr0SseAvx) != kXcr0SseAvx) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & kCpuidAvx2Bit) != 0;
  }();
  return has;
}

__attribute__((target_clones("popcnt", "default"))) int TemplateScanHitsPortable(
    const TemplateScanList& list, const uint64_t glyph[kTemplateRows], int base,
                             TemplateScanHit* hits) {
  int n = 0;
  for (int i = 0; i < list.count; ++i) {
    const uint64_t* block = list.rows + (i / kTemplateScanLanes) * kRowsPerBlock + i % kTemplateScanLanes;
    const int limit = list.thresholds[i] + base;
    int d = 0, r = 0;
    for (; r < kTemplateRows && d < limit; ++r)
      d += TemplateRowScore(block[r * kTemplateScanLanes] ^ glyph[kRowOrder[r]]);
    if (d < limit) hits[n++] = TemplateScanHit{list.numbers[i], static_cast<uint16_t>(d)};
  }
  return n;
}

__attribute__((target("avx2"))) int TemplateScanHitsAvx2(const TemplateScanList& list,
                                                         const uint64_t glyph[kTemplateRows], int base,
                                                         TemplateScanHit* hits) {
  const __m256i middle = _mm256_set1_epi64x(static_cast<long long>(glyph[1]));
  const __m256i top = _mm256_set1_epi64x(static_cast<long long>(glyph[0]));
  const __m256i bottom = _mm256_set1_epi64x(static_cast<long long>(glyph[2]));
  const __m256i baseLanes = _mm256_set1_epi64x(base);
  const __m256i zero = _mm256_setzero_si256();
  const int blocks = BlocksOf(list.count);
  int n = 0;
  for (int b = 0; b < blocks; ++b) {
    const auto* rows = reinterpret_cast<const __m256i*>(list.rows + b * kRowsPerBlock);
    uint32_t thresholds;
    std::memcpy(&thresholds, list.thresholds + b * kTemplateScanLanes, sizeof thresholds);
    const __m256i limit =
        _mm256_add_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(static_cast<int>(thresholds))), baseLanes);
    // Most nodes are out of reach after the middle row.
    __m256i d = _mm256_sad_epu8(RowScoreBytes(_mm256_xor_si256(_mm256_loadu_si256(rows), middle)), zero);
    if (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(limit, d))) == 0) continue;
    const __m256i rest = _mm256_add_epi8(RowScoreBytes(_mm256_xor_si256(_mm256_loadu_si256(rows + 1), top)),
                                         RowScoreBytes(_mm256_xor_si256(_mm256_loadu_si256(rows + 2), bottom)));
    d = _mm256_add_epi64(d, _mm256_sad_epu8(rest, zero));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(limit, d))));
    const int lanes = list.count - b * kTemplateScanLanes;
    if (lanes < kTemplateScanLanes) mask &= (1u << lanes) - 1;
    if (!mask) continue;
    alignas(32) uint64_t distances[kTemplateScanLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(distances), d);
    for (; mask; mask &= mask - 1) {
      const int lane = __builtin_ctz(mask);
      hits[n++] =
          TemplateScanHit{list.numbers[b * kTemplateScanLanes + lane], static_cast<uint16_t>(distances[lane])};
    }
  }
  return n;
}

int TemplateScanHits(const TemplateScanList& list, const uint64_t glyph[kTemplateRows], int base,
                     TemplateScanHit* hits) {
  return TemplateScanHasAvx2() ? TemplateScanHitsAvx2(list, glyph, base, hits)
                               : TemplateScanHitsPortable(list, glyph, base, hits);
}

}  // namespace tvk
