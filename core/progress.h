// Progress events of running work. The module installs the handler that
// turns them into the host's percent; events flow only while setting 18
// (progress events) is non-zero.
#pragma once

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
// Hands the event to the handler when setting 18 is non-zero.
void ProgressEvent(int event);

}  // namespace tvk
