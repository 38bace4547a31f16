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

// A regular file mapped read-only: only the bytes a reader touches are
// read, so data after an image costs neither time nor memory.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps path; false with a reason. An empty file maps to no bytes.
  bool Open(const std::string& path, std::string& error);
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace tvk
