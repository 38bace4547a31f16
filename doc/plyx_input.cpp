// The document model's installed input stream.
#include "doc/plyx_input.h"

namespace tvk {

namespace {

const StreamCallbacks* g_in = nullptr;

}  // namespace

void PlyxInputSet(const StreamCallbacks* in) { g_in = in; }

int PlyxInputGetc() { return g_in && g_in->getc ? g_in->getc(g_in->handle) : -1; }

}  // namespace tvk
