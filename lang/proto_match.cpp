// Glyph preparation for the template classifier: shape check, optional
// narrow normalisation or core crop, area scaling to the grid, packing
// into 4 x 4 blocks, the ink-cell list and the slant measure.
#include "lang/proto_match.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "core/memory.h"
#include "lang/glyph_area_scale.h"
#include "lang/glyph_reshape.h"
#include "lang/glyph_scale.h"
#include "records/page_values.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

ProtoGrid g_grid;
ProtoMatcher* g_matcher;

// Aspect byte at or below which a narrow glyph is normalised first.
constexpr int kNarrowAspect = 48;
// Scaled height below which a glyph is small.
constexpr int kSmallGlyphHeight = 12;

bool GridIsBlocked() { return g_grid.width == 12 && g_grid.height == 12; }

// Bit i of a plain row-order packing, most significant bit first.
inline bool PlainBit(const uint8_t* plain, int i) { return (plain[i >> 3] >> (7 - (i & 7))) & 1; }

// Byte and bit of cell (x, y) of a 12 x 12 grid in the block layout.
inline void BlockPosition(int x, int y, int* byte, int* bit) {
  const int k = (y / 4) * 3 + x / 4, r = y % 4, c = x % 4;
  *byte = 2 * k + r / 2;
  *bit = (r % 2 == 0 ? 7 : 3) - c;
}

// The cells of a grid (non-zero = ink) as bits: cell i is bit i % 64 of
// word i / 64.
struct CellBits {
  uint64_t words[(kProtoMaxCells + 63) / 64];
};

// For each byte value, the positions of its set bits in ascending order,
// one a byte from the lowest, and their count.
constexpr std::array<uint64_t, 256> kSetBitPositions = [] {
  std::array<uint64_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    for (int bit = 0, k = 0; bit < 8; ++bit)
      if (v >> bit & 1) table[v] |= static_cast<uint64_t>(bit) << (8 * k++);
  return table;
}();
constexpr std::array<uint8_t, 256> kSetBitCounts = [] {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(v)));
  return table;
}();

// The bits of n cells, sixteen at a time from the byte masks of SSE2.
CellBits CellBitsOf(const uint8_t* cells, int n) {
  CellBits b{};
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
    const auto empty = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
    b.words[i / 64] |= static_cast<uint64_t>(~empty & 0xFFFFu) << (i % 64);
  }
  for (; i < n; ++i) b.words[i / 64] |= static_cast<uint64_t>(cells[i] != 0) << (i % 64);
  return b;
}

// The ink of eight cells, held as the bytes of v from the lowest, as one
// byte with the first cell in the top bit: each byte becomes 0 or 1, and
// one multiplication moves byte i's bit to bit 63 - i without carries.
uint8_t InkByte(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kOnes = 0x0101010101010101ull;
  const uint64_t ink = (((v & kLow7) + kLow7) | v) >> 7 & kOnes;
  return static_cast<uint8_t>(ink * 0x8040201008040201ull >> 56);
}

// The first and last column with ink of a row, each found from its own
// end; a row without ink counts first 0, last 0.
void RowInkEnds(const uint8_t* row, int width, int* first, int* last) {
  int f = 0;
  while (f < width && !row[f]) ++f;
  if (f == width) {
    *first = *last = 0;
    return;
  }
  int l = width - 1;
  while (!row[l]) --l;
  *first = f;
  *last = l;
}

// A grid-sized scratch image of the matcher; null when memory fails.
CharLabelImage* GridImage(ProtoMatcher* m) {
  const ProtoGrid& g = g_grid;
  CharLabelImage* im = m->gridImage;
  if (!im) {
    if (CharImgNew(&m->gridImage, g.width, g.height) != 0) return nullptr;
    return m->gridImage;
  }
  if (CharImgReserve(im, static_cast<size_t>(g.cells)) != 0) return nullptr;
  im->width = static_cast<uint16_t>(g.width);
  im->height = static_cast<uint16_t>(g.height);
  return im;
}

