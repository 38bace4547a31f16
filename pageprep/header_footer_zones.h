// Header and footer zones in the side margins: a text zone reaching into a
// strip along the page's left or right edge whose one-inch band at that
// edge is covered enough by characters becomes a header or footer zone
// (kRegionKindHeaderFooter) with kRpHeaderFooter telling the band's side
// (1 left, 2 right, 3 both). Header and footer zones are not read.
#pragma once

#include <cstdint>

#include "pageprep/margin_components.h"
#include "raster/rast_image.h"

namespace tvk {

// A band of page rows top .. bottom between a left and a right side, each
// given by its x at the top and at the bottom row (a skewed band leans).
struct MarginBand {
  int32_t top, bottom;
  int32_t leftTop, leftBottom, rightTop, rightBottom;
};

// The page rows of the zone's part of the band(s) (either may be null;
// both: their union) that the characters beyond the band's lines cover, on
// the page image under the zone at the shifts of the label map; inverted
// reads white characters. 0 when the band is empty.
int32_t HeaderFooterBandMeasure(int zone, int32_t zoneWidth, RastImage* page, const MarginBand* band,
                                const MarginBand* skewedBand, int32_t xShift, int32_t yShift,
                                const MarginBandParams& params, bool inverted);

// Tests every text zone of the page declared last against the margin m
// (the left strip x < m, the right one x > rightLine), correcting the
// zones' sides for the skew angle (library units, 16384 = 180 degrees). 0.
int HeaderFooterZonesFind(int32_t angle, int32_t m, int32_t rightLine, int32_t xResolution);

}  // namespace tvk
