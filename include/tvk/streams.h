// The callback table through which engine code reads and writes files and
// memory buffers without knowing what lies behind it.
#pragma once

#include <cstddef>

namespace tvk {

struct StreamCallbacks {
  // Next byte 0..255, or -1 at the end.
  int (*getc)(void* handle);
  // Copies up to count items of size bytes; answers the whole items read.
  int (*read)(void* buffer, size_t size, size_t count, void* handle);
  // Appends up to count items of size bytes; answers the whole items written.
  int (*write)(const void* buffer, size_t size, size_t count, void* handle);
  // Non-zero when nothing is left to read.
  int (*eof)(void* handle);
  // Non-zero when nothing more can be written.
  int (*full)(void* handle);
  void* handle;
};

}  // namespace tvk
