// Reader of section 't' and the life of the template classes.
#include "lang/template_section.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "lang/lang_data.h"
#include "lang/template_scan.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Loads the character templates of section 't' from a stream into three static rows and hands them
// out by class id. TemplateSectionRead settles the grid first, because the size of the cell maps
// and the choice to build a scan form depend on it. It then reads entry by entry: the optional
// tree, the nodes, and from the nodes the scan form and the per-aspect lists. A failed entry is
// emptied through g_partial while earlier rows stay. Each row owns its memory until
// TemplateClassClear, and the load count moves with each load and each free, so that data derived
// from the templates can be recognised as stale.
TemplateClass g_classes[kTemplateClasses];
uint32_t g_loadCount;
// Set once the row has been emptied; null while the class id is unread or out of range, so a bad
// id clears no row.
TemplateClass* g_partial;  // the row being read

bool ReadU8(const StreamCallbacks* in, uint8_t* v) {
  const int c = in->getc(in->handle);
  if (c < 0) return false;
  *v = static_cast<uint8_t>(c);
  return true;
}

// Frees both subtrees before the node that points to them. The recursion goes no deeper than the
// reader's depth limit, and a half-read node is fine because its unread children are null.
void ProtoTreeFree(ProtoTreeNode* node) {
  if (!node) return;
  ProtoTreeFree(node->first);
  ProtoTreeFree(node->second);
  MemFree(node->cellMap);
  MemFree(node->nodes);
  MemFree(node);
}

// Reads one tree node and its subtrees into *out (owned by the caller's
// tree even after a failure).
int ProtoTreeRead(const StreamCallbacks* in, int cells, int depth, ProtoTreeNode** out) {
  // The root has depth 0, so depths 0 to 64 pass. Testing before the first read bounds the
  // recursion on a malformed stream.
  if (depth > kProtoTreeMaxDepth) return kErrSectionT;
  uint8_t kind;
  if (!ReadU8(in, &kind)) return kErrSectionT;
  // Zeroed, so that parts not yet read are null, and linked into *out before the remaining reads:
  // a failure below then leaves a partial tree that ProtoTreeFree can still reach.
  auto* node = static_cast<ProtoTreeNode*>(LangCalloc(sizeof(ProtoTreeNode)));
  if (!node) return kErrNoMemory;
  *out = node;
  node->kind = kind;
  if (kind & kProtoLeaf) {
    if (!ReadBeU16s(&node->count, 1, in)) return kErrSectionT;
    if (node->count == 0) return 0;
    node->nodes = static_cast<uint16_t*>(LangCalloc(node->count * sizeof(uint16_t)));
    if (!node->nodes) return kErrNoMemory;
    return ReadBeU16s(node->nodes, node->count, in) ? 0 : kErrSectionT;
  }
  node->cellMap = static_cast<uint8_t*>(LangCalloc(static_cast<size_t>(cells)));
  if (!node->cellMap) return kErrNoMemory;
  if (in->read(node->cellMap, 1, static_cast<size_t>(cells), in->handle) != cells) return kErrSectionT;
  uint32_t b;
  if (!ReadBeU32s(&b, 1, in)) return kErrSectionT;
  node->b = static_cast<int32_t>(b);
  // Only centred nodes store a, and it follows b in the stream; for the others it stays 0.
  if ((kind & kProtoCentred) && !ReadBeU32s(&node->a, 1, in)) return kErrSectionT;
  const int rc = ProtoTreeRead(in, cells, depth + 1, &node->first);
  if (rc != 0) return rc;
  return ProtoTreeRead(in, cells, depth + 1, &node->second);
}

// True when every leaf lists only node numbers below nodeCount.
bool ProtoTreeLeavesValid(const ProtoTreeNode* node, int nodeCount) {
  if (!node) return true;
  if (node->kind & kProtoLeaf) {
    for (int i = 0; i < node->count; ++i)
      if (node->nodes[i] >= nodeCount) return false;
    return true;
  }
  return ProtoTreeLeavesValid(node->first, nodeCount) && ProtoTreeLeavesValid(node->second, nodeCount);
}

int TemplateNodesRead(const StreamCallbacks* in, TemplateClass* c) {
  if (!ReadBeU16s(&c->nodeCount, 1, in)) return kErrSectionT;
  if (c->nodeCount == 0) return 0;
  c->nodes = static_cast<TemplateNode*>(LangCalloc(c->nodeCount * sizeof(TemplateNode)));
  c->visitMarks = static_cast<uint8_t*>(LangCalloc(c->nodeCount));
  if (!c->nodes || !c->visitMarks) return kErrNoMemory;
  for (int i = 0; i < c->nodeCount; ++i) {
    TemplateNode& n = c->nodes[i];
    if (TemplateBitsRead(&n.glyph, in) < 0) return kErrSectionT;
    if (!ReadU8(in, &n.threshold) || !ReadU8(in, &n.shape)) return kErrSectionT;
  }
  // Makes the first TemplateVisitNext wrap from 255 to 0 and settle on 1, so the first walk starts
  // with cleared marks.
  c->visitGeneration = 255;
  // Other grid sizes do not fit the nine-block scan form. The class is then still valid, with scan
  // null.
  if (ProtoGridGet().blockWords != kTemplateRowBlocks) return 0;
  c->scan = TemplateScanBuild(c->nodes, c->nodeCount);
  return c->scan ? 0 : kErrNoMemory;
}

