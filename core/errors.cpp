// Error hooks: RaiseError and ErrorWait put the engine into the fatal state.
#include "core/errors.h"

#include "core/progress.h"
#include "core/state_vars.h"

namespace tvk {

void RaiseError(int severity, int code) {
  if (severity != kSevFatal) return;
  StateVarSet(1, static_cast<int32_t>(kStFatal));
  StateVarSet(18, code);
  ProgressEvent(kEvFatal);
}

void ErrorWait(int code) { RaiseError(kSevFatal, code); }

}  // namespace tvk
