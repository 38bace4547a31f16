// "CharSetTable.chr": one record per language that has no language file,
// read from the generator's table (tables/charsets.csv) and written as the
// engine's text loader reads it.
#pragma once

#include <string>
#include <vector>

#include "tools/langgen/file_writer.h"

namespace tvk::langgen {

// A record: the language number (its row), the code page of its script
// group, a name, and its two letter lists as code-page bytes: list 1 the
// language's own letters, list 2 the letters it reads as foreign.
struct CharSetRecord {
  int language = 0, codePage = 0;
  std::string name;
  std::string list1, list2;
};

// Reads "language,codepage,name,list1,list2" rows (lists in UTF-8,
// converted through the engine's code page table); false with a message
// for a row that does not fit the file (a number outside 0..89 or given
// twice, a name over 31 characters or not plain ASCII, a letter the code
// page lacks, a list over 255 codes).
bool CharSetRecordsRead(const std::string& csvPath, std::vector<CharSetRecord>* records, std::string* error);

// The file: the header, then each record as name, flags 0, number, value
// 0, list 1 one hexadecimal code a line, and list 2.
WrittenFile CharSetTableWrite(const std::vector<CharSetRecord>& records);

}  // namespace tvk::langgen
