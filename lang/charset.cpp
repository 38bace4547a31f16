// Character sets from the files: the set map, the reader of section 's'
// (the base set of a shape file or one language's set) and of section 'f',
// the active-presence closure, unusable components and activation.
//
// Section 's' is parsed whole before anything changes, so a repeated
// section (or a language file numbered 0) is consumed and dropped rather
// than leaving the loader inside its records. Codes above 276, more than
// 10 components and component indexes past the section's name list make
// the section malformed (-320); a section that fails registers nothing, so
// no half-read set is ever made active.
#include <array>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

#include "core/memory.h"
#include "lang/charset.h"
#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "lang/lang_services.h"
#include "records/reading_charset.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Section bytes pass through three stages: they are parsed into a temporary structure, entered
// into a newly created set, and the finished set is published through the pointers below. Sets
// live in a map by number, while component names, the active set, the published group rows and the
// code page are shared between them. The base set should be read first, because language sets look
// up its group rows and reuse its component names. CharsetSectionRead drives these stages and
// takes a mark before it changes anything, so a failure while applying the section is undone by
// CharsetRollback.
constexpr uint8_t kSectionSVersion = 2;
constexpr int kFListMax = 126;

// Four bytes come from the file and the fifth stays zero, so a name that fills all four still ends
// like a C string.
struct ComponentNameEntry {
  char name[5];
};

std::map<int32_t, CharSet*>* g_sets;
// Records refer to these names by byte index, so entries must not be reordered or removed while a
// set still uses them.
std::vector<ComponentNameEntry> g_names;
CharSet* g_active;
const CharSet* g_groupsOf;  // the set whose group rows and ligatures are published
int32_t g_codePage;

// One parsed record of section 's' (component indexes section-local).
struct ParsedRecord {
  CharDesc desc;
};

struct ParsedSectionS {
  std::vector<ComponentNameEntry> names;
  std::vector<std::array<uint8_t, kGroupRowBytes>> rows;
  std::vector<ParsedRecord> records;
};

// Reads the fields in stream order. False means either a short read or a bad value, and malformed
// tells the two apart. groupPos is not in the stream; ApplySectionS works it out from the group
// rows.
bool ReadRecord(const StreamCallbacks* in, size_t nameCount, CharDesc* d, bool* malformed) {
  *malformed = false;
  uint16_t code;
  uint8_t b4[4];
  if (!LangReadU16(in, &code) || !LangReadU16(in, &d->spare1) || !LangReadU16(in, &d->spare2)) return false;
  // The assignment yields true and the negation turns it into the false that is returned. The code
  // later indexes arrays of kCharCodes entries, so it must be rejected here.
  if (code >= kCharCodes) return !(*malformed = true);
  d->code = code;
  if (!LangReadBytes(in, b4, 4) || !LangReadBytes(in, d->name, kCharNameBytes)) return false;
  d->partner = b4[0];
  d->link1 = b4[1];
  d->link2 = b4[2];
  d->groupId = b4[3];
  uint32_t cls;
  if (!LangReadU16(in, &d->shape) || !LangReadU16(in, &d->fontClass) || !LangReadU16(in, &d->position) ||
      !LangReadU16(in, &d->extra) || !LangReadU32(in, &cls) || !LangReadU8(in, &d->partCount))
    return false;
  d->classFlags = cls;
  // Must come before the next read, which fills partName, an array with room for kMaxParts bytes.
  if (d->partCount > kMaxParts) return !(*malformed = true);
  if (!LangReadBytes(in, d->partName, d->partCount)) return false;
  for (int i = 0; i < d->partCount; ++i) {
    // ApplySectionS uses this value as an index into its name map without another test.
    if (d->partName[i] >= nameCount) return !(*malformed = true);
    if (!LangReadU16(in, &d->partFlags[i])) return false;
  }
  uint8_t tail[3];
  if (!LangReadBytes(in, tail, 3)) return false;
  d->ligatureId = tail[0];
  d->equivClass = tail[1];
  d->widthUnits = tail[2];
  return true;
}

