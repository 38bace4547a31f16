// The road of one TarviskRec call and its glue: host zones handed over as
// regions.
#pragma once

#include <cstdint>
#include <vector>

#include "module/tarvisk.h"

namespace tvk {

// Runs one call: page open, languages, image area, acquisition, zones,
// preprocessing, recognition, output, records to the host, clean-up.
// Answers what TarviskRec answers (module/tarvisk.h) but kExportBusy and 205.
int RecRun(CImage* image, HostLexicon lexicon, int32_t* stats, ProgressCallback progress, CharCallback onChar,
           uint8_t flag);
// Hands each run of consecutive same-group text zones to the registry as
// one user-zone region; false when the host gave no memory for a run.
bool ZonesToRegions(const CImage* image);

}  // namespace tvk
