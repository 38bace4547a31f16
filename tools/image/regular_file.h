// Input files of tarvisk-image: only regular files are read, opened without
// blocking (a FIFO or a device never stalls or floods the tool), and read
// exactly to the size they have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvk {

// Opens path read-only; answers the descriptor and the file's size, or -1
// with a reason in error ("PATH: not a regular file", "cannot open PATH: ...").
int OpenRegularFile(const std::string& path, uint64_t& size, std::string& error);

// The whole content of the regular file path; false with a reason.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace tvk
