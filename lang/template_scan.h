// The linear scan of the template classifier over a structure-of-arrays
// copy of a class's nodes: a group of sixteen nodes holds their nine 4 x 4
// blocks block by block, then their thresholds, so that the kernel compares
// sixteen nodes at a time with AVX2 where the processor has it, one at a
// time otherwise; both report the same hits with the same distances. The
// copy takes 19 bytes a node of the engine's memory budget, a copy per
// aspect class would take nine times as much.
#pragma once

#include <cstdint>

#include "lang/proto_match.h"
#include "lang/template_distance.h"

namespace tvk {

// Nodes per group of the scan lists.
inline constexpr int kTemplateScanLanes = 16;

// The nodes of a class in node order: node 16 g + lane has block k at
// blocks[144 g + 16 k + lane], the big-endian value of its bitmap bytes 2k,
// 2k + 1, and its threshold at thresholds[16 g + lane]. Lanes at or past
// count are padding.
struct TemplateScanList {
  int count = 0;
  const uint16_t* blocks = nullptr;
  const uint8_t* thresholds = nullptr;
};

// A node within its limit and its full distance.
struct TemplateScanHit {
  uint16_t number;
  uint16_t distance;
};

// The scan list of class id (0..2), built on first use after each load of
// templates; empty (count 0) when the class has no distance rows (12 x 12
// grids), or memory runs out.
TemplateScanList TemplateScanListGet(int classId);
// Releases every scan list.
void TemplateScanRelease();
// The nine block values of a glyph, as the lists hold them.
void TemplateScanGlyph(const GlyphRecord& glyph, uint16_t blocks[kTemplateRowBlocks]);

// Entries a hit buffer for the list needs: its count in whole groups.
inline int TemplateScanHitCapacity(const TemplateScanList& list) {
  return (list.count + kTemplateScanLanes - 1) / kTemplateScanLanes * kTemplateScanLanes;
}
// Writes, in list order, every node whose distance to the glyph's blocks is
// below its threshold + base: the number of hits.
int TemplateScanHits(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks], int base,
                     TemplateScanHit* hits);
// The kernels behind TemplateScanHits: one node at a time, and sixteen at a
// time (only where TemplateScanHasAvx2 holds).
int TemplateScanHitsPortable(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks], int base,
                             TemplateScanHit* hits);
int TemplateScanHitsAvx2(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks], int base,
                         TemplateScanHit* hits);
// True when the processor and the system support AVX2.
bool TemplateScanHasAvx2();

}  // namespace tvk
