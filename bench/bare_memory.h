// The memory manager on its own, for the benchmarks of the layers below the
// engine. Every benchmark that uses it starts it afresh when it runs: an
// engine started by an earlier benchmark in the run is stopped first (its
// owners would otherwise point into the old manager, and the next stop
// would free them from the new one), and an engine started since an earlier
// run of the same benchmark has replaced whatever that run set up.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/steps/engine_steps.h"

namespace tvk::bench {

inline void BareMemoryStart(int32_t budget, int32_t reserve) {
  tvk::EngineQuit();
  tvk::MemInit(budget, reserve);
}

}  // namespace tvk::bench
