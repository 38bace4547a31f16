// Error hooks: RaiseError and ErrorWait put the engine into the fatal state;
// the imaging library's allocation callbacks go to the memory manager.
#include "core/errors.h"

#include "core/memory.h"
#include "core/progress.h"
#include "core/state_vars.h"

namespace tvk {

void RaiseError(int severity, int code) {
  if (severity != kSevFatal) return;
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStFatal));
  StateVarSet(kStateFatalError, code);
  ProgressEvent(kEvFatal);
}

void ErrorWait(int code) { RaiseError(kSevFatal, code); }

void DebugPrint(const char*, ...) {}

void* IpsCallocCallback(size_t count, size_t size) { return MemCalloc(count, size); }

// Blocks handed to the library come from the engine's pools, so they are
// resized by the memory manager, never by the heap's own realloc.
void* IpsReallocCallback(void* block, size_t size) { return MemRealloc(block, size); }

}  // namespace tvk
