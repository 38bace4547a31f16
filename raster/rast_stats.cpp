// Bitmap statistics, block copies, run histograms, rotation wrappers, the
// long-run filters and the component run filter (see rast_stats.h).
#include "raster/rast_stats.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "raster/row_tables.h"
#include "raster/shape_draw.h"
#include "tvk/ipslib.h"
#include "tvk/ipsruns.h"

namespace tvk {
namespace {

uint32_t CountBytes(const uint8_t* p, size_t n) {
  uint32_t total = 0;
  for (size_t i = 0; i < n; ++i) total += BitCountTable[p[i]];
  return total;
}

// Bytes of an image row between the left and right margins.
int32_t ImageBytes(const RastImage* image) {
  return image->stride - image->marginLeft / 8 - image->marginRight / 8;
}

// Where a block of rows x bytes at word wx, row block by of big's image area
// starts; null when it leaves the image rows or the image words.
uint8_t* BlockAt(const RastImage* big, int32_t wx, int32_t by, int32_t bytes, int32_t rows) {
  if (wx < 0 || by < 0 || bytes < 0) return nullptr;
  const int64_t byteX = 4 * static_cast<int64_t>(wx), row = 32 * static_cast<int64_t>(by);
  if (byteX + bytes > ImageBytes(big) || row + rows > big->height) return nullptr;
  return RastBufferRow(big, static_cast<int32_t>(row)) + big->marginLeft / 8 + byteX;
}

using RotateKernel = IpsStatus (*)(IpsContext*, void*, const void*, int32_t, int32_t, int32_t, int32_t,
                                   int32_t);

RastImage* Rotate(RastImage* source, RastImage* destination, RotateKernel kernel) {
  if (!source || !RastHasFrame(source)) return nullptr;
  RastImage* created = nullptr;
  if (!destination) {
    created = RastCreate(source->height, source->width,
                         {source->marginTop, source->marginBottom, source->marginLeft, source->marginRight});
    destination = created;
  }
  if (!destination || destination == source || destination->width != source->height ||
      destination->height != source->width || !RastHasFrame(destination)) {
    RastFree(&created);
    return nullptr;
  }
  IpsStatus status;
  {
    RastWordOrderScope order(source);
    status = kernel(RastIpsContext(), RastFrameCorner(destination), RastFrameCorner(source),
                    source->width + 64, source->height + 64, source->stride, destination->stride, 1);
  }
  if (status != kIpsOk) {
    RastFree(&created);
    return nullptr;
  }
  // The kernel wrote word order; on path 1 the destination goes to byte order.
  if (RastCodePath() == 1) RastSwapOrder(destination);
  destination->wordOrder = 0;
  return destination;
}

// What the component run filter's callback needs; lives for one call.
struct RunFilterCall {
  RastImage* destination;
  const RastImage* fine;
  int32_t meanLimit, lengthCap, maxWidth;
  bool fineInWords, destinationInWords;  // buffers held in word order
};

// The labelled rectangle starts at the source's frame corner: labeller
// coordinates are image coordinates + 32.
constexpr int32_t kLabelFrame = 32;

// Calls visit(first, last, row) for every run of a component's chain, in
// labeller coordinates, bottom row first; a run whose last column reaches
// the column before the previous run's first lies one row up.
template <class Visit>
void ForEachChainRun(const IpsLabelRun* newest, int32_t bottomRow, Visit visit) {
  int32_t row = bottomRow;
  for (const IpsLabelRun* r = newest; r; r = r->link) {
    visit(r->first, r->last, row);
    if (r->link && r->link->last >= r->first - 1) --row;
  }
}

// A chain run [first, last] of labeller row `row` as image columns and row
// of the image (the source's size); false when nothing of it lies in the
// image (black in the source's margins).
bool RunInImage(const RastImage* image, int32_t first, int32_t last, int32_t row, int32_t* x0, int32_t* x1,
                int32_t* y) {
  *y = row - kLabelFrame;
  *x0 = std::max(first - kLabelFrame, 0);
  *x1 = std::min(last - kLabelFrame, image->width - 1);
  return *y >= 0 && *y < image->height && *x0 <= *x1;
}

// Counts the black runs of fine row fy within fine columns x0..x1 into the
// histogram (lengths above the cap in the cap's counter); the largest
// counter index touched goes to *top.
void CountFineRuns(const RunFilterCall& call, int32_t fy, int32_t x0, int32_t x1, uint32_t* histogram,
                   int32_t* top) {
  const RastImage* fine = call.fine;
  if (fy >= fine->height) return;
  x1 = std::min(x1, fine->width - 1);
  if (x0 > x1) return;
  const uint8_t* row = RastBufferRow(fine, fy);
  const int32_t from = fine->marginLeft + x0, to = fine->marginLeft + x1;
  auto count = [&](int32_t length) {
    const int32_t bin = std::min(length, call.lengthCap);
    ++histogram[bin];
    *top = std::max(*top, bin);
  };
  if (call.fineInWords) {
    int32_t s = 0, e = 0;
    for (int32_t at = from; at <= to && IpsNextRun(RastIpsContext(), row, to, at, 1, &s, &e) == kIpsOk;
         at = e + 1)
      count(e - s + 1);
    return;
  }
  int32_t cursor = from;
  while (RowRunStart(row, &cursor, to + 1) >= 0) {
    const int32_t s = cursor;
    count(RowRunEnd(row, &cursor, to + 1) - s + 1);
  }
}

// Per-component callback of the component run filter: draws the component
// when its fine runs pass the mean test. 0 to go on; 1 (stop, reported as a
// failure) when its histogram cannot be had.
int RastComponentRunTest(IpsContext*, void* user, int32_t, int32_t top, int32_t width, int32_t height,
                         int64_t, int32_t, IpsLabelRun* newest) {
  const auto& call = *static_cast<const RunFilterCall*>(user);
  if (width > call.maxWidth) return 0;
  auto* histogram =
      static_cast<uint32_t*>(MemCalloc(static_cast<size_t>(call.lengthCap) + 1, sizeof(uint32_t)));
  if (!histogram) return 1;
  const int32_t bottom = top + height - 1;
  int32_t topBin = 0;
  ForEachChainRun(newest, bottom, [&](int32_t first, int32_t last, int32_t row) {
    int32_t x0, x1, y;
    if (!RunInImage(call.destination, first, last, row, &x0, &x1, &y)) return;
    CountFineRuns(call, 2 * y, 2 * x0, 2 * x1 + 1, histogram, &topBin);
    CountFineRuns(call, 2 * y + 1, 2 * x0, 2 * x1 + 1, histogram, &topBin);
  });
  int64_t s1 = 0, s2 = 0;
  for (int64_t length = 1; length <= topBin; ++length) {
    s1 += histogram[length] * length;
    s2 += histogram[length] * length * length;
  }
  MemFree(histogram);
  if (s1 < 1 || s2 * 100 < int64_t{call.meanLimit} * s1) return 0;
  RastImage* out = call.destination;
  ForEachChainRun(newest, bottom, [&](int32_t first, int32_t last, int32_t row) {
    int32_t x0, x1, y;
    if (!RunInImage(out, first, last, row, &x0, &x1, &y)) return;
    uint8_t* image = RastBufferRow(out, y) + out->marginLeft / 8;
    if (call.destinationInWords) RowFillSpanSwapped(x0, x1, image);
    else RowSetBits(image, x0, x1);
  });
  return 0;
}

// Clears the margins and row padding of a bitmap in either order (the
// padding bits lie elsewhere in word order).
void ClearMargins(RastImage* image) {
  const bool words = RastHeldInWords(image);
  if (words) RastSwapOrder(image);
  RastFillMargins(image, 0);
  if (words) RastSwapOrder(image);
}

}  // namespace

uint32_t RastCountBlack(const RastImage* image) {
  return CountBytes(image->bits, static_cast<size_t>(image->rows) * image->stride);
}

uint32_t RowCountBlack(const RastImage* image, int32_t row) {
  if (row < 0 || row >= image->rows) return 0;
  return CountBytes(image->bits + static_cast<size_t>(row) * image->stride, image->stride);
}

int RastRowCounts(const RastImage* image, const RectI16& box, uint32_t* out) {
  if (box.top < 0 || box.bottom < box.top || box.bottom >= image->height) return kRastBadArgument;
  for (int32_t y = box.top; y <= box.bottom; ++y)
    out[y - box.top] = RowCountBlack(image, image->marginTop + y);
  return 0;
}

int32_t RastFirstInkRow(const RastImage* image) {
  const size_t bytes = 4 * ((static_cast<size_t>(image->width) + 31) / 32);
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* p = RastBufferRow(image, y) + image->marginLeft / 8;
    for (size_t i = 0; i < bytes; ++i)
      if (p[i]) return y;
  }
  return -1;
}

