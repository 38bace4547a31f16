// Language names of the command line and their host language ids, in the
// module's table order. Only languages with a language file are named.
#include "cli/languages.h"

namespace tvkcli {
namespace {

struct LanguageName {
  const char* name;
  int hostId;
};

constexpr LanguageName kLanguages[] = {
    {"english", 0}, {"german", 1},  {"french", 2},   {"spanish", 10}, {"italian", 12},
    {"dutch", 3},   {"swedish", 5}, {"norsk", 4},    {"finnish", 6},  {"danish", 7},
    {"port", 9},    {"polish", 15}, {"czech", 16},   {"hungar", 18},  {"turkish", 23},
    {"greek", 14},  {"russian", 34},
};

}  // namespace

int LanguageId(std::string_view name) {
  for (const LanguageName& l : kLanguages)
    if (name == l.name) return l.hostId;
  return -1;
}

std::string LanguageNames() {
  std::string names;
  for (const LanguageName& l : kLanguages) {
    if (!names.empty()) names += ",";
    names += l.name;
  }
  return names;
}

}  // namespace tvkcli
