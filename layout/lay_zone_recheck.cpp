// Second look at small text zones near the page edges.
#include "layout/lay_element_store.h"
#include "layout/zone_access_table.h"

namespace tvk {

// A zone is recognised again, and its counts and box decide whether it is retyped in the table and
// dropped from the store. True means both were done, so the caller should no longer expect the id
// in the store.
bool LayElementStore::RecheckZone(int32_t id, LayTextElement* e, int32_t pageWidth) {
  int32_t counts[4] = {};
  if (!ZatRecognizeZone(table_, id, counts)) return false;
  if (!ShouldRetype(*e, counts, pageWidth)) return false;
  ZatRetypeZone(table_, id);
  RemoveElement(id);
  return true;
}

bool LayElementStore::ShouldRetype(const LayElement& e, const int32_t counts[4], int32_t pageWidth) {
  constexpr int32_t kEdge = 63;
  const int32_t m = pageWidth <= 80 ? 0 : 80;
  if (counts[0] < 1) return true;
  if (counts[1] >= 2) return false;
  // On a page 1000 wide, a box from 80 to 920 is kept.
  if (e.Left() >= m && e.Right() <= pageWidth - m) return false;
  if (e.Height() > 3 * e.Width()) return true;
  if (e.Width() < 3 * e.Height()) return e.Left() < kEdge || e.Right() > pageWidth - kEdge;
  return e.Width() <= 2;
}

}  // namespace tvk
