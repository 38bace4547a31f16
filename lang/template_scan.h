// The linear scan of the template classifier over a structure-of-arrays
// copy of a class's nodes: a group of sixteen nodes holds their nine 4 x 4
// blocks block by block, then their thresholds and aspects, so that the
// kernel compares sixteen nodes at a time with AVX2 where the processor has
// it, one at a time otherwise; both report the same hits with the same
// distances. The AVX2 kernel leaves a group once its five middle blocks put
// every node at its limit. The form is the only packed copy of the
// bitmaps that a class holds (the tree walk reads its distances from it
// too): 22 bytes a node and 22 a group of language data; a copy per aspect
// class would take nine times as much.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/proto_match.h"
#include "lang/template_distance.h"
#include "lang/template_section.h"

namespace tvk {

// Nodes per group of the scan lists.
inline constexpr int kTemplateScanLanes = 16;

// The nodes of a class in node order: node 16 g + lane has block k at
// blocks[144 g + 16 k + lane], the big-endian value of its bitmap bytes 2k,
// 2k + 1, its threshold at thresholds[16 g + lane], its shape byte at
// shapes[16 g + lane] and its code (with its variant bits) at codes[16 g +
// lane], where taking a hit reads them. Lanes at or past count are padding. maxThreshold is
// the largest threshold; centers holds per group the cell-wise majority of
// its nodes (threshold 255, shape 0), for finding the nearest group.
struct TemplateScanList {
  int count = 0;
  const uint16_t* blocks = nullptr;
  const uint8_t* thresholds = nullptr;
  const uint8_t* shapes = nullptr;
  const uint16_t* codes = nullptr;
  int maxThreshold = 0;
  const TemplateScanList* centers = nullptr;
};

// A node within its limit and its full distance.
struct TemplateScanHit {
  uint16_t number;
  uint16_t distance;
};

// The limits of one scan. A node is a hit when its aspect class fits the
// glyph's (as TemplateAspectFits decides) and its distance is below its
// threshold + base and, unless its aspect class differs from the glyph's
// by less than near, below cap.
inline constexpr int kTemplateScanAllNear = 16;  // every aspect class is near
inline constexpr int kTemplateScanNoCap = 0x7FFF;
struct TemplateScanLimits {
  int base = 0;
  int aspect = 0;
  int near = kTemplateScanAllNear;
  int cap = kTemplateScanNoCap;
};

// The scan form of a class's nodes (12 x 12 grids): its list and its
// groups' centers in one language-data allocation, which the class holds in
// place of any other copy of the bitmaps; freed with MemFree. Null without
// memory.
struct TemplateScanForm;
TemplateScanForm* TemplateScanBuild(const TemplateNode* nodes, int count);
// The scan list of class id (0..2); empty (count 0) when the class has no
// scan form.
TemplateScanList TemplateScanListGet(int classId);
// Node i's distance to a glyph packed by TemplateRowsPack, or some value
// >= limit, as TemplateRowsDistance gives it. Inline, so that a caller
// built for the population-count instruction counts with it.
inline int TemplateScanNodeDistance(const TemplateScanList& list, int i, const uint64_t glyph[kTemplateRows],
                                    int limit) {
  const uint16_t* node =
      list.blocks + static_cast<size_t>(i / kTemplateScanLanes) * kTemplateRowBlocks * kTemplateScanLanes +
      i % kTemplateScanLanes;
  uint64_t rows[kTemplateRows];
  for (int r = 0; r < kTemplateRows; ++r) {
    const uint16_t* row = node + 3 * r * kTemplateScanLanes;
    rows[r] = uint64_t{row[0]} | uint64_t{row[kTemplateScanLanes]} << 16 |
              uint64_t{row[2 * kTemplateScanLanes]} << 32;
  }
  return TemplateRowsDistance(rows, glyph, limit);
}
// The nine block values of a glyph, as the lists hold them.
void TemplateScanGlyph(const GlyphRecord& glyph, uint16_t blocks[kTemplateRowBlocks]);
// The list of the nodes of groups g to g + groups - 1 alone (numbered from
// 0).
TemplateScanList TemplateScanGroup(const TemplateScanList& list, int g, int groups = 1);
// The group of the list whose center is nearest the glyph (the first of
// equals); -1 when the list has no centers.
int TemplateScanNearestGroup(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks]);

// Entries a hit buffer for the list needs: its count in whole groups.
inline int TemplateScanHitCapacity(const TemplateScanList& list) {
  return (list.count + kTemplateScanLanes - 1) / kTemplateScanLanes * kTemplateScanLanes;
}
// Writes, in list order, every hit of the glyph's blocks under the limits:
// the number of hits.
int TemplateScanHits(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks],
                     const TemplateScanLimits& limits, TemplateScanHit* hits);
// The kernels behind TemplateScanHits: one node at a time, and sixteen at a
// time (only where TemplateScanHasAvx2 holds).
int TemplateScanHitsPortable(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks],
                             const TemplateScanLimits& limits, TemplateScanHit* hits);
int TemplateScanHitsAvx2(const TemplateScanList& list, const uint16_t glyph[kTemplateRowBlocks],
                         const TemplateScanLimits& limits, TemplateScanHit* hits);
// True when the processor and the system support AVX2.
bool TemplateScanHasAvx2();

}  // namespace tvk
