// Module-level state shared by the exported functions and the per-call road.
#pragma once

#include <cstdint>

#include "module/tarvisk.h"

namespace tvk {

enum ProgressPhase : int32_t { kPhaseLoad = 0, kPhaseRecognition = 1, kPhaseOutput = 2 };

struct ModuleState {
  bool initialised = false;
  bool quitRequested = false;  // TarviskQuit from a callback: stop when the call returns
  ProgressRecord progress{};
  int32_t phase = kPhaseLoad;
  int32_t ticks = 0;
  int32_t lastPercent = 0;
  ProgressCallback onProgress = nullptr;
};

ModuleState& Module();

// The bodies of TarviskInit and TarviskQuit, for calls already inside the
// module: start (0 or 202) and stop (also clears a requested quit).
int ModuleStart();
void ModuleStop();

// Starts a call's progress: record cleared (word 0 = 11), phase 0, and one
// report of 0 percent when a callback is given.
void ProgressStart(ProgressCallback callback);
void ProgressPhaseSet(int32_t phase);
// The engine's progress handler: work ticks become percent by phase; the
// host hears only changes. Word exchange events go to the host's word
// verification.
void ProgressTick(int event);
// The final report of 100 percent, made directly.
void ProgressFinish();

}  // namespace tvk
