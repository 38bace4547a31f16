// The reviewed attribute table of a code page (tables/cp1252.csv,
// tables/cp1251.csv): one row
// per character code with every field of its character record, the group
// rows of accented letters, and the per-language settings of a language
// file (tables/<language>.txt). The generator writes the files from them;
// the data check holds the loaded files against them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tvk::langgen {

struct Part {
  std::string name;  // at most 4 characters
  uint16_t flags;
};

struct AttributeRow {
  int code = 0;
  uint16_t unicode = 0;
  std::string name;
  uint32_t classFlags = 0;
  uint16_t position = 0, shape = 0, extra = 0, fontClass = 0;
  uint8_t width = 1, partner = 0, ligature = 0, equiv = 0;
  uint8_t groupId = 0;  // from the group rows
  std::vector<Part> parts;
  bool inEnglish = true;
  std::string reason;
};

using GroupRow = std::array<uint8_t, 16>;  // row id, then members at 1..15

struct AttributeTable {
  std::map<int, AttributeRow> rows;  // by code
  std::vector<GroupRow> groups;
};

struct LanguageConfig {
  int language = 0;
  int codePage = 0;
  std::string fill;
  std::vector<int32_t> q;  // fields 0.. (the rest are 0)
  // Letters outside a-z native to the language, marks outside the English
  // set that the language uses, and letters of the English set that its
  // text never uses, left out of its set (UTF-8; capitals follow their
  // lower-case partners).
  std::string native, marks, absent;
  // The file's name, its word lists ("file:package:class" each, in order),
  // their licence, and the character-pair table of section 'c'.
  std::string file, lists, licence, pairs;
  int maxWords = 0;          // the most words kept, shortest first (0: every word)
  bool foreignWords = true;  // keeps words with foreign letters ("foreign=drop": not)
};

// The character set of a language file: the table's rows of the English
// set plus the language's marks, less its absent letters; letters outside
// a-z, A-Z and the native ones are foreign.
struct LanguageSet {
  std::vector<uint8_t> native, marks, absent;  // codes
};
// The set of a language; false with a message when a character has no row.
bool LanguageSetOf(const AttributeTable& table, const LanguageConfig& config, LanguageSet* set,
                   std::string* error);
bool LanguageSetHas(const AttributeRow& row, const LanguageSet& set);
uint32_t LanguageClassFlags(const AttributeRow& row, const LanguageSet& set);
// The codes of the letters foreign to a language (its absent ones too).
std::vector<uint8_t> ForeignLetters(const AttributeTable& table, const LanguageSet& set);

// The code-page bytes of UTF-8 text through the table's Unicode column;
// false with a message for a character the table has no code for.
bool CodePageText(const AttributeTable& table, const std::string& utf8, std::string* bytes,
                  std::string* error);

// Reads the CSV and the group rows; false with a message on a malformed
// file. Component names are UTF-8 in the CSV and code-page bytes in the
// table.
bool AttributeTableRead(const std::string& csvPath, const std::string& groupsPath, AttributeTable* table,
                        std::string* error);
bool LanguageConfigRead(const std::string& path, LanguageConfig* config, std::string* error);
// The table's cross-checks; every failure is one message.
std::vector<std::string> AttributeTableCheck(const AttributeTable& table);

// Class flags of a row in english.lng: letters outside a-z and A-Z foreign.
uint32_t EnglishClassFlags(const AttributeRow& row);

}  // namespace tvk::langgen
