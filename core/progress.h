// Progress events of running work and the word trace hooks. The module
// installs the handler that turns events into the host's percent; events
// flow only while kSettingProgressEvents is non-zero. Word traces are
// recorded only while kSettingWordTrace is on as well.
#pragma once

#include <cstdint>

#include "tvk/types.h"

namespace tvk {

enum ProgressEventCode : int {
  kEvWorkTick = 1,
  kEvWordExchange = 2,
  kEvTraceWait = 3,
  kEvProducerAbort = 4,
  kEvSpansExhausted = 5,
  kEvFatal = 6,
};

using ProgressHandler = void (*)(int event);

// Installs the receiver of progress events (null: none).
void ProgressHandlerSet(ProgressHandler handler);
// Hands the event to the handler when kSettingProgressEvents is non-zero.
void ProgressEvent(int event);

inline constexpr int kTraceTextMax = 43;

// The last traced word: event code, box {top, bottom, left, right}, the
// text of its chunks' best guesses and one further value of the word.
struct TraceRecord {
  int32_t event;
  int32_t box[4];
  char text[kTraceTextMax + 1];
  int32_t value;
};

// With kSettingWordTrace and kSettingProgressEvents on: records the event
// and box, then TraceWait.
void TraceWord(int32_t event, const Box& box);
// With kSettingWordTrace and kSettingProgressEvents on: records the word's
// box with event 2 and its text (each chunk's best-guess text, '~' for a
// null one, at most 43 characters) and value, then TraceWait.
void TraceWordText(const Box& box, const char* const* chunkTexts, int32_t chunkCount, int32_t value);
// Sets kStTraceWait, sends kEvTraceWait unless the abort bit is set,
// clears the bit again.
void TraceWait();
const TraceRecord& TraceLast();

}  // namespace tvk
