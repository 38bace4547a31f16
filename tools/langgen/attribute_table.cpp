// Reading and checking the attribute table. The CSV has a header row and
// fields separated by ',' (a field holding ',' or '"' is quoted, with '"'
// doubled inside); numbers are decimal or 0x-prefixed hexadecimal; parts
// are "name:flags" separated by spaces.
#include "tools/langgen/attribute_table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace tvk::langgen {

namespace {

// Bits of classFlags. kLetter is kUpper and kLower together (0x800 | 0x1000 = 0x1800), so a test
// against kLetter holds for a letter of either case.
constexpr uint32_t kPresent = 0x40000, kForeign = 0x20000;
constexpr uint32_t kUpper = 0x800, kLower = 0x1000, kLetter = 0x1800;
constexpr uint32_t kAttachLeft = 0x2;
constexpr uint16_t kShapeSpecial = 0x200, kExtraBar = 0x8;
// Rows may have codes up to 276, but text bytes, partners and group members are single bytes.
// Lookups that yield bytes therefore skip rows from 256 up.
constexpr int kMaxCode = 276, kMaxParts = 10, kMaxSpecial = 9;
constexpr int kApostrophe = 39;
// Letters without a case partner in their code page, by code point: ƒ µ ß,
// final sigma and the iota and upsilon with dialytika and tonos.
const std::set<uint16_t> kNoPartner = {0x192, 0xB5, 0xDF, 0x3C2, 0x390, 0x3B0};

// Walks the line once, with quoted telling whether a comma ends the field or belongs to it. The
// result starts with one empty field, so an empty line gives one field, not none. Example:
// a,"b,""c""" gives the two fields a and b,"c".
std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote has to be tested before the closing one, or the first of the pair would
      // end the quoted part.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += line[++i];
      else if (c == '"') quoted = false;
      else out.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Base 0 lets strtol choose the base from the prefix: 0x10 is 16, and a leading zero means octal,
// so 010 is 8. The whole text must be consumed; empty text and trailing characters are refused.
// *value is written even when the answer is false.
bool Number(const std::string& text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 0);
  return !text.empty() && end && *end == '\0';
}

bool ParseParts(const std::string& text, std::vector<Part>* parts) {
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    // Searching from the right lets a component be the colon itself: "::4" gives the name ":" with
    // flags 4.
    const size_t colon = item.rfind(':');
    long flags;
    // The name must have 1 to 4 bytes, counted here in UTF-8, before AttributeTableRead turns it
    // into code-page bytes.
    if (colon == std::string::npos || colon == 0 || colon > 4 || !Number(item.substr(colon + 1), &flags))
      return false;
    parts->push_back({item.substr(0, colon), static_cast<uint16_t>(flags)});
  }
  return true;
}

// The enumerators follow the column order of the CSV, and kFields, coming last, is their count
// (15). A new column needs its enumerator at the matching place. On false the row may already be
// partly filled.
bool ParseRow(const std::vector<std::string>& f, AttributeRow* r) {
  enum {
    kCode,
    kUnicode,
    kName,
    kClass,
    kPos,
    kShape,
    kExtra,
    kFont,
    kWidth,
    kPartner,
    kLig,
    kEquiv,
    kParts,
    kEnglish,
    kReason,
    kFields
  };
  if (f.size() != kFields) return false;
  long v[kFields];
  // Just the numeric columns get an entry in v; the text columns' entries stay unset and must not
  // be read.
  for (int i : {kCode, kClass, kPos, kShape, kExtra, kFont, kWidth, kPartner, kLig, kEquiv})
    if (!Number(f[i], &v[i])) return false;
  long u;
  // The Unicode column is hexadecimal without a prefix, so 20AC becomes 0x20AC.
  if (!Number("0x" + f[kUnicode], &u)) return false;
  r->code = static_cast<int>(v[kCode]);
  r->unicode = static_cast<uint16_t>(u);
  r->name = f[kName];
  r->classFlags = static_cast<uint32_t>(v[kClass]);
  r->position = static_cast<uint16_t>(v[kPos]);
  r->shape = static_cast<uint16_t>(v[kShape]);
  r->extra = static_cast<uint16_t>(v[kExtra]);
  r->fontClass = static_cast<uint16_t>(v[kFont]);
  r->width = static_cast<uint8_t>(v[kWidth]);
  r->partner = static_cast<uint8_t>(v[kPartner]);
  r->ligature = static_cast<uint8_t>(v[kLig]);
  r->equiv = static_cast<uint8_t>(v[kEquiv]);
  r->inEnglish = f[kEnglish] == "y";
  r->reason = f[kReason];
  return ParseParts(f[kParts], &r->parts) && (f[kEnglish] == "y" || f[kEnglish] == "n");
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  // Blank lines and lines starting with '#' are dropped here, so callers' indexes count kept
  // lines, not lines of the file.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines->push_back(line);
  return true;
}

}  // namespace

