// Per-label records of the zone label map: the records of its label table
// and of its second record table each own one buffer. Their leading words
// belong to the label-map build, which fills and reads them; this file holds
// the records' shape and their frees. Records and buffers come from the
// engine allocator (MemAlloc family).
#pragma once

#include <cstdint>

namespace tvk {

// A record of the second record table: its buffer in the second word.
struct LabelRecA {
  uintptr_t word0;
  void* buffer;
};

// A record of the label table: its buffer in the third word.
struct LabelRecB {
  uintptr_t word0, word1;
  void* buffer;
};

// Frees the record's buffer when set, then the record, and clears *record;
// a null pointer or record does nothing.
void LabelRecFreeA(LabelRecA** record);
void LabelRecFreeB(LabelRecB** record);

}  // namespace tvk