// Parses the section body; the records read before a fault are kept in s.
int ParseSectionS(const StreamCallbacks* in, ParsedSectionS* s) {
  uint8_t version, k, g;
  if (!LangReadU8(in, &version) || version != kSectionSVersion) return kErrLanguageFile;
  if (!LangReadU8(in, &k)) return kErrLanguageFile;
  // The count is one byte, so a section has at most 255 names and a section-local index fits in
  // partName.
  s->names.resize(k);
  for (ComponentNameEntry& e : s->names) {
    std::memset(e.name, 0, sizeof e.name);
    if (!LangReadBytes(in, e.name, 4)) return kErrLanguageFile;
  }
  if (!LangReadU8(in, &g)) return kErrLanguageFile;
  s->rows.resize(g);
  for (auto& row : s->rows)
    if (!LangReadBytes(in, row.data(), kGroupRowBytes)) return kErrLanguageFile;
  uint16_t m;
  if (!LangReadU16(in, &m)) return kErrLanguageFile;
  for (int i = 0; i < m; ++i) {
    ParsedRecord r{};
    bool malformed;
    if (!ReadRecord(in, s->names.size(), &r.desc, &malformed)) return kErrLanguageFile;
    s->records.push_back(r);
  }
  return 0;
}

// Maps section-local component indexes into the engine-wide table.
int MapComponentNames(const ParsedSectionS& s, bool shapeFile, std::vector<uint8_t>* map) {
  // The shape file appends its names in order without comparing, so its indexes equal the
  // section's own. Other files reuse the first equal entry: with 40 names held, a name equal to
  // entry 7 maps to 7 and a new one to 40. Names added before a failure are cut off again by the
  // caller's rollback.
  for (const ComponentNameEntry& e : s.names) {
    int at = -1;
    if (!shapeFile)
      for (size_t i = 0; i < g_names.size() && at < 0; ++i)
        if (std::memcmp(g_names[i].name, e.name, 4) == 0) at = static_cast<int>(i);
    if (at < 0) {
      // With at most 256 entries the highest index is 255, which still fits the byte stored in the
      // map and in partName.
      if (static_cast<int>(g_names.size()) == kMaxComponentNames) return kErrLanguageFile;
      at = static_cast<int>(g_names.size());
      g_names.push_back(e);
    }
    map->push_back(static_cast<uint8_t>(at));
  }
  return 0;
}

int GroupPosition(const uint8_t* row, int code) {
  // Byte 0 is the row's id, so the search starts at 1 and a result of 0 can mean "not a member".
  // Codes above 255 match no byte.
  for (int p = 1; p < kGroupRowBytes; ++p)
    if (row[p] == code) return p;
  return 0;
}

bool SpecialAppend(CharSet& set, int code) {
  // The list has no stored length; its end is the first zero, which the zeroed allocation of a new
  // set provides.
  int n = 0;
  while (set.special[n] != 0) ++n;
  if (n == kMaxSpecial - 1) return false;  // a file's set holds at most 9
  set.special[n] = static_cast<uint16_t>(code);
  set.special[n + 1] = 0;
  return true;
}

// Gives every active code without a record the base set's record; an active
// code the base set lacks too becomes inactive.
void CharsetBorrowMissing(CharSet& set, const CharSet& base) {
  for (int c = 0; c < kCharCodes; ++c) {
    // Only active codes without a record are touched, so this has to run after
    // CharsetActiveRebuild. The presence table is left as it is.
    if (!set.active[c] || set.records[c]) continue;
    if (!base.records[c]) {
      set.active[c] = 0;
      continue;
    }
    // The record is copied, not shared, because CharsetFree releases the records of each set
    // separately.
    set.records[c] = static_cast<CharDesc*>(LangAlloc(sizeof(CharDesc)));
    if (set.records[c]) *set.records[c] = *base.records[c];
    else set.active[c] = 0;
  }
}

void LigatureTableBuild(CharSet& set) {
  std::vector<LigatureEntry> entries;
  for (int c = kFirstOwnCode; c <= kLastByteCode; ++c) {
    const CharDesc* d = set.records[c];
    if (!d || !(d->extra & kExtraTwoLetter)) continue;
    for (int i = 0; i < d->partCount; ++i) {
      // The part must have the two-letter bit and must not be marked unusable; comparing both bits
      // at once tests both conditions.
      if ((d->partFlags[i] & (kComponentTwoLetter | kComponentUnusable)) != kComponentTwoLetter) continue;
      const char* name = ComponentName(d->partName[i]);
      entries.push_back(
          {static_cast<uint8_t>(name[0]), static_cast<uint8_t>(name[1]), static_cast<uint8_t>(c), 0});
    }
  }
  // One entry more than needed is allocated zeroed, and it serves as the end mark. With no entries
  // the table is just that mark.
  set.ligatures = static_cast<LigatureEntry*>(LangCalloc((entries.size() + 1) * sizeof(LigatureEntry)));
  if (set.ligatures && !entries.empty())
    std::memcpy(set.ligatures, entries.data(), entries.size() * sizeof(LigatureEntry));
}