namespace {

// The codes of UTF-8 text through the table's Unicode column.
bool CodesOf(const AttributeTable& table, const std::string& utf8, std::vector<uint8_t>* codes,
             std::string* error) {
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const int extra = b < 0x80 ? 0 : b >= 0xE0 ? 2 : 1;
    // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three.
    // Example: C3 A9 gives C3 & 1F = 3, then 3 << 6 | 29 = 0xE9.
    uint32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      u = u << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    // Codes from 256 up are passed over because the result is a byte. The map is ordered by code,
    // so the lowest code wins if two rows share a Unicode value.
    const auto row = std::find_if(table.rows.begin(), table.rows.end(),
                                  [&](const auto& r) { return r.first < 256 && r.second.unicode == u; });
    if (row == table.rows.end()) {
      *error = "no code for U+" + std::to_string(u);
      return false;
    }
    codes->push_back(static_cast<uint8_t>(row->first));
  }
  return true;
}

}  // namespace

// The result is gathered apart and assigned at the end, so utf8 and bytes may be the same string,
// as AttributeTableRead passes them. On failure bytes is left as it was.
bool CodePageText(const AttributeTable& table, const std::string& utf8, std::string* bytes,
                  std::string* error) {
  std::vector<uint8_t> codes;
  if (!CodesOf(table, utf8, &codes, error)) return false;
  bytes->assign(codes.begin(), codes.end());
  return true;
}

bool AttributeTableRead(const std::string& csvPath, const std::string& groupsPath, AttributeTable* table,
                        std::string* error) {
  std::vector<std::string> lines;
  if (!ReadLines(csvPath, &lines, error)) return false;
  // Index 0 is the header. The row number in the message counts kept lines with the header as 1. A
  // repeated code is refused instead of replacing the earlier row.
  for (size_t i = 1; i < lines.size(); ++i) {
    AttributeRow row;
    if (!ParseRow(SplitCsvLine(lines[i]), &row) || row.code < 0 || row.code > kMaxCode ||
        table->rows.count(row.code)) {
      *error = csvPath + ": bad row " + std::to_string(i + 1);
      return false;
    }
    table->rows[row.code] = row;
  }
  // Component names wait until the rows are complete, since a name may use a character whose row
  // comes later in the CSV.
  for (auto& [code, row] : table->rows)
    for (Part& part : row.parts)
      if (!CodePageText(*table, part.name, &part.name, error)) {
        *error = csvPath + ": code " + std::to_string(code) + ": component: " + *error;
        return false;
      }
  lines.clear();
  if (!ReadLines(groupsPath, &lines, error)) return false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = SplitCsvLine(lines[i]);
    // Zeroed, so positions without a member stay 0, which AttributeTableCheck takes as vacant.
    GroupRow g{};
    long id;
    if (f.size() != 2 || !Number(f[0], &id)) {
      *error = groupsPath + ": bad row " + std::to_string(i + 1);
      return false;
    }
    g[0] = static_cast<uint8_t>(id);
    std::istringstream in(f[1]);
    std::string item;
    while (in >> item) {
      long pos, code;
      // A member is "position:code": 3:0xE9 puts 0xE9 into g[3]. Position 0 is refused because it
      // holds the row id.
      const size_t colon = item.find(':');
      if (colon == std::string::npos || !Number(item.substr(0, colon), &pos) ||
          !Number(item.substr(colon + 1), &code) || pos < 1 || pos > 15) {
        *error = groupsPath + ": bad member " + item;
        return false;
      }
      g[pos] = static_cast<uint8_t>(code);
      // The count test keeps operator[] from creating an empty row for an unknown code;
      // AttributeTableCheck reports such a member later. A code listed in several groups keeps the
      // id of the last one.
      if (table->rows.count(code)) table->rows[code].groupId = g[0];
    }
    table->groups.push_back(g);
  }
  return true;
}

