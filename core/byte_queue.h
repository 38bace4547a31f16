// Byte queue: a growable first-in first-out byte buffer whose header and
// buffer come from caller-supplied callbacks. Output writers and the bilevel
// image coders fill one; the output step drains it. Part of the core's
// shared containers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/container_status.h"

namespace tvk {

using ByteQueueAllocFn = void* (*)(size_t bytes);
using ByteQueueFreeFn = void (*)(void* p);

// Unread bytes lie from read to write; base <= read <= write <= base + capacity.
struct ByteQueue {
  uint8_t* base;
  uint8_t* write;
  uint8_t* read;
  ByteQueueAllocFn allocate;
  ByteQueueFreeFn free;
  int32_t capacity;    // bytes of the buffer
  int32_t growth;      // > 0: grow in multiples of it; <= 0: fixed buffer
  int32_t errorFlags;  // set when growing fails
  int32_t spare;
};

// A queue with a buffer of capacity bytes; null when capacity < 1, a callback
// is missing or allocation fails.
ByteQueue* ByteQueueCreate(int32_t capacity, int32_t growth, ByteQueueAllocFn allocate, ByteQueueFreeFn free);
// Appends count items of size bytes; returns the items written (fewer on a
// full fixed queue, 0 when growing fails), kContainerRefused for a null queue.
int32_t ByteQueueWrite(ByteQueue* queue, const void* data, int32_t size, int32_t count);
// Writes the low byte of value; 0 or kContainerRefused unless it was written.
int ByteQueuePutByte(ByteQueue* queue, int32_t value);
// Copies out up to count whole items of size bytes; returns the items read,
// kContainerRefused for a null queue; a size below 1 reads nothing and returns count.
int32_t ByteQueueRead(ByteQueue* queue, void* buffer, int32_t size, int32_t count);
// Frees the buffer (unless the growth step is negative) and the header.
void ByteQueueDestroy(ByteQueue* queue);

}  // namespace tvk
