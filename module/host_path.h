// Paths of files in the host's data directory.
#pragma once

#include <cstdint>
#include <string>

#include "core/streams.h"

namespace tvk {

// The host data directory (with its trailing separator) followed by name;
// empty when the host gives no directory.
std::string HostDataPath(const char* name);

// Reads of a language data file stop after this many bytes.
inline constexpr int64_t kDataFileLimit = int64_t{16} << 20;

// Opens the data-directory file for the loaders: only a regular file, its
// reads bounded by kDataFileLimit. 0, or 1 (the stream then reads as empty).
int DataFileOpen(FileStream& stream, const char* name);

}  // namespace tvk
