// Library resampling wrappers: size checks, order conversion, kernel call.
#include "raster/resample.h"

#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "tvk/ipslib.h"

namespace tvk {
namespace {

// The left margin enters as whole bytes: with a stride of 40 and margins of 32, the image starts
// at 32 * 40 + 4 = 1284 bytes into the buffer.
uint8_t* ImageStart(const RastImage* r) {
  return r->bits + size_t(r->marginTop) * r->stride + r->marginLeft / 8;
}

// Address 32 rows above and 32 pixels left of the image start.
uint8_t* FrameStart(const RastImage* r) { return ImageStart(r) - 32 * size_t(r->stride) - 4; }

// Runs the kernel between the conversions the flag asks for; the kernel
// writes the first rows image rows of the destination. 0 or -8.
template <typename Kernel>
int WithConversion(RastImage* source, RastImage* destination, int32_t rows, int convert, Kernel kernel) {
  const int path = RastCodePath();
  // An unsupported path is refused before anything is swapped, so both bitmaps are still
  // unchanged. With any other flag the path is not looked at.
  if (convert == 1 && path != 0 && path != 1) return kRastKernelFailed;
  const bool swap = convert == 1 && path == 1;
  if (swap) RastSwapOrder(source);
  const IpsStatus status = kernel(RastIpsContext());
  if (swap) {
    // The swap undoes itself, so this second call restores the source. It comes before the status
    // test because a failed kernel must not leave the source in word order.
    RastSwapOrder(source);
    // Only the rows the kernel wrote are converted, over their full stride, hence the step back
    // across the left margin. Swapping further rows would scramble bytes that were already in
    // order. After a failure the destination is not converted.
    if (status == kIpsOk)
      IpsSwapRowBytes(RastIpsContext(), ImageStart(destination) - destination->marginLeft / 8,
                      destination->stride, rows);
  }
  return status == kIpsOk ? 0 : -8;
}

// The division rounds down: at factor 2 a source 101 pixels wide allows at most 50 destination
// columns. A smaller destination passes as well.
bool ReductionFits(const RastImage* source, const RastImage* destination, int32_t factor) {
  return destination->width <= source->width / factor && destination->height <= source->height / factor;
}

using ExpandKernel = IpsStatus (*)(IpsContext*, void*, int32_t, const void*, int32_t, int32_t, int32_t,
                                   int32_t);

int Expand(RastImage* source, RastImage* destination, int convert, int32_t factor, ExpandKernel kernel) {
  // FrameStart steps back 32 rows and 4 bytes, and the kernel is given the source size plus 64, so
  // without these margins the addresses would leave the image's own frame.
  if (!RastHasFrame(source) || !RastHasFrame(destination)) return kRastBadArgument;
  if (destination->width < factor * source->width || destination->height < factor * source->height)
    return kRastLayoutMismatch;
  // A destination taller than needed is accepted, but only factor * height rows are converted: 50
  // source rows at factor 4 give 200.
  return WithConversion(source, destination, factor * source->height, convert, [&](IpsContext* ctx) {
    return kernel(ctx, FrameStart(destination), destination->stride, FrameStart(source), source->width + 64,
                  source->height + 64, 1, source->stride);
  });
}

}  // namespace

int RastReduce2(RastImage* source, RastImage* destination, int32_t threshold, int convert) {
  if (!ReductionFits(source, destination, 2)) return kRastLayoutMismatch;
  return WithConversion(source, destination, destination->height, convert, [&](IpsContext* ctx) {
    // The kernel is not given the source height, so the fit check above is what ensures two source
    // rows for every destination row.
    return IpsReduce2(ctx, ImageStart(destination), destination->width, destination->height,
                      destination->stride, ImageStart(source), source->width, source->stride, threshold);
  });
}

// Reductions start at the image corner rather than the frame, so margins are not checked here as
// they are in Expand.
int RastReduce4(RastImage* source, RastImage* destination, int32_t t1, int32_t t2, int convert) {
  if (!ReductionFits(source, destination, 4)) return kRastLayoutMismatch;
  return WithConversion(source, destination, destination->height, convert, [&](IpsContext* ctx) {
    return IpsReduce4(ctx, ImageStart(destination), destination->width, destination->height,
                      destination->stride, ImageStart(source), source->width, source->height, source->stride,
                      t1, t2);
  });
}

int RastReduce8(RastImage* source, RastImage* destination, int32_t t1, int32_t t2, int32_t t3, int convert) {
  // A source of 1000 x 70 allows at most 125 x 8, and its last 6 rows then have no destination
  // row.
  if (!ReductionFits(source, destination, 8)) return kRastLayoutMismatch;
  return WithConversion(source, destination, destination->height, convert, [&](IpsContext* ctx) {
    return IpsReduce8(ctx, ImageStart(destination), destination->width, destination->height,
                      destination->stride, ImageStart(source), source->width, source->height, source->stride,
                      t1, t2, t3);
  });
}

int RastReduce16(RastImage* source, RastImage* destination, int32_t t1, int32_t t2, int32_t t3, int32_t t4,
                 int convert) {
  if (!ReductionFits(source, destination, 16)) return kRastLayoutMismatch;
  return WithConversion(source, destination, destination->height, convert, [&](IpsContext* ctx) {
    return IpsReduce16(ctx, ImageStart(destination), destination->width, destination->height,
                       destination->stride, ImageStart(source), source->width, source->height, source->stride,
                       t1, t2, t3, t4);
  });
}

int RastExpand2(RastImage* source, RastImage* destination, int convert) {
  return Expand(source, destination, convert, 2, IpsExpand2);
}

int RastExpand4(RastImage* source, RastImage* destination, int convert) {
  return Expand(source, destination, convert, 4, IpsExpand4);
}

int RastExpand8(RastImage* source, RastImage* destination, int convert) {
  return Expand(source, destination, convert, 8, IpsExpand8);
}

int RastExpand16(RastImage* source, RastImage* destination, int convert) {
  return Expand(source, destination, convert, 16, IpsExpand16);
}

}  // namespace tvk
