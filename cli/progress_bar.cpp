// Progress bar: one terminal line "[#####     ]  50% name", redrawn with a
// carriage return on each change and erased at the end.
#include "cli/progress_bar.h"

#include <cstdio>

namespace tvkcli {
namespace {

constexpr int kBarWidth = 40;

struct BarState {
  bool enabled = false;
  std::string name;
};

BarState& Bar() {
  static BarState bar;
  return bar;
}

}  // namespace

void ProgressBegin(const std::string& name, bool enabled) {
  Bar().enabled = enabled;
  Bar().name = name;
}

void ProgressReport(ProgressRecord* record) {
  if (!Bar().enabled || !record) return;
  int percent = record->words[1];
  percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  const int filled = percent * kBarWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, ' ');
  std::fprintf(stderr, "\r[%s] %3d%% %s", bar.c_str(), percent, Bar().name.c_str());
  std::fflush(stderr);
}

void ProgressEnd() {
  if (!Bar().enabled) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  Bar().enabled = false;
}

}  // namespace tvkcli
