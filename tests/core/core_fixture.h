// Fixture of the engine-core tests: a started memory manager and arena,
// a clean state word, and a full release afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/memory.h"
#include "core/state_vars.h"

namespace tvk {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StateWordReset(0);
    StateVarSet(kStateFatalError, 0);
    ASSERT_EQ(MemInit(6963200, 51200), 0);
    ASSERT_EQ(ArenaInit(), 0);
  }
  void TearDown() override {
    PoolsDestroyAll();
    ArenaRelease();
    StateWordReset(0);
    StateVarSet(kStateFatalError, 0);
  }
};

// Number of blocks in a pool's block list.
inline int BlockCount(int handle) {
  int n = 0;
  for (const PoolBlock* b = PoolDescriptorOf(handle)->blocks; b; b = b->next) ++n;
  return n;
}

}  // namespace tvk
