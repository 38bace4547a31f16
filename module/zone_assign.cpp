// Zone values for the host. A record outside every host zone gets 0xFFFF,
// which no host zone index can be, rather than the reader's order value.
#include "module/zone_assign.h"

namespace tvk {

int ZoneOfRecord(const CImage* image, const HostCharRecord& r) {
  const int32_t cx = r.x + r.width / 2;
  const int32_t cy = r.y + r.height / 2;
  const int32_t n = image->zones ? image->zoneCount : 0;
  for (int32_t i = 0; i < n; ++i) {
    const CZone z(image->zones[i]);
    if (z.left < cx && cx < z.right && z.top < cy && cy < z.bottom) return i;
  }
  return -1;
}

uint16_t HostZoneOfRecord(const CImage* image, const HostCharRecord& record) {
  if (!image->zones || image->zoneCount <= 0) return record.zone;
  const int zone = ZoneOfRecord(image, record);
  return zone >= 0 ? static_cast<uint16_t>(zone) : kNoHostZone;
}

}  // namespace tvk
