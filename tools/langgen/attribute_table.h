// The reviewed attribute table of a code page (tables/cp1252.csv): one row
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
};

// Reads the CSV and the group rows; false with a message on a malformed file.
bool AttributeTableRead(const std::string& csvPath, const std::string& groupsPath, AttributeTable* table,
                        std::string* error);
bool LanguageConfigRead(const std::string& path, LanguageConfig* config, std::string* error);
// The table's cross-checks; every failure is one message.
std::vector<std::string> AttributeTableCheck(const AttributeTable& table);

// Class flags of a row in english.lng: letters outside a-z and A-Z foreign.
uint32_t EnglishClassFlags(const AttributeRow& row);

}  // namespace tvk::langgen
