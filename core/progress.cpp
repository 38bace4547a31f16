// Progress events: one installed handler, gated by kSettingProgressEvents; word
// traces into one record, gated by kSettingWordTrace and kSettingProgressEvents.
#include "core/progress.h"

#include <cstring>

#include "core/prop_tables.h"
#include "core/state_vars.h"

namespace tvk {

namespace {
// Passes event codes to one handler and keeps the latest traced word in one shared record. A trace
// fills the record first and then calls TraceWait, so a handler receiving kEvTraceWait can read
// that word through TraceLast. The next trace overwrites it.
ProgressHandler g_handler;
TraceRecord g_trace;
constexpr int32_t kTraceEventText = 2;

bool Tracing() { return SettingGet(kSettingWordTrace) != 0 && SettingGet(kSettingProgressEvents) != 0; }

void TraceBox(int32_t event, const Box& box) {
  g_trace.event = event;
  g_trace.box[0] = box.top;
  g_trace.box[1] = box.bottom;
  g_trace.box[2] = box.left;
  g_trace.box[3] = box.right;
}
}  // namespace

void ProgressHandlerSet(ProgressHandler handler) { g_handler = handler; }

void ProgressEvent(int event) {
  if (g_handler && SettingGet(kSettingProgressEvents) != 0) g_handler(event);
}

// Only the event and the box are written; text and value keep what the last TraceWordText left.
void TraceWord(int32_t event, const Box& box) {
  if (!Tracing()) return;
  TraceBox(event, box);
  TraceWait();
}

void TraceWordText(const Box& box, const char* const* chunkTexts, int32_t chunkCount, int32_t value) {
  if (!Tracing()) return;
  TraceBox(kTraceEventText, box);
  size_t n = 0;
  // Both loops stop at kTraceTextMax, so n is at most 43 and the closing NUL fits the 44-byte
  // array.
  for (int32_t i = 0; i < chunkCount && n < kTraceTextMax; ++i) {
    const char* text = chunkTexts[i] ? chunkTexts[i] : "~";
    for (; *text && n < kTraceTextMax; ++text) g_trace.text[n++] = *text;
  }
  g_trace.text[n] = '\0';
  g_trace.value = value;
  TraceWait();
}

void TraceWait() {
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStTraceWait));
  if (!(StateWord() & kStAbort)) ProgressEvent(kEvTraceWait);
  // The negated value clears the bit that the positive one set.
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStTraceWait));
}

const TraceRecord& TraceLast() { return g_trace; }

}  // namespace tvk
