// Scan lists of the template classes and the two kernels over them.
#include "lang/template_scan.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#include "core/memory.h"
#include "lang/lang_data.h"
#include "lang/template_section.h"

namespace tvk {

namespace {

constexpr int kBlocksPerGroup = kTemplateRowBlocks * kTemplateScanLanes;
constexpr int kGroupMax = 0x10000 / kTemplateScanLanes;  // node numbers are 16-bit
constexpr uint8_t kCenterThreshold = 255;
constexpr uint8_t kCenterShape = 0;                      // aspect class 0, which the probe asks for
constexpr int kAspectMidFirst = 3, kAspectMidLast = 13;  // glyph classes of the wider tolerance

int GroupsOf(int count) { return (count + kTemplateScanLanes - 1) / kTemplateScanLanes; }

// Bytes of the arrays of a list of the given groups.
size_t ListBytes(size_t groups) {
  return groups * ((kBlocksPerGroup + kTemplateScanLanes) * sizeof(uint16_t) + 2 * kTemplateScanLanes);
}

// Places a list's arrays at memory.
TemplateScanList ListAt(uint8_t* memory, int count) {
  const auto groups = static_cast<size_t>(GroupsOf(count));
  TemplateScanList list;
  list.count = count;
  list.blocks = reinterpret_cast<uint16_t*>(memory);
  list.codes = list.blocks + groups * kBlocksPerGroup;
  uint8_t* bytes = memory + groups * (kBlocksPerGroup + kTemplateScanLanes) * sizeof(uint16_t);
  list.thresholds = bytes;
  list.shapes = bytes + groups * kTemplateScanLanes;
  return list;
}

// Node i's place in the group arrays: its block 0, and its lane.
size_t BlockIndex(int i) {
  return static_cast<size_t>(i / kTemplateScanLanes) * kBlocksPerGroup + i % kTemplateScanLanes;
}

void ListNodeSet(const TemplateScanList& list, int i, const uint16_t values[kTemplateRowBlocks],
                 uint8_t threshold, uint8_t shape, uint16_t code) {
  auto* group = const_cast<uint16_t*>(list.blocks) + BlockIndex(i);
  for (int k = 0; k < kTemplateRowBlocks; ++k) group[k * kTemplateScanLanes] = values[k];
  const_cast<uint8_t*>(list.thresholds)[i] = threshold;
  const_cast<uint8_t*>(list.shapes)[i] = shape;
  const_cast<uint16_t*>(list.codes)[i] = code;
}

// The cell-wise majority of nodes first..last - 1 (ties set), as blocks.
void GroupCenter(const TemplateNode* nodes, int first, int last, uint16_t center[kTemplateRowBlocks]) {
  for (int k = 0; k < kTemplateRowBlocks; ++k) {
    int counts[16] = {};
    for (int i = first; i < last; ++i) {
      const int value = nodes[i].glyph.bits[2 * k] << 8 | nodes[i].glyph.bits[2 * k + 1];
      for (int bit = 0; bit < 16; ++bit) counts[bit] += value >> bit & 1;
    }
    int value = 0;
    for (int bit = 0; bit < 16; ++bit)
      if (2 * counts[bit] >= last - first) value |= 1 << bit;
    center[k] = static_cast<uint16_t>(value);
  }
}

}  // namespace

// The header of the allocation; the arrays of both lists follow it.
struct TemplateScanForm {
  TemplateScanList list;
  TemplateScanList centers;
};

namespace {

// Sixteen-byte steps keep the arrays behind the header aligned.
constexpr size_t kFormHeaderBytes = (sizeof(TemplateScanForm) + 15) / 16 * 16;

}  // namespace

TemplateScanForm* TemplateScanBuild(const TemplateNode* nodes, int count) {
  const int groups = GroupsOf(count);
  const size_t listBytes = ListBytes(static_cast<size_t>(groups));
  auto* memory = static_cast<uint8_t*>(
      LangCalloc(kFormHeaderBytes + listBytes + ListBytes(static_cast<size_t>(GroupsOf(groups)))));
  if (!memory) return nullptr;
  auto* form = new (memory) TemplateScanForm;
  uint8_t* arrays = memory + kFormHeaderBytes;
  form->list = ListAt(arrays, count);
  form->centers = ListAt(arrays + listBytes, groups);
  form->list.centers = &form->centers;
  for (int i = 0; i < count; ++i) {
    uint16_t values[kTemplateRowBlocks];
    TemplateScanGlyph(nodes[i].glyph, values);
    ListNodeSet(form->list, i, values, nodes[i].threshold, nodes[i].shape, nodes[i].glyph.code);
    form->list.maxThreshold = std::max<int>(form->list.maxThreshold, nodes[i].threshold);
  }
  for (int g = 0; g < groups; ++g) {
    uint16_t center[kTemplateRowBlocks];
    GroupCenter(nodes, g * kTemplateScanLanes, std::min(count, (g + 1) * kTemplateScanLanes), center);
    ListNodeSet(form->centers, g, center, kCenterThreshold, kCenterShape, 0);
  }
  form->centers.maxThreshold = kCenterThreshold;
  return form;
}

namespace {

// The XCR0 register: the register states the system saves.
uint64_t ExtendedControlRegister() {
  uint32_t low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t{high} << 32 | low;
}

constexpr unsigned kCpuidOsxsaveBit = 1u << 27;  // leaf 1, ECX
constexpr unsigned kCpuidAvxBit = 1u << 28;      // leaf 1, ECX
constexpr unsigned kCpuidAvx2Bit = 1u << 5;      // leaf 7, EBX
constexpr uint64_t kXcr0SseAvx = 0x6;            // XMM and YMM state

// Three block values, stride apart, as a distance row.
inline uint64_t RowOf(const uint16_t* blocks, int stride) {
  return uint64_t{blocks[0]} | uint64_t{blocks[stride]} << 16 | uint64_t{blocks[2 * stride]} << 32;
}

// Nibble tables for pshufb, built once: the population count, and the
// cells plus horizontal pairs of a row of four (the row score of the
// block's rows).
constexpr int NibbleCells(unsigned n) { return std::popcount(n); }
constexpr int NibbleRowScore(unsigned n) { return std::popcount(n) + std::popcount(n & (n << 1) & 0xE); }
struct NibbleBytes {
  alignas(32) int8_t bytes[32];
};
constexpr NibbleBytes NibbleTableOf(int (*f)(unsigned)) {
  NibbleBytes t{};
  for (unsigned n = 0; n < 32; ++n) t.bytes[n] = static_cast<int8_t>(f(n % 16));
  return t;
}
constexpr NibbleBytes kNibbleCells = NibbleTableOf(NibbleCells),
                      kNibbleRowScores = NibbleTableOf(NibbleRowScore);
__attribute__((target("avx2"))) inline __m256i NibbleTable(const NibbleBytes& t) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(t.bytes));
}

