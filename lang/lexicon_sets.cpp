// The lexicons each region searches: built from the region's language set
// (its source flags, its lexicon mode word and its languages), cached by
// region until the lexicon data changes, and one of them current.
#include <algorithm>
#include <map>

#include "core/regions.h"
#include "lang/lang_services.h"
#include "lang/lexicon_data.h"

namespace tvk {

namespace {

constexpr int kMaxLanguages = 64;
constexpr int kMaxFlagValues = 64;
// Languages 84..88 search these lexicons instead, with lexicon 47 added.
constexpr int32_t kRemapFirst = 84;
constexpr int32_t kRemapTo[] = {32, 33, 34, 13, 36};

std::map<int, LexSet> g_sets;
const LexSet* g_current;

}  // namespace

std::vector<int32_t> LexSetIds(uint32_t modeWord, const int32_t* languages, int count) {
  std::vector<int32_t> ids;
  if (modeWord == kLexModeShapeOnly) return {kLexShape};
  if (modeWord != kLexModeLanguages) return ids;
  ids.assign(languages, languages + count);
  if (std::find(ids.begin(), ids.end(), kLexShape) == ids.end()) ids.push_back(kLexShape);
  bool remapped = false;
  for (int32_t& id : ids)
    if (id >= kRemapFirst && id < kRemapFirst + 5) {
      id = kRemapTo[id - kRemapFirst];
      remapped = true;
    }
  if (remapped && std::find(ids.begin(), ids.end(), kLexCyrillicEnglish) == ids.end())
    ids.push_back(kLexCyrillicEnglish);
  return ids;
}

bool LexSelectForRegion(int region) {
  g_current = nullptr;
  if (auto it = g_sets.find(region); it != g_sets.end()) {
    g_current = &it->second;
    return true;
  }
  const int32_t setId = RegionPropGet(region, kRpLanguageSet);
  if (setId < 0 || !LangSetExists(setId)) return false;
  int32_t languages[kMaxLanguages];
  const int count = RegionLanguagesGet(region, languages, kMaxLanguages);
  if (count < 0) return false;
  LexSet set{};
  LangSetItems(setId, nullptr, 0, &set.modeWord);
  uint32_t values[kMaxFlagValues];
  const int n = LangSetValues(setId, kLangSetSourceFlags, values, kMaxFlagValues);
  for (int i = 0; i < std::min(n, kMaxFlagValues); ++i) set.flags |= values[i];
  set.ids = LexSetIds(set.modeWord, languages, std::min(count, kMaxLanguages));
  for (int32_t id : set.ids)
    if (LexCursor* cursor = LexCursorFind(id)) set.cursors.push_back(cursor);
  g_current = &(g_sets[region] = std::move(set));
  return true;
}

const LexSet* LexSetCurrent() { return g_current; }

void LexSetsDrop() {
  g_current = nullptr;
  g_sets.clear();
}

// The page's verification workspace: the lookups here walk strings and
// need none, so there is nothing to create or free.
void LexWorkspaceCreate() {}
void LexWorkspaceFree() {}

}  // namespace tvk
