// Region image statistics: the page total of the line estimates.
#include "pageprep/region_image_stats.h"

#include "pageprep/pageprep_services.h"

namespace tvk {
namespace {

int g_total = -1;

}  // namespace

void RegionImageStatsTotalReset() { g_total = -1; }
int RegionImageStatsTotal() { return g_total; }

}  // namespace tvk
