// Progress events: one installed handler, gated by setting 18.
#include "core/progress.h"

#include "core/prop_tables.h"

namespace tvk {

namespace {
ProgressHandler g_handler;
constexpr int kSettingProgressEvents = 18;
}  // namespace

void ProgressHandlerSet(ProgressHandler handler) { g_handler = handler; }

void ProgressEvent(int event) {
  if (g_handler && SettingGet(kSettingProgressEvents) != 0) g_handler(event);
}

}  // namespace tvk
