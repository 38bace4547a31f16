// Property tables: init parameters, recognition settings and the generic
// find/set/get over tables of PropTableRow.
#pragma once

#include <cstdint>

namespace tvk {

// One get or set request {id, integer value, length, pointer}; id 0 is skipped.
struct PropRecord {
  int32_t id;
  int32_t value;
  int32_t length;
  void* ptr;
};

// Init parameters (ids 1..6).
enum InitParamId : int {
  kInitBudget = 1,
  kInitReserve = 2,
  kInitSpanBlock = 3,
  kInitSpanFloor = 4,
  kInitShapeKind = 5,
  kInitCpuOption = 6,
};

void InitParamsDefaults();
// Sets one init parameter from a request; -101 for an unknown id.
int InitParamSet(const PropRecord& request);
int32_t InitParamGet(int id);

int SettingsSet(int count, const PropRecord* requests);
int SettingsDefaults();
void SettingSet(int id, int32_t value);
int32_t SettingGet(int id);
void SettingsFree();

}  // namespace tvk
