// The API guard: every API step of the engine first calls ApiGuard with its
// call id; a table of 62 rows {call id, forbidden bits, required bits}
// decides from the StateWord whether the step may run.
#pragma once

#include <cstdint>

namespace tvk {

struct ApiGuardRow {
  int32_t callId;
  uint32_t forbidden;
  uint32_t required;  // 0 or 0xFFFFFF: no requirement
};

inline constexpr int kApiGuardRows = 62;

// The row index of the call id (first match), -1 when it has no row.
int ApiGuardFind(int callId);
// 0 when the step may run; -120 when the StateWord has a forbidden bit,
// lacks a required one, or the call id has no row.
int ApiGuard(int callId);

}  // namespace tvk
