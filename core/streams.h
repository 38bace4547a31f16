// Stream classes behind StreamCallbacks: the abstract EngineStream, the
// FileStream over a buffered file and the growable MemoryStream over a byte
// buffer. The language loaders read files through them, page acquisition
// reads the host bitmap, and the document writer writes its text into one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tvk/streams.h"

namespace tvk {

class EngineStream {
 public:
  EngineStream();
  virtual ~EngineStream() = default;
  EngineStream(const EngineStream&) = delete;
  EngineStream& operator=(const EngineStream&) = delete;

  // The table whose entries forward to this object's operations.
  const StreamCallbacks& Callbacks() const { return callbacks_; }

  virtual int Getc() { return 0; }
  virtual int Read(void*, size_t, size_t) { return 0; }
  virtual int Write(const void*, size_t, size_t) { return 0; }
  virtual int Eof() { return 0; }
  virtual int Full() { return 0; }

 private:
  StreamCallbacks callbacks_;
};

class FileStream final : public EngineStream {
 public:
  FileStream() = default;
  ~FileStream() override;

  // Mode from its low five bits: 1 "rb", 2 "w", 4 "r+b", 8 "a", 16 "wb",
  // anything else "rb". Closes an open file first. 0 on success, 1 when the
  // file cannot be opened (the stream then reads as empty).
  int Open(const char* name, int mode);
  // Opens a regular file for reading whose reads stop after limit bytes.
  // Anything else (a device, a FIFO, a directory) is refused without
  // blocking: 1, and the stream reads as empty.
  int OpenRegular(const char* name, int64_t limit);
  void Close();

  int Getc() override;
  int Read(void* buffer, size_t size, size_t count) override;
  int Write(const void* buffer, size_t size, size_t count) override;
  int Eof() override;
  int Full() override { return 0; }

 private:
  FILE* file_ = nullptr;
  int64_t remaining_ = -1;  // bytes left to read; -1 without a limit
};

// A byte buffer read from the front and written at the data end. With a
// positive growth step it grows (geometrically, at least by the step) and
// then owns its buffer; otherwise writes stop at the capacity.
class MemoryStream final : public EngineStream {
 public:
  MemoryStream() = default;
  ~MemoryStream() override;

  // buffer may be null with capacity 0. The stream owns a buffer only when
  // SetOwnsBuffer(true) is called or when it grew its own; a buffer owned
  // from before is released.
  int Setup(uint8_t* buffer, size_t capacity, size_t length, int32_t growthStep);
  void SetOwnsBuffer(bool owns) { ownsBuffer_ = owns; }

  const uint8_t* ReadPosition() const { return readPos_; }
  const uint8_t* DataEnd() const { return dataEnd_; }
  size_t Capacity() const { return capacity_; }

  int Getc() override;
  int Read(void* buffer, size_t size, size_t count) override;
  int Write(const void* buffer, size_t size, size_t count) override;
  int Eof() override { return dataEnd_ == readPos_; }
  // True when no byte can be written: no room after the data end and no growth.
  int Full() override;

 private:
  bool Grow(size_t needed);

  size_t capacity_ = 0;
  size_t initialLength_ = 0;
  int32_t growthStep_ = 0;
  uint8_t* readPos_ = nullptr;
  uint8_t* dataEnd_ = nullptr;
  bool ownsBuffer_ = false;
  uint8_t* buffer_ = nullptr;
};

// An object that page preparation keeps and releases through InterfaceRelease.
class ReleasableObject {
 public:
  virtual void Release() = 0;

 protected:
  ~ReleasableObject() = default;
};

// Releases the held object, if any, and clears the holder.
void InterfaceRelease(ReleasableObject** holder);

}  // namespace tvk
