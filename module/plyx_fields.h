// Field and record parsing of PLYX text as the module reads it back: the
// schema of field types per record letter, typed fields, and records made
// of a letter and a fixed number of fields. Used by the PLYX scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tvk {

inline constexpr uint16_t kFieldNone = 0;
inline constexpr uint16_t kFieldString = 1;
inline constexpr uint16_t kFieldInteger = 2;
inline constexpr uint16_t kFieldChar = 3;

// A read position in PLYX text; nothing at or past end is ever read.
struct PlyxCursor {
  const uint8_t* pos;
  const uint8_t* end;
  bool AtEnd() const { return pos >= end; }
};

// One parsed field. Strings keep at most 255 bytes; empty means none.
// Characters are held in the low byte of value.
struct PlyxField {
  uint16_t type = kFieldNone;
  int32_t value = 0;
  std::string text;
};

// A record: its letter and its fixed number of fields.
struct PlyxRecord {
  PlyxRecord(uint8_t letter, int fieldCount) : letter(letter), fields(fieldCount) {}
  // Integer (or character) value of field i; 0 when the record has no such field.
  int32_t Int(size_t i) const { return i < fields.size() ? fields[i].value : 0; }

  uint8_t letter;
  std::vector<PlyxField> fields;
};

// Type of field i of records with this letter; 0 for a letter the schema
// does not know. Fields from the tenth on are integers.
uint16_t SchemaFieldType(uint8_t letter, int i);

// Parses one field of the given type at the cursor and advances it.
// Answers the number of bytes consumed, or -1 when the text ends inside the
// field or an integer does not fit in 32 bits. A field standing directly on
// its terminator (';' or ']') is empty and consumes nothing.
ptrdiff_t PlyxParseField(PlyxCursor& cursor, uint16_t type, PlyxField& field);

// Parses the fields of record (cursor just after '[', letter and separator),
// stopping early at ']'; 'Y' steps over one separator after each of its four
// fields without looking for ']'. False when the text ends inside the record.
bool PlyxParseRecord(PlyxRecord& record, PlyxCursor& cursor);

}  // namespace tvk
