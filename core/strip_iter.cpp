// The strip reader's region iterators: the regions recognition reads, from
// the ordered user-zone list (without type-18 regions) or one region once.
#include "core/strip_iter.h"

namespace tvk {
namespace {

// Supplies regions through a fetch function, either by walking the ordered list or by handing out
// one stored region. The list walk uses the registry's shared position, so each step saves the
// caller's position, restores its own, advances, and then puts the caller's back. Walks can
// therefore be interleaved.
int FetchFromList(void* argument, int* handle) {
  auto* it = static_cast<StripIter*>(argument);
  RegionIterState outer;
  RegionIterSave(&outer);
  RegionIterRestore(&it->position);
  int slot = RegionIterNext(kRegionOrderedA);
  while (slot > 0 && RegionPropGet(slot, kRpType) == kRegionTypeProtected)
    slot = RegionIterNext(kRegionOrderedA);
  RegionIterSave(&it->position);
  RegionIterRestore(&outer);
  *handle = slot > 0 ? slot : 0;
  return *handle;
}

int FetchOnce(void* argument, int* handle) {
  auto* it = static_cast<StripIter*>(argument);
  *handle = it->region;
  // Clearing the region makes the next fetch return 0, which ends the walk.
  it->region = 0;
  return *handle;
}

}  // namespace

void StripIterList(int on, StripIter* iterator) {
  *iterator = StripIter{};
  if (!on) return;
  iterator->fetch = FetchFromList;
  // The argument is the iterator's own address, so a copy of the struct would still advance the
  // original.
  iterator->argument = iterator;
  RegionIterState outer;
  RegionIterSave(&outer);
  RegionIterReset(kRegionOrderedA);
  RegionIterSave(&iterator->position);
  RegionIterRestore(&outer);
}

void StripIterRegion(StripIter* iterator, int region) {
  *iterator = StripIter{};
  iterator->fetch = FetchOnce;
  iterator->argument = iterator;
  iterator->region = region;
}

}  // namespace tvk