// Permutation (8 lane indices, one per byte) that moves the 32-bit lanes
// set in mask (0..255) to the front.
__attribute__((target("avx2"))) inline __m256i LeftPack(unsigned mask) {
  static const auto table = [] {
    struct Table {
      alignas(8) uint8_t lanes[256][8];
    } t{};
    for (unsigned m = 0; m < 256; ++m) {
      int out = 0;
      for (int lane = 0; lane < 8; ++lane)
        if (m >> lane & 1) t.lanes[m][out++] = static_cast<uint8_t>(lane);
    }
    return t;
  }();
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table.lanes[mask])));
}

}  // namespace

TemplateScanList TemplateScanListGet(int classId) {
  const TemplateClass* c = TemplateClassGet(classId);
  if (!c || c->nodeCount == 0 || !c->scan) return {};
  return c->scan->list;
}

void TemplateScanGlyph(const GlyphRecord& glyph, uint16_t blocks[kTemplateRowBlocks]) {
  for (int k = 0; k < kTemplateRowBlocks; ++k)
    blocks[k] = static_cast<uint16_t>(glyph.bits[2 * k] << 8 | glyph.bits[2 * k + 1]);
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

// A node's blocks XOR the glyph's, three to a distance row, scored as the
// rows of the bit-parallel distance; every node is written, hits advance.
__attribute__((target_clones("popcnt", "default"))) int TemplateScanHitsPortable(
    const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks], const TemplateScanLimits& limits,
    TemplateScanHit* hits) {
  uint64_t glyphRows[kTemplateRows];
  for (int r = 0; r < kTemplateRows; ++r) glyphRows[r] = RowOf(glyph + 3 * r, 1);
  int n = 0;
  for (int i = 0; i < list.count; ++i) {
    const uint16_t* node = list.blocks + BlockIndex(i);
    int d = 0;
    for (int r = 0; r < kTemplateRows; ++r)
      d += TemplateRowScore(RowOf(node + 3 * r * kTemplateScanLanes, kTemplateScanLanes) ^ glyphRows[r]);
    const int difference = std::abs((list.shapes[i] & kNodeAspectMask) - limits.aspect);
    int limit = list.thresholds[i] + limits.base;
    if (difference >= limits.near) limit = std::min(limit, limits.cap);
    if (!TemplateAspectFits(limits.aspect, list.shapes[i])) limit = 0;
    hits[n] = TemplateScanHit{static_cast<uint16_t>(i), static_cast<uint16_t>(d)};
    n += d < limit;
  }
  return n;
}