// Scales image to the grid and fills the matcher's glyph, cells and slant.
int ProtoFinishGlyph(ProtoMatcher* m, const CharLabelImage* image) {
  GlyphScaleCtx* ctx = GlyphScaleContext();
  CharLabelImage* grid = GridImage(m);
  if (!ctx || !grid) return 0;
  if (GlyphAreaScale(ctx, image, grid) != 1) return 0;
  auto* glyph = static_cast<GlyphRecord*>(EngNew(sizeof(GlyphRecord)));
  if (!glyph) return 0;
  ProtoPackGlyph(grid, glyph);
  m->packed = glyph;
  ProtoStoreCells(m, grid->pixels, g_grid.cells);
  m->slant = static_cast<uint16_t>(ProtoSlantMeasure(grid));
  return 1;
}

// Applies prepare to the chunk's label image, or to a temporary rendering.
template <typename Prepare>
int PrepareOnChunk(Schunk* chunk, Prepare prepare) {
  if (chunk->image) return prepare(chunk->image);
  CharLabelImage* temp = nullptr;
  if (CharImgNew(&temp, 0, 0) != 0) return 0;
  int rc = 0;
  if (CharImgRender(chunk, temp) == 0) rc = prepare(temp);
  CharImgFree(&temp);
  return rc;
}

}  // namespace

ProtoMatcher::ProtoMatcher()
    : gridWidth(static_cast<uint32_t>(g_grid.width)),
      gridHeight(static_cast<uint32_t>(g_grid.height)),
      cellCount(static_cast<uint8_t>(g_grid.cells)) {}

ProtoMatcher::~ProtoMatcher() {
  ProtoReleaseGlyph(this);
  CharImgFree(&gridImage);
}

const ProtoGrid& ProtoGridGet() { return g_grid; }

int ProtoGridSet(int width, int height) {
  const int cells = width * height;
  if (width < 1 || height < 1 || cells > kProtoMaxCells) return kErrSectionT;
  ProtoGridRelease();
  g_grid.width = width;
  g_grid.height = height;
  g_grid.cells = cells;
  g_grid.packedSize = (cells + 7) / 8;
  g_grid.blockWords = g_grid.packedSize / 2;
  g_grid.set = true;
  if (g_matcher) {
    g_matcher->gridWidth = static_cast<uint32_t>(width);
    g_matcher->gridHeight = static_cast<uint32_t>(height);
    g_matcher->cellCount = static_cast<uint8_t>(cells);
    g_matcher->cellListValid = 0;
  }
  return 0;
}

void ProtoGridRelease() { g_grid = ProtoGrid{}; }

ProtoMatcher* ProtoMatcherGet() { return g_matcher; }

int ProtoMatcherCreate() {
  if (g_matcher) return 0;
  void* p = EngNew(sizeof(ProtoMatcher));
  if (!p) return kErrNoMemory;
  g_matcher = new (p) ProtoMatcher();
  return 0;
}

void ProtoMatcherDelete() {
  if (!g_matcher) return;
  g_matcher->~ProtoMatcher();
  EngineDelete(g_matcher);
  g_matcher = nullptr;
}

int ReadBeU16s(uint16_t* destination, int n, const StreamCallbacks* in) {
  if (n < 1) return 0;
  for (int i = 0; i < n; ++i) {
    uint8_t b[2];
    if (in->read(b, 2, 1, in->handle) != 1) return 0;
    destination[i] = static_cast<uint16_t>(b[0] << 8 | b[1]);
  }
  return 1;
}

int ReadBeU32s(uint32_t* destination, int n, const StreamCallbacks* in) {
  if (n < 1) return 0;
  for (int i = 0; i < n; ++i) {
    uint8_t b[4];
    if (in->read(b, 4, 1, in->handle) != 1) return 0;
    destination[i] = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                     static_cast<uint32_t>(b[2]) << 8 | b[3];
  }
  return 1;
}

