// What the region registry needs from the layers above it: page
// preparation keeps data derived from the regions (run lists, the zone
// label map), and the page steps know the declared page. Engine start
// installs the hooks; until then each does nothing and the page is empty.
#pragma once

#include <cstdint>

namespace tvk {

struct RegionPageInfo {
  int32_t xOffset, yOffset;  // origin of the declared page image
  int32_t width, rows;
  int32_t depth;  // pixel depth; below 1 when no image is declared
  int32_t workXResolution, workYResolution;
};

struct RegionHooks {
  void (*shapesChanged)();      // region outlines changed: derived data are stale
  int (*paintRegions)();        // repaints the label map and run lists; 0 or a code
  uint32_t (*runsExtent)();     // label-map extent of the run lists (w | h << 16)
  void (*imageStatsRefresh)();  // recomputes the zones' image statistics
  RegionPageInfo (*pageInfo)();
};

// Installs the hooks; null entries fall back to doing nothing.
void RegionHooksSet(const RegionHooks& hooks);
// The declared page as the installed hook reports it.
RegionPageInfo RegionPageGet();

}  // namespace tvk