// Enters the parsed section into a new set. Returns 0 or -320.
int ApplySectionS(CharSet& set, const ParsedSectionS& s, bool shapeFile, int32_t codePage) {
  std::vector<uint8_t> nameMap;
  if (int r = MapComponentNames(s, shapeFile, &nameMap); r != 0) return r;
  if (shapeFile && !s.rows.empty()) {
    set.groupRows = static_cast<uint8_t(*)[kGroupRowBytes]>(LangAlloc(s.rows.size() * kGroupRowBytes));
    if (!set.groupRows) return kErrNoMemory;
    for (size_t i = 0; i < s.rows.size(); ++i)
      std::memcpy(set.groupRows[i], s.rows[i].data(), kGroupRowBytes);
    set.groupRowCount = static_cast<int32_t>(s.rows.size());
    // Published before the records are entered, because CharsetGroupRowById searches the published
    // set and the loop below needs the rows just copied.
    g_groupsOf = &set;
  }
  std::memset(set.present, 0, sizeof set.present);
  std::memset(set.posFlags, 0, sizeof set.posFlags);
  set.groupAny = set.groupNative = false;
  const CharSet* base = CharsetFind(kBaseSet);
  // The English file of a Cyrillic or Greek selection borrows from the
  // base set of that shape set's code page (its own may differ).
  const int32_t basePage = shapeFile ? codePage : g_codePage;
  const bool borrow = set.number == kAsciiEnglish && (basePage == 1251 || basePage == 1253) && base;
  int result = 0;
  for (const ParsedRecord& pr : s.records) {
    // A code that occurs twice gets the same record back and overwrites it, so the later fields
    // win.
    CharDesc* d = CharDescTake(set, pr.desc.code);
    if (!d) return kErrNoMemory;
    *d = pr.desc;
    for (int i = 0; i < d->partCount; ++i) d->partName[i] = nameMap[d->partName[i]];
    const int code = d->code;
    // Cleared first, so that a repeated code whose later record lacks the present bit does not
    // stay present from the earlier one.
    set.present[code] = 0;
    const uint8_t* row = d->groupId ? CharsetGroupRowById(d->groupId) : nullptr;
    d->groupPos = row ? static_cast<uint8_t>(GroupPosition(row, code)) : 0;
    if (!(d->classFlags & kClassPresent)) continue;
    set.present[code] = 1;
    // While borrowing, a nonzero first link of the base set replaces the one from the file, and
    // the closure below then follows the base set's link.
    if (borrow && base->records[code] && base->records[code]->link1) d->link1 = base->records[code]->link1;
    if (row) {
      set.posFlags[d->groupPos] = 1;
      if (code != kCodeDotlessGroupMember) {
        set.groupAny = true;
        if (!(d->classFlags & kClassForeign)) set.groupNative = true;
      }
    }
    // Narrow shapes go on the special list. A tenth one makes the section fail, and the caller
    // then removes the whole set.
    if ((d->shape & kShapeNarrow) && !SpecialAppend(set, code)) {
      result = kErrLanguageFile;
      break;
    }
  }
  // Codes 1 and 2 count as present whatever the section says, even when they have no record.
  set.present[1] = set.present[2] = 1;
  CharsetActiveRebuild(set);
  // Follows the closure, because codes reached only through links may need a borrowed record too.
  if (borrow) CharsetBorrowMissing(set, *base);
  if (result != 0) return result;
  // Both steps need the component names mapped, and marking also needs the final presence table.
  // Language sets get no ligature table of their own; queries read the one of the published base
  // set.
  if (shapeFile) LigatureTableBuild(set);
  else CharsetMarkUnusableParts(set);
  CharsetActivate(&set, shapeFile);
  return 0;
}

// The set owns its records, lists and tables, but the component names are shared and stay. The map
// entry is not removed here, so the caller must erase it or drop the map.
void CharsetFree(CharSet* set) {
  for (CharDesc* d : set->records) MemFree(d);
  MemFree(set->fList);
  MemFree(set->groupRows);
  MemFree(set->ligatures);
  MemFree(set);
}

}  // namespace

CharSet* CharsetFind(int32_t number) {
  if (!g_sets) return nullptr;
  auto it = g_sets->find(number);
  return it == g_sets->end() ? nullptr : it->second;
}

