// The held list: boxes of large non-text shapes (pictures, blots) that the
// line builder sets aside, each merged with the neighbours it belongs with;
// later fragments and lines are tested against them. The records keep only
// their boxes (their spans go back to the free list).
#pragma once

#include "tvk/row_span.h"

namespace tvk {

// Takes the chain: drops flushed fragments, those within half an inch of
// the page's left edge or (a page being declared) its right edge, and
// sparse block members of kind 14; each
// kept fragment absorbs the following ones that start within the
// neighbour gap of its right edge, and the result is merged into the list.
void FragHeldAdd(Fragment* list);
// Merges the fragment (not in the list) with every held box its box,
// widened by the margin, overlaps, until a pass merges nothing: the
// survivor to push (the fragment or a held record that took it), or null
// when a held box swallowed it.
Fragment* FragHeldMergeScan(Fragment* fragment);
// Merges candidate a with held box b: null when b holds a (a freed); a
// when a holds b (b unlinked and freed) or when the two stay apart; b,
// unlinked and grown to the union, when either is small or the union adds
// little area and no region separates them (a freed).
Fragment* FragHeldMerge(Fragment* a, Fragment* b);
// 1 when the union box of the fragment and those chained after it, widened
// by the margin, overlaps a held box; else 0.
int FragHeldNear(const Fragment* fragment);
// True when the box lies inside a held box.
bool FragHeldContains(const Box& box);
// The first held record (the others follow by next), null when none.
const Fragment* FragHeldFirst();
// Frees every record of the held list.
void FragHeldListFree();

}  // namespace tvk
