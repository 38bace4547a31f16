// Helpers over the optional slots of a zone access table.
#include <algorithm>

#include "layout/zone_access_table.h"

namespace tvk {

// Wraps optional slots so that callers need not test the table or the slot themselves. Merging and
// recognition report false when the slot is missing, while the box setters report 0, the same as
// success. The area helpers share one read, change and write-back step, and the box they leave is
// at least as large as before.
bool ZatMergeZones(const ZoneAccessTable* table, int32_t idA, int32_t idB) {
  return table && table->MergeZones && table->MergeZones(idA, idB) == 0;
}

bool ZatMergeZoneList(const ZoneAccessTable* table, const int32_t* ids, int32_t n) {
  return table && table->MergeZoneList && table->MergeZoneList(ids, n) == 0;
}

bool ZatRecognizeZone(const ZoneAccessTable* table, int32_t id, int32_t out[4]) {
  return table && table->RecognizeZone && table->RecognizeZone(id, out) == 0;
}

void ZatRetypeZone(const ZoneAccessTable* table, int32_t id) {
  if (table && table->RetypeZone) table->RetypeZone(id);
}

int ZatSetZoneBox(const ZoneAccessTable* table, int32_t id, int32_t top, int32_t left, int32_t right,
                  int32_t bottom) {
  // The 0 for a missing slot means there was nothing to do, so a caller cannot tell it from a
  // stored box.
  return table && table->SetZoneBox ? table->SetZoneBox(id, top, left, right, bottom) : 0;
}

int ZatSetZoneBoxB(const ZoneAccessTable* table, int32_t id, int32_t top, int32_t left, int32_t right,
                   int32_t bottom) {
  return table && table->SetZoneBoxB ? table->SetZoneBoxB(id, top, left, right, bottom) : 0;
}

void ZatSetZoneKindOne(const ZoneAccessTable* table, int32_t id) {
  if (table && table->SetZoneKind) table->SetZoneKind(id, 1);
}

namespace {
// Reads an area's box, lets change adjust it and writes it back; nothing
// unless both slots exist and the read succeeds.
template <typename Change>
void AdjustAreaBox(const ZoneAccessTable* table, int32_t id, Change change) {
  if (!table || !table->GetAreaBox || !table->SetAreaBox) return;
  int32_t top = 0, left = 0, right = 0, bottom = 0;
  // A failed read stops here; otherwise the zeros above would be written back as the area's box.
  if (table->GetAreaBox(id, &top, &left, &right, &bottom) != 0) return;
  change(top, left, right, bottom);
  table->SetAreaBox(id, top, left, right, bottom);
}
}  // namespace

void ZatExtendAreaLeft(const ZoneAccessTable* table, int32_t id, int32_t x) {
  // With a left edge of 50, x 30 moves it to 30 and x 70 leaves it; the box is written back in
  // both cases.
  AdjustAreaBox(table, id, [x](int32_t&, int32_t& l, int32_t&, int32_t&) { l = std::min(l, x); });
}

void ZatExtendAreaRight(const ZoneAccessTable* table, int32_t id, int32_t x) {
  AdjustAreaBox(table, id, [x](int32_t&, int32_t&, int32_t& r, int32_t&) { r = std::max(r, x); });
}

// Takes left before top, whereas the slots and the change function take top before left.
void ZatGrowArea(const ZoneAccessTable* table, int32_t id, int32_t left, int32_t top, int32_t right,
                 int32_t bottom) {
  AdjustAreaBox(table, id, [&](int32_t& t, int32_t& l, int32_t& r, int32_t& b) {
    t = std::min(t, top), l = std::min(l, left), r = std::max(r, right), b = std::max(b, bottom);
  });
}

}  // namespace tvk