int TemplateBitsRead(GlyphRecord* node, const StreamCallbacks* in) {
  const int n = g_grid.packedSize;
  if (!ReadBeU16s(&node->code, 1, in)) return kErrShortIo;
  if (in->read(node->bits, 1, static_cast<size_t>(n), in->handle) != n) return kErrShortIo;
  return n + 2;
}

int ProtoShapeCheck(ProtoMatcher* m, int width, int height) {
  const PageValues& page = RecogPageValues();
  const int64_t xr = page.xResolution, yr = std::max(page.yResolution, 1);
  const int64_t hs = (xr * height + yr / 2) / yr;
  if (hs > 16LL * width || width > 18 * hs) return 0;
  m->small = hs < kSmallGlyphHeight;
  m->aspect = static_cast<uint8_t>(std::min<int64_t>(255, width * 128LL / hs));
  return 1;
}

void ProtoReleaseGlyph(ProtoMatcher* m) {
  EngineDelete(m->packed);
  m->packed = nullptr;
}

int ProtoPrepare(ProtoMatcher* m, const CharLabelImage* image, bool narrowCheck) {
  ProtoReleaseGlyph(m);
  m->cellListValid = 0;
  if (!ProtoShapeCheck(m, image->width, image->height)) return 0;
  if (m->aspect > kNarrowAspect || !narrowCheck) return ProtoFinishGlyph(m, image);
  CharLabelImage* copy = nullptr;
  int rc = 0;
  if (CharImgNew(&copy, 0, 0) == 0 && CharImgCopy(copy, image) == 0) {
    CharImgNarrowNormalize(copy);
    if (ProtoShapeCheck(m, copy->width, copy->height)) rc = ProtoFinishGlyph(m, copy);
  }
  CharImgFree(&copy);
  return rc;
}

int ProtoPrepareCore(ProtoMatcher* m, const CharLabelImage* image, int coreFlag) {
  ProtoReleaseGlyph(m);
  m->cellListValid = 0;
  if (!ProtoShapeCheck(m, image->width, image->height) || coreFlag != 1) return 0;
  // Most glyphs are too thin for a core: they are refused before the copy.
  if (!CharImgCoreCandidate(image)) return 0;
  CharLabelImage* copy = nullptr;
  int rc = 0;
  if (CharImgNew(&copy, 0, 0) == 0 && CharImgCopy(copy, image) == 0 && CharImgCoreCrop(copy))
    rc = ProtoFinishGlyph(m, copy);
  CharImgFree(&copy);
  return rc;
}

int ProtoPrepareChunk(ProtoMatcher* m, Schunk* chunk, bool narrowCheck) {
  return PrepareOnChunk(chunk, [&](const CharLabelImage* im) { return ProtoPrepare(m, im, narrowCheck); });
}

int ProtoPrepareChunkCore(ProtoMatcher* m, Schunk* chunk, bool /*narrowCheck*/, int coreFlag) {
  return PrepareOnChunk(chunk, [&](const CharLabelImage* im) { return ProtoPrepareCore(m, im, coreFlag); });
}

void ProtoPackGlyph(const CharLabelImage* grid, GlyphRecord* glyph) {
  std::memset(glyph, 0, sizeof(GlyphRecord));
  const uint8_t* px = grid->pixels;
  if (GridIsBlocked()) {
    // Each byte holds two rows of a block: four cells of the upper row,
    // then four of the lower.
    for (int k = 0; k < 9; ++k)
      for (int half = 0; half < 2; ++half) {
        const uint8_t* upper = px + (4 * (k / 3) + 2 * half) * 12 + 4 * (k % 3);
        uint32_t a, b;
        std::memcpy(&a, upper, 4);
        std::memcpy(&b, upper + 12, 4);
        glyph->bits[2 * k + half] = InkByte(a | static_cast<uint64_t>(b) << 32);
      }
    return;
  }
  const int cells = g_grid.cells;
  for (int i = 0; 8 * i < cells; ++i) {
    uint64_t eight = 0;
    std::memcpy(&eight, px + 8 * i, static_cast<size_t>(std::min(8, cells - 8 * i)));
    glyph->bits[i] = InkByte(eight);
  }
}

