// Image statistics of the regions and their page total (the sum of the
// regions' line estimates), which recognition reads.
#pragma once

namespace tvk {

// Forgets the page total (-1 until regions are measured); per page.
void RegionImageStatsTotalReset();

}  // namespace tvk
