// Language names of the command line and their host language ids, in the
// module's table order. Only languages with a language file are named; each
// goes by its file-name stem, its ISO 639-2 code and its English name.
#include "cli/languages.h"

#include <algorithm>
#include <cctype>

namespace tvkcli {
namespace {

struct LanguageName {
  const char* stem;     // language file name without ".lng"
  const char* iso;      // ISO 639-2 code
  const char* english;  // full English name
  int hostId;
};

constexpr LanguageName kLanguages[] = {
    {"english", "eng", "english", 0},  {"german", "deu", "german", 1},     {"french", "fra", "french", 2},
    {"spanish", "spa", "spanish", 10}, {"italian", "ita", "italian", 12},  {"dutch", "nld", "dutch", 3},
    {"swedish", "swe", "swedish", 5},  {"norsk", "nor", "norwegian", 4},   {"finnish", "fin", "finnish", 6},
    {"danish", "dan", "danish", 7},    {"port", "por", "portuguese", 9},   {"polish", "pol", "polish", 15},
    {"czech", "ces", "czech", 16},     {"hungar", "hun", "hungarian", 18}, {"turkish", "tur", "turkish", 23},
    {"greek", "ell", "greek", 14},     {"russian", "rus", "russian", 34},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

int LanguageId(std::string_view name) {
  const std::string lower = Lower(name);
  for (const LanguageName& l : kLanguages)
    if (lower == l.stem || lower == l.iso || lower == l.english) return l.hostId;
  return -1;
}

std::string LanguageFileName(int hostId) {
  for (const LanguageName& l : kLanguages)
    if (l.hostId == hostId) return std::string(l.stem) + ".lng";
  return {};
}

namespace {

// One field of every language, comma-separated.
std::string JoinField(const char* LanguageName::*field) {
  std::string joined;
  for (const LanguageName& l : kLanguages) {
    if (!joined.empty()) joined += ",";
    joined += l.*field;
  }
  return joined;
}

}  // namespace

std::string LanguageNames() { return JoinField(&LanguageName::stem); }
std::string LanguageCodes() { return JoinField(&LanguageName::iso); }

}  // namespace tvkcli
