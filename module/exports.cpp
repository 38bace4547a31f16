// The module's exported functions. TarviskRec runs the road inside a
// catch-all; an escaped exception stops the engine, so the next call
// starts afresh instead of meeting a page that can never be closed.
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

int LoadCharSetTable() {
  FileStream stream;
  DataFileOpen(stream, "CharSetTable.chr");
  return CharSetTableLoad(&stream.Callbacks());
}

}  // namespace
}  // namespace tvk

using namespace tvk;

TARVISK_API int TarviskInit() {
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

TARVISK_API int TarviskQuit() {
  ModuleState& m = Module();
  if (m.initialised) {
    EngineQuit();
    m.initialised = false;
  }
  return 0;
}

TARVISK_API int TarviskRec(CImage* image, HostLexicon lexicon, int32_t* stats, ProgressCallback progress,
                           CharCallback onChar, uint8_t flag) {
  try {
    return RecRun(image, lexicon, stats, progress, onChar, flag);
  } catch (...) {
    TarviskQuit();
    return kExportException;
  }
}

// Unloading the module stops the engine.
__attribute__((destructor)) static void ModuleUnload() { TarviskQuit(); }
