// Joining two zones of the current page into one: the second zone's
// lines, characters, font changes and extents move into the first, lines
// standing side by side on one baseline become one line with a gap item
// between the two parts, and the second zone leaves the page's zone list.
// Lengths are 1/254 inch.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"

namespace tvk {

// One line of the merged zone: the line of the first zone, of the second,
// or of both, with their character counts (0 when absent).
struct ZoneLinePair {
  DocLine* a;
  DocLine* b;
  int32_t countA, countB;
};

// Baselines closer than this stand on one line.
inline constexpr int kMergeBaselineNear = 15;

// True when lb starts right of la and their baselines differ by less than
// the tolerance.
bool LinesSideBySide(const DocLine* la, const DocLine* lb);
// True when b may merge into a. A zone of layout kind 4 takes the other
// zone's kind (a when both could) unless setting 24 is 1, which asks for
// equal kinds; that adoption stays even when the merge is refused later.
bool ZoneCanMerge(DocZone* a, DocZone* b);
// Pairs the two zones' lines by baseline into pairs (room for the lines of
// both plus one); the count, or -1 when two lines share a baseline without
// standing side by side.
int ZonePairLines(const DocZone* a, const DocZone* b, ZoneLinePair* pairs);
// Merges zone idB into zone idA: 0, or -1 when there is no such zone, the
// zones may not merge, their lines cannot be paired, formatting has built
// paragraphs on either, or memory fails; on -1 neither zone has changed
// (but for the layout-kind adoption).
int ZoneMergePair(int idA, int idB);
// The same for two zones of the current page's list, without the lookup.
int ZoneMergeZones(DocZone* a, DocZone* b);

}  // namespace tvk
