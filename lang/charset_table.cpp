// "CharSetTable.chr": a text file of character sets, one record per
// language number, for languages that have no language file. A record is
//   Name" flags, row, value,  then list 1 and list 2,
// each list one hexadecimal code and ',' per line (the rest of the line is
// a comment) and ended by '"'; the quote closing list 2 opens the next
// record's name. Characters are compared as signed bytes, so the end of
// data and every byte of 0x80 or above end a token.
//
// Every field that sizes or indexes the table is checked: a row outside
// 0..89, a name over 31 characters, a list over 255 codes or a token over
// 255 characters makes the table malformed (-1100); earlier records stay.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/memory.h"
#include "core/state_vars.h"
#include "lang/lang_data.h"
#include "lang/lang_services.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int kNameMax = 31;
constexpr int kNameBytes = 82;
constexpr int kListMax = 255;
constexpr int kTokenMax = 255;
constexpr uint16_t kRowListsIgnored = 1;

struct CharSetTableRow {
  int32_t language;
  uint16_t flags;
  char name[kNameBytes];
  int32_t value;
  uint8_t* list1;
  uint8_t* list2;
};

CharSetTableRow* g_rows;

// The outcome of reading one piece of a record.
// kEnd: the data ended, loading completes; kCut: the data ended inside a
// record's first list, loading stops without marking the table loaded.
enum class Step { kOk, kEnd, kCut, kMalformed };

class ChrReader {
 public:
  explicit ChrReader(const StreamCallbacks* in) : in_(in) {}
  // The next character as a signed byte: the end of data reads as -1.
  int Next() {
    const int c = in_->getc(in_->handle);
    atEnd_ = c < 0;
    return atEnd_ ? -1 : static_cast<int8_t>(c);
  }
  // Skips up to and including c; false at the end of data.
  bool SkipPast(int c) {
    for (;;) {
      const int ch = Next();
      if (atEnd_) return false;
      if (ch == c) return true;
    }
  }

 private:
  const StreamCallbacks* in_;
  bool atEnd_ = false;
};

// One number: skip to the first character above ' ', then read up to ','.
Step ReadNumber(ChrReader& r, long* value) {
  int c = r.Next();
  while (c > 0 && c <= ' ') c = r.Next();
  if (c <= 0) return Step::kEnd;
  std::string token;
  for (; c != ','; c = r.Next()) {
    if (c <= 0) return Step::kEnd;
    if (static_cast<int>(token.size()) == kTokenMax) return Step::kMalformed;
    token.push_back(static_cast<char>(c));
  }
  *value = std::strtol(token.c_str(), nullptr, 10);
  return Step::kOk;
}

// One list up to its closing '"' (or the end of data): the low byte of each
// hexadecimal entry; a code 0 ends the stored string.
Step ReadList(ChrReader& r, uint8_t* list, bool* ended) {
  int n = 0;
  bool terminated = false;
  std::string token;
  *ended = false;
  for (;;) {
    int c = r.Next();
    if (c <= 0) {
      *ended = true;
      break;
    }
    if (c == '"') break;
    if (c <= ' ') continue;
    if (c != ',') {
      if (static_cast<int>(token.size()) == kTokenMax) return Step::kMalformed;
      token.push_back(static_cast<char>(c));
      continue;
    }
    if (n == kListMax) return Step::kMalformed;
    const auto code = static_cast<uint8_t>(std::strtol(token.c_str(), nullptr, 16) & 0xFF);
    token.clear();
    if (code == 0) terminated = true;
    if (!terminated) list[n++] = code;
    // The rest of the line is a comment.
    do c = r.Next();
    while (c > 0 && (c == ' ' || c == '\t' || c > ' '));
    if (c <= 0) {
      *ended = true;
      break;
    }
  }
  list[n] = 0;
  return Step::kOk;
}

void RowListsFree(CharSetTableRow& row) {
  MemFree(row.list1);
  MemFree(row.list2);
  row.list1 = row.list2 = nullptr;
}

