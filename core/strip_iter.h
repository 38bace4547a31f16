// The strip reader's region iterators: the regions recognition reads, from
// the ordered user-zone list or one region once. Part of the region
// registry; the page steps fill an iterator and the block cursor walks it.
#pragma once

#include "core/regions.h"

namespace tvk {

// A strip-reader region iterator: fetch(argument, &handle) stores the next
// region's handle (0 when there is none) and returns it. The argument is the
// iterator itself, which must stay in place while it is walked. An iterator
// without fetch yields nothing.
struct StripIter {
  int (*fetch)(void* argument, int* handle);
  void* argument;
  int region;                // the one region still to yield
  RegionIterState position;  // the list walk's own position
};

// With on set, an iterator over the ordered user-zone list kRegionOrderedA from its
// start, skipping regions of type 18; otherwise one that yields nothing.
void StripIterList(int on, StripIter* iterator);
// An iterator that yields the region once.
void StripIterRegion(StripIter* iterator, int region);

}  // namespace tvk
