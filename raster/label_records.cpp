// Frees of the zone label map's per-label records (see label_records.h).
#include "raster/label_records.h"

#include "core/memory.h"

namespace tvk {
namespace {

template <class Record>
void FreeRecord(Record** record) {
  if (!record || !*record) return;
  if ((*record)->buffer) MemFree((*record)->buffer);
  MemFree(*record);
  *record = nullptr;
}

}  // namespace

void LabelRecFreeA(LabelRecA** record) { FreeRecord(record); }

void LabelRecFreeB(LabelRecB** record) { FreeRecord(record); }

}  // namespace tvk
