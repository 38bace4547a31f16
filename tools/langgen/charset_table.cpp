// "CharSetTable.chr" from the generator's table of languages without a
// language file.
#include "tools/langgen/charset_table.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "doc/code_pages.h"

namespace tvk::langgen {

namespace {

// Parses comma-separated rows into checked records, then prints those records as the text of the
// output file. The reader splits a row, checks its number and name, and turns its two UTF-8 letter
// lists into single code-page bytes, stopping at the first bad row with a message that gives the
// path and row. The writer checks nothing again, so it relies on the limits the reader has
// enforced.
constexpr int kRows = 90, kMaxName = 31, kMaxCodes = 255;

// There is no quoting: a comma inside a list makes a sixth field and the row is refused. A
// trailing comma yields an empty last field, which is how an empty list 2 is given.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// The code-page bytes of UTF-8 letters; false for a letter the code page
// lacks (or malformed UTF-8).
bool CodePageBytes(int codePage, const std::string& utf8, std::string* bytes) {
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    // A stray continuation byte (0x80 to 0xBF) gets 4, which the next line refuses.
    const size_t extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 4;
    if (extra > 3 || i + extra >= utf8.size()) return false;
    // The mask keeps the payload bits of the lead byte: for C3 A9, C3 & 1F = 3, then 3 << 6 | 29 =
    // E9.
    uint32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) u = u << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    // Printable ASCII stands for itself; other letters are searched in the upper half, where the
    // lowest matching byte wins.
    int code = u > 0x20 && u < 0x7F ? static_cast<int>(u) : 0;
    for (int c = 0x80; c < 0x100 && code == 0; ++c)
      if (CodePageToUnicode(codePage, static_cast<uint8_t>(c)) == u) code = c;
    if (code == 0) return false;
    *bytes += static_cast<char>(code);
  }
  return true;
}

bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > kMaxName) return false;
  // A quote would end the name early in the written text.
  for (char c : name)
    if (c < ' ' || c > '~' || c == '"') return false;
  return true;
}

void ListText(const std::string& codes, std::string* text) {
  char entry[8];
  for (char c : codes) {
    // Without the cast a signed char such as E9 would print as FFFFFFE9.
    std::snprintf(entry, sizeof entry, "%02X,\n", static_cast<uint8_t>(c));
    *text += entry;
  }
}

}  // namespace

bool CharSetRecordsRead(const std::string& csvPath, std::vector<CharSetRecord>* records, std::string* error) {
  std::ifstream in(csvPath);
  if (!in) {
    *error = "cannot read " + csvPath;
    return false;
  }
  std::set<int> seen;
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    if (++lineNo == 1 || line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Fields(line);
    const std::string where = csvPath + ":" + std::to_string(lineNo) + ": ";
    char* end = nullptr;
    CharSetRecord r;
    r.language = f.size() == 5 ? static_cast<int>(std::strtol(f[0].c_str(), &end, 10)) : -1;
    r.codePage = f.size() == 5 ? std::atoi(f[1].c_str()) : 0;
    // The field count is tested first because end is still null otherwise, and the insert comes
    // last so that only a valid number is marked as seen.
    if (f.size() != 5 || f[0].empty() || *end != '\0' || r.language < 0 || r.language >= kRows ||
        !seen.insert(r.language).second) {
      *error = where + "not \"language,codepage,name,list1,list2\" with a new language 0..89";
      return false;
    }
    r.name = f[2];
    if (!PlainName(r.name)) {
      *error = where + "the name must be 1 to 31 plain ASCII characters without '\"'";
      return false;
    }
    if (!CodePageBytes(r.codePage, f[3], &r.list1) || !CodePageBytes(r.codePage, f[4], &r.list2)) {
      *error = where + "a letter that code page " + f[1] + " does not hold";
      return false;
    }
    // Sizes are counted after conversion, one byte a letter.
    if (r.list1.empty() || r.list1.size() > kMaxCodes || r.list2.size() > kMaxCodes) {
      *error = where + "list 1 needs 1 to 255 letters, list 2 at most 255";
      return false;
    }
    records->push_back(r);
  }
  return true;
}

WrittenFile CharSetTableWrite(const std::vector<CharSetRecord>& records) {
  // After the closing quote of list 2 the loader reads the next record's
  // name at once, so nothing stands between a record and the next.
  std::string text = "CharSetTable=S=1\"";
  for (const CharSetRecord& r : records) {
    // The name's opening quote is already there, from the header or the end of the previous
    // record.
    text += r.name + "\" 0, " + std::to_string(r.language) + ", 0,\n";
    ListText(r.list1, &text);
    text += "\"\n\"\n";
    ListText(r.list2, &text);
    text += "\"";
  }
  return WrittenFile{"CharSetTable.chr", std::vector<uint8_t>(text.begin(), text.end()), {}};
}

}  // namespace tvk::langgen
