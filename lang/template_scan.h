// The linear scan of the template classifier over structure-of-arrays
// copies of a class's nodes, one per glyph aspect class: the nodes' distance
// rows in blocks of four, then their thresholds and numbers. The kernel
// compares four nodes at a time with AVX2 where the processor has it, one at
// a time otherwise; both report the same hits with the same distances.
#pragma once

#include <cstdint>

#include "lang/template_distance.h"
#include "lang/template_section.h"

namespace tvk {

// Nodes per block of the scan lists.
inline constexpr int kTemplateScanLanes = 4;

// The nodes of one aspect list in list order. Block b holds rows[12 b ..]:
// row 1, row 0 and row 2 of its four nodes (lane order), and thresholds and
// numbers [4 b ..]; lanes at or past count are padding.
struct TemplateScanList {
  int count = 0;
  const uint64_t* rows = nullptr;
  const uint8_t* thresholds = nullptr;
  const uint16_t* numbers = nullptr;
};

// A node within its limit and its full distance.
struct TemplateScanHit {
  uint16_t number;
  uint16_t distance;
};

// The scan list of class id (0..2) for glyph aspect class 0..15, built on
// first use after each load of templates; empty (count 0) when the class has
// no distance rows or aspect lists, or memory runs out.
TemplateScanList TemplateScanListGet(int classId, int aspect);
// Releases every scan list.
void TemplateScanRelease();

// Writes, in list order, every node whose distance to the glyph's rows is
// below its threshold + base: the number of hits (hits holds list.count).
int TemplateScanHits(const TemplateScanList& list, const uint64_t glyph[kTemplateRows], int base,
                     TemplateScanHit* hits);
// The kernels behind TemplateScanHits: one node at a time, and four at a
// time (only where TemplateScanHasAvx2 holds).
int TemplateScanHitsPortable(const TemplateScanList& list, const uint64_t glyph[kTemplateRows], int base,
                             TemplateScanHit* hits);
int TemplateScanHitsAvx2(const TemplateScanList& list, const uint64_t glyph[kTemplateRows], int base,
                         TemplateScanHit* hits);
// True when the processor and the system support AVX2.
bool TemplateScanHasAvx2();

}  // namespace tvk
