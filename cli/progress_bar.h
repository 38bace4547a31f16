// The progress bar on stderr while a page is recognised: shown only when
// stderr is a terminal; the module's progress callback drives it.
#pragma once

#include <string>

#include "module/tarvisk.h"

namespace tvkcli {

// Starts a bar for the named page; enabled false makes every call a no-op.
void ProgressBegin(const std::string& name, bool enabled);
// The progress callback to hand to TarviskRec.
void ProgressReport(ProgressRecord* record);
// Removes the bar from the terminal line.
void ProgressEnd();

}  // namespace tvkcli
