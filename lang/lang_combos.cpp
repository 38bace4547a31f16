// The language map: combination ids for selections of languages (a single
// language is its own id, groups get 256 upward), the list of every
// language ever placed in a combination, the lookup of a region's
// languages, and the current word region whose languages recognition uses.
#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "core/regions.h"
#include "lang/lang_data.h"
#include "lang/lang_services.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Keeps a registry of language combinations and tracks which region's languages are in use.
// Registration files a language list under an id and notes its members as known; the getters copy
// lists back out. LangUseWordRegion moves the current region along with the words and reselects
// charset and lexicon only when the language set differs. The registry needs LangMapCreate first,
// and without it registration and region lookups return an error while the other getters return 0.
constexpr int32_t kFirstGroupId = 256;
constexpr int kNoRegion = 65535;

struct LangMap {
  std::map<int32_t, std::vector<int32_t>> combinations;
  int32_t lastGroup = kFirstGroupId - 1;
  std::vector<int32_t> known;
};

LangMap* g_map;
int g_currentRegion = kNoRegion;

void NoteKnown(int32_t language) {
  if (std::find(g_map->known.begin(), g_map->known.end(), language) == g_map->known.end())
    g_map->known.push_back(language);
}

}  // namespace

int LangMapCreate() {
  if (!g_map) g_map = new (std::nothrow) LangMap();
  return g_map ? 0 : kErrNoMemory;
}

void LangMapDestroy() {
  delete g_map;
  g_map = nullptr;
}

int LangComboRegister(int count, const int32_t* languages) {
  if (!g_map || count < 0) return kErrLanguageFile;
  int32_t id;
  std::vector<int32_t> list;
  if (count <= 1) {
    // An empty selection becomes id 0 with the list {0}, so 0 is also noted as known.
    id = count == 1 ? languages[0] : 0;
    if (g_map->combinations.count(id)) return id;
    list.push_back(id);
  } else {
    // Groups are not compared with earlier ones: registering the same pair twice gives 256, then
    // 257.
    id = ++g_map->lastGroup;
    list.assign(languages, languages + count);
  }
  // Must precede the move below, which gives the list away.
  for (int32_t n : list) NoteKnown(n);
  g_map->combinations[id] = std::move(list);
  return id;
}

int LangComboCopy(int32_t id, int32_t* out, int capacity) {
  if (!g_map) return 0;
  auto it = g_map->combinations.find(id);
  if (it == g_map->combinations.end()) return 0;
  const int n = static_cast<int>(it->second.size());
  std::copy_n(it->second.begin(), std::min(n, capacity), out);
  // The full size is returned even when fewer were copied: three languages with capacity 2 write
  // two and return 3.
  return n;
}

int LangKnownList(int32_t* out, int capacity) {
  if (!g_map) return 0;
  const int n = static_cast<int>(g_map->known.size());
  std::copy_n(g_map->known.begin(), std::min(n, capacity), out);
  return n;
}

int RegionLanguagesGet(int region, int32_t* out, int capacity) {
  const int32_t setId = RegionPropGet(region, kRpLanguageSet);
  // A negative property value is handed to the caller unchanged as the result.
  if (setId < 0) return setId;
  uint32_t combo = 0;
  if (!g_map || LangSetValues(setId, kLangSetCombination, &combo, 1) != 1) return kErrLanguageFile;
  auto it = g_map->combinations.find(static_cast<int32_t>(combo));
  if (it == g_map->combinations.end()) return kErrLanguageFile;
  const int count = static_cast<int>(it->second.size());
  std::copy_n(it->second.begin(), std::min(count, capacity), out);
  return count;
}

void LangCurrentRegionClear() { g_currentRegion = kNoRegion; }
void LangCurrentReset() { g_currentRegion = kNoRegion; }
int LangCurrentRegion() { return g_currentRegion; }

void LangUseWordRegion(int zone, const Box& box) {
  if (zone == g_currentRegion) return;
  int region = zone;
  const int slot = RegionIndexChecked(zone);
  if (slot >= 0 && RegionIsRecognizable(slot) && RegionPropGet(zone, kRpParent) < 1 &&
      RegionPropGet(zone, kRpChild) >= 1) {
    // A child region holding the word's box takes the place of its parent; otherwise the zone
    // itself is used.
    const int child = RegionFindChildContaining(slot, box.top, box.bottom, box.left, box.right);
    if (child > 0) region = child;
  }
  // Compared before the assignment below overwrites the previous region.
  const int differs = RegionLangSetDiffers(g_currentRegion, region);
  g_currentRegion = region;
  if (differs != 0) {
    CharsetSelectForRegion(region);
    LexSelectForRegion(region);
  }
}

}  // namespace tvk