bool LanguageConfigRead(const std::string& path, LanguageConfig* config, std::string* error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines, error)) return false;
  for (const std::string& line : lines) {
    // The first '=' splits the line, so a value may itself contain '='. No header is skipped here,
    // unlike in the two CSV files.
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
    long n = 0;
    // A numeric key with an unreadable value matches no branch of this chain and ends at the "bad
    // line" error.
    if (key == "language" && Number(value, &n)) config->language = static_cast<int>(n);
    else if (key == "codepage" && Number(value, &n)) config->codePage = static_cast<int>(n);
    else if (key == "fill") config->fill = value;
    else if (key == "native") config->native = value;
    else if (key == "marks") config->marks = value;
    else if (key == "absent") config->absent = value;
    else if (key == "maxwords" && Number(value, &n)) config->maxWords = static_cast<int>(n);
    else if (key == "foreign") config->foreignWords = value != "drop";
    else if (key == "file") config->file = value;
    else if (key == "lists") config->lists = value;
    else if (key == "licence") config->licence = value;
    else if (key == "pairs") config->pairs = value;
    else if (key == "q") {
      // Fields are appended, so a second q line continues the list, whereas repeating another key
      // replaces its value.
      for (const std::string& f : SplitCsvLine(value)) {
        if (!Number(f, &n)) {
          *error = path + ": bad q field " + f;
          return false;
        }
        config->q.push_back(static_cast<int32_t>(n));
      }
    } else {
      *error = path + ": bad line " + line;
      return false;
    }
  }
  return true;
}

