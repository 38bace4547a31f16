// The held list of large non-text boxes.
#include "records/frag_held.h"

#include <algorithm>
#include <cstdint>

#include "core/region_hooks.h"
#include "core/regions.h"
#include "records/frag_status_bits.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"

namespace tvk {
namespace {

// Keeps a list of boxes that lie apart from one another, headed by g_held, which owns its records.
// FragHeldAdd filters an incoming chain, joins neighbours along the row, gives back their spans
// and passes each result to FragHeldMergeScan. The scan offers it to FragHeldMerge against each
// held box nearby until nothing changes, and the survivor goes to the head of the list.
// FragHeldNear and FragHeldContains then only read the boxes.
Fragment* g_held = nullptr;

// Box area as the merge measures it: (bottom - top) * (right - left).
int64_t Area(const Box& b) { return int64_t{b.bottom - b.top} * (b.right - b.left); }

Box Union(const Box& a, const Box& b) {
  return Box{std::min(a.top, b.top), std::max(a.bottom, b.bottom), std::min(a.left, b.left),
             std::max(a.right, b.right)};
}

Box Widened(const Box& b, int by) {
  return Box{static_cast<int16_t>(b.top - by), static_cast<int16_t>(b.bottom + by),
             static_cast<int16_t>(b.left - by), static_cast<int16_t>(b.right + by)};
}

bool Overlap(const Box& a, const Box& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Inside(const Box& in, const Box& out) {
  return in.top >= out.top && in.bottom <= out.bottom && in.left >= out.left && in.right <= out.right;
}

bool Small(const Box& b, int limit) { return b.bottom - b.top < limit && b.right - b.left < limit; }

void Unlink(Fragment* record) {
  for (Fragment** p = &g_held; *p; p = &(*p)->next)
    if (*p == record) {
      *p = record->next;
      record->next = nullptr;
      return;
    }
}

// One box lies well inside the region's columns, the other sticks out of
// them sideways and starts higher.
bool SeparatedBy(const RectI16& r, const Box& in, const Box& out, int reach) {
  return in.left > r.left + reach && in.right < r.right - reach &&
         (out.left < r.left || out.right > r.right) && out.top < in.top;
}

bool RegionSeparates(const Box& a, const Box& b) {
  const int reach = RecogLimitsGet().heldSeparation;
  // The region iteration is shared state, so the caller's position is saved here and put back
  // after the loop, also when a separating region ends it early.
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionAll);
  bool found = false;
  for (int h; !found && (h = RegionIterNext(kRegionAll)) > 0;) {
    if (RegionPropGet(h, kRpKind) == kRegionKindPageMask) continue;
    PointList outline{};
    if (RegionPropsGet(h, 0, nullptr, &outline) < 1 || outline.count < 1) continue;
    found = SeparatedBy(outline.box, a, b, reach) || SeparatedBy(outline.box, b, a, reach);
  }
  RegionIterRestore(&saved);
  return found;
}

bool Dropped(const Fragment* f, int pageWidth, int x) {
  if (f->status & kFragFlushed) return true;
  // With x = 300, a box starting left of column 150 or ending within 150 columns of the right page
  // edge is dropped; an unknown page width (0) turns off the right-hand test.
  if (f->box.left < x / 2 || (pageWidth > 0 && f->box.right > pageWidth - x / 2)) return true;
  const int64_t area = int64_t{f->box.Width()} * f->box.Height();
  // Sparse ink: an area of 5000 is dropped with 499 black pixels and kept with 500.
  return (f->status & kFragBlockKind14) && area > 10 * int64_t{f->pixelCount};
}

// The record keeps its box; its spans go back to the free list.
void KeepBoxOnly(Fragment* f) {
  if (f->firstSpan) RowSpanReleaseChain(f->firstSpan, f->lastSpan);
  f->firstSpan = f->lastSpan = nullptr;
}

}  // namespace

// Expects a outside the list and b in it. Null means a was freed; b means it took a over and is
// now unlinked; a means it stays the candidate, with b either freed or left in the list.
Fragment* FragHeldMerge(Fragment* a, Fragment* b) {
  if (Inside(a->box, b->box)) {
    FragmentFree(a);
    return nullptr;
  }
  if (Inside(b->box, a->box)) {
    Unlink(b);
    FragmentFree(b);
    return a;
  }
  const int small = RecogLimitsGet().heldMargin;
  const Box u = Union(a->box, b->box);
  const int64_t areaU = Area(u), areaA = Area(a->box), areaB = Area(b->box);
  // Two 10 by 10 boxes side by side with a gap of 10 have a union of 300, and 300 - 100 < 300
  // passes; with a gap of 20 the union is 400 and the test fails.
  const bool compact = areaU - areaA < 3 * areaB && areaU - areaB < 3 * areaA;
  if (Small(a->box, small) || Small(b->box, small) || (compact && !RegionSeparates(a->box, b->box))) {
    FragmentFree(a);
    Unlink(b);
    b->box = u;
    return b;
  }
  return a;
}

Fragment* FragHeldMergeScan(Fragment* fragment) {
  const int margin = RecogLimitsGet().heldMargin;
  Fragment* candidate = fragment;
  for (bool merged = true; merged;) {
    merged = false;
    for (Fragment* b = g_held; b;) {
      Fragment* next = b->next;
      if (!Overlap(Widened(candidate->box, margin), b->box)) {
        b = next;
        continue;
      }
      // Must be worked out before the merge, which may free b; afterwards an unchanged candidate
      // would not tell a swallowed box from one left apart.
      const bool swallows = Inside(b->box, candidate->box);
      Fragment* result = FragHeldMerge(candidate, b);
      if (!result) return nullptr;
      if (result == candidate) {
        merged = merged || swallows;
        b = next;
        continue;
      }
      // b took the candidate: it is the candidate now, from the list head.
      candidate = result;
      // The box has grown and may now reach boxes already passed, so the scan starts over. It ends
      // because each such restart has taken a record off the list.
      merged = true;
      break;
    }
  }
  return candidate;
}

void FragHeldAdd(Fragment* list) {
  const RecogLimits& lim = RecogLimitsGet();
  const int pageWidth = RegionPageGet().width;
  Fragment* kept = nullptr;
  Fragment** tail = &kept;
  while (list) {
    Fragment* f = list;
    list = list->next;
    f->next = nullptr;
    if (Dropped(f, pageWidth, lim.xResolution)) {
      FragmentFree(f);
      continue;
    }
    *tail = f;
    tail = &f->next;
  }
  while (kept) {
    Fragment* f = kept;
    kept = f->next;
    // Measured from the growing right edge, so a row chains together: with heldGap 20, boxes
    // spanning 0-100, 115-150 and 165-200 become one. Overlapping boxes give a negative gap and
    // join too; rows are not compared.
    while (kept && kept->box.left - f->box.right <= lim.heldGap) {
      Fragment* absorbed = kept;
      kept = kept->next;
      f->box = Union(f->box, absorbed->box);
      FragmentFree(absorbed);
    }
    f->next = nullptr;
    KeepBoxOnly(f);
    // Null means a held box already covers this one and the record is gone. A survivor is never in
    // the list at this point, so pushing it cannot link it twice.
    if (Fragment* survivor = FragHeldMergeScan(f)) {
      survivor->next = g_held;
      g_held = survivor;
    }
  }
}

int FragHeldNear(const Fragment* fragment) {
  if (!fragment) return 0;
  Box u = fragment->box;
  // The chain counts as one box, so a held box lying between two of its fragments is near as well.
  for (const Fragment* f = fragment->next; f; f = f->next) u = Union(u, f->box);
  const Box wide = Widened(u, RecogLimitsGet().heldMargin);
  for (const Fragment* h = g_held; h; h = h->next)
    if (Overlap(wide, h->box)) return 1;
  return 0;
}

// One held box must cover the whole box; two that cover it only together do not count.
bool FragHeldContains(const Box& box) {
  for (const Fragment* h = g_held; h; h = h->next)
    if (Inside(box, h->box)) return true;
  return false;
}

const Fragment* FragHeldFirst() { return g_held; }

void FragHeldListFree() {
  while (g_held) {
    Fragment* next = g_held->next;
    FragmentFree(g_held);
    g_held = next;
  }
}

}  // namespace tvk
