// Section 't' of a shape file: the character templates of the template
// classifier in three classes (0 every glyph, 1 small glyphs, 2 small text
// and image mode 3). A class holds template nodes (a code, a packed grid
// bitmap, a distance threshold and a shape byte) and optionally a prototype
// tree, a binary decision tree over cell maps whose leaves list the nodes
// worth comparing.
//
// Layout (big-endian): u32 version (at least 5); above 5 a grid width and
// height byte; u32 entry count; per entry u32 class id (0..2), u8 prototype
// flag, u8 spare, with the flag a grid width and height byte equal to the
// grid, a spare byte, u16 prototype count (at most 2000) and the tree in
// pre-order; then u16 node count and per node u16 code, the packed bitmap,
// u8 threshold and u8 shape byte. Visit marks are not stored.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "lang/proto_match.h"
#include "tvk/streams.h"

namespace tvk {

struct TemplateScanForm;

inline constexpr int kTemplateClasses = 3;
inline constexpr int kTemplateMinVersion = 5;
inline constexpr int kTemplateMaxPrototypes = 2000;
// Deepest prototype tree the reader accepts.
inline constexpr int kProtoTreeMaxDepth = 64;
// Node code bits: the character; the bits above distinguish variants.
inline constexpr uint16_t kTemplateCodeMask = 0x1FF;

// Shape byte of a node: bits 0..3 aspect class, 4..6 extra aspect
// tolerance, bit 7 narrows the tolerance.
inline constexpr uint8_t kNodeAspectMask = 0x0F;
inline constexpr uint8_t kNodeNarrow = 0x80;
inline constexpr int kTemplateAspectClasses = 16;

// True when a glyph of aspect class 0..15 fits a node's shape byte: within
// 3, or 5 (4 with the narrow bit) for glyph classes 3..13, or the node's
// extra tolerance when larger.
inline bool TemplateAspectFits(int glyphAspect, uint8_t shape) {
  int t = 3;
  if (glyphAspect >= 3 && glyphAspect <= 13) t = 5 - ((shape & kNodeNarrow) ? 1 : 0);
  const int tolerance = std::max(t, (shape >> 4) & 7);
  return std::abs(glyphAspect - (shape & kNodeAspectMask)) <= tolerance;
}

struct TemplateNode {
  GlyphRecord glyph;  // code and packed bitmap
  uint8_t threshold;
  uint8_t shape;
  uint16_t netLink;  // per-character network of section 'n', 0 none
};

// Kind bits of a prototype tree node.
inline constexpr uint8_t kProtoLeaf = 0x1;
inline constexpr uint8_t kProtoCentred = 0x4;

struct ProtoTreeNode {
  uint8_t kind;
  int32_t weight;             // search weight of the current walk
  ProtoTreeNode* searchNext;  // search list of the current walk
  // Inner node: centre a (kind 0x4), bias or scale b, a cell map, children.
  uint32_t a;
  int32_t b;
  uint8_t* cellMap;
  ProtoTreeNode* first;
  ProtoTreeNode* second;
  // Leaf: the template node numbers it lists.
  uint16_t count;
  uint16_t* nodes;
};

struct TemplateClass {
  uint32_t id;
  uint8_t protoFlag;
  uint8_t spare;
  uint16_t protoCount;
  ProtoTreeNode* root;
  uint16_t nodeCount;
  TemplateNode* nodes;
  uint8_t* visitMarks;  // one per node
  uint8_t visitGeneration;
  TemplateScanForm* scan;  // the nodes in the scan kernels' form (12 x 12 grids), else null
  // Per glyph aspect class a, aspectCount[a] node numbers in ascending order
  // at aspectNodes + a * nodeCount: the nodes whose aspect fits a.
  uint16_t* aspectNodes;
  uint16_t aspectCount[kTemplateAspectClasses];
};

// Reads section 't' from the stream: 0, -360 malformed (a version below 5,
// a class id above 2, a class grid that differs from the section grid, more
// than 2000 prototypes, a tree deeper than 64 or with a leaf naming a node
// that does not exist, any short read) or -130. Rows completed before a
// failure stay loaded; the row that failed is emptied.
int TemplateSectionRead(const StreamCallbacks* in);
// Frees the three classes and deletes the prototype matcher.
void TemplatesFree();
// Class row 0..2 (empty when not loaded).
TemplateClass* TemplateClassGet(int id);
// Empties a class row.
void TemplateClassClear(TemplateClass* c);
// Increments a class's visit generation; on wrapping to 0 it becomes 1 and
// every mark is cleared.
void TemplateVisitNext(TemplateClass* c);
// Number of shape-file loads of templates so far; changes whenever the
// templates change (the equivalence map is rebuilt after each).
uint32_t TemplateLoadCount();

}  // namespace tvk
