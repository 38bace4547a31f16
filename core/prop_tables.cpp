// Property tables stand-in: init parameters and integer settings by id.
#include "core/prop_tables.h"

#include "tvk/defines.h"

namespace tvk {

namespace {
constexpr int32_t kInitDefaults[7] = {0, 6963200, 51200, 60000, 3200, 1, 0};
int32_t g_init[7];
int32_t g_settings[72];
}  // namespace

void InitParamsDefaults() {
  for (int i = 0; i < 7; ++i) g_init[i] = kInitDefaults[i];
}

int InitParamSet(const PropRecord& r) {
  if (r.id == 0) return 0;
  if (r.id < 1 || r.id > 6) return kErrPropertyId;
  g_init[r.id] = r.value;
  return 0;
}

int32_t InitParamGet(int id) { return id >= 1 && id <= 6 ? g_init[id] : kPropNoValue; }

int SettingsSet(int count, const PropRecord* requests) {
  for (int i = 0; i < count; ++i) {
    if (requests[i].id == 0) continue;
    if (requests[i].id < 1 || requests[i].id > 70) return kErrPropertyId;
    g_settings[requests[i].id] = requests[i].value;
  }
  return 0;
}

int SettingsDefaults() {
  for (auto& s : g_settings) s = 0;
  return 0;
}

void SettingSet(int id, int32_t value) {
  if (id >= 1 && id <= 70) g_settings[id] = value;
}

int32_t SettingGet(int id) { return id >= 1 && id <= 70 ? g_settings[id] : kPropNoValue; }

void SettingsFree() {}

}  // namespace tvk
