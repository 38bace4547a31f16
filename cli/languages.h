// The recognition languages the command line names: the module's language
// table by file-name stem ("english", "norsk", "port", ...), ISO 639-2 code
// ("eng", "nor", "por", ...) or English name ("norwegian", "portuguese",
// ...), any letter case, and host language id.
#pragma once

#include <string>
#include <string_view>

namespace tvkcli {

// Host language id of a language name, or -1 when the module has no such
// language file.
int LanguageId(std::string_view name);

// The language file of a host language id ("german.lng"); empty for none.
std::string LanguageFileName(int hostId);

// All stems, and all ISO 639-2 codes, comma-separated, for the usage text.
std::string LanguageNames();
std::string LanguageCodes();

}  // namespace tvkcli
