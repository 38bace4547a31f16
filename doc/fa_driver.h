// The page formatting pass that DocumentFormat runs: page corrections,
// zone bounds and geometry, the per-zone paragraph passes and whether the
// page's last paragraph ends on the page.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// Formats the page; with geometryOnly only the zone bounds are settled.
void FaFinishPage(DocPage& page, bool geometryOnly);
// Drops the lines of zones without characters and, unless kSettingKeepEmptyZones is 1,
// the zones that are neither table members nor recognised contents.
void DropEmptyZones(DocPage& page);

}  // namespace tvk
