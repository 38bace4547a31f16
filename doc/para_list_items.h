// List items whose label was not found on their own: a paragraph whose
// first line starts like the items of another list paragraph (a label of
// the same kind, the text at the same hanging indent) takes that item's
// descriptor and its label gap.
#pragma once

#include "doc/doc_model.h"
#include "doc/para_nodes.h"

namespace tvk {

// Two-column pieces whose first column holds list labels become list
// paragraphs; then paragraphs that start like another list item take its
// descriptor and label gap.
void ParaListItemPass(DocZone* zone);
// Turns a piece of labels and item text into one paragraph per item, of
// the document's descriptor for such lists; false (nothing changed) when
// its lines do not make a list or the document has no such descriptor.
bool BlockToListPpd(ColumnPiece* piece);
// Gives node the descriptor and label gap of a list item of the zone; true
// when it did (the node's old descriptor is then the caller's to release).
bool ParaAdoptLabelPpd(ParaNode* node);
// The labels before the two gaps are of one kind: numbers or labels ending
// alike, roman numerals, or digits alone.
bool LabelsSameKind(const DocLine* a, const WhiteMarkup* ga, const DocLine* b, const WhiteMarkup* gb);

}  // namespace tvk
