// The imaging-library context of the raster layer over the engine allocator.
#include "raster/rast_context.h"

#include "core/memory.h"
#include "core/state_vars.h"

namespace tvk {
namespace {

// Builds the library context on the first request and routes its allocations to the engine
// allocator. The adapters drop the extra int and pointer arguments, and the same four serve both
// callback groups given to the init call.
void* CtxAlloc(size_t size, int, void*) { return MemAlloc(size); }
void* CtxCalloc(size_t count, size_t size, int, void*) { return MemCalloc(count, size); }
void* CtxRealloc(void* p, size_t size, int, void*) { return MemRealloc(p, size); }
void CtxFree(void* p, int, void*) { MemFree(p); }

IpsContext MakeContext() {
  IpsContext ctx{};
  IpsContextInit(&ctx, CtxAlloc, CtxCalloc, CtxRealloc, CtxFree, nullptr, CtxAlloc, CtxCalloc, CtxRealloc,
                 CtxFree, nullptr, 0, 0, 0, nullptr, nullptr, sizeof ctx);
  return ctx;
}

}  // namespace

IpsContext* RastIpsContext() {
  // A function-local static is initialised once, even when several threads arrive together.
  static IpsContext ctx = MakeContext();
  return &ctx;
}

int RastCodePath() { return StateVarGet(kStateRasterCodePath); }

}  // namespace tvk
