// Shared fixture of the container tests: starts the memory manager and the
// lifetime pools around each test.
#pragma once

#include <gtest/gtest.h>

#include "core/lifetime_pools.h"
#include "core/memory.h"

class MemoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvk::MemInit(6963200, 51200), 0);
    tvk::PPCreatePools();
  }
  void TearDown() override {
    tvk::PPDestroyPools();
    tvk::PoolsDestroyAll();
  }
};
