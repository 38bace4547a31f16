// State variables and API guard stand-in: the StateWord with its update
// modes and the guard rows of engine start, stop, page open and close.
#include "core/state_vars.h"

#include "tvk/defines.h"

namespace tvk {

namespace {
uint32_t g_word;
int32_t g_vars[64];
bool g_versionSet;

struct GuardRow {
  int id;
  uint32_t forbidden;
  uint32_t required;
};
constexpr GuardRow kGuard[] = {
    {53, kStReady | kStFatal, 0},
    {24, 0, kStReady},
    {54, kStFatal, kStReady},
    {8, 0x10007A0u, kStPageOpen},
    {7, 0x10007E0u, kStPageOpen},
};
}  // namespace

int StateVarsInit() {
  for (auto& v : g_vars) v = 0;
  g_versionSet = true;
  return 0;
}

void StateVarsFree() { g_versionSet = false; }

int StateVarSet(int id, int32_t value) {
  if (id == 1) {
    if (value > 0) g_word |= static_cast<uint32_t>(value);
    else if (value < 0) g_word &= ~static_cast<uint32_t>(-value);
    else g_word = 0;
    return 0;
  }
  if (id <= 0 || id >= 64) return kErrPropertyId;
  g_vars[id] = value;
  return 0;
}

int32_t StateVarGet(int id) {
  if (id == 1) return static_cast<int32_t>(g_word);
  if (id <= 0 || id >= 64 || id == 19) return kPropNoValue;
  return g_vars[id];
}

const char* StateVersionString() { return g_versionSet ? kVersionString : nullptr; }
void StateWordReset(uint32_t word) { g_word = word; }
uint32_t StateWord() { return g_word; }

int ApiGuard(int callId) {
  for (const GuardRow& r : kGuard) {
    if (r.id != callId) continue;
    if ((g_word & r.forbidden) || (g_word & r.required) != r.required) return kErrState;
    return 0;
  }
  return 0;
}

void ErrorWait(int code) {
  g_word |= kStFatal;
  g_vars[18] = code;
}

}  // namespace tvk