// The order in which the AVX2 loops add blocks: the middle blocks first,
// then the corners.
constexpr int kOrder[kTemplateRowBlocks] = {4, 1, 3, 5, 7, 0, 2, 6, 8};
constexpr int kMiddleBlocks = 5;

// Sixteen bytes widened to 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i Bytes16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// sum plus the block scores, per byte, of sixteen nodes' block XOR the
// glyph's (both read from memory: kept in registers, the nine glyph blocks
// would push the work of each block onto the stack).
__attribute__((target("avx2"), always_inline)) inline __m256i BlockScoresAdd(
    __m256i sum, const __m256i* nodes, const __m256i* glyph, __m256i rowScores, __m256i cells) {
  const __m256i lowNibbles = _mm256_set1_epi8(0x0F);
  const __m256i x = _mm256_xor_si256(_mm256_loadu_si256(nodes), _mm256_load_si256(glyph));
  const __m256i even = _mm256_and_si256(x, lowNibbles);
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi16(x, 4), lowNibbles);
  __m256i s = _mm256_add_epi8(_mm256_shuffle_epi8(rowScores, even), _mm256_shuffle_epi8(rowScores, odd));
  s = _mm256_add_epi8(s, _mm256_shuffle_epi8(cells, _mm256_and_si256(even, odd)));
  s = _mm256_add_epi8(s, _mm256_shuffle_epi8(cells, _mm256_and_si256(even, _mm256_slli_epi16(odd, 8))));
  sum = _mm256_add_epi8(sum, s);
  // Keeps the compiler from regrouping the sums of several blocks, which
  // holds more of them live than there are registers.
  __asm__("" : "+x"(sum));
  return sum;
}

// Per scan, pshufb tables over the nibbles of a node's shape byte: by its
// aspect class, the difference from the glyph's (at most 127) and whether
// that difference is not near; by its high nibble (extra tolerance and
// narrow bit), the tolerance of TemplateAspectFits for the glyph's class.
struct AspectTables {
  __m128i difference, far, tolerance;
};
__attribute__((target("avx2"))) AspectTables AspectTablesOf(const TemplateScanLimits& limits) {
  const bool middle = limits.aspect >= kAspectMidFirst && limits.aspect <= kAspectMidLast;
  alignas(16) int8_t difference[16], far[16], tolerance[16];
  for (int k = 0; k < 16; ++k) {
    const int64_t d = std::abs(int64_t{k} - limits.aspect);
    difference[k] = static_cast<int8_t>(std::min<int64_t>(d, 127));
    far[k] = d >= limits.near ? -1 : 0;
    tolerance[k] = static_cast<int8_t>(std::max(middle ? 5 - (k >> 3) : 3, k & 7));
  }
  const auto load = [](const int8_t* t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(t)); };
  return {load(difference), load(far), load(tolerance)};
}

