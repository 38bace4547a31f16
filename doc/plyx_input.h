// The input stream of the document model: the text the formatting
// analysis' layout reader takes byte by byte. None is installed on the
// engine's own road.
#pragma once

#include "tvk/streams.h"

namespace tvk {

// Installs the stream (null removes it); the stream must outlive its use.
void PlyxInputSet(const StreamCallbacks* in);
// The next byte 0..255 of the installed stream, negative at its end or
// when none is installed.
int PlyxInputGetc();

}  // namespace tvk
