// Language sets: per-region lists of typed values (type 1 and 3 lexicon
// sources, type 2 character filters, type 4 the language combination) with
// a lexicon mode word, and the character-filter map. Sets live from engine
// start to stop; ids only grow.
#include <map>
#include <new>
#include <vector>

#include "core/regions.h"
#include "lang/lang_data.h"
#include "lang/lang_services.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// A type's list sits at index type - 1, so values[1] holds the filters and values[2] the source
// flags. Type 4 has a single value and no list.
struct LangSet {
  std::vector<uint32_t> values[3];  // types 1, 2, 3
  uint32_t combination = 0;         // type 4
  uint32_t modeWord = 0;
};

// lastId is raised before use, so the first set gets id 1, and zero or negative results never name
// a set.
struct SetMap {
  std::map<int32_t, LangSet> sets;
  int32_t lastId = 0;
};

// Null before LangSetsInit and after LangSetsFree, which is why the functions below test it first.
SetMap* g_sets;
std::map<int32_t, std::vector<uint8_t>>* g_filters;

// Together with the terminating zero this fills the caller's 258-byte buffer exactly.
constexpr int kFilterMax = 257;

}  // namespace

int LangSetCreate(int count, const LangSetRecord* records, uint32_t modeWord) {
  if (!g_sets) return kErrState;
  // Built locally and stored only after every record passes, so a bad type uses up no id. Types 1
  // to 3 collect values in record order; a repeated type 4 keeps the last value.
  LangSet set;
  set.modeWord = modeWord;
  for (int i = 0; i < count; ++i) {
    const LangSetRecord& r = records[i];
    if (r.type == kLangSetCombination) set.combination = r.value;
    else if (r.type >= kLangSetSource && r.type < kLangSetCombination)
      set.values[r.type - 1].push_back(r.value);
    else return kErrPropertyId;
  }
  const int32_t id = ++g_sets->lastId;
  g_sets->sets.emplace(id, std::move(set));
  return id;
}

int LangSetNew(int count, const PropRecord* records) {
  std::vector<LangSetRecord> r;
  for (int i = 0; i < count; ++i) r.push_back({records[i].id, static_cast<uint32_t>(records[i].value)});
  return LangSetCreate(count, r.data(), kLexModeLanguages);
}

// Returns the new set's id, not 0; LangDataInit takes only negative results as failure. Calling it
// again keeps the existing map but registers one more set.
int LangSetsInit() {
  if (!g_sets) g_sets = new (std::nothrow) SetMap();
  if (!g_sets) return kErrNoMemory;
  const int32_t base = 0;
  const int combo = LangComboRegister(1, &base);
  const LangSetRecord r{kLangSetCombination, static_cast<uint32_t>(combo < 0 ? 0 : combo)};
  return LangSetCreate(1, &r, kLexModeLanguages);
}

void LangSetsFree() {
  delete g_sets;
  g_sets = nullptr;
}

bool LangSetExists(int32_t set) { return g_sets && g_sets->sets.count(set) != 0; }

// The count ignores capacity, so a caller can detect truncation: two sources, two flags and one
// filter give 2 + 2 + 1 + 1 = 6 even when capacity 4 lets only four pairs be written.
int LangSetItems(int32_t set, LangSetRecord* pairs, int capacity, uint32_t* modeWord) {
  if (!g_sets) return kErrState;
  auto it = g_sets->sets.find(set);
  if (it == g_sets->sets.end()) return kErrInvalidArgument;
  const LangSet& s = it->second;
  if (modeWord) *modeWord = s.modeWord;
  int n = 0;
  auto put = [&](int type, uint32_t value) {
    if (n < capacity) pairs[n] = {type, value};
    ++n;
  };
  // Listing order: type 1, type 3, type 2, then the single type-4 value.
  for (uint32_t v : s.values[0]) put(kLangSetSource, v);
  for (uint32_t v : s.values[2]) put(kLangSetSourceFlags, v);
  for (uint32_t v : s.values[1]) put(kLangSetFilter, v);
  put(kLangSetCombination, s.combination);
  return n;
}

int LangSetValues(int32_t set, int type, uint32_t* values, int capacity) {
  if (type < kLangSetSource || type > kLangSetCombination) return kErrInvalidArgument;
  if (!g_sets) return kErrState;
  auto it = g_sets->sets.find(set);
  if (it == g_sets->sets.end()) return kErrInvalidArgument;
  const LangSet& s = it->second;
  // Always counts as one value, even when no type-4 record was given and the combination is 0.
  if (type == kLangSetCombination) {
    if (capacity > 0) values[0] = s.combination;
    return 1;
  }
  const std::vector<uint32_t>& v = s.values[type - 1];
  for (size_t i = 0; i < v.size() && static_cast<int>(i) < capacity; ++i) values[i] = v[i];
  return static_cast<int>(v.size());
}

int CharFilterMapCreate() {
  if (!g_filters) g_filters = new (std::nothrow) std::map<int32_t, std::vector<uint8_t>>();
  return g_filters ? 0 : kErrNoMemory;
}

void CharFilterMapFree() {
  delete g_filters;
  g_filters = nullptr;
}

int RegionCharFilterGet(int region, uint8_t* buffer) {
  // Emptied first so that every early return leaves a valid empty string. The result alone is
  // ambiguous, as a three-character filter and an unfiltered region with set 3 both answer 3;
  // buffer[0] tells them apart.
  buffer[0] = 0;
  if (!g_sets) return kErrState;
  const int32_t setId = RegionPropGet(region, kRpLanguageSet);
  if (setId < 1) return setId;
  auto it = g_sets->sets.find(setId);
  // A set id or filter id that names no entry gives no filter.
  if (it == g_sets->sets.end() || it->second.values[1].empty()) return setId;
  // When a set lists several filters, the one added last applies.
  const int32_t filterId = static_cast<int32_t>(it->second.values[1].back());
  if (filterId < 1 || !g_filters) return setId;
  auto f = g_filters->find(filterId);
  if (f == g_filters->end()) return setId;
  int n = 0;
  for (uint8_t c : f->second) {
    if (n == kFilterMax || c == 0) break;
    buffer[n++] = c;
  }
  buffer[n] = 0;
  return n;
}

}  // namespace tvk