// Per group: the lanes' limits, the block scores summed in bytes, the
// distances as 16-bit lanes, and the hits packed to the front and stored
// whole, without a branch that a hit in most groups would defeat. A block's
// rows are its nibbles: with the even rows (2, 0) in the low nibbles of the
// bytes and the odd ones (3, 1) shifted down, the row scores are two table
// lookups, the vertical pairs 3-2 and 1-0 one lookup of their AND and the
// pair 2-1 one more. The five middle blocks come first: when they bring
// every lane to its limit the group has no hit.
__attribute__((target("avx2"))) int TemplateScanHitsAvx2(const TemplateScanList& list,
                                                         const uint16_t glyph[kTemplateRowBlocks],
                                                         const TemplateScanLimits& limits,
                                                         TemplateScanHit* hits) {
  __m256i glyphBlocks[kTemplateRowBlocks];
  for (int k = 0; k < kTemplateRowBlocks; ++k)
    glyphBlocks[k] = _mm256_set1_epi16(static_cast<int16_t>(glyph[k]));
  const __m256i* glyphAt = glyphBlocks;
  const __m256i rowScores = NibbleTable(kNibbleRowScores), cells = NibbleTable(kNibbleCells);
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i base = _mm256_set1_epi16(static_cast<int16_t>(limits.base));
  const __m256i cap = _mm256_set1_epi16(static_cast<int16_t>(std::min(limits.cap, kTemplateScanNoCap)));
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const AspectTables aspects = AspectTablesOf(limits);
  const __m128i lowNibbles = _mm_set1_epi8(0x0F);
  const int groups = GroupsOf(list.count);
  const unsigned lastMask = (1u << (list.count - (groups - 1) * kTemplateScanLanes)) - 1;
  int n = 0;
  for (int g = 0; g < groups; ++g) {
    // Hides the glyph blocks' place from the compiler so that it reads
    // them in each group instead of holding them in registers.
    __asm__("" : "+r"(glyphAt));
    const auto* blocks = reinterpret_cast<const __m256i*>(list.blocks + g * kBlocksPerGroup);
    const __m128i shape =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(list.shapes + g * kTemplateScanLanes));
    const __m128i aspectClass = _mm_and_si128(shape, lowNibbles);
    const __m128i upper = _mm_and_si128(_mm_srli_epi16(shape, 4), lowNibbles);
    const __m128i unfit = _mm_cmpgt_epi8(_mm_shuffle_epi8(aspects.difference, aspectClass),
                                         _mm_shuffle_epi8(aspects.tolerance, upper));
    const __m128i far = _mm_shuffle_epi8(aspects.far, aspectClass);
    __m256i limit = _mm256_add_epi16(Bytes16(list.thresholds + g * kTemplateScanLanes), base);
    limit = _mm256_blendv_epi8(limit, _mm256_min_epi16(limit, cap), _mm256_cvtepi8_epi16(far));
    limit = _mm256_andnot_si256(_mm256_cvtepi8_epi16(unfit), limit);
    if (_mm256_testz_si256(limit, limit)) continue;  // no node of the group fits
    // Per byte at most 9 x (7 + 7 + 4 + 4) = 198.
    __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 5
    for (int q = 0; q < kMiddleBlocks; ++q)
      sum = BlockScoresAdd(sum, blocks + kOrder[q], glyphAt + kOrder[q], rowScores, cells);
    // After the middle blocks and after the next two, the group ends when
    // no lane is below its limit (a test after each of the two costs more
    // in mispredicted branches than the block it saves).
    __m256i d = _mm256_maddubs_epi16(sum, ones);
    if (_mm256_testz_si256(_mm256_cmpgt_epi16(limit, d), _mm256_cmpgt_epi16(limit, d))) continue;
    sum = BlockScoresAdd(sum, blocks + kOrder[5], glyphAt + kOrder[5], rowScores, cells);
    sum = BlockScoresAdd(sum, blocks + kOrder[6], glyphAt + kOrder[6], rowScores, cells);
    d = _mm256_maddubs_epi16(sum, ones);
    if (_mm256_testz_si256(_mm256_cmpgt_epi16(limit, d), _mm256_cmpgt_epi16(limit, d))) continue;
    sum = BlockScoresAdd(sum, blocks + kOrder[7], glyphAt + kOrder[7], rowScores, cells);
    sum = BlockScoresAdd(sum, blocks + kOrder[8], glyphAt + kOrder[8], rowScores, cells);
    d = _mm256_maddubs_epi16(sum, ones);
    // Lanes 0..7 land in mask bits 0..7, lanes 8..15 in bits 16..23.
    unsigned mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_packs_epi16(_mm256_cmpgt_epi16(limit, d), _mm256_setzero_si256())));
    mask = (mask & 0xFF) | (mask >> 8 & 0xFF00);
    if (g == groups - 1) mask &= lastMask;
    const __m256i numbers =
        _mm256_add_epi16(lanes, _mm256_set1_epi16(static_cast<int16_t>(g * kTemplateScanLanes)));
    const __m256i low = _mm256_unpacklo_epi16(numbers, d), high = _mm256_unpackhi_epi16(numbers, d);
    const __m256i first = _mm256_permute2x128_si256(low, high, 0x20);
    const __m256i second = _mm256_permute2x128_si256(low, high, 0x31);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hits + n),
                        _mm256_permutevar8x32_epi32(first, LeftPack(mask & 0xFF)));
    n += __builtin_popcount(mask & 0xFF);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hits + n),
                        _mm256_permutevar8x32_epi32(second, LeftPack(mask >> 8)));
    n += __builtin_popcount(mask >> 8);
  }
  return n;
}

