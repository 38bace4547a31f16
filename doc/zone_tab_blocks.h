// The tab-block pass of a settled zone: one-line paragraphs whose words
// stand apart like the cells of a table row (a date set flush right, a row
// of figures, a few words spread over the width) leave the paragraph list
// and become one-line column pieces; paragraphs that kept a stray label
// gap join a richer layout of the same kind or drop the gap.
#pragma once

#include "doc/doc_model.h"
#include "doc/para_nodes.h"

namespace tvk {

// Nothing when the output abort is set.
void ZoneTabBlockPass(DocZone* zone);
// Builds a one-line piece over the node's first line into list when a
// relation of the zone fits it; 1 then, else 0.
int LineToTabBlock(const ParaNode* node, PieceList* list);
// A centred paragraph line: the node is centred (type 2) and its first
// line's centre lies within a quarter of the zone's width of the zone's
// centre.
bool LineIsCentredInZone(const ParaNode* node);

}  // namespace tvk