void RowsInit() {
  for (int i = 0; i < kCharSetTableRows; ++i) {
    g_rows[i] = CharSetTableRow{};
    g_rows[i].value = -1;
  }
}

// Reads one record whose name starts with first and stores it in its row.
Step ReadRecord(ChrReader& r, int first) {
  std::string name;
  for (int c = first; c != '"'; c = r.Next()) {
    if (c <= 0) return Step::kEnd;
    if (static_cast<int>(name.size()) == kNameMax) return Step::kMalformed;
    name.push_back(static_cast<char>(c));
  }
  long flags, row, value;
  for (long* field : {&flags, &row, &value})
    if (Step s = ReadNumber(r, field); s != Step::kOk) return s;
  if (row < 0 || row >= kCharSetTableRows) return Step::kMalformed;
  auto* list1 = static_cast<uint8_t*>(LangCalloc(kCharSetListBytes));
  auto* list2 = static_cast<uint8_t*>(LangCalloc(kCharSetListBytes));
  bool ended = false;
  Step s = list1 && list2 ? ReadList(r, list1, &ended) : Step::kMalformed;
  if (s == Step::kOk && (ended || !r.SkipPast('"'))) s = Step::kCut;
  if (s == Step::kOk) s = ReadList(r, list2, &ended);
  if (s != Step::kOk) {
    MemFree(list1);
    MemFree(list2);
    return s;
  }
  CharSetTableRow& dst = g_rows[row];
  RowListsFree(dst);
  dst.language = static_cast<int32_t>(row);
  dst.flags = static_cast<uint16_t>(flags);
  std::memcpy(dst.name, name.c_str(), name.size() + 1);
  dst.value = static_cast<int32_t>(value);
  dst.list1 = list1;
  dst.list2 = list2;
  return ended ? Step::kEnd : Step::kOk;
}

}  // namespace

int CharSetTableLoad(const StreamCallbacks* in) {
  if (StateWord() & kStCharSetLoaded) return kErrCharSetLoaded;
  if (!g_rows) {
    g_rows = static_cast<CharSetTableRow*>(LangCalloc(kCharSetTableRows * sizeof(CharSetTableRow)));
    if (!g_rows) return -1;
  }
  for (int i = 0; i < kCharSetTableRows; ++i) RowListsFree(g_rows[i]);
  RowsInit();
  ChrReader r(in);
  if (!r.SkipPast('=')) return kErrCharSetTable;
  if (r.Next() != 'S') return kErrCharSetTable;
  if (!r.SkipPast('=')) return kErrCharSetTable;
  r.Next();
  if (!r.SkipPast('"')) return kErrCharSetTable;
  for (int c = r.Next(); c > 0; c = r.Next()) {
    const Step s = ReadRecord(r, c);
    if (s == Step::kMalformed) return kErrCharSetTable;
    // Data ending inside a record's first list leaves the table unloaded.
    if (s == Step::kCut) return 0;
    if (s == Step::kEnd) break;
  }
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStCharSetLoaded));
  return 0;
}

void CharSetTableFree() {
  if (!g_rows) return;
  for (int i = 0; i < kCharSetTableRows; ++i) RowListsFree(g_rows[i]);
  MemFree(g_rows);
  g_rows = nullptr;
}

void CharSetTableStrings(int n, uint8_t* list1, uint8_t* list2) {
  list1[0] = list2[0] = 0;
  // Failed language files leave negative numbers in the known-language list.
  if (!g_rows || n < 0 || n >= kCharSetTableRows) return;
  const CharSetTableRow& row = g_rows[n];
  if (row.flags == kRowListsIgnored) return;
  if (row.list1) std::memcpy(list1, row.list1, kCharSetListBytes);
  if (row.list2) std::memcpy(list2, row.list2, kCharSetListBytes);
}

}  // namespace tvk