int RastPasteAt32(const RastImage* small, RastImage* big, int32_t wx, int32_t by) {
  const int32_t bytes = ImageBytes(small);
  uint8_t* to = BlockAt(big, wx, by, bytes, small->height);
  if (!to) return kRastBadArgument;
  for (int32_t y = 0; y < small->height; ++y)
    std::memcpy(to + static_cast<size_t>(y) * big->stride, RastBufferRow(small, y) + small->marginLeft / 8,
                bytes);
  return 0;
}

int RastCutAt32(const RastImage* big, RastImage* small, int32_t wx, int32_t by) {
  const int32_t bytes = ImageBytes(small);
  const uint8_t* from = BlockAt(big, wx, by, bytes, small->height);
  if (!from) return kRastBadArgument;
  for (int32_t y = 0; y < small->height; ++y)
    std::memcpy(RastBufferRow(small, y) + small->marginLeft / 8, from + static_cast<size_t>(y) * big->stride,
                bytes);
  return 0;
}

int RastRunHistH(RastImage* image, uint32_t* histogram, int32_t maxLength, int32_t rowStep,
                 int32_t colourMode, int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag) {
  if (!RastHasFrame(image) || maxLength < 0) return kRastBadArgument;
  RastWordOrderScope order(image);
  const IpsStatus status = IpsRunHistH(RastIpsContext(), RastFrameCorner(image), image->stride, 32, 32,
                                       image->width, image->height, histogram, maxLength + 1, rowStep,
                                       colourMode, edgeFlag == 1, foldFlag == 1, weightFlag == 1);
  return status == kIpsOk ? 0 : -8;
}

