// Language selection: makes the loaded language data match the host's
// selection (one shape file for the script group, one language file per
// selected language).
#pragma once

#include <cstdint>

namespace tvk {

// False when the host's selection holds no language of the module's table.
bool LanguageSelect();
// Forgets the saved selection, so the next LanguageSelect loads.
void LanguageSelectionClear();
// Script code of the chosen group (2 until a group is chosen).
int32_t ScriptCode();

}  // namespace tvk
