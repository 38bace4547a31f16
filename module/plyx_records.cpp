// The zone and font lists of the PLYX reader. Look-ups by id go through
// hash indexes that remember the first zone (in list order) or the first
// font for each id, so long texts cost no quadratic searches.
#include "module/plyx_records.h"

namespace tvk {

namespace {

// True when a stands before b in the zone list.
bool Before(const ZoneRecord& a, const ZoneRecord& b) {
  if (a.Order() != b.Order()) return a.Order() < b.Order();
  return a.readIndex > b.readIndex;
}

}  // namespace

ZoneRecord* SortedRecordList::Insert(std::unique_ptr<ZoneRecord> zone) {
  ZoneRecord* z = zone.get();
  const int32_t key = z->Order();
  zones_.emplace_hint(zones_.lower_bound(key), key, std::move(zone));
  Index(z->Id(), z);
  return z;
}

void SortedRecordList::AddCell(ZoneRecord* table, std::unique_ptr<ZoneRecord> cell) {
  Index(cell->Id(), table);
  table->cells.push_back(std::move(cell));
}

void SortedRecordList::Index(int32_t id, ZoneRecord* zone) {
  auto [it, added] = byId_.try_emplace(id, zone);
  if (!added && Before(*zone, *it->second)) it->second = zone;
}

const PlyxRecord* FontList::Append(std::unique_ptr<PlyxRecord> font) {
  const PlyxRecord* f = font.get();
  byIndex_.try_emplace(f->Int(0), f);
  fonts_.push_back(std::move(font));
  return f;
}

ZoneRecord* PlyxZoneFind(const SortedRecordList& zones, int32_t id) {
  auto it = zones.byId_.find(id);
  return it == zones.byId_.end() ? nullptr : it->second;
}

const PlyxRecord* PlyxFontFind(const FontList& fonts, int32_t index) {
  auto it = fonts.byIndex_.find(index);
  return it == fonts.byIndex_.end() ? nullptr : it->second;
}

}  // namespace tvk
