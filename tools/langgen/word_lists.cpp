// Reading a language's word lists.
#include "tools/langgen/word_lists.h"

#include <fstream>

#include "tools/langgen/lexicon_compiler.h"

namespace tvk::langgen {

namespace {

// Turns a language's comma-separated list setting into loaded word lists, cutting each entry at
// its colons, checking it, and reading its file into UTF-8 lines. The first bad entry ends the
// run, and lists read before it stay in the output, so the return value decides. Splitting keeps
// empty pieces, so a trailing comma yields an empty entry, which is refused.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string utf8;
  for (const char ch : text) {
    // Unsigned, because a signed char from 0x80 up would be negative and pass the ASCII test.
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      utf8 += ch;
    } else {
      // Latin-1 bytes equal their code points, so two bytes suffice: 0xE9 becomes 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | b >> 6);
      utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return utf8;
}

// The sub-dictionary bits of a list's class name; 0 for an unknown name.
uint32_t ListClassBits(const std::string& name) {
  if (name == "common") return kLexCommon;
  if (name == "variant") return kLexVariant;
  return 0;
}

}  // namespace

bool WordListsRead(const LanguageConfig& config, const std::string& dict, const std::string& expanded,
                   std::vector<WordListSource>* out, std::string* error) {
  out->clear();
  for (const std::string& entry : Split(config.lists, ',')) {
    const std::vector<std::string> f = Split(entry, ':');
    if (f.size() < 3 || f.size() > 4 || (f.size() == 4 && f[3] != "latin1" && f[3] != "expanded") ||
        !ListClassBits(f[2])) {
      *error = config.file + ": bad word list \"" + entry + "\"";
      return false;
    }
    const bool isExpanded = f.size() == 4 && f[3] == "expanded";
    WordListSource s{f[0],
                     f[1],
                     ListClassBits(f[2]),
                     f.size() == 4 && f[3] == "latin1",
                     (isExpanded ? expanded : dict) + "/" + f[0],
                     isExpanded,
                     {}};
    std::ifstream in(s.path);
    for (std::string line; std::getline(in, line);) s.lines.push_back(s.latin1 ? Latin1ToUtf8(line) : line);
    // A file that did not open also yields no lines; one blank line is enough to pass.
    if (s.lines.empty()) {
      *error =
          "no words in " + s.path + " (install " + s.package + (isExpanded ? " and expand it" : "") + ")";
      return false;
    }
    out->push_back(std::move(s));
  }
  return true;
}

}  // namespace tvk::langgen
