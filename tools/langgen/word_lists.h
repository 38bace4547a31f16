// The word lists of a language file, as its settings name them in "lists":
// "file:package:class" a list (class "common" for the language's main list,
// "variant" for the extra forms of a variant list), with ":latin1" after it
// for a list in ISO 8859-1 rather than UTF-8, or ":expanded" for a list
// that make data expanded from a hunspell dictionary (its stems with their
// affixed forms) into the folder of expanded lists; read as UTF-8 lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/langgen/attribute_table.h"

namespace tvk::langgen {

struct WordListSource {
  std::string file, package;
  uint32_t bits = 0;
  bool latin1 = false;
  std::string path;  // where it was read
  bool expanded = false;
  std::vector<std::string> lines;  // UTF-8
};

// The language's lists read from dict (expanded lists from expanded);
// false with a message on a bad entry or a missing or empty list.
bool WordListsRead(const LanguageConfig& config, const std::string& dict, const std::string& expanded,
                   std::vector<WordListSource>* out, std::string* error);

}  // namespace tvk::langgen
