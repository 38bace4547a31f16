// The second band pass of the page pipeline: the page's horizontal black
// runs counted into the stroke histogram band by band, with the picture
// areas left out.
#pragma once

#include "pageprep/pageprep_services.h"
#include "raster/rast_image.h"

namespace tvk {

// Clears the stroke histogram for the page and adds the runs of rows 0, 3,
// 6 ... of every band of the page loop, outside the picture mask (level 1,
// null for none) expanded to page resolution. With clearPage the page image
// itself loses its picture areas; otherwise a copy of the band is cleared,
// and a band without picture rows is counted as it is. A pass result: 0,
// -2 without memory or -9 when the loop has no map level.
int PageBandStats(const PrepPageImage& page, const RastImage* pictures, bool clearPage);

}  // namespace tvk
