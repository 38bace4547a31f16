// Language selection: makes the loaded language data match the host's
// selection (one shape file for the script group, one language file per
// selected language).
#pragma once

#include <cstdint>

namespace tvk {

// False when the host's selection holds no language of the module's table.
// Every data file of the selection that cannot be used is reported to the
// host (HostDataFileFailed), on each call, also when the loaded data are kept.
bool LanguageSelect();

// What the selection's data files lack after LanguageSelect.
struct LanguageDataStatus {
  int shape;     // 0, or why the shape file did not load: nothing can be recognised
  int language;  // 0, or why the first failed language file did not load: its language is not used
};
LanguageDataStatus LanguageDataFailures();
// Forgets the saved selection, so the next LanguageSelect loads.
void LanguageSelectionClear();
// Script code of the chosen group (2 until a group is chosen).
int32_t ScriptCode();

}  // namespace tvk
