// Error hooks of the engine core: raising an error by severity, the
// dropped debug messages, and the allocation callbacks the engine gives its
// imaging library. A fatal error puts the engine into the fatal state
// (StateWord bit kStFatal and the code in kStateFatalError), in which the
// API guard refuses nearly every step until the engine is stopped.
#pragma once

#include <cstddef>

namespace tvk {

enum ErrorSeverity : int {
  kSevInform = 0,
  kSevWarning = 1,
  kSevFatal = 2,
};

// Severities 0 and 1 change nothing; severity 2 sets the fatal bit, stores
// code in kStateFatalError, sends kEvFatal once and returns.
void RaiseError(int severity, int code);
// Raises the fatal error code exactly as RaiseError(2, code).
void ErrorWait(int code);
// Debug messages are dropped.
void DebugPrint(const char* format, ...);
// The imaging library's zeroed allocation: MemCalloc(count, size).
void* IpsCallocCallback(size_t count, size_t size);
// The imaging library's reallocation of an engine block (MemRealloc).
void* IpsReallocCallback(void* block, size_t size);

}  // namespace tvk
