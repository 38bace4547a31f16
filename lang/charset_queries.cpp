// Class queries over the active character set: constant-time lookups by
// code that text recognition, the classifiers and the lexicon call for
// every character they consider. "Present" is the presence table in use,
// "active" the active presence table; codes outside 0..276 answer 0.
#include <cstring>

#include "lang/charset.h"
#include "lang/lang_services.h"

namespace tvk {

namespace {

// Codes from here up do not fit in a byte, so text can only name such a character by its spelling,
// as CharLigatureIdGet does.
constexpr int kFirstLigature = 256;

// Has to pass before any per-code table is indexed; a negative code fails here as well.
bool InRange(int code) { return code >= 0 && code < kCharCodes; }

// The record of a present code, null otherwise.
const CharDesc* PresentDesc(int code) {
  // The result may still be null for a present code without a record, so callers test the pointer
  // and not the presence byte.
  const CharSet* s = CharsetActive();
  if (!s || !InRange(code) || !CharsetPresence(*s)[code]) return nullptr;
  return s->records[code];
}

// The record of an active code, null otherwise.
const CharDesc* ActiveDesc(int code) {
  // The active table also holds codes reached through links, so a code that is linked but not
  // present answers the class, extra and partner queries while its shape, position and width read
  // as 0.
  const CharSet* s = CharsetActive();
  if (!s || !InRange(code) || !s->active[code]) return nullptr;
  return s->records[code];
}

// A name that fills all 15 bytes has no terminating zero, which is why strlen is not used on it.
int NameLength(const char* name) {
  int n = 0;
  while (n < kCharNameBytes && name[n]) ++n;
  return n;
}

}  // namespace

int CharPosTest(int code, int mask) {
  const CharDesc* d = PresentDesc(code);
  return d && (d->position & mask) != 0;
}
int CharPosGet(int code, int mask) {
  const CharDesc* d = PresentDesc(code);
  return d ? d->position & mask : 0;
}
int CharShapeTest(int code, int mask) {
  const CharDesc* d = PresentDesc(code);
  return d && (d->shape & mask) != 0;
}
int CharShapeGet(int code, int mask) {
  const CharDesc* d = PresentDesc(code);
  return d ? d->shape & mask : 0;
}
int CharFontClassGet(int code) {
  const CharDesc* d = PresentDesc(code);
  return d ? d->fontClass : 0;
}
int CharClassTest(int code, uint32_t mask) {
  const CharDesc* d = ActiveDesc(code);
  return d && (d->classFlags & mask) != 0;
}
uint32_t CharClassGet(int code, uint32_t mask) {
  const CharDesc* d = ActiveDesc(code);
  return d ? d->classFlags & mask : 0;
}
// Besides the foreign flag, code pages 1251 (Cyrillic) and 1253 (Greek) make every letter below
// 128 foreign. That second test reads the record directly, so 'A' (65) counts there even when it
// is not present.
int CharIsForeignLatin(int code) {
  const CharDesc* d = PresentDesc(code);
  if (d && (d->classFlags & kClassForeign)) return 1;
  const int32_t page = CharsetCodePage();
  const CharSet* s = CharsetActive();
  if ((page != 1251 && page != 1253) || !s || !InRange(code) || code >= 128) return 0;
  return s->records[code] && (s->records[code]->classFlags & kClassLetter) != 0;
}
int CharTextHasForeign(const char* text) {
  for (const char* p = text; *p; ++p)
    if (CharIsForeignLatin(static_cast<uint8_t>(*p))) return 1;
  return 0;
}
// Accepts digits and number marks only; an empty text gives 0. Marks alone pass too: "-/" returns
// 1 but leaves digit untouched. Since digit is only ever set to true, the caller must initialise
// it.
int CharTextIsNumeric(const char* text, bool* digit) {
  constexpr char kNumberMarks[] = ",.:/-";
  if (!*text) return 0;
  bool found = false;
  for (const char* p = text; *p; ++p) {
    if (CharClassTest(static_cast<uint8_t>(*p), kClassDigit)) found = true;
    else if (!std::strchr(kNumberMarks, *p)) return 0;
  }
  if (digit && found) *digit = true;
  return 1;
}
int CharEquivGet(int code) {
  const CharDesc* d = PresentDesc(code);
  return d ? d->equivClass : 0;
}
int CharWidthGet(int code) {
  const CharDesc* d = PresentDesc(code);
  return d ? d->widthUnits : 0;
}
int CharExtraTest(int code, int mask) {
  const CharDesc* d = ActiveDesc(code);
  return d && (d->extra & mask) != 0;
}
int CharPartnerGet(int code) {
  const CharDesc* d = ActiveDesc(code);
  return d ? d->partner : 0;
}
int CharGroupGet(int code) {
  const CharDesc* d = PresentDesc(code);
  return d ? d->groupId : 0;
}
int CharGroupIndexGet(int code) {
  const CharDesc* d = PresentDesc(code);
  return d ? d->groupPos : 0;
}

// Resumable search: the caller starts counter at 0 and calls again until 0 comes back. Each hit
// stores the index after it, so skipped entries are not revisited. name needs room for 5 bytes.
int CharPartsNext(int code, int mask, char* name, int* width, int* counter) {
  const CharDesc* d = ActiveDesc(code);
  if (!d || d->partCount == 0) return 0;
  // A non-null d implies that a set is active.
  const CharSet& set = *CharsetActive();
  if (mask == kComponentSpecialList) {
    // The special list belongs to the whole set, so code only has to be active and have a part; a
    // zero entry ends the list early.
    for (int i = *counter; i < kMaxSpecial && set.special[i]; ++i) {
      const int c = set.special[i];
      if (!CharsetPresence(set)[c]) continue;
      name[0] = static_cast<char>(c);
      name[1] = 0;
      *width = CharWidthGet(c);
      *counter = i + 1;
      return 1;
    }
    return 0;
  }
  for (int i = *counter; i < d->partCount; ++i) {
    const uint16_t flags = d->partFlags[i];
    // One shared bit is enough when mask combines several.
    if ((flags & kComponentUnusable) || !(flags & mask)) continue;
    const char* part = ComponentName(d->partName[i]);
    int n = 0, units = 0;
    // A four-character component name has no terminator, hence the bound as well as the zero test.
    for (; n < 4 && part[n]; ++n) {
      name[n] = part[n];
      // Widths add up per character: units of 1 and 2 give 3, and a character that is not present
      // adds 0. Ligature codes report their record's own width instead.
      units += CharWidthGet(static_cast<uint8_t>(part[n]));
    }
    name[n] = 0;
    *width = code < kFirstLigature ? units : d->widthUnits;
    *counter = i + 1;
    return 1;
  }
  return 0;
}

// Only the first usable mark counts, and only the first character of its name is returned.
// Comparing both bits at once demands the mark bit set and the unusable bit clear. letter is left
// unchanged on 0.
int CharMarkPartGet(int code, char* letter) {
  const CharDesc* d = PresentDesc(code);
  if (!d) return 0;
  for (int i = 0; i < d->partCount; ++i)
    if ((d->partFlags[i] & (kComponentMark | kComponentUnusable)) == kComponentMark) {
      *letter = ComponentName(d->partName[i])[0];
      return 1;
    }
  return 0;
}

// One character is looked up by its code and must be present. Longer names must begin with 'f' and
// are compared with the ligature records, whether present or not.
int CharLigatureIdGet(const char* name) {
  const int n = static_cast<int>(std::strlen(name));
  if (n == 1) {
    const CharDesc* d = PresentDesc(static_cast<uint8_t>(name[0]));
    return d ? d->ligatureId : 0;
  }
  const CharSet* s = CharsetActive();
  if (n == 0 || name[0] != 'f' || !s) return 0;
  for (int c = kFirstLigature; c < kCharCodes; ++c) {
    const CharDesc* d = s->records[c];
    // Equal lengths are required first, so "ff" cannot match a longer name starting with it and
    // memcmp stays within the 15 bytes.
    if (d && d->ligatureId && NameLength(d->name) == n && std::memcmp(d->name, name, n) == 0)
      return d->ligatureId;
  }
  return 0;
}

// A row id is itself a character code: the row is given only while that character is present in
// the active set.
const uint8_t* CharGroupRow(int id) {
  const CharSet* s = CharsetActive();
  if (!s || !InRange(id) || !CharsetPresence(*s)[id]) return nullptr;
  return CharsetGroupRowById(id);
}
// Skips the presence test that CharGroupRow makes.
const uint8_t* CharGroupRowFind(int id) { return CharsetGroupRowById(id); }

int CharHasMarkAboveForm(int code) {
  // Group row positions whose mark sits below the letter (cedilla, ogonek)
  // or through it (stroke).
  constexpr int kGroupPosBelow = 10, kGroupPosThrough = 11;
  const int group = CharGroupGet(code);
  // A code without a group is tried as a row id itself.
  const uint8_t* row = CharGroupRow(group ? group : code);
  if (!row) return 0;
  // Byte 0 is the row id, so members start at 1.
  for (int p = 1; p < kGroupRowBytes; ++p) {
    const CharDesc* d = p != kGroupPosBelow && p != kGroupPosThrough ? PresentDesc(row[p]) : nullptr;
    if (d && !(d->classFlags & kClassForeign) && (d->extra & kExtraHasMark)) return 1;
  }
  return 0;
}
int CharsetGroupAnyGet() { return CharsetActive() && CharsetActive()->groupAny; }
int CharsetGroupFlagGet() { return CharsetActive() && CharsetActive()->groupNative; }

// The table depends on whether the set is filtered at the time of the call, so a pointer kept
// across a filter change may refer to the table no longer in use.
const uint8_t* CharPresenceTable() {
  const CharSet* s = CharsetActive();
  return s ? CharsetPresence(*s) : nullptr;
}
const uint8_t* CharActiveTable() { return CharsetActive() ? CharsetActive()->active : nullptr; }
const uint16_t* CharSpecialList() { return CharsetActive() ? CharsetActive()->special : nullptr; }
const uint8_t* CharPositionFlags() { return CharsetActive() ? CharsetActive()->posFlags : nullptr; }
const uint8_t* CharFillList() { return CharsetActive() ? CharsetActive()->fList : nullptr; }

}  // namespace tvk
