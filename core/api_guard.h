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

// Call ids of the steps that ask the guard (the table's other rows have no
// caller of their own).
enum ApiCallId : int {
  kGuardLanguageLoad = 1,  // language and shape file loads
  kGuardDocumentClose = 7,
  kGuardPageClose = 8,
  kGuardDocumentWrite = 16,  // formatting and writing of the document
  kGuardEngineQuit = 24,
  kGuardAcquire = 31,
  kGuardAddPage = 33,
  kGuardImageModeSet = 36,
  kGuardRecognizeAll = 38,
  kGuardImageLoad = 42,
  kGuardPreprocess = 44,
  kGuardLanguageUnload = 47,
  kGuardDelete = 49,  // region delete
  kGuardAdd = 51,     // region add
  kGuardSettingsSet = 52,
  kGuardEngineInit = 53,
  kGuardPageOpen = 54,
};

// The row index of the call id (first match), -1 when it has no row.
int ApiGuardFind(int callId);
// 0 when the step may run; -120 when the StateWord has a forbidden bit,
// lacks a required one, or the call id has no row.
int ApiGuard(int callId);

}  // namespace tvk
