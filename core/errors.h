// Error hooks of the engine core: raising an error by severity. A fatal
// error puts the engine into the fatal state (StateWord bit 0x1000000 and
// the code in state variable 18), in which the API guard refuses nearly
// every step until the engine is stopped.
#pragma once

namespace tvk {

enum ErrorSeverity : int {
  kSevInform = 0,
  kSevWarning = 1,
  kSevFatal = 2,
};

// Severities 0 and 1 change nothing; severity 2 sets the fatal bit, stores
// code in state variable 18, sends progress event 6 once and returns.
void RaiseError(int severity, int code);
// Raises the fatal error code exactly as RaiseError(2, code).
void ErrorWait(int code);

}  // namespace tvk
