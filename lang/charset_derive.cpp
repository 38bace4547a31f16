// Character sets made from others: sets derived from "CharSetTable.chr"
// for languages without a language file, merged sets for combinations of
// languages, restriction to a region's character filter, and the choice
// of the active set when recognition enters a region.
#include <cstring>
#include <initializer_list>

#include "core/regions.h"
#include "lang/charset.h"
#include "lang/lang_data.h"
#include "lang/lang_services.h"

namespace tvk {

namespace {

// A derived or merged set starts as a copy of an existing one; its presence, flags and special
// list are then adjusted, and the active closure is rebuilt from them. Restriction to a filter
// writes a second presence table and leaves the first untouched, so the full set can be restored
// later. CharsetSelectForRegion joins these steps: it reuses the set stored for the region's
// combination or merges one from its languages, applies the filter, marks unusable components and
// activates the result. Components are marked last because the marks depend on the presence table
// in use.
constexpr int kFirstGroupId = 256;
constexpr int kFilterBytes = 258;
constexpr int kMaxLanguages = 64;
constexpr int kMaxKnown = 512;
constexpr int kForcedFilterCodes = 4;  // codes 1..4 pass every filter

// A mark of 0 drops the code. The first list gives 2, the second gives 6, and codes in neither
// list begin with 1.
enum Mark : uint8_t { kMarkKeep = 1, kMarkNative = 2, kMarkForeign = 4 };

bool IsGroupMember(const CharDesc* d) { return d && d->groupPos != 0; }

// Recomputes both group-member flags and the position flags from the codes
// whose presence is given (code 105 sets only its position flag).
void GroupFlagsFrom(CharSet& set, const uint8_t* present) {
  set.groupAny = set.groupNative = false;
  std::memset(set.posFlags, 0, sizeof set.posFlags);
  for (int c = 0; c < kCharCodes; ++c) {
    const CharDesc* d = set.records[c];
    if (!present[c] || !IsGroupMember(d)) continue;
    set.posFlags[d->groupPos] = 1;
    if (c == kCodeDotlessGroupMember) continue;
    set.groupAny = true;
    if (!(d->classFlags & kClassForeign)) set.groupNative = true;
  }
}

// Compacts the list in place; n does not pass i, so no entry is overwritten before it is read.
void SpecialKeepPresent(CharSet& set) {
  int n = 0;
  for (int i = 0; i < kMaxSpecial && set.special[i]; ++i)
    if (set.present[set.special[i]]) set.special[n++] = set.special[i];
  set.special[n] = 0;
}

// Applies the lists of a table row to a fresh copy of the base set.
void CharsetApplyMaps(CharSet& set, const uint8_t* list1, const uint8_t* list2) {
  // The second list is applied last and wins for a code in both. Unlisted codes from 6 to 255 are
  // dropped if the active set has them as present letters. So with 65 in the first list, 65 gets
  // 2, an unlisted letter 66 gets 0, and an unlisted digit 49 keeps 1. Without an active set no
  // letter is dropped here.
  uint8_t mark[kCharCodes];
  std::memset(mark, kMarkKeep, sizeof mark);
  for (const uint8_t* p = list1; *p; ++p) mark[*p] = kMarkNative;
  for (const uint8_t* p = list2; *p; ++p) mark[*p] = kMarkNative | kMarkForeign;
  const CharSet* active = CharsetActive();
  for (int c = kFirstOwnCode; c <= kLastByteCode; ++c) {
    if (mark[c] & kMarkNative) continue;
    const bool letter = active && CharsetPresence(*active)[c] && active->records[c] &&
                        (active->records[c]->classFlags & kClassLetter);
    if (letter) mark[c] = 0;
  }
  // In code page 1252 these are the inverted exclamation and question marks. They are not letters,
  // so the loop above leaves them, and they stay only if a list names them.
  if (CharsetCodePage() == 1252)
    for (int c : {161, 191})
      if (!(mark[c] & kMarkNative)) mark[c] = 0;
  set.groupAny = set.groupNative = false;
  std::memset(set.posFlags, 0, sizeof set.posFlags);
  for (int c = 0; c < kCharCodes; ++c) {
    CharDesc* d = set.records[c];
    set.present[c] = d && mark[c] != 0;
    if (!set.present[c]) continue;
    // The bit is written both ways because the copied record brings along the base set's value.
    if (mark[c] & kMarkForeign) d->classFlags |= kClassForeign;
    else d->classFlags &= ~kClassForeign;
    if (!IsGroupMember(d)) continue;
    set.posFlags[d->groupPos] = 1;
    if (c == kCodeDotlessGroupMember) continue;
    set.groupAny = true;
    if (!(mark[c] & kMarkForeign)) set.groupNative = true;
  }
  // Both calls read the presence table, so they have to follow the loop that fills it.
  SpecialKeepPresent(set);
  CharsetActiveRebuild(set);
}

// ORs the other record into this one and adds its missing components.
void CharDescMerge(CharDesc& into, const CharDesc& other) {
  into.extra |= other.extra;
  into.classFlags |= other.classFlags;
  if (into.partCount == 0) {
    into.partCount = other.partCount;
    std::memcpy(into.partName, other.partName, sizeof into.partName);
    std::memcpy(into.partFlags, other.partFlags, sizeof into.partFlags);
    return;
  }
  for (int i = 0; i < other.partCount && into.partCount < kMaxParts; ++i) {
    bool held = false;
    for (int k = 0; k < into.partCount && !held; ++k)
      held = into.partName[k] == other.partName[i] && into.partFlags[k] == other.partFlags[i];
    if (held) continue;
    into.partName[into.partCount] = other.partName[i];
    into.partFlags[into.partCount] = other.partFlags[i];
    ++into.partCount;
  }
}

bool NativeIn(const CharSet& set, int c) {
  return set.present[c] && set.records[c] && !(set.records[c]->classFlags & kClassForeign);
}

}  // namespace

void CharsetMerge(CharSet& into, const CharSet& other) {
  into.groupAny = into.groupAny || other.groupAny;
  into.groupNative = into.groupNative || other.groupNative;
  for (int k = 0; k < kGroupPositions; ++k)
    if (!into.posFlags[k]) into.posFlags[k] = other.posFlags[k];
  for (int c = kFirstOwnCode; c < kCharCodes; ++c) {
    const CharDesc* theirs = other.records[c];
    if (!theirs) continue;
    if (!into.records[c]) {
      into.records[c] = static_cast<CharDesc*>(LangAlloc(sizeof(CharDesc)));
      if (into.records[c]) *into.records[c] = *theirs;
    } else {
      // Worked out before the merge, which ORs the foreign bit in. A code native in one set and
      // foreign in the other thus ends up native.
      const bool native = NativeIn(into, c) || NativeIn(other, c);
      CharDescMerge(*into.records[c], *theirs);
      if (native) into.records[c]->classFlags &= ~kClassForeign;
    }
    if (!into.present[c]) into.present[c] = other.present[c];
  }
  // The list is built anew from the narrow bit in ascending code order and stops at ten. Presence
  // is not tested here; CharPartsNext does that when it walks the list.
  int n = 0;
  for (int c = kFirstOwnCode; c < kCharCodes && n < kMaxSpecial; ++c)
    if (into.records[c] && (into.records[c]->shape & kShapeNarrow))
      into.special[n++] = static_cast<uint16_t>(c);
  into.special[n] = 0;
  CharsetActiveRebuild(into);
}

void CharsetRestrictToFilter(CharSet& set, const uint8_t* filter) {
  std::memset(set.present2, 0, sizeof set.present2);
  for (int c = 1; c <= kForcedFilterCodes; ++c) set.present2[c] = 1;
  // The group flags are taken from this table and not from present2, so the forced codes do not
  // affect them.
  uint8_t listed[kCharCodes] = {};
  for (const uint8_t* p = filter; *p; ++p) {
    // A filter can only narrow the set: a listed code that is not present stays out.
    set.present2[*p] = set.present[*p];
    listed[*p] = set.present[*p];
  }
  GroupFlagsFrom(set, listed);
  // Must precede the rebuild, since CharsetPresence picks the second table by this flag.
  set.filtered = true;
  CharsetActiveRebuild(set);
}

void CharsetRestoreFull(CharSet& set) {
  // The first presence table was kept during filtering, so switching the flag back and recomputing
  // what depends on it is enough.
  set.filtered = false;
  GroupFlagsFrom(set, set.present);
  CharsetActiveRebuild(set);
}

void CharsetBuildFromTable() {
  const CharSet* base = CharsetFind(kBaseSet);
  if (!base) return;
  int32_t known[kMaxKnown];
  const int n = LangKnownList(known, kMaxKnown);
  for (int i = 0; i < n && i < kMaxKnown; ++i) {
    uint8_t list1[kCharSetListBytes], list2[kCharSetListBytes];
    CharSetTableStrings(known[i], list1, list2);
    // An empty first list yields no derived set, and a language that already has a set keeps it.
    if (list1[0] == 0 || CharsetFind(known[i])) continue;
    CharSet* set = CharsetCopy(*base, known[i]);
    if (set) CharsetApplyMaps(*set, list1, list2);
  }
}

void CharsetSelectForRegion(int region) {
  const int32_t setId = RegionPropGet(region, kRpLanguageSet);
  uint32_t combo = 0;
  // On this and the other early returns the set that was active before stays active.
  if (setId < 0 || LangSetValues(setId, kLangSetCombination, &combo, 1) < 0) return;
  const auto comboId = static_cast<int32_t>(combo);
  uint8_t filter[kFilterBytes];
  if (comboId < 0 || RegionCharFilterGet(region, filter) < 0) return;
  const bool filtered = filter[0] != 0;
  // A merged set is stored under its combination number, so later regions with the same
  // combination come this way and only the filter is applied again.
  if (CharSet* set = CharsetFind(comboId)) {
    const bool wasFiltered = set->filtered;
    if (filtered) CharsetRestrictToFilter(*set, filter);
    else if (wasFiltered) CharsetRestoreFull(*set);
    if (filtered || wasFiltered) CharsetMarkUnusableParts(*set);
    CharsetActivate(set, false);
    return;
  }
  int32_t languages[kMaxLanguages];
  const int count = RegionLanguagesGet(region, languages, kMaxLanguages);
  // Merging needs a combination number of 256 or more and at least two languages.
  if (comboId < kFirstGroupId || count < 2) return;
  const CharSet* first = CharsetFind(languages[0]);
  if (!first) return;
  CharSet* merged = CharsetCopy(*first, comboId);
  if (!merged) return;
  // The copy takes over the flag of the first set, which an earlier region may have restricted.
  // The merge must rebuild from the full presence table.
  merged->filtered = false;
  CharsetClearUnusableParts(*merged);
  for (int i = 1; i < count && i < kMaxLanguages; ++i) {
    CharSet* other = CharsetFind(languages[i]);
    if (!other) continue;
    // Marks are lifted on both sides because CharDescMerge compares component flags, and a mark on
    // one side would make equal components look different.
    CharsetClearUnusableParts(*other);
    CharsetMerge(*merged, *other);
  }
  if (filtered) CharsetRestrictToFilter(*merged, filter);
  CharsetMarkUnusableParts(*merged);
  CharsetActivate(merged, false);
}

}  // namespace tvk
