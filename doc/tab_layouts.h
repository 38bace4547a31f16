// Tab layouts (Tpd): the line spacing and tab stops of a column piece.
// A layout starts private to its piece and is made permanent, or merged
// into an equal permanent one, when the zone's pieces are settled.
#pragma once

#include "doc/para_descriptors.h"

namespace tvk {

inline constexpr int kTabStopType = 7;

// A private layout with the page's next private id, font unset; null when
// memory fails.
Tpd* TpdNewLocal();
// A tab stop of unset type; null when memory fails.
TpdCol* TpdColNew();
// Adds a line spacing to the layout's spacing descriptor, replacing one
// that cannot take it (type 0 re-checks an existing descriptor).
void TpdAddSpacing(int value, Tpd* tpd, int type);
// A fresh private position descriptor for stop i, keyed by the tab type.
void TpdNewTabDesc(int value, Tpd* tpd, int i, int key);
void TpdReleaseSpacing(Tpd* tpd);
void TpdReleaseTab(Tpd* tpd, int i);
int TpdSimilar(const Tpd* a, const Tpd* b);
int TpdSameFontSimilar(const Tpd* a, const Tpd* b);
// The first permanent layout of the same font that is similar, or null.
Tpd* TpdFindEqual(const Tpd* tpd);
// Interns the descriptors and makes the layout permanent with the next id.
void TpdIntern(Tpd* tpd);
// Merges src into the permanent dst, which moves to the list head; the
// Into form also frees src.
void TpdMerge(Tpd* src, Tpd* dst);
void TpdMergeInto(Tpd* src, Tpd* dst);
void TpdUnlinkFree(Tpd* tpd);

}  // namespace tvk
