// Recognition settings: the 70-row settings table over a record of integer
// and string fields, and SettingsPush into the page-wide records.
#include <array>
#include <cstddef>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Keeps the recognition settings in one record that is reached by id through a property table, so
// sets, reads, defaults and frees share the same rows. A constexpr builder turns the spec list
// into rows holding byte offsets into that record. SettingsSet applies a batch of requests behind
// the API guard, while SettingSet changes one integer for callers inside the engine. SettingsPush
// copies two settings into the document parameters, and those copies follow a change only once it
// has run again.
constexpr int kSettingRows = 70;
constexpr int kIntSettings = 50;
constexpr int kStringSettings = 20;

// The array lengths must match the spec list: 50 rows of type 2 and 20 of type 3. Slots follow
// table order, not ids: id 8 is the seventh row and lives in ints[6], id 7 in ints[7].
struct SettingsRecord {
  int32_t ints[kIntSettings];
  char* strings[kStringSettings];
};

struct SettingSpec {
  int32_t id;
  int32_t type;
  int32_t defaultValue;
  uint32_t guardMask;
};

// In table order; guard 0x80 refuses a set while recognition runs, 0xC0
// also after preprocessing.
constexpr SettingSpec kSettingSpecs[kSettingRows] = {
    {1, 2, 5, 0},     {2, 2, 72, 0}, {3, 2, 1, 0x80},    {4, 2, 1, 0x80},  {5, 2, 32, 0x80}, {6, 2, 0, 0},
    {8, 2, 109, 0},   {7, 2, 55, 0}, {9, 2, 0, 0},       {10, 2, 0, 0},    {11, 2, 999, 0},  {12, 2, 0, 0},
    {13, 2, 999, 0},  {14, 2, 0, 0}, {15, 2, -30000, 0}, {16, 2, 2, 0xC0}, {17, 2, 1, 0xC0}, {18, 2, 1, 0},
    {19, 2, 0, 0},    {20, 2, 0, 0}, {21, 2, 0, 0},      {22, 2, 1, 0},    {23, 2, 1, 0},    {24, 2, 0, 0},
    {25, 2, 102, 0},  {26, 2, 1, 0}, {27, 2, 0, 0},      {28, 2, 0, 0},    {29, 2, 0, 0},    {30, 2, 0, 0},
    {31, 2, 0, 0},    {32, 2, 0, 0}, {35, 2, 1, 0},      {36, 2, 0, 0},    {33, 2, 100, 0},  {37, 2, 0, 0},
    {38, 2, 0, 0},    {39, 2, 0, 0}, {40, 2, 1, 0},      {41, 2, 0, 0},    {42, 2, 0, 0},    {43, 2, 0, 0},
    {34, 2, 1000, 0}, {64, 2, 0, 0}, {65, 2, 0, 0},      {66, 2, 0, 0},    {67, 2, 0, 0},    {69, 2, 6, 0},
    {68, 2, 0, 0},    {70, 2, 1, 0}, {44, 3, 0, 0},      {45, 3, 0, 0},    {46, 3, 0, 0},    {47, 3, 0, 0},
    {48, 3, 0, 0},    {49, 3, 0, 0}, {50, 3, 0, 0},      {51, 3, 0, 0},    {52, 3, 0, 0},    {53, 3, 0, 0},
    {54, 3, 0, 0},    {55, 3, 0, 0}, {56, 3, 0, 0},      {57, 3, 0, 0},    {58, 3, 0, 0},    {59, 3, 0, 0},
    {60, 3, 0, 0},    {61, 3, 0, 0}, {62, 3, 0, 0},      {63, 3, 0, 0},
};

// Rows with the record's fields given out in table order.
constexpr std::array<PropTableRow, kSettingRows + 1> SettingsRows() {
  std::array<PropTableRow, kSettingRows + 1> rows{};
  size_t ints = 0, strings = 0;
  for (int i = 0; i < kSettingRows; ++i) {
    const SettingSpec& s = kSettingSpecs[i];
    // Each array has its own running index, so id 44, the first string row, gets strings[0]
    // although 50 rows precede it.
    const size_t offset = s.type == kPropInt ? offsetof(SettingsRecord, ints) + sizeof(int32_t) * ints++
                                             : offsetof(SettingsRecord, strings) + sizeof(char*) * strings++;
    rows[i] = PropTableRow{s.id, s.type, s.defaultValue, s.guardMask, static_cast<int32_t>(offset), nullptr};
  }
  // Lookups receive only the table pointer and no row count, so this end row is what stops them.
  rows[kSettingRows] = PropTableRow{kPropTableEnd, 0, 0, 0, 0, nullptr};
  return rows;
}

std::array<PropTableRow, kSettingRows + 1> g_settingsTable = SettingsRows();
SettingsRecord g_settings;
DocParamRecord g_docParams;
ResolutionRecord g_resolution;

}  // namespace

PropTableRow* SettingsTable() { return g_settingsTable.data(); }
DocParamRecord& DocParams() { return g_docParams; }
ResolutionRecord& Resolution() { return g_resolution; }

void SettingsPush() {
  g_docParams.field[14] = static_cast<int16_t>(SettingGet(kSettingCharSize));
  g_docParams.field[15] = static_cast<int16_t>(SettingGet(kSettingLineHeight));
  g_resolution.word[2] = 0;
}

int SettingsSet(int count, const PropRecord* requests) {
  if (count > 0 && !requests) return kErrInvalidArgument;
  int result = ApiGuard(kGuardSettingsSet);
  // Stops at the first failing request. If the second of three fails, the first stays applied and
  // the third is not tried.
  for (int i = 0; result == kOk && i < count; ++i)
    result = PropTableSet(requests[i], SettingsTable(), &g_settings);
  // Runs after a failure too, because requests applied before it have already changed the record.
  SettingsPush();
  return result;
}

int SettingsDefaults() {
  PropTableDefaults(SettingsTable(), &g_settings);
  SettingsPush();
  return kOk;
}

// Unknown ids and string settings are ignored silently, and the result of the set is dropped.
// SettingsPush is not called here, so the document parameters keep their earlier copies.
void SettingSet(int id, int32_t value) {
  const PropTableRow* row = PropTableFind(id, SettingsTable());
  if (!row || row->type != kPropInt) return;
  PropTableSet(PropRecord{id, value, 0, nullptr}, SettingsTable(), &g_settings);
}

// One axis below 230 is enough for the low mode: 300 by 200 is low, 230 by 230 is normal.
int32_t ImageModeForResolution(int32_t xResolution, int32_t yResolution) {
  constexpr int32_t kLowResolutionBelow = 230;
  return xResolution < kLowResolutionBelow || yResolution < kLowResolutionBelow ? kImageModeLowResolution
                                                                                : kImageModeNormal;
}

int32_t SettingGet(int id) {
  // Starting from kPropNoValue lets a lookup that writes nothing return that marker instead of a
  // plausible setting.
  PropRecord r{id, kPropNoValue, 0, nullptr};
  PropTableGet(r, SettingsTable(), &g_settings);
  return r.value;
}

const char* SettingGetPtr(int id) {
  const PropTableRow* row = PropTableFind(id, SettingsTable());
  // Integer rows are turned away so that a number is never reinterpreted as an address.
  if (!row || row->type == kPropInt) return nullptr;
  return reinterpret_cast<const char*>(PropTableRaw(id, SettingsTable(), &g_settings));
}

void SettingsFree() { PropTableFreeStrings(SettingsTable(), &g_settings); }

}  // namespace tvk
