// Character sets inside lang/: the per-code record CharDesc, the set of
// one language, combination or the base set (language 0), the component
// name table, and the steps that build, merge, filter and activate sets.
// The class queries over the active set are published in lang_services.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/char_classes.h"
#include "records/char_component_bits.h"
#include "records/char_extra_bits.h"
#include "records/char_shape_bits.h"

namespace tvk {

inline constexpr int kMaxParts = 10;       // components per record
inline constexpr int kMaxSpecial = 10;     // special-list entries
inline constexpr int kGroupRowBytes = 16;  // row id, then 15 members
inline constexpr int kGroupPositions = 16;
inline constexpr int kMaxComponentNames = 256;
inline constexpr int kCharNameBytes = 15;
inline constexpr int32_t kBaseSet = 0;        // the shape file's set
inline constexpr int32_t kAsciiEnglish = 47;  // English of a Cyrillic selection
inline constexpr int kFirstOwnCode = 6;       // codes below are the engine's marks
inline constexpr int kLastByteCode = 255;

inline constexpr int kCodeDotlessGroupMember = 105;  // 'i': sets no group-member flag

struct CharDesc {
  uint16_t code;
  uint16_t spare1, spare2;  // stored and copied only
  uint8_t partner, link1, link2, groupId, groupPos;
  char name[kCharNameBytes];
  uint16_t shape, fontClass, position, extra;
  uint32_t classFlags;
  uint8_t partCount;
  uint8_t partName[kMaxParts];
  uint16_t partFlags[kMaxParts];
  uint8_t ligatureId, equivClass, widthUnits;
};

struct LigatureEntry {
  uint8_t first, second, code, zero;
};

struct CharSet {
  int32_t number;
  bool filtered;
  bool groupAny;     // a present code other than 'i' sits in a group row
  bool groupNative;  // the same for codes without the foreign bit
  CharDesc* records[kCharCodes];
  uint16_t special[kMaxSpecial + 1];
  uint8_t present[kCharCodes];
  uint8_t present2[kCharCodes];
  uint8_t active[kCharCodes];
  uint8_t posFlags[kGroupPositions];
  uint8_t* fList;                        // zero-terminated, null when none
  int32_t groupRowCount;                 // base set only
  uint8_t (*groupRows)[kGroupRowBytes];  // base set only
  LigatureEntry* ligatures;              // base set only, ended by a zero entry
};

// The set map.
CharSet* CharsetFind(int32_t number);
// A new empty set entered under number; null when memory runs out.
CharSet* CharsetCreate(int32_t number);
// A deep copy of from's records, special list, position flags and section-f
// list entered under number (no group rows, no ligature table).
CharSet* CharsetCopy(const CharSet& from, int32_t number);
// What the sets published before a section or a file was read, so that a
// failed one can be taken out whole: the set it made, the active and group
// sets, the component names it added and the code page.
struct CharsetMark {
  int32_t language;
  bool existed;  // the language's set was there before
  CharSet* active;
  const CharSet* groupsOf;
  size_t names;
  int32_t codePage;
};
CharsetMark CharsetMarkTake(int32_t language);
// Frees the set made since the mark and puts back what was published.
void CharsetRollback(const CharsetMark& mark);
// The record of code in the set, created ("unnamed", width 1) when missing.
CharDesc* CharDescTake(CharSet& set, int code);
// The presence table in use (the second one while filtered).
const uint8_t* CharsetPresence(const CharSet& set);

// Breadth-first closure of the presence table in use through link 1 and 2.
void CharsetActiveRebuild(CharSet& set);
void CharsetMarkUnusableParts(CharSet& set);
void CharsetClearUnusableParts(CharSet& set);
// Publishes the set for the queries; groups only for the base set.
void CharsetActivate(CharSet* set, bool withGroups);
CharSet* CharsetActive();
// The base set's group row with this id, null when none.
const uint8_t* CharsetGroupRowById(int id);
// The component name table: entry i (4 characters, zero-padded).
const char* ComponentName(int index);
int ComponentNameCount();
// The code page recorded with the shape file's section 's'.
int32_t CharsetCodePage();

// Derived, merged and filtered sets.
void CharsetMerge(CharSet& into, const CharSet& other);
void CharsetRestrictToFilter(CharSet& set, const uint8_t* filter);
void CharsetRestoreFull(CharSet& set);

}  // namespace tvk
