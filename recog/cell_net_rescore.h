// Network rescoring in cell recognition: the leading template candidate's
// per-character network (the class-map network for chunks under 12 rows)
// runs on the chunk's feature vector; its winner and runner-up are merged
// into the candidates, or its reject answer drops them.
#pragma once

#include <cstdint>

#include "lang/lang_services.h"
#include "records/chunk.h"

namespace tvk {

// The new leading confidence; 0 when the network rejects the chunk (the
// list is then freed); -1 when no network applies, the image or features
// cannot be had, or the network leaves the candidates as they are.
int CellNetRescore(TemplateCandList* list, Schunk* chunk);

// Merges winner a and runner-up b (codes, last-layer sums) into the
// candidates; answers a's confidence, or the leader's when a is too weak.
int CellNetMerge(TemplateCandList* list, int a, int32_t sumA, int b, int32_t sumB);

// The case look-alike pairs o/O, p/P, P/p, u/U, and 1 or I against 1, I, |.
bool CaseLookalike(int a, int b);

// Whether the list's candidates carry the network tag (the list merged
// last); CellNetUntag forgets it once the list is freed.
bool CellNetTagged(const TemplateCandList* list);
void CellNetUntag();

}  // namespace tvk
