// The recognition languages the command line names: the module's language
// table by file-name stem ("english", "german", ...) and host language id.
#pragma once

#include <string>
#include <string_view>

namespace tvkcli {

// Host language id of a language name, or -1 when the module has no such
// language file.
int LanguageId(std::string_view name);

// All names, comma-separated, for the usage text.
std::string LanguageNames();

}  // namespace tvkcli
