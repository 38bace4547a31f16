// The module's exported functions. The module runs one call at a time: each
// export takes the busy flag, and a call made while another runs (from
// another thread, or from a callback of the running call) is refused with
// kExportBusy. TarviskQuit from a callback is the one re-entry taken: it
// asks the running call to stop the engine once it has cleaned up.
// TarviskRec runs the road inside a catch-all; an escaped exception stops
// the engine, so the next call starts afresh instead of meeting a page that
// can never be closed.
#include <atomic>
#include <iterator>

#include "core/progress.h"
#include "core/steps/engine_steps.h"
#include "core/streams.h"
#include "lang/lang_services.h"
#include "module/host_path.h"
#include "module/language_select.h"
#include "module/module_state.h"
#include "module/rec_run.h"
#include "module/tarvisk.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

constexpr PropRecord kModuleInitParams[] = {{kInitShapeKind, 2, 0, nullptr}};
constexpr PropRecord kModuleSettings[] = {{kSettingLineEnds, 3, 0, nullptr},
                                          {kSettingProgressEvents, 1, 0, nullptr},
                                          {kSettingConfidences, 1, 0, nullptr},
                                          {kSettingCharBoxes, 1, 0, nullptr},
                                          {kSettingPixelUnits, 1, 0, nullptr}};

std::atomic<bool> g_busy{false};
thread_local bool t_inCall = false;  // this thread runs an exported call

// Holds the module for one exported call; not held when another call runs.
class CallHold {
 public:
  CallHold() : held_(!t_inCall && !g_busy.exchange(true, std::memory_order_acquire)) {
    if (held_) t_inCall = true;
  }
  ~CallHold() {
    if (!held_) return;
    t_inCall = false;
    g_busy.store(false, std::memory_order_release);
  }
  CallHold(const CallHold&) = delete;
  CallHold& operator=(const CallHold&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_;
};

int LoadCharSetTable() {
  FileStream stream;
  DataFileOpen(stream, "CharSetTable.chr");
  return CharSetTableLoad(&stream.Callbacks());
}

}  // namespace

int ModuleStart() {
  ModuleState& m = Module();
  if (m.initialised) return 0;
  LanguageSelectionClear();
  if (EngineInit(1, kModuleInitParams) != 0) return kExportStartFailed;
  SettingsSet(static_cast<int>(std::size(kModuleSettings)), kModuleSettings);
  ProgressHandlerSet(ProgressTick);
  if (LoadCharSetTable() != 0) {
    EngineQuit();
    return kExportStartFailed;
  }
  m.initialised = true;
  return 0;
}

void ModuleStop() {
  ModuleState& m = Module();
  m.quitRequested = false;
  if (m.initialised) {
    EngineQuit();
    m.initialised = false;
  }
}

}  // namespace tvk

using namespace tvk;

TARVISK_API int TarviskInit() {
  const CallHold hold;
  return hold.Held() ? ModuleStart() : kExportBusy;
}

TARVISK_API int TarviskQuit() {
  if (t_inCall) {
    Module().quitRequested = true;
    return 0;
  }
  const CallHold hold;
  if (!hold.Held()) return kExportBusy;
  ModuleStop();
  return 0;
}

TARVISK_API int TarviskRec(CImage* image, HostLexicon lexicon, int32_t* stats, ProgressCallback progress,
                           CharCallback onChar, uint8_t flag) {
  const CallHold hold;
  if (!hold.Held()) return kExportBusy;
  int result;
  try {
    result = RecRun(image, lexicon, stats, progress, onChar, flag);
  } catch (...) {
    result = kExportException;
    ModuleStop();
  }
  if (Module().quitRequested) ModuleStop();
  return result;
}

// Unloading the module stops the engine.
__attribute__((destructor)) static void ModuleUnload() { TarviskQuit(); }
