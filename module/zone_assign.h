// The zone value each character record carries to the host, decided after
// the lexicon pass and before the character callback.
#pragma once

#include <cstdint>

#include "module/tarvisk.h"

namespace tvk {

inline constexpr uint16_t kNoHostZone = 0xFFFF;

// Index of the first host zone whose box strictly contains the record's
// centre, or -1 when none does.
int ZoneOfRecord(const CImage* image, const HostCharRecord& record);

// When the host gave zones: the index of the first one whose box strictly
// contains the record's centre, or 0xFFFF when none does. When it gave
// none: the reader's value (the order of the engine's own zone).
uint16_t HostZoneOfRecord(const CImage* image, const HostCharRecord& record);

}  // namespace tvk
