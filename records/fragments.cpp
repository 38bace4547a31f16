// Fragment records and their pools, and the stream initialiser.
#include "records/fragments.h"

#include <cstring>

#include "core/memory.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

// Backs a fragment stream with three record pools and puts the stream in its starting state. The
// pool ids stay in one file-wide record, and id 0 counts as a pool not yet created, for which the
// allocators answer null. A fragment owns its spans, so freeing it returns first the span chain
// and then the record.
constexpr uint32_t kFragmentPoolClass = kPoolVariable | kPoolPage;
constexpr int kFrontPerBlock = 65, kIFragPerBlock = 40, kFragmentPerBlock = 70;
constexpr int16_t kFrontOpen = 32767, kNoRow = -32767;

struct FragmentPools {
  int front = 0, ifrag = 0, fragment = 0;
};
FragmentPools g_pools;

}  // namespace

void FragmentPoolsCreate() {
  SpanPoolCreate();
  g_pools.front = PoolCreate("front", kFragmentPoolClass, 0, sizeof(FragFront), kFrontPerBlock, nullptr);
  g_pools.ifrag = PoolCreate("ifrag", kFragmentPoolClass, 0, sizeof(IFrag), kIFragPerBlock, nullptr);
  g_pools.fragment =
      PoolCreate("fragment", kFragmentPoolClass, 0, sizeof(Fragment), kFragmentPerBlock, NoOpHook);
}

Fragment* FragmentAlloc() {
  return g_pools.fragment ? static_cast<Fragment*>(PoolAllocFixed(g_pools.fragment)) : nullptr;
}

FragFront* FragFrontAlloc() {
  return g_pools.front ? static_cast<FragFront*>(PoolAllocFixed(g_pools.front)) : nullptr;
}
void FragFrontFree(FragFront* element) { PoolFree(g_pools.front, element); }
IFrag* IFragAlloc() { return g_pools.ifrag ? static_cast<IFrag*>(PoolAllocFixed(g_pools.ifrag)) : nullptr; }
void IFragFree(IFrag* fragment) { PoolFree(g_pools.ifrag, fragment); }

void FragmentFree(Fragment* fragment) {
  if (!fragment) return;
  // Status records carry no spans. The field must be null or name a valid chain by now, so clear a
  // new record before anything can free it.
  if (fragment->firstSpan) RowSpanReleaseChain(fragment->firstSpan, fragment->lastSpan);
  PoolFree(g_pools.fragment, fragment);
}

void FragmentChainFree(Fragment* chain) {
  while (chain) {
    Fragment* next = chain->next;
    FragmentFree(chain);
    chain = next;
  }
}

void FragStreamInit(FragStream* stream, uint32_t mode) {
  std::memset(stream, 0, sizeof(*stream));
  // No column lies beyond 32767, so walks along the front stop here.
  stream->sentinel.left = stream->sentinel.right = kFrontOpen;
  // These point into the stream itself, so a copied stream would still use the old one's sentinel.
  stream->frontHead = stream->position = &stream->sentinel;
  stream->mode = mode;
  // Runs of at most this length start no fragment: 1 drops lone pixels, 0 keeps them.
  stream->minLength = RecogIsLowResolution() ? 0 : 1;
  stream->minHeight = stream->minWidth = 2;
  stream->currentRow = stream->lastOldRight = kNoRow;
}

void FragSetResolution(int xResolution, int yResolution) { LineSegSetLimits(xResolution, yResolution); }

}  // namespace tvk
