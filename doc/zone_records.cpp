// Zone records made and removed by the zone operations.
#include "doc/zone_records.h"

#include <vector>

namespace tvk {

// Makes, unlinks and numbers the zone records of the current page, and converts pixels to its
// units. A new record belongs to the caller until it is linked, and both the deletion and the id
// search walk the page's list, so they see linked zones only.
DocZone* ZoneRecordNew() {
  auto* z = static_cast<DocZone*>(FaAllocZero(sizeof(DocZone)));
  if (!z) return nullptr;
  z->codePage = 1252;
  z->kind = kUnsetU16;
  z->textLeft = z->textRight = z->textTop = z->textBottom = kUnsetI16;
  z->boxLeft = z->boxRight = z->boxTop = z->boxBottom = kUnsetI32;
  z->leftmostStart = z->largestEnd = kUnsetI16;
  z->tableIndex = z->paramB = kUnsetI16;
  for (int16_t& c : z->cell) c = kUnsetI16;
  z->id = kUnsetI16;
  z->initialZoneRef = kUnsetU16;
  z->layoutKind = 1;
  return z;
}

void ZoneDeleteById(int id) {
  DocPage& page = DocCurrentPage();
  DocZone* before = nullptr;
  for (DocZone* z = page.zoneHead; z; before = z, z = z->next) {
    if (z->id != id) continue;
    (before ? before->next : page.zoneHead) = z->next;
    // Deleting the last zone moves the tail back, to null if it was the only one.
    if (page.zoneTail == z) page.zoneTail = before;
    DocZoneFree(z);
    return;
  }
}

int ZoneNewId(int flavour, const uint16_t* extra) {
  if (flavour != 1) return -1;
  std::vector<bool> used(kMaxZoneId + 1, false);
  const auto mark = [&used](int id) {
    // Ids out of range, such as the unset one, would index beyond the vector.
    if (id >= 1 && id <= kMaxZoneId) used[static_cast<size_t>(id)] = true;
  };
  const DocPage& page = DocCurrentPage();
  for (const DocZone* z = page.zoneHead; z; z = z->next) mark(z->id);
  for (const DocArea* a = page.areaHead; a; a = a->next) mark(a->id);
  for (int id = 1; id <= kMaxZoneId; ++id)
    if (!used[static_cast<size_t>(id)] && !(extra && extra[id])) return id;
  return -1;
}

int32_t PixelsToDecimmSigned(int32_t v, int32_t res) {
  if (res < 1) return 0;
  // The product needs 64 bits, since it passes the 32-bit range from about 8.5 million pixels. At
  // 300 dpi, 1 pixel gives (254 + 150) / 300 = 1 and -1 gives -1.
  const int64_t scaled = int64_t{v} * 254;
  const int64_t half = res / 2;
  return static_cast<int32_t>(scaled >= 0 ? (scaled + half) / res : -((-scaled + half) / res));
}

}  // namespace tvk