// The number must not be in use, since the map entry is overwritten; the callers look it up first.
// Zeroed memory gives null records, empty lists and an unfiltered set, which later steps rely on.
CharSet* CharsetCreate(int32_t number) {
  if (!g_sets) g_sets = new (std::nothrow) std::map<int32_t, CharSet*>();
  if (!g_sets) return nullptr;
  auto* set = static_cast<CharSet*>(LangCalloc(sizeof(CharSet)));
  if (!set) return nullptr;
  set->number = number;
  (*g_sets)[number] = set;
  return set;
}

CharSet* CharsetCopy(const CharSet& from, int32_t number) {
  CharSet* set = CharsetCreate(number);
  if (!set) return nullptr;
  for (int c = 0; c < kCharCodes; ++c) {
    if (!from.records[c]) continue;
    set->records[c] = static_cast<CharDesc*>(LangAlloc(sizeof(CharDesc)));
    // A record that could not be allocated stays null while its code may still be marked present,
    // so users of a copy must test the record pointer.
    if (set->records[c]) *set->records[c] = *from.records[c];
  }
  std::memcpy(set->special, from.special, sizeof set->special);
  std::memcpy(set->present, from.present, sizeof set->present);
  std::memcpy(set->present2, from.present2, sizeof set->present2);
  std::memcpy(set->active, from.active, sizeof set->active);
  std::memcpy(set->posFlags, from.posFlags, sizeof set->posFlags);
  set->filtered = from.filtered;
  set->groupAny = from.groupAny;
  set->groupNative = from.groupNative;
  if (from.fList) {
    const size_t n = std::strlen(reinterpret_cast<const char*>(from.fList)) + 1;
    set->fList = static_cast<uint8_t*>(LangAlloc(n));
    if (set->fList) std::memcpy(set->fList, from.fList, n);
  }
  return set;
}

// The code must lie within 0 to kCharCodes - 1, as it is used as an index unchecked. Eight bytes
// are copied for "unnamed": seven letters and the end mark.
CharDesc* CharDescTake(CharSet& set, int code) {
  if (set.records[code]) return set.records[code];
  auto* d = static_cast<CharDesc*>(LangCalloc(sizeof(CharDesc)));
  if (!d) return nullptr;
  d->code = static_cast<uint16_t>(code);
  std::memcpy(d->name, "unnamed", 8);
  d->widthUnits = 1;
  set.records[code] = d;
  return d;
}

const uint8_t* CharsetPresence(const CharSet& set) { return set.filtered ? set.present2 : set.present; }

void CharsetActiveRebuild(CharSet& set) {
  const uint8_t* present = CharsetPresence(set);
  std::memcpy(set.active, present, kCharCodes);
  // The visited marks are shared by all starts, so a code enters the queue at most once and
  // kCharCodes slots are enough; loops of links end as well. If only code 10 is present, links to
  // 20, and 20 links to 30, then 20 and 30 become active without being present.
  bool visited[kCharCodes] = {};
  int queue[kCharCodes];
  for (int start = 0; start < kCharCodes; ++start) {
    if (!present[start] || visited[start]) continue;
    int head = 0, tail = 0;
    queue[tail++] = start;
    visited[start] = true;
    while (head < tail) {
      const CharDesc* d = set.records[queue[head++]];
      if (!d) continue;
      for (int next : {d->link1, d->link2}) {
        // Link 0 means no link. Links are bytes, so they stay inside the tables.
        if (next == 0 || visited[next]) continue;
        visited[next] = true;
        set.active[next] = 1;
        queue[tail++] = next;
      }
    }
  }
}

// A part can be used only if each letter of its name is present: with 'r' present and 'n' not, the
// part "rn" is marked. Bits are only added here, so the result depends on the presence table at
// the time of the call.
void CharsetMarkUnusableParts(CharSet& set) {
  const uint8_t* present = CharsetPresence(set);
  for (int c = kFirstOwnCode; c <= kLastByteCode; ++c) {
    CharDesc* d = set.records[c];
    if (!d) continue;
    for (int i = 0; i < d->partCount; ++i) {
      const char* name = ComponentName(d->partName[i]);
      for (int k = 0; k < 4 && name[k]; ++k)
        if (!present[static_cast<uint8_t>(name[k])]) d->partFlags[i] |= kComponentUnusable;
    }
  }
}

void CharsetClearUnusableParts(CharSet& set) {
  for (int c = kFirstOwnCode; c <= kLastByteCode; ++c)
    if (CharDesc* d = set.records[c])
      for (int i = 0; i < d->partCount; ++i) d->partFlags[i] &= static_cast<uint16_t>(~kComponentUnusable);
}

