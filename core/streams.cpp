// Stream classes. MemoryStream growth is geometric so a writer that appends
// one byte at a time stays linear overall.
#include "core/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tvk {

// Implements the engine's byte streams: a callback table that forwards to virtual methods, a stdio
// file stream with an optional read limit, and a memory buffer read at one pointer and written at
// another. The base constructor stores the object's own address as the callback handle, so a call
// through the table reaches the derived class's operation. Both derived streams start out empty
// and need Open, OpenRegular or Setup before they carry data. Read and Write return counts of
// whole items, not bytes.
EngineStream::EngineStream() {
  callbacks_.getc = [](void* h) { return static_cast<EngineStream*>(h)->Getc(); };
  callbacks_.read = [](void* b, size_t s, size_t n, void* h) {
    return static_cast<EngineStream*>(h)->Read(b, s, n);
  };
  callbacks_.write = [](const void* b, size_t s, size_t n, void* h) {
    return static_cast<EngineStream*>(h)->Write(b, s, n);
  };
  callbacks_.eof = [](void* h) { return static_cast<EngineStream*>(h)->Eof(); };
  callbacks_.full = [](void* h) { return static_cast<EngineStream*>(h)->Full(); };
  callbacks_.handle = this;
}

FileStream::~FileStream() { Close(); }

int FileStream::Open(const char* name, int mode) {
  Close();
  const char* m = "rb";
  switch (mode & 0x1F) {
    case 2: m = "w"; break;
    case 4: m = "r+b"; break;
    case 8: m = "a"; break;
    case 16: m = "wb"; break;
    default: break;
  }
  file_ = name ? std::fopen(name, m) : nullptr;
  return file_ ? 0 : 1;
}

int FileStream::OpenRegular(const char* name, int64_t limit) {
  Close();
  if (!name) return 1;
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st;
  // The check runs on the open descriptor rather than the name, so the file tested is the file
  // read. O_NONBLOCK served only the open and is cleared again before stdio takes the descriptor
  // over.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return 1;
  }
  file_ = ::fdopen(fd, "rb");
  if (!file_) {
    ::close(fd);
    return 1;
  }
  // Close has just set the limit to -1, so it must be stored after that call. A limit of 0 makes
  // the stream report its end at once.
  remaining_ = limit;
  return 0;
}

void FileStream::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  remaining_ = -1;
}

int FileStream::Getc() {
  if (!file_ || remaining_ == 0) return -1;
  const int c = std::fgetc(file_);
  if (c >= 0 && remaining_ > 0) --remaining_;
  return c;
}

int FileStream::Read(void* buffer, size_t size, size_t count) {
  if (!file_ || size == 0) return 0;
  // The limit is applied in whole items: with 10 bytes left and size 4, count is cut to 2.
  if (remaining_ >= 0) count = std::min<size_t>(count, static_cast<size_t>(remaining_) / size);
  const size_t got = std::fread(buffer, size, count, file_);
  if (remaining_ > 0) remaining_ -= static_cast<int64_t>(got * size);
  return static_cast<int>(got);
}

int FileStream::Write(const void* buffer, size_t size, size_t count) {
  return file_ && size ? static_cast<int>(std::fwrite(buffer, size, count, file_)) : 0;
}

int FileStream::Eof() { return file_ ? remaining_ == 0 || std::feof(file_) != 0 : 1; }

MemoryStream::~MemoryStream() {
  if (ownsBuffer_) std::free(buffer_);
}

int MemoryStream::Setup(uint8_t* buffer, size_t capacity, size_t length, int32_t growthStep) {
  // A buffer the stream grew for an earlier use is released, not lost.
  if (ownsBuffer_) std::free(buffer_);
  // Ownership is dropped on every Setup, so SetOwnsBuffer(true) has to come after it.
  ownsBuffer_ = false;
  buffer_ = readPos_ = buffer;
  dataEnd_ = buffer ? buffer + std::min(length, capacity) : nullptr;
  capacity_ = buffer ? capacity : 0;
  initialLength_ = length;
  growthStep_ = growthStep;
  return 0;
}

int MemoryStream::Getc() {
  if (Eof()) return -1;
  return *readPos_++;
}

// When fewer items are left than asked for, the trailing part of an item is copied and consumed
// too, though not counted: 10 unread bytes with size 4 and count 3 copy 10 bytes and return 2.
// Comparing count with unread / size keeps size * count from overflowing.
int MemoryStream::Read(void* buffer, size_t size, size_t count) {
  if (size == 0 || count == 0) return 0;
  size_t unread = static_cast<size_t>(dataEnd_ - readPos_);
  size_t bytes = unread;
  size_t items = unread / size;
  if (count <= items) {
    bytes = size * count;
    items = count;
  }
  if (bytes) std::memcpy(buffer, readPos_, bytes);
  readPos_ += bytes;
  return static_cast<int>(items);
}

// Only the unread bytes move to the new buffer, so consumed space at the front is reclaimed. With
// capacity 100, 40 unread, 30 needed and step 16, want is 86 and the new capacity 150. A failed
// allocation leaves the stream unchanged, and a buffer the stream doesn't own is left to its
// owner.
bool MemoryStream::Grow(size_t needed) {
  size_t unread = static_cast<size_t>(dataEnd_ - readPos_);
  size_t want = unread + needed + static_cast<size_t>(growthStep_);
  size_t newCapacity = std::max(want, capacity_ + capacity_ / 2);
  auto* fresh = static_cast<uint8_t*>(std::malloc(newCapacity));
  if (!fresh) return false;
  if (unread) std::memcpy(fresh, readPos_, unread);
  if (ownsBuffer_) std::free(buffer_);
  buffer_ = readPos_ = fresh;
  dataEnd_ = fresh + unread;
  capacity_ = newCapacity;
  ownsBuffer_ = true;
  return true;
}

int MemoryStream::Write(const void* buffer, size_t size, size_t count) {
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;
  size_t bytes = size * count;
  size_t room = buffer_ ? static_cast<size_t>(buffer_ + capacity_ - dataEnd_) : 0;
  size_t items = count;
  // Without growth the remaining room is filled to the last byte: room 10, size 4 and count 3
  // store 10 bytes and return 2.
  if (bytes > room && !(growthStep_ > 0 && Grow(bytes))) {
    bytes = room;
    items = room / size;
  }
  if (bytes) std::memcpy(dataEnd_, buffer, bytes);
  dataEnd_ += bytes;
  return static_cast<int>(items);
}

int MemoryStream::Full() {
  if (growthStep_ > 0) return 0;
  return !buffer_ || dataEnd_ == buffer_ + capacity_;
}

void InterfaceRelease(ReleasableObject** holder) {
  if (holder && *holder) {
    (*holder)->Release();
    *holder = nullptr;
  }
}

}  // namespace tvk
