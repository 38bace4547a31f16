// Field and record parsing of PLYX text. A string keeps what stands between
// its opening quote and the first quote after it; its field runs on past the
// closing quote (a doubled quote stands for one inside the string) to the
// next ';' or ']', so a ';', ']' or '[' written inside a string is never
// taken for a separator or a record. Integers add every byte up to ';' or
// ']' as a digit. Every read is bounded by the cursor's end.
#include "module/plyx_fields.h"

#include <algorithm>

namespace tvk {

namespace {

constexpr size_t kStringKeep = 255;
constexpr int kSchemaTypedFields = 10;
constexpr int64_t kIntegerMagnitude = int64_t{1} << 31;

struct SchemaRow {
  uint8_t letter;
  char types[kSchemaTypedFields + 1];  // field types 0 to 9 as digits
};

constexpr SchemaRow kSchema[36] = {
    {'l', "1222220000"}, {'c', "2000000000"}, {'e', "2000000000"}, {'f', "2133232222"}, {'r', "2232322232"},
    {'h', "2222200000"}, {'a', "1310000000"}, {'d', "1000000000"}, {'p', "2323222222"}, {'g', "2222230000"},
    {'t', "2222311122"}, {'x', "2222222122"}, {'s', "2222232220"}, {'D', "2222222222"}, {'m', "2222222222"},
    {'V', "2200000000"}, {'N', "3000000000"}, {'P', "2000000000"}, {'C', "2200000000"}, {'y', "2222300000"},
    {'i', "1000000000"}, {'b', "2222220000"}, {'Y', "2222000000"}, {'X', "2000000000"}, {'w', "2000000000"},
    {'v', "2000000000"}, {'q', "2000000000"}, {'u', "2222220000"}, {'k', "3222222222"}, {'j', "2222222222"},
    {'o', "2222222222"}, {'n', "2222222200"}, {'G', "2222222222"}, {'O', "2222222222"}, {'R', "2222220000"},
    {'W', "1220000000"},
};

bool IsTerminator(uint8_t c) { return c == ';' || c == ']'; }

const uint8_t* NextTerminator(const uint8_t* from, const uint8_t* end) {
  return std::find_if(from, end, IsTerminator);
}

// The closing quote of a string whose text starts at from: the first quote
// that is not doubled; end when the text ends inside the string.
const uint8_t* ClosingQuote(const uint8_t* from, const uint8_t* end) {
  for (const uint8_t* p = std::find(from, end, '"'); p != end; p = std::find(p + 2, end, '"')) {
    if (p + 1 == end || p[1] != '"') return p;
    if (p + 2 >= end) return end;
  }
  return end;
}

ptrdiff_t ParseString(PlyxCursor& c, PlyxField& f) {
  const uint8_t* start = c.pos + 1;  // the opening quote is skipped
  const bool quoted = *c.pos == '"';
  const uint8_t* close = quoted ? ClosingQuote(start, c.end) : start;
  if (close == c.end) return -1;
  const uint8_t* stop = NextTerminator(close, c.end);
  if (stop == c.end) return -1;
  const uint8_t* quote = std::find(start, stop, '"');
  const size_t keep = std::min(static_cast<size_t>(quote - start), kStringKeep);
  f.text.assign(reinterpret_cast<const char*>(start), keep);
  const ptrdiff_t used = stop - c.pos;
  c.pos = stop;
  return used;
}

ptrdiff_t ParseInteger(PlyxCursor& c, PlyxField& f) {
  const bool negative = *c.pos == '-';
  int64_t magnitude = negative ? 0 : *c.pos - '0';
  const uint8_t* p = c.pos + 1;
  for (; p < c.end && !IsTerminator(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > kIntegerMagnitude || magnitude < -kIntegerMagnitude) return -1;
  }
  if (p == c.end) return -1;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value >= kIntegerMagnitude || value < -kIntegerMagnitude) return -1;
  f.value = static_cast<int32_t>(value);
  const ptrdiff_t used = p - c.pos;
  c.pos = p;
  return used;
}

}  // namespace

uint16_t SchemaFieldType(uint8_t letter, int i) {
  for (const SchemaRow& row : kSchema) {
    if (row.letter != letter) continue;
    return i >= kSchemaTypedFields ? kFieldInteger : static_cast<uint16_t>(row.types[i] - '0');
  }
  return kFieldNone;
}

ptrdiff_t PlyxParseField(PlyxCursor& cursor, uint16_t type, PlyxField& field) {
  field = PlyxField{};
  field.type = type;
  if (type == kFieldNone) return 0;
  if (cursor.AtEnd()) return -1;
  if (type == kFieldChar) {
    field.value = *cursor.pos++;
    return 1;
  }
  if (IsTerminator(*cursor.pos)) return 0;
  return type == kFieldString ? ParseString(cursor, field) : ParseInteger(cursor, field);
}

bool PlyxParseRecord(PlyxRecord& record, PlyxCursor& cursor) {
  const bool box = record.letter == 'Y';
  const int count = static_cast<int>(record.fields.size());
  for (int i = 0; i < count; ++i) {
    if (PlyxParseField(cursor, SchemaFieldType(record.letter, i), record.fields[i]) < 0) return false;
    if (cursor.AtEnd()) return false;
    if (!box && *cursor.pos == ']') break;
    ++cursor.pos;
  }
  return true;
}

}  // namespace tvk
