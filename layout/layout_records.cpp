// Table descriptors and layout records.
#include "layout/layout_records.h"

#include <new>

namespace tvk {

// Creates, shares and frees the descriptors and records that regions carry as properties, and maps
// between a style number and its bit.
TableDescriptor* TableRecordNew(int32_t id) {
  auto* t = new (std::nothrow) TableDescriptor;
  if (t) t->id = id;
  return t;
}

void TableRelease(void* descriptor) {
  auto* t = static_cast<TableDescriptor*>(descriptor);
  if (!t) return;
  if (t->useCount > 1) {
    --t->useCount;
    return;
  }
  // Neighbours are joined to each other first, so the list stays whole once the descriptor is
  // gone.
  if (t->previous) t->previous->next = t->next;
  if (t->next) t->next->previous = t->previous;
  delete t;
}

int32_t TableStyleOf(uint32_t bits) {
  if (bits & 1) return 1;
  if (bits & 2) return 2;
  return bits & 4 ? 4 : 8;
}

// Bits accumulate: the default 8 plus style 2 gives 10, which TableStyleOf reads as 2.
void TableStyleAdd(uint32_t& bits, int32_t style) {
  if (style & 1) bits |= 1;
  else if (style & 2) bits |= 2;
  else if (!(style & 4)) bits |= 8;
  else bits |= 4;
}

LayoutRecord* LayoutRecordNew() { return new (std::nothrow) LayoutRecord; }

void LayoutRecordFree(void* record) { delete static_cast<LayoutRecord*>(record); }

}  // namespace tvk
