// Section 'c': weighted pairs of strings, gathered over every shape and
// language file of a selection into one engine-wide table. Its entries of
// one character each are the language's character pairs, which the word
// fixes apply across chunk boundaries.
#include <cstring>
#include <string>
#include <vector>

#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// One weighted pair as read; the first string is kept whole (its
// characters are the entry's one-character parts).
struct LangCRecord {
  std::string first;
  std::string second;
  float weight;
};

// The engine-wide table: the records of every section read since it was
// last cleared, in the order read.
struct LangCTable {
  std::vector<LangCRecord> entries;
};

LangCTable* g_table;

void LangCTableInsert(LangCRecord&& record) { g_table->entries.push_back(std::move(record)); }

// One string: a length byte, then that many bytes.
bool LangCStringRead(const StreamCallbacks* in, std::string* out) {
  uint8_t n;
  if (!LangReadU8(in, &n)) return false;
  out->resize(n);
  return LangReadBytes(in, out->data(), n);
}

}  // namespace

int LangCTableCreate() {
  if (!g_table) g_table = new (std::nothrow) LangCTable();
  return g_table ? 0 : kErrNoMemory;
}

int LangCTableClear() {
  if (!g_table) return kErrLanguageTable;
  g_table->entries.clear();
  return 0;
}

void LangCTableDestroy() {
  delete g_table;
  g_table = nullptr;
}

int LangCSectionRead(const StreamCallbacks* in) {
  if (!g_table) return kErrLanguageTable;
  uint32_t reserved, count;
  uint16_t divisor;
  if (!LangReadU32(in, &reserved) || !LangReadU32(in, &count) || !LangReadU16(in, &divisor))
    return kErrShortIo;
  // Records are collected first and grow with the data actually read, so a
  // count larger than the file reserves nothing it cannot fill.
  std::vector<LangCRecord> records;
  for (uint32_t i = 0; i < count; ++i) {
    std::string first, second;
    uint16_t value;
    if (!LangCStringRead(in, &first) || !LangCStringRead(in, &second) || !LangReadU16(in, &value))
      return kErrShortIo;
    const double d = static_cast<int16_t>(divisor);
    const float weight = d != 0 ? static_cast<float>(static_cast<int16_t>(value) / d) : 0.0f;
    records.push_back(LangCRecord{std::move(first), std::move(second), weight});
  }
  for (LangCRecord& r : records) LangCTableInsert(std::move(r));
  return 0;
}

int LangCTableSize() { return g_table ? static_cast<int>(g_table->entries.size()) : 0; }

void LangCTableTruncate(int size) {
  if (g_table && size >= 0 && static_cast<size_t>(size) < g_table->entries.size())
    g_table->entries.resize(size);
}

int LangCharPairs(uint8_t (*pairs)[2], int capacity) {
  if (!g_table) return 0;
  int n = 0;
  for (const LangCRecord& e : g_table->entries) {
    if (e.first.size() != 1 || e.second.size() != 1) continue;
    if (n < capacity) {
      pairs[n][0] = static_cast<uint8_t>(e.first[0]);
      pairs[n][1] = static_cast<uint8_t>(e.second[0]);
    }
    ++n;
  }
  return n;
}

}  // namespace tvk