void ProtoUnshuffle(const GlyphRecord* glyph, uint8_t* destination) {
  const int w = g_grid.width, cells = g_grid.cells;
  if (!GridIsBlocked()) {
    std::memcpy(destination, glyph->bits, static_cast<size_t>(g_grid.packedSize));
    return;
  }
  std::memset(destination, 0, static_cast<size_t>(g_grid.packedSize));
  for (int i = 0; i < cells; ++i) {
    int byte, bit;
    BlockPosition(i % w, i / w, &byte, &bit);
    if ((glyph->bits[byte] >> bit) & 1) destination[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
  }
}

void ProtoUnpackToImage(const GlyphRecord* glyph, CharLabelImage* image) {
  uint8_t plain[kProtoMaxPacked];
  ProtoUnshuffle(glyph, plain);
  for (int i = 0; i < g_grid.cells; ++i) image->pixels[i] = PlainBit(plain, i);
}

void ProtoStoreCells(ProtoMatcher* m, const uint8_t* cells, int n) {
  n = std::min(n, kProtoMaxCells);
  if (cells && cells != m->cells) std::memcpy(m->cells, cells, static_cast<size_t>(n));
  m->cellCount = static_cast<uint8_t>(n);
  // The ink cells in order, eight cells at a time: the positions of the
  // set bits of their byte, moved to the byte's first cell, are written
  // whole and the list advances by their count.
  const CellBits bits = CellBitsOf(m->cells, n);
  uint8_t list[kProtoMaxCells + 8];
  int count = 0;
  for (int j = 0; 8 * j < n; ++j) {
    const auto byte = static_cast<uint8_t>(bits.words[j / 8] >> (8 * (j % 8)));
    const uint64_t cells8 = kSetBitPositions[byte] + 0x0101010101010101ull * static_cast<uint64_t>(8 * j);
    std::memcpy(list + count, &cells8, 8);
    count += kSetBitCounts[byte];
  }
  std::memcpy(m->inkList, list, static_cast<size_t>(count));
  m->inkListCount = static_cast<uint8_t>(count);
  m->inkCells = static_cast<uint32_t>(count);
  m->inkCells127 = 127u * static_cast<uint32_t>(count);
  m->cellListValid = 1;
}

void ProtoStoreFromPacked(ProtoMatcher* m, uint8_t* destination, int n) {
  if (!m->packed) return;
  uint8_t plain[kProtoMaxPacked];
  ProtoUnshuffle(m->packed, plain);
  n = std::min(n, g_grid.cells);
  uint8_t* out = destination ? destination : m->cells;
  for (int i = 0; i < n; ++i) out[i] = PlainBit(plain, i);
  ProtoStoreCells(m, out, n);
}

int ProtoBlockDistance(const GlyphRecord* node, const GlyphRecord* glyph) {
  const uint8_t* table = PatternTable();
  int d = 0;
  for (int k = 0; k < g_grid.blockWords; ++k) {
    const unsigned lo = node->bits[2 * k] ^ glyph->bits[2 * k];
    const unsigned hi = node->bits[2 * k + 1] ^ glyph->bits[2 * k + 1];
    d += table[lo | hi << 8];
  }
  return d;
}

int ProtoSlantMeasure(const CharLabelImage* grid) {
  const int W = grid->width, H = grid->height, k = H * 17 / 100;
  if (k == 0) return W + H - 2;
  auto band = [&](int y0, int* first, int* last) {
    *first = W;
    *last = 0;
    for (int y = y0; y < y0 + k; ++y) {
      int f, l;
      RowInkEnds(grid->pixels + static_cast<size_t>(y) * W, W, &f, &l);
      *first = std::min(*first, f);
      *last = std::max(*last, l);
    }
  };
  int tf, tl, bf, bl;
  band(0, &tf, &tl);
  band(H - k, &bf, &bl);
  return (tf - bf) + (tl - bl) + W + H - 2;
}

}  // namespace tvk