namespace {

// The int comparison matters: code 276 matches nothing, where a cast to a byte would make it 20.
bool Contains(const std::vector<uint8_t>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool LanguageSetOf(const AttributeTable& table, const LanguageConfig& config, LanguageSet* set,
                   std::string* error) {
  *set = {};
  if (!CodesOf(table, config.native, &set->native, error) ||
      !CodesOf(table, config.marks, &set->marks, error) ||
      !CodesOf(table, config.absent, &set->absent, error))
    return false;
  // Adds the capitals whose partner is a listed letter: with 0xE9 listed, a kUpper row 0xC9 with
  // partner 0xE9 adds 0xC9. The inner loop runs over a copy because push_back may move the
  // vector's storage. Marks get no capitals added.
  for (std::vector<uint8_t>* letters : {&set->native, &set->absent})
    for (const uint8_t lower : std::vector<uint8_t>(*letters))
      for (const auto& [code, r] : table.rows)
        if (r.partner == lower && (r.classFlags & kUpper)) letters->push_back(static_cast<uint8_t>(code));
  return true;
}

namespace {

// A row of the English set or a mark of the language, absent or not.
bool LanguageSetOffers(const AttributeRow& row, const LanguageSet& set) {
  // Native letters play no part here; being native only keeps LanguageClassFlags from adding
  // kForeign. A letter outside the English set must also be among the marks to be offered.
  return row.inEnglish || Contains(set.marks, row.code);
}

}  // namespace

bool LanguageSetHas(const AttributeRow& row, const LanguageSet& set) {
  return LanguageSetOffers(row, set) && !Contains(set.absent, row.code);
}

uint32_t LanguageClassFlags(const AttributeRow& row, const LanguageSet& set) {
  const bool basic = (row.code >= 'a' && row.code <= 'z') || (row.code >= 'A' && row.code <= 'Z');
  // kForeign is only ever added: a bit already in the row stays, even for a native letter.
  // Example: a non-native lower-case letter with 0x41000 becomes 0x61000.
  if ((row.classFlags & kLetter) && !basic && !Contains(set.native, row.code))
    return row.classFlags | kForeign;
  return row.classFlags;
}

// Asks LanguageSetOffers, not LanguageSetHas, so that absent letters are still listed. The kLetter
// test keeps out non-letters whose row already carries kForeign. Codes come out in ascending
// order.
std::vector<uint8_t> ForeignLetters(const AttributeTable& table, const LanguageSet& set) {
  std::vector<uint8_t> codes;
  for (const auto& [code, r] : table.rows)
    if (code < 256 && LanguageSetOffers(r, set) && (LanguageClassFlags(r, set) & kForeign) &&
        (r.classFlags & kLetter))
      codes.push_back(static_cast<uint8_t>(code));
  return codes;
}

uint32_t EnglishClassFlags(const AttributeRow& row) { return LanguageClassFlags(row, {}); }

// Failures are collected instead of stopping at the first, so one run shows them together; an
// empty result means the table passed.
std::vector<std::string> AttributeTableCheck(const AttributeTable& t) {
  std::vector<std::string> errors;
  auto fail = [&](int code, const std::string& what) {
    errors.push_back("code " + std::to_string(code) + ": " + what);
  };
  int special = 0;
  for (const auto& [code, r] : t.rows) {
    if (!(r.classFlags & kPresent)) fail(code, "not present (class 0x40000)");
    // From 32 up, kPresent alone is not enough: 0x40000 fails for code 65 but passes for code 5.
    if (code >= 32 && (r.classFlags & ~kPresent) == 0) fail(code, "no class flag");
    if (r.parts.size() > kMaxParts) fail(code, "more than 10 components");
    // A letter is never its own component (a name copied from the row's
    // own character rather than its base letter).
    for (const Part& part : r.parts)
      if (part.name.find(static_cast<char>(code)) != std::string::npos)
        fail(code, "component name \"" + part.name + "\" holds the code itself");
    if ((r.extra & kExtraBar) && r.parts.empty()) fail(code, "extra bit 8 without a component");
    if (r.shape & kShapeSpecial) ++special;
    // Pairs must agree in both directions: if 97 is lower case with partner 65, row 65 must carry
    // kUpper and partner 97. Partner 0 means none and is accepted just for kNoPartner. Codes from
    // 256 up are exempt, as a one-byte partner cannot point back to them.
    if ((r.classFlags & kLetter) && code < 256) {
      auto p = t.rows.find(r.partner);
      const uint32_t otherCase = (r.classFlags & kUpper) ? kLower : kUpper;
      if (r.partner == 0 && !kNoPartner.count(r.unicode)) fail(code, "letter without a partner");
      if (r.partner != 0 &&
          (p == t.rows.end() || p->second.partner != code || !(p->second.classFlags & otherCase)))
        fail(code, "partner is not a letter of the other case pointing back");
    }
  }
  // Reported under code 0 because the limit concerns the table as a whole.
  if (special > kMaxSpecial) fail(0, "more than 9 codes with shape 0x200");
  for (int code : {1, 2, 4, 5})
    if (!t.rows.count(code)) fail(code, "missing record");
  auto apostrophe = t.rows.find(kApostrophe);
  if (apostrophe == t.rows.end() || !(apostrophe->second.classFlags & kAttachLeft))
    fail(kApostrophe, "the apostrophe must carry class 0x2");
  for (const GroupRow& g : t.groups) {
    if (!t.rows.count(g[0])) fail(g[0], "group row id is not a code of the table");
    for (int p = 1; p < 16; ++p) {
      if (g[p] == 0) continue;
      auto m = t.rows.find(g[p]);
      // Compares both directions of the link. A code listed in two groups with different ids fails
      // for the earlier one, since its groupId holds the later id.
      if (m == t.rows.end() || m->second.groupId != g[0]) fail(g[p], "group member without its row");
    }
  }
  return errors;
}

}  // namespace tvk::langgen
