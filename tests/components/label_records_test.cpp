// Frees of the zone label map's per-label records: buffer and record go,
// the caller's pointer is cleared, and null pointers are harmless.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "raster/label_records.h"
#include "tests/raster/raster_test_util.h"

namespace tvk {
namespace {

using LabelRecordsTest = rtest::RasterTest;

template <class Record>
void CheckFree(void (*free)(Record**)) {
  const int live = PoolsLiveCount(~0u);
  auto* withBuffer = static_cast<Record*>(MemCalloc(1, sizeof(Record)));
  withBuffer->buffer = MemAlloc(100);
  auto* bare = static_cast<Record*>(MemCalloc(1, sizeof(Record)));
  ASSERT_EQ(PoolsLiveCount(~0u), live + 3);
  free(&withBuffer);
  free(&bare);
  EXPECT_EQ(withBuffer, nullptr);
  EXPECT_EQ(bare, nullptr);
  EXPECT_EQ(PoolsLiveCount(~0u), live) << "records and the buffer are freed";
  free(&bare);  // already cleared: nothing happens
  free(nullptr);
}

TEST_F(LabelRecordsTest, FreesTheBufferAndTheRecordAndClearsThePointer) {
  CheckFree(LabelRecFreeA);
  CheckFree(LabelRecFreeB);
  static_assert(offsetof(LabelRecA, buffer) == sizeof(uintptr_t), "buffer in the second word");
  static_assert(offsetof(LabelRecB, buffer) == 2 * sizeof(uintptr_t), "buffer in the third word");
}

}  // namespace
}  // namespace tvk
