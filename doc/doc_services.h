// Services of the document model and its writers that the engine's start,
// page and output steps call.
#pragma once

#include "tvk/streams.h"

namespace tvk {

int DocModelInit();
void DocModelFree();
void DocModelClear();
void DocModelReset(int mode);
int PlyxBeginDocument();
void PlyxProducerReset();
void PlyxProducerInit();
void PlyxPageOpenClear();
void PlyxQueueModeSet(int mode);
void OutputListsFree();
// Producer loop of one page: -6 when the word stream ends, -7 or -8 aborted.
int PlyxEmitPage();
void PlyxProducerFreeZones();
// Resets the producer and discards the model unless output is being made.
void OutputCancel();
int OutputReset();
// Formats the current page; -120 when refused.
int DocumentFormat();
// Writes the page in the output format through the stream; answers the
// bytes written, -590 when nothing was produced, -100 for a bad format.
int DocumentWrite(const StreamCallbacks* out, int format, int page, int selectionCount,
                  const int* selection);

}  // namespace tvk