// The two functions handed to the reading code look up the active set when they are called.
// Without withGroups the published rows and ligatures stay those of the base set while a language
// set is active.
void CharsetActivate(CharSet* set, bool withGroups) {
  g_active = set;
  ReadingCharsetSet(
      {CharPresenceTable, [](int code) { return CharShapeTest(code, kShapeSeveralPieces) != 0; }});
  if (withGroups) g_groupsOf = set;
}

CharSet* CharsetActive() { return g_active; }

const uint8_t* CharsetGroupRowById(int id) {
  if (!g_groupsOf) return nullptr;
  for (int i = 0; i < g_groupsOf->groupRowCount; ++i)
    if (g_groupsOf->groupRows[i][0] == id) return g_groupsOf->groupRows[i];
  return nullptr;
}

const uint8_t* CharLigatureTable() {
  return g_groupsOf ? reinterpret_cast<const uint8_t*>(g_groupsOf->ligatures) : nullptr;
}
int CharGroupRowCount() { return g_groupsOf ? g_groupsOf->groupRowCount : 0; }
const uint8_t* CharGroupRows() {
  return g_groupsOf && g_groupsOf->groupRows ? g_groupsOf->groupRows[0] : nullptr;
}

// The pointer leads into the vector's storage, so it may become invalid when a later section adds
// names. An index out of range gives an empty string.
const char* ComponentName(int index) {
  static const char kNone[5] = {};
  return index >= 0 && index < static_cast<int>(g_names.size()) ? g_names[index].name : kNone;
}

int ComponentNameCount() { return static_cast<int>(g_names.size()); }
int32_t CharsetCodePage() { return g_codePage; }

CharsetMark CharsetMarkTake(int32_t language) {
  return {language, CharsetFind(language) != nullptr, g_active, g_groupsOf, g_names.size(), g_codePage};
}

void CharsetRollback(const CharsetMark& mark) {
  // A set that was there before the mark is left alone. A new one is freed and also erased from
  // the map, or CharsetFind would return freed memory.
  if (!mark.existed && g_sets) {
    if (auto it = g_sets->find(mark.language); it != g_sets->end()) {
      CharsetFree(it->second);
      g_sets->erase(it);
    }
  }
  g_active = mark.active;
  g_groupsOf = mark.groupsOf;
  if (g_names.size() > mark.names) g_names.resize(mark.names);
  g_codePage = mark.codePage;
}

int CharsetSectionRead(int32_t language, int32_t codePage, const StreamCallbacks* in) {
  ParsedSectionS parsed;
  const int parseResult = ParseSectionS(in, &parsed);
  // A set that exists already keeps its records: the section is dropped.
  if (CharsetFind(language) || parseResult != 0) return parseResult;
  // Taken before the code page and the names are reset below, so the mark holds the values from
  // before this section.
  const CharsetMark mark = CharsetMarkTake(language);
  const bool shapeFile = language == kBaseSet;
  if (shapeFile) {
    g_codePage = codePage;
    g_names.clear();
  }
  CharSet* set = CharsetCreate(language);
  const int applied = set ? ApplySectionS(*set, parsed, shapeFile, codePage) : kErrNoMemory;
  if (applied != 0) CharsetRollback(mark);
  return applied;
}

int CharsetFSectionRead(int32_t language, const StreamCallbacks* in) {
  uint8_t n;
  if (!LangReadU8(in, &n) || n < 1 || n > kFListMax) return kErrLanguageFile;
  uint8_t codes[kFListMax + 1] = {};
  // The bytes are read before the set is looked up, so the list is already consumed from the
  // stream when no set is found.
  if (!LangReadBytes(in, codes, n)) return kErrLanguageFile;
  CharSet* set = CharsetFind(language);
  if (!set) return kErrLanguageFile;
  // The new list is allocated before the old one is freed, so running out of memory leaves the old
  // list in place. The extra zeroed byte ends the list.
  auto* list = static_cast<uint8_t*>(LangCalloc(n + 1u));
  if (!list) return kErrNoMemory;
  std::memcpy(list, codes, n);
  MemFree(set->fList);
  set->fList = list;
  CharsetActivate(set, false);
  return 0;
}

void CharsetsFreeAll() {
  if (g_sets) {
    for (auto& [number, set] : *g_sets) CharsetFree(set);
    delete g_sets;
    g_sets = nullptr;
  }
  g_names.clear();
  // These pointers lead into the sets just freed, so they must be cleared with them.
  g_active = nullptr;
  g_groupsOf = nullptr;
  g_codePage = 0;
}

}  // namespace tvk
