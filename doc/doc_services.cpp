// The document model is not built yet: a page holds no text, formatting
// does nothing and the writer produces nothing.
#include "doc/doc_services.h"

#include "tvk/defines.h"

namespace tvk {

int DocModelInit() { return 0; }
void DocModelFree() {}
void DocModelClear() {}
void DocModelReset(int) {}
int PlyxBeginDocument() { return 0; }
void PlyxProducerReset() {}
void PlyxProducerInit() {}
void PlyxPageOpenClear() {}
void PlyxQueueModeSet(int) {}
void OutputListsFree() {}
int PlyxEmitPage() { return -6; }
void PlyxProducerFreeZones() {}
void OutputCancel() {}
int OutputReset() { return 0; }
int DocumentFormat() { return 0; }

int DocumentWrite(const StreamCallbacks*, int format, int, int, const int*) {
  if (format != 1) return kErrInvalidArgument;
  return kErrOutput;
}

}  // namespace tvk
