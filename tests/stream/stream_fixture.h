// Fixture of the word-stream tests: a started memory manager, settings and
// region registry at 300 dpi, the stream's pools, and helpers that add
// host zones in a given reading order.
#pragma once

#include <gtest/gtest.h>

namespace tvk {

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A user zone with reading order `order` covering rows top..bottom.
  int AddZone(int order, int top, int bottom);
};

}  // namespace tvk
