// Zone values for the host. A record outside every host zone gets 0xFFFF,
// which no host zone index can be, rather than the reader's order value.
#include "module/zone_assign.h"

#include "module/rec_run.h"

namespace tvk {

uint16_t HostZoneOfRecord(const CImage* image, const HostCharRecord& record) {
  if (!image->zones || image->zoneCount <= 0) return record.zone;
  const int zone = ZoneOfRecord(image, record);
  return zone >= 0 ? static_cast<uint16_t>(zone) : kNoHostZone;
}

}  // namespace tvk
