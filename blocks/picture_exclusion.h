// The columns of a row the labelling of a region leaves out: those of its
// dense noise cells and those under the page's picture mask, so that the
// pixels of a photograph inside a text zone never become components (they
// would be dropped as pictures afterwards, after costing the memory of
// their runs). Mask rows are read when the labelling asks for them.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/noise_cells.h"
#include "raster/rast_image.h"

namespace tvk {

class PictureExclusion : public SpanRowExclusion {
 public:
  // cells may be null (no dense cell); pictures is the page's picture mask
  // (page column x on mask column x >> xShift, row y on y >> yShift), or
  // null.
  PictureExclusion(const NoiseCells* cells, const RastImage* pictures, int32_t xShift, int32_t yShift);
  // True when a row may leave columns out.
  bool Any() const { return cells_ || pictures_; }
  int32_t ExcludedRanges(int32_t row, const int32_t** pairs) const override;
  // True once a row asked for lay under the picture mask: the region's
  // labelling set a picture aside.
  bool PictureLeftOut() const { return pictureLeftOut_; }
  // True when the box (page pixels) grown by a pixel meets the picture
  // mask: a component there was cut out of a picture.
  bool TouchesPicture(const SpanRect& box) const;
  // BuildSpans filter over {this, the noise cells}: components cut out of
  // a picture are set aside and counted, the others go to the cells'
  // filter.
  static int Filter(SpanObject* component, SpanCollection* target, void* self);
  NoiseCells* noise = nullptr;
  int32_t cut = 0;

 private:
  // The page column pairs under mask row y.
  const std::vector<int32_t>& MaskRow(int32_t y) const;
  const NoiseCells* cells_;
  const RastImage* pictures_;
  int32_t xShift_, yShift_;
  mutable std::vector<std::vector<int32_t>> rows_;
  mutable std::vector<uint8_t> read_;
  mutable std::vector<int32_t> merged_;
  mutable bool pictureLeftOut_ = false;
};

}  // namespace tvk
