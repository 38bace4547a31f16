// A region's zone-image reader: the coder's reader with a fill that builds
// each row of the region's box from the page bits under the region's runs.
#include "pageprep/region_img_reader.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/regions.h"
#include "pageprep/prep_state.h"
#include "pageprep/strip_reader.h"
#include "raster/img_encode.h"

namespace tvk {
namespace {

// Gives a region a strip reader whose rows are cut from the page bitmap on demand.
// ZoneImgReaderAttach clips the region's box to the page, copies its runs out of a temporary
// walker, sets up the coder and stores the reader in the region's property. From then on the
// coder's fill, RegionRowsFill, clears the strip, ORs in the page bits under the runs with BitsOr
// and moves fillRow forward. The page bits are not copied, so they must stay in place while rows
// are read.
constexpr int kNoAttributes = -1000, kNoRuns = -1010, kNoMemory = -130;
constexpr int32_t kDefaultRowsPerStrip = 64, kDefaultScale = 100;

struct RegionImgReader {
  ZoneImgReader coder;
  // The region's runs: rows of 2^shift page rows from firstRow on, run
  // ends in page pixels.
  Run* runs;
  int32_t* rowStarts;  // rowCount + 1 entries
  int32_t rowCount, firstRow, shift;
  int32_t left, top, right, bottom;  // the region's box on the page
  // Borrowed from the page and not freed with the reader; RegionRowsFill compares it with the
  // current page's bits before it reads.
  const uint8_t* bits;
  int32_t bytesPerRow;
};

// Serves as the property's destructor and as the cleanup of a failed attach. The coder part is
// embedded in the reader, so it is disposed and released before the memory goes.
void ReaderFree(void* stored) {
  auto* r = static_cast<RegionImgReader*>(stored);
  if (!r) return;
  ZoneImgReaderDispose(&r->coder);
  ZoneImgReaderRelease(&r->coder);
  MemFree(r->runs);
  MemFree(r->rowStarts);
  MemFree(r);
}

// ORs n bits of src from bit s into the zeroed dst from bit d; src has
// srcBytes bytes. Equal bit offsets copy the inner bytes whole.
void BitsOr(uint8_t* dst, int32_t d, const uint8_t* src, int32_t srcBytes, int32_t s, int32_t n) {
  if ((d & 7) == (s & 7)) {
    // Bits up to the next byte boundary: s = 13 and n = 20 give a head of 3, then two whole bytes
    // and a tail of 1 bit.
    const int32_t head = std::min(n, (8 - (s & 7)) & 7);
    if (head > 0) {
      dst[d >> 3] |= static_cast<uint8_t>(src[s >> 3] & (0xFFu >> (s & 7)) & (0xFF00u >> ((s & 7) + head)));
      s += head, d += head, n -= head;
    }
    // A plain copy can stand in for the OR here, since the run covers all eight bits of these
    // bytes.
    std::memcpy(dst + (d >> 3), src + (s >> 3), static_cast<size_t>(n >> 3));
    s += n & ~7, d += n & ~7, n &= 7;
    if (n > 0) dst[d >> 3] |= static_cast<uint8_t>(src[s >> 3] & (0xFF00u >> n));
    return;
  }
  while (n > 0) {
    const int32_t k = std::min(n, 8);
    const int32_t byte = s >> 3, bit = s & 7;
    uint32_t v = static_cast<uint32_t>(src[byte]) << 8;
    // The second byte is read only when the piece starts inside a byte and the row still has one,
    // so the row's last byte causes no read past srcBytes.
    if (bit && byte + 1 < srcBytes) v |= src[byte + 1];
    v = (v >> (8 - bit)) & 0xFFu & (0xFF00u >> k);
    dst[d >> 3] |= static_cast<uint8_t>(v >> (d & 7));
    // With d & 7 = 3 and k = 8, five bits go into the first byte and three spill into the next.
    // Without the test, a piece ending in the row's last byte would touch the byte after it.
    if ((d & 7) + k > 8) dst[(d >> 3) + 1] |= static_cast<uint8_t>(v << (8 - (d & 7)));
    s += k, d += k, n -= k;
  }
}

// The next rows of the region's box into the strip buffer: page bits under
// the region's runs, blank elsewhere.
void RegionRowsFill(ZoneImgReader* c, void* context) {
  const auto* r = static_cast<const RegionImgReader*>(context);
  const int64_t rowBytes = c->srcRowBytes;
  if (c->stripStart) std::memset(c->stripStart, 0, static_cast<size_t>(c->stripSize));
  int64_t rows = std::min<int64_t>(c->fillRows, c->srcHeight - c->fillRow);
  // Limits the fill to whole rows that fit the strip; when no rows remain the count is 0 and
  // stripEnd equals stripStart.
  rows = std::clamp<int64_t>(rows, 0, rowBytes > 0 ? c->stripSize / rowBytes : 0);
  // A reader left from an earlier page delivers nothing.
  if (PrepPage().bits != r->bits) rows = 0;
  for (int64_t y = 0; y < rows; ++y) {
    const int32_t pageRow = r->top + c->fillRow + static_cast<int32_t>(y);
    // One run row serves 2^shift page rows: with shift 2 and firstRow 10, page rows 40 to 43 all
    // use index 0. Page rows outside the list stay blank.
    const int32_t i = (pageRow >> r->shift) - r->firstRow;
    if (i < 0 || i >= r->rowCount) continue;
    uint8_t* out = c->stripStart + y * rowBytes;
    const uint8_t* in = r->bits + static_cast<ptrdiff_t>(pageRow) * r->bytesPerRow;
    for (int32_t k = r->rowStarts[i]; k < r->rowStarts[i + 1]; ++k) {
      // Run ends are inclusive: a run 90 to 120 in a box starting at 100 gives a = 100, b = 120
      // and 21 bits written from bit 0.
      const int32_t a = std::max<int32_t>(r->runs[k].start, r->left);
      const int32_t b = std::min<int32_t>(r->runs[k].end, r->right);
      if (a <= b) BitsOr(out, a - r->left, in, r->bytesPerRow, a, b - a + 1);
    }
  }
  c->stripFirstRow = c->fillRow;
  c->readPos = c->stripStart;
  c->stripEnd = c->stripStart + rows * rowBytes;
  c->fillRow += static_cast<int32_t>(rows);
}

// Copies the walker's run list into the reader; false when memory fails.
bool RunsCopy(const ZoneWalker& w, RegionImgReader* r) {
  const RunList& list = *w.runs;
  r->runs = static_cast<Run*>(MemAlloc(sizeof(Run) * static_cast<size_t>(list.runCount)));
  r->rowStarts = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * static_cast<size_t>(list.rowCount + 1)));
  // Whatever was allocated stays in the reader, where the caller's ReaderFree finds it.
  if (!r->runs || !r->rowStarts) return false;
  std::memcpy(r->runs, list.runs, sizeof(Run) * static_cast<size_t>(list.runCount));
  for (int32_t i = 0; i <= list.rowCount; ++i) r->rowStarts[i] = list.rowStarts[i];
  r->rowCount = list.rowCount;
  r->firstRow = list.firstRow;
  r->shift = w.shift;
  return true;
}

