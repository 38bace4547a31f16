// Byte queue: writes go at the end, compacting the unread bytes to the base
// only when the end is short of room and growing only when compaction is not
// enough.
#include "core/byte_queue.h"
#include "core/container_status.h"

#include <cstring>

namespace tvk {

namespace {

// Unread bytes sit between two pointers that move forward: ByteQueueWrite advances write and
// ByteQueueRead advances read. Reading frees no room at the end by itself; the next write that is
// short there reclaims the read part through Compact or, with a positive growth, moves to a larger
// buffer through Grow. Both move the bytes, so an address taken inside the buffer may not outlast
// a write.
int32_t Unread(const ByteQueue* q) { return static_cast<int32_t>(q->write - q->read); }

// Moves the unread bytes to the base of the buffer.
void Compact(ByteQueue* q) {
  const int32_t unread = Unread(q);
  // The two ranges may overlap, hence memmove. An empty queue copies nothing, yet its pointers
  // still return to the base, which gives back the full capacity.
  if (q->read != q->base && unread > 0) std::memmove(q->base, q->read, static_cast<size_t>(unread));
  q->read = q->base;
  q->write = q->base + unread;
}

// Replaces the buffer by one of newCapacity bytes holding the unread bytes.
bool Grow(ByteQueue* q, int64_t newCapacity) {
  if (newCapacity > INT32_MAX) return false;
  auto* buffer = static_cast<uint8_t*>(q->allocate(static_cast<size_t>(newCapacity)));
  if (buffer == nullptr) return false;
  const int32_t unread = Unread(q);
  if (unread > 0) std::memcpy(buffer, q->read, static_cast<size_t>(unread));
  // Freed only after the copy; both failure exits come earlier and leave the old buffer in place.
  q->free(q->base);
  q->base = q->read = buffer;
  q->write = buffer + unread;
  q->capacity = static_cast<int32_t>(newCapacity);
  return true;
}

}  // namespace

ByteQueue* ByteQueueCreate(int32_t capacity, int32_t growth, ByteQueueAllocFn allocate,
                           ByteQueueFreeFn free) {
  if (capacity < 1 || allocate == nullptr || free == nullptr) return nullptr;
  auto* q = static_cast<ByteQueue*>(allocate(sizeof(ByteQueue)));
  if (q == nullptr) return nullptr;
  auto* buffer = static_cast<uint8_t*>(allocate(static_cast<size_t>(capacity)));
  if (buffer == nullptr) {
    free(q);
    return nullptr;
  }
  *q = ByteQueue{buffer, buffer, buffer, allocate, free, capacity, growth, 0, 0};
  return q;
}

int32_t ByteQueueWrite(ByteQueue* queue, const void* data, int32_t size, int32_t count) {
  if (queue == nullptr) return kContainerRefused;
  if (size < 1 || count < 1) return 0;
  const int64_t n = static_cast<int64_t>(size) * count;
  const int64_t roomAtEnd = queue->capacity - (queue->write - queue->base);
  const int64_t roomBefore = queue->read - queue->base;
  if (roomAtEnd < n && roomAtEnd + roomBefore >= n) {
    Compact(queue);
  } else if (roomAtEnd < n && queue->growth <= 0) {
    Compact(queue);
    // Only whole items are taken: with capacity 10, 7 unread bytes and five items of size 2, fit
    // is 3 / 2 = 1, so one item is written and one byte stays free.
    const int64_t fit = (queue->capacity - Unread(queue)) / size;
    count = static_cast<int32_t>(fit < count ? fit : count);
  } else if (roomAtEnd < n) {
    const int64_t need = Unread(queue) + n;
    const int64_t g = queue->growth;
    // Rounds up to a multiple of growth: 10 unread and 10 new bytes with growth 16 give (20 + 15)
    // / 16 * 16 = 32.
    if (!Grow(queue, (need + g - 1) / g * g)) {
      queue->errorFlags = 1;
      return 0;
    }
  }
  const size_t bytes = static_cast<size_t>(size) * static_cast<size_t>(count);
  if (bytes > 0) std::memcpy(queue->write, data, bytes);
  queue->write += bytes;
  return count;
}

int ByteQueuePutByte(ByteQueue* queue, int32_t value) {
  const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
  return ByteQueueWrite(queue, &byte, 1, 1) == 1 ? 0 : -1;
}

int32_t ByteQueueRead(ByteQueue* queue, void* buffer, int32_t size, int32_t count) {
  if (queue == nullptr) return kContainerRefused;
  if (size < 1) return count;
  if (count < 1) return 0;
  // An incomplete item stays queued: 7 unread bytes read as items of 2 give 3 items and leave 1
  // byte.
  const int32_t available = Unread(queue) / size;
  const int32_t n = available < count ? available : count;
  const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(size);
  if (bytes > 0) std::memcpy(buffer, queue->read, bytes);
  queue->read += bytes;
  return n;
}

void ByteQueueDestroy(ByteQueue* queue) {
  if (queue == nullptr) return;
  // With a negative growth the buffer outlives the queue, so its keeper must take base before this
  // call.
  if (queue->growth >= 0) queue->free(queue->base);
  queue->base = queue->write = queue->read = nullptr;
  queue->free(queue);
}

}  // namespace tvk