int RastRunHistV(RastImage* image, uint32_t* histogram, int32_t maxLength, int32_t columnStep,
                 int32_t colourMode, int32_t edgeFlag, int32_t foldFlag, int32_t weightFlag) {
  if (!RastHasFrame(image) || maxLength < 0) return kRastBadArgument;
  RastWordOrderScope order(image);
  const IpsStatus status = IpsRunHistV(RastIpsContext(), RastFrameCorner(image), image->stride, 32, 32,
                                       image->width, image->height, histogram, maxLength + 1, columnStep,
                                       colourMode, edgeFlag == 1, foldFlag == 1, weightFlag == 1);
  return status == kIpsOk ? 0 : -8;
}

RastImage* RastRotate90Cw(RastImage* source, RastImage* destination) {
  return Rotate(source, destination, IpsRotate90Cw);
}

RastImage* RastRotate90Ccw(RastImage* source, RastImage* destination) {
  return Rotate(source, destination, IpsRotate90Ccw);
}

RastImage* RastKeepLongRunsH(RastImage* source, int32_t length, RastImage* destination) {
  if (!source) return nullptr;
  RastImage* created = nullptr;
  if (!destination) {
    created = RastCreate(source->width, source->height,
                         {source->marginTop, source->marginBottom, source->marginLeft, source->marginRight});
    destination = created;
  }
  if (!destination || destination->width != source->width || destination->height != source->height) {
    RastFree(&created);
    return nullptr;
  }
  const bool inPlace = destination == source;
  if (!inPlace) RastClear(destination);
  const int32_t left = source->marginLeft, limit = left + source->width;
  const int32_t shift = destination->marginLeft - left;
  for (int32_t y = 0; y < source->height; ++y) {
    uint8_t* row = RastBufferRow(source, y);
    uint8_t* out = RastBufferRow(destination, y);
    int32_t cursor = left;
    while (RowRunStart(row, &cursor, limit) >= 0) {
      const int32_t s = cursor;
      const int32_t e = RowRunEnd(row, &cursor, limit);
      const bool keep = e >= s + length;
      if (inPlace && !keep) RowClearBits(row, s, e);
      if (!inPlace && keep) RowSetBits(out, s + shift, e + shift);
    }
  }
  return destination;
}

RastImage* RastKeepLongRunsV(RastImage* source, int32_t length, RastImage* destination) {
  RastImage* turned = RastRotate90Cw(source, nullptr);
  if (!turned) return nullptr;
  RastKeepLongRunsH(turned, length, turned);
  RastImage* result = RastRotate90Ccw(turned, destination);
  RastFree(&turned);
  return result;
}

RastImage* RastComponentRunFilter(RastImage* source, RastImage* fine, int32_t meanLimit, int32_t lengthCap,
                                  int32_t minHeight, int32_t maxWidth, RastImage* destination,
                                  int32_t connectivity) {
  if (!source || !fine || fine == source || destination == source || destination == fine ||
      !RastHasFrame(source) || lengthCap < 0)
    return nullptr;
  const int path = RastCodePath();
  if (path != 0 && path != 1) return nullptr;
  if (destination && (destination->width != source->width || destination->height != source->height))
    return nullptr;
  RastImage* created = nullptr;
  if (!destination) {
    created = RastCreate(source->width, source->height,
                         {source->marginTop, source->marginBottom, source->marginLeft, source->marginRight});
    if (!created) return nullptr;
    destination = created;
  }
  RunFilterCall call{
      destination, fine, meanLimit, lengthCap, maxWidth, RastHeldInWords(fine), RastHeldInWords(destination)};
  ClearMargins(fine);
  int result = 0;
  IpsStatus status;
  {
    RastWordOrderScope order(source);
    status =
        IpsLabelComponentsRuns(RastIpsContext(), RastFrameCorner(source), source->stride, 0, 0,
                               source->width + 2 * kLabelFrame - 1, source->height + 2 * kLabelFrame - 1, 0,
                               minHeight, connectivity == 4 ? 0 : 1, &call, RastComponentRunTest, &result);
  }
  if (status != kIpsOk) {
    RastFree(&created);
    return nullptr;
  }
  return destination;
}

}  // namespace tvk