// The per-aspect node lists of the scans.
int TemplateAspectListsBuild(TemplateClass* c) {
  // Each aspect class gets room for nodeCount entries, since every node may fit it: with 1000
  // nodes the list of class 3 starts at entry 3000. Only the first aspectCount[a] entries are
  // written. As an example of the fit, glyph class 7 takes a node of shape 0x02 (difference 5,
  // tolerance 5) but not 0x82 (tolerance 4).
  c->aspectNodes =
      static_cast<uint16_t*>(LangAlloc(kTemplateAspectClasses * c->nodeCount * sizeof(uint16_t)));
  if (!c->aspectNodes) return kErrNoMemory;
  for (int a = 0; a < kTemplateAspectClasses; ++a) {
    uint16_t* list = c->aspectNodes + a * c->nodeCount;
    int n = 0;
    for (int i = 0; i < c->nodeCount; ++i)
      if (TemplateAspectFits(a, c->nodes[i].shape)) list[n++] = static_cast<uint16_t>(i);
    c->aspectCount[a] = static_cast<uint16_t>(n);
  }
  return 0;
}

// Reads one entry into the row its id names. The row is emptied first, so a second entry with the
// same id replaces the earlier one. On failure the row is left half filled for
// TemplateEntryReadWhole to clear.
int TemplateEntryRead(const StreamCallbacks* in) {
  uint32_t id;
  if (!ReadBeU32s(&id, 1, in) || id >= kTemplateClasses) return kErrSectionT;
  TemplateClass* c = &g_classes[id];
  TemplateClassClear(c);
  g_partial = c;
  c->id = id;
  if (!ReadU8(in, &c->protoFlag) || !ReadU8(in, &c->spare)) return kErrSectionT;
  const ProtoGrid& grid = ProtoGridGet();
  if (c->protoFlag) {
    uint8_t w, h, unused;
    if (!ReadU8(in, &w) || !ReadU8(in, &h) || !ReadU8(in, &unused)) return kErrSectionT;
    if (w != grid.width || h != grid.height) return kErrSectionT;
    if (!ReadBeU16s(&c->protoCount, 1, in) || c->protoCount > kTemplateMaxPrototypes) return kErrSectionT;
    const int rc = ProtoTreeRead(in, grid.cells, 0, &c->root);
    if (rc != 0) return rc;
  }
  int rc = TemplateNodesRead(in, c);
  if (rc == 0 && c->nodeCount > 0) rc = TemplateAspectListsBuild(c);
  if (rc != 0) return rc;
  // The tree precedes the nodes in the stream, so its leaf numbers can be checked only now that
  // nodeCount is known.
  return ProtoTreeLeavesValid(c->root, c->nodeCount) ? 0 : kErrSectionT;
}

// One entry; a row that fails part-way is emptied, so that only complete
// rows stay loaded.
int TemplateEntryReadWhole(const StreamCallbacks* in) {
  const int rc = TemplateEntryRead(in);
  if (rc != 0 && g_partial) TemplateClassClear(g_partial);
  g_partial = nullptr;
  return rc;
}

}  // namespace

TemplateClass* TemplateClassGet(int id) {
  return id >= 0 && id < kTemplateClasses ? &g_classes[id] : nullptr;
}

// The scan form is a single allocation, so one MemFree releases its list and centers together.
// Resetting the row nulls the pointers, which keeps a later clear from freeing them twice, and
// also sets id back to 0.
void TemplateClassClear(TemplateClass* c) {
  ProtoTreeFree(c->root);
  MemFree(c->nodes);
  MemFree(c->visitMarks);
  MemFree(c->scan);
  MemFree(c->aspectNodes);
  *c = TemplateClass{};
}

void TemplateVisitNext(TemplateClass* c) {
  if (++c->visitGeneration == 0) {
    c->visitGeneration = 1;
    // Without this, marks left from an earlier round of generations would match again once the
    // counter reuses their values.
    if (c->visitMarks) std::memset(c->visitMarks, 0, c->nodeCount);
  }
}

int TemplateSectionRead(const StreamCallbacks* in) {
  // Counted before anything can fail, because a failed load may already have replaced some rows.
  ++g_loadCount;
  int rc = ProtoMatcherCreate();
  if (rc != 0) return rc;
  uint32_t version;
  if (!ReadBeU32s(&version, 1, in) || version < kTemplateMinVersion) return kErrSectionT;
  if (version > kTemplateMinVersion) {
    uint8_t w, h;
    if (!ReadU8(in, &w) || !ReadU8(in, &h)) return kErrSectionT;
    if ((rc = ProtoGridSet(w, h)) != 0) return rc;
  } else {
    ProtoGridSet(kProtoDefaultGrid, kProtoDefaultGrid);
  }
  uint32_t entries;
  if (!ReadBeU32s(&entries, 1, in)) return kErrSectionT;
  for (uint32_t e = 0; e < entries; ++e)
    if ((rc = TemplateEntryReadWhole(in)) != 0) return rc;
  return 0;
}

void TemplatesFree() {
  for (TemplateClass& c : g_classes) TemplateClassClear(&c);
  ProtoMatcherDelete();
  ProtoGridRelease();
  ++g_loadCount;
}

uint32_t TemplateLoadCount() { return g_loadCount; }

int TemplateNodeCount(int templateClass) {
  const TemplateClass* c = TemplateClassGet(templateClass);
  return c ? c->nodeCount : 0;
}

// A class or node number out of range is ignored; net is cut to 16 bits.
void TemplateNodeNetLink(int templateClass, int node, int net) {
  TemplateClass* c = TemplateClassGet(templateClass);
  if (c && node >= 0 && node < c->nodeCount) c->nodes[node].netLink = static_cast<uint16_t>(net);
}

}  // namespace tvk
