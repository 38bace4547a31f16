// The document's relation list: relations pushed at its head and freed
// together when the document is reset.
#include "doc/tab_relations.h"

#include "core/memory.h"
#include "doc/fa_pools.h"

namespace tvk {

namespace {

Relation* g_head = nullptr;
Relation* g_tail = nullptr;

}  // namespace

Relation* RelationAlloc() { return static_cast<Relation*>(RelationPoolAlloc()); }

void RelationDocumentPush(Relation* rel) {
  rel->prev = nullptr;
  rel->next = g_head;
  (g_head ? g_head->prev : g_tail) = rel;
  g_head = rel;
}

Relation* RelationDocumentHead() { return g_head; }

void RelationFreeAll() {
  while (g_head) {
    Relation* next = g_head->next;
    MemFree(g_head);
    g_head = next;
  }
  g_tail = nullptr;
}

void RelationListForget() { g_head = g_tail = nullptr; }

}  // namespace tvk
