// Centred paragraphs: lines centred on a common axis, the marking of
// centred runs and their rebuilding as centred paragraphs, one per line,
// and the alignment codes of table cells.
#pragma once

#include "doc/para_nodes.h"

namespace tvk {

// 1 when two lines are centred on the same axis (and share no edge).
int LinesCentredAlike(const DocLine* a, const DocLine* b);
// 1 when the node's first line reads as centred.
int ParaNodeCentred(const ParaNode* node);
// The first later and the last earlier left-aligned node whose paragraph
// spans at least five lines; null when none.
const ParaNode* ParaNeighbourAfter(const ParaNode* node);
const ParaNode* ParaNeighbourBefore(const ParaNode* node);
// 1 when the line is centred between the left edge l and the right edge r
// of a neighbouring paragraph.
int LineCentredBetween(const DocLine* line, const FzDesc* l, const FzDesc* r);
// A slot-s descriptor similar to d of the zone's uncentred paragraphs (in
// list order), else of the document's left-aligned descriptors; null when
// none.
FzDesc* FzFindSimilarForSlot(const FzDesc* d, int s, const DocZone* zone);
// Marks the zone's centred lines and rebuilds them as centred paragraphs.
void ZoneCentrePass(DocZone* zone);
// Every marked line gets line flag 0x200 and a centred paragraph of its
// own; the rest of an old paragraph stays left-aligned.
void ZoneCentredToParas(DocZone* zone);
// The horizontal and vertical alignment codes of a table cell.
void CellAlignPass(DocZone* zone);

}  // namespace tvk