int32_t PropOr(int region, int id, int32_t fallback) {
  const int32_t v = RegionPropGet(region, id);
  return v > 0 ? v : fallback;
}

}  // namespace

int ZoneImgReaderAttach(int region) {
  PointList outline{};
  if (RegionPropsGet(region, 0, nullptr, &outline) <= 0 || outline.count < 1) return kNoAttributes;
  const PrepPageImage& page = PrepPage();
  if (!page.bits) return kNoAttributes;
  // Columns beyond the stored row bytes are cut off, so a run clipped to the box cannot read into
  // the next row.
  const int32_t width = std::min(page.width, page.bytesPerRow * 8);
  const int32_t left = std::max<int32_t>(0, outline.box.left), top = std::max<int32_t>(0, outline.box.top);
  const int32_t right = std::min<int32_t>(outline.box.right, width - 1);
  const int32_t bottom = std::min<int32_t>(outline.box.bottom, page.rows - 1);
  if (left > right || top > bottom) return kNoAttributes;
  ZoneWalker walker{};
  if (ZoneImgReaderSelect(&walker, region) != 0) return kNoRuns;
  auto* r = static_cast<RegionImgReader*>(MemCalloc(1, sizeof(RegionImgReader)));
  const bool copied = r && RunsCopy(walker, r);
  // The walker is reset on success and failure alike, which is why the runs had to be copied
  // first.
  ZoneImgReaderReset(&walker);
  if (!copied) {
    ReaderFree(r);
    return kNoMemory;
  }
  r->left = left, r->top = top, r->right = right, r->bottom = bottom;
  r->bits = page.bits;
  r->bytesPerRow = page.bytesPerRow;
  const ZoneImgSource source{page.bits, right - left + 1, bottom - top + 1, page.bytesPerRow,
                             1,         page.xResolution, page.yResolution};
  ZoneImgRequest request;
  request.resX = PropOr(region, kRpXDivisor, page.xResolution);
  request.resY = PropOr(region, kRpYDivisor, page.yResolution);
  request.scale = PropOr(region, kRpScaleB, kDefaultScale);
  request.bitsPerPixel = PropOr(region, kRpScale, 1);
  request.compression = RegionPropGet(region, kRpScaleA);
  request.rowsPerStrip = PropOr(region, kRpRowsPerStrip, kDefaultRowsPerStrip);
  if (ZoneImgReaderAttach(&r->coder, source, request) != 0) {
    ReaderFree(r);
    return kNoAttributes;
  }
  // Replaces the fill after the coder is attached and before the reader is handed out; the context
  // is the heap object itself, so its address stays valid until ReaderFree.
  r->coder.fill = RegionRowsFill;
  r->coder.fillContext = r;
  if (CmprsSetup(&r->coder) != 1 ||
      !ZoneImgReaderStripReserve(&r->coder, int64_t{r->coder.srcRowBytes} * request.rowsPerStrip)) {
    ReaderFree(r);
    return kNoMemory;
  }
  // The destructor is registered before the pointer is stored. If either step fails, the reader is
  // freed here by hand.
  if (RegionPropSetDestructor(kRpImageReader, ReaderFree) < 0 ||
      RegionPropSetPtr(region, kRpImageReader, r) != 0) {
    ReaderFree(r);
    return kNoAttributes;
  }
  return 0;
}

// The result points into the region's own reader, so the caller must not free it.
ZoneImgReader* RegionImgReaderGet(int region) {
  auto* r = static_cast<RegionImgReader*>(RegionPropGetPtr(region, kRpImageReader));
  return r ? &r->coder : nullptr;
}

}  // namespace tvk
