// The paragraph flow search: one candidate per paragraph start so that the
// chosen paragraphs tile the zone's lines, and the zone's justification
// rule, by a bounded depth-first search over the consistent chains scored
// by how well their descriptors agree with each other and with the
// document's permanent descriptors.
#pragma once

#include "doc/para_nodes.h"

namespace tvk {

// The search over both modes; path and best are arrays of the zone's last
// line ordinal + 2 entries. False when the output abort stopped it.
bool ZoneFlowSearch(DocZone* zone, ParaCand** path, ParaCand** best);
// Keeps the best path's candidates and frees the rest.
void FlowKeepPath(DocZone* zone, ParaCand* const* best);
// Interns the chosen descriptors of every node.
void ParaInternChosen(DocZone* zone);
int CandIsCentred(const ParaCand* c);
// 2 when more permanent descriptors have a larger use count than q than a
// smaller one, else 0.
int PpdInstPenalty(const Ppd* q);
// 0 when the two value ranges overlap, 1 when a lies right of b, -1 left.
int FzPositionOrder(const FzDesc* a, const FzDesc* b);

}  // namespace tvk