namespace {

// The nearest center as the scan of the centers under their own limit
// finds it, without writing its hits: per group every block, distances at
// or above the limit and padding lanes set to the largest value, and the
// group's least distance with its first lane from two minimum searches.
__attribute__((target("avx2"))) int NearestCenterAvx2(const TemplateScanList& centers,
                                                      const uint16_t glyph[kTemplateRowBlocks]) {
  __m256i glyphBlocks[kTemplateRowBlocks];
  for (int k = 0; k < kTemplateRowBlocks; ++k)
    glyphBlocks[k] = _mm256_set1_epi16(static_cast<int16_t>(glyph[k]));
  const __m256i rowScores = NibbleTable(kNibbleRowScores), cells = NibbleTable(kNibbleCells);
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i limit = _mm256_set1_epi16(kCenterThreshold);
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  constexpr int kNone = 0xFFFF;
  int nearest = -1, distance = kNone;
  const int groups = GroupsOf(centers.count);
  for (int g = 0; g < groups; ++g) {
    const auto* blocks = reinterpret_cast<const __m256i*>(centers.blocks + g * kBlocksPerGroup);
    __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 5
    for (int q = 0; q < kMiddleBlocks; ++q)
      sum = BlockScoresAdd(sum, blocks + kOrder[q], glyphBlocks + kOrder[q], rowScores, cells);
    // A group none of whose centers is nearer than the nearest so far even
    // in its middle blocks cannot take its place.
    __m256i d = _mm256_maddubs_epi16(sum, ones);
    const __m256i best = _mm256_set1_epi16(static_cast<int16_t>(std::min(distance, kTemplateScanNoCap)));
    if (_mm256_testz_si256(_mm256_cmpgt_epi16(best, d), _mm256_cmpgt_epi16(best, d))) continue;
#pragma GCC unroll 4
    for (int q = kMiddleBlocks; q < kTemplateRowBlocks; ++q)
      sum = BlockScoresAdd(sum, blocks + kOrder[q], glyphBlocks + kOrder[q], rowScores, cells);
    d = _mm256_maddubs_epi16(sum, ones);
    const __m256i inList = _mm256_cmpgt_epi16(
        _mm256_set1_epi16(static_cast<int16_t>(centers.count - g * kTemplateScanLanes)), lanes);
    const __m256i counted = _mm256_and_si256(_mm256_cmpgt_epi16(limit, d), inList);
    const __m256i scored = _mm256_or_si256(d, _mm256_andnot_si256(counted, _mm256_set1_epi16(-1)));
    // Value in bits 0..15, lane in bits 16..18; the low half wins ties.
    const auto low =
        static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm256_castsi256_si128(scored))));
    const auto high =
        static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm256_extracti128_si256(scored, 1))));
    const int lowValue = static_cast<int>(low & 0xFFFF), highValue = static_cast<int>(high & 0xFFFF);
    const int value = std::min(lowValue, highValue);
    if (value >= distance) continue;
    distance = value;
    nearest = g * kTemplateScanLanes +
              (lowValue <= highValue ? static_cast<int>(low >> 16) : 8 + static_cast<int>(high >> 16));
  }
  return nearest;
}

}  // namespace

int TemplateScanHits(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks],
                     const TemplateScanLimits& limits, TemplateScanHit* hits) {
  return TemplateScanHasAvx2() ? TemplateScanHitsAvx2(list, glyph, limits, hits)
                               : TemplateScanHitsPortable(list, glyph, limits, hits);
}

TemplateScanList TemplateScanGroup(const TemplateScanList& list, int g, int groups) {
  TemplateScanList group = list;
  group.count = std::clamp(list.count - g * kTemplateScanLanes, 0, groups * kTemplateScanLanes);
  group.blocks += static_cast<size_t>(g) * kBlocksPerGroup;
  group.thresholds += g * kTemplateScanLanes;
  group.shapes += g * kTemplateScanLanes;
  group.codes += g * kTemplateScanLanes;
  group.centers = nullptr;
  return group;
}

int TemplateScanNearestGroup(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks]) {
  if (!list.centers || list.centers->count == 0) return -1;
  if (TemplateScanHasAvx2()) return NearestCenterAvx2(*list.centers, glyph);
  TemplateScanHit hits[kGroupMax];
  const int n = TemplateScanHits(*list.centers, glyph, TemplateScanLimits{}, hits);
  int nearest = -1, distance = kTemplateScanNoCap;
  for (int i = 0; i < n; ++i)
    if (hits[i].distance < distance) {
      distance = hits[i].distance;
      nearest = hits[i].number;
    }
  return nearest;
}

}  // namespace tvk
