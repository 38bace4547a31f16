// Progress in percent for the host. Work ticks are counted per phase and
// mapped to load 0..10, recognition 10..90 and output 90..100. A word
// exchange event is the host's turn to answer a doubtful word.
#include <algorithm>

#include "core/progress.h"
#include "module/host_words.h"
#include "module/module_state.h"

namespace tvk {

ModuleState& Module() {
  static ModuleState state;
  return state;
}

void ProgressStart(ProgressCallback callback) {
  ModuleState& m = Module();
  m.progress = ProgressRecord{};
  m.progress.words[0] = 11;
  m.phase = kPhaseLoad;
  m.ticks = 0;
  m.lastPercent = 0;  // the 0 below is this call's first report
  m.onProgress = callback;
  if (callback) callback(&m.progress);
}

void ProgressPhaseSet(int32_t phase) {
  Module().phase = phase;
  Module().ticks = 0;
}

void ProgressTick(int event) {
  if (event == kEvWordExchange) HostWordsAnswer();
  if (event != kEvWorkTick) return;
  ModuleState& m = Module();
  const int32_t t = ++m.ticks;
  int32_t percent = m.progress.words[1];
  switch (m.phase) {
    case kPhaseLoad: percent = std::min(t / 5, 10); break;
    case kPhaseRecognition: percent = std::min(10 + t / 15, 90); break;
    case kPhaseOutput: percent = std::min(90 + t / 10, 100); break;
    default: break;
  }
  m.progress.words[1] = percent;
  if (percent == m.lastPercent) return;
  m.lastPercent = percent;
  if (m.onProgress) m.onProgress(&m.progress);
}

void ProgressFinish() {
  ModuleState& m = Module();
  m.progress.words[1] = 100;
  if (m.onProgress) m.onProgress(&m.progress);
}

}  // namespace tvk
