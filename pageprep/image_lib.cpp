// The imaging library's start and stop for the engine: lifetime pools, the
// library context, the raster layer's start (tables and structuring
// elements), the zone label map's reset; and the processor option that switches the
// library's processor-specific kernels.
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "pageprep/strip_reader.h"
#include "pageprep/zone_label_map.h"
#include "raster/rast_context.h"
#include "raster/rast_status.h"
#include "raster/raster_start.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

constexpr int kCpuDetect = 0;
constexpr int kCpuClassifiersOnly = 0xBEEF;  // classifiers' MMX on, library kernels off
constexpr int kMmxWordSize = 8;

bool g_mmxEnabled = false;

}  // namespace

int ImageLibInit() {
  if (int r = PPCreatePools(); r != 0) return r;
  if (!RastIpsContext() || StrelCodeAllocatorInit() == 0) return kErrNoMemory;
  ZoneMapReset();
  const int r = RasterStart();
  return PagePrepResultMap(r == 0 ? kPrepOk : r == kRastNoMemory ? kPrepNoMemory : kPrepUnsupported);
}

void ImageLibQuit() {
  StripBufferFree();
  ZoneMapFree();
  RasterStop();
  StrelCodeAllocatorQuit();
  ImLifePoolDestroy();
  PPDestroyPools();
}

void CpuOptionSet(int option) {
  IpsContext* ctx = RastIpsContext();
  bool kernels = false;
  if (option == kCpuDetect) {
    int wordSize = 0;
    IpsProbeWordSize(ctx, &wordSize);
    kernels = wordSize == kMmxWordSize && IpsMmxAllowed(ctx) && IpsMmxAllowed2(ctx);
    g_mmxEnabled = kernels;
  } else {
    g_mmxEnabled = option == kCpuClassifiersOnly;
  }
  IpsSetMmx(ctx, kernels ? 1 : 0);
}

bool MmxEnabled() { return g_mmxEnabled; }

void PoolFreeIfSet(void* block) {
  if (block) MemFree(block);
}

}  // namespace tvk
