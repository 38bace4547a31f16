// Test fixture of the structuring-element tests: the memory manager, the
// lifetime pools and both predefined sets built for each test and released
// after it, and the list of every predefined element.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/arena.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "raster/strel.h"
#include "tests/morph/morph_reference.h"

namespace tvk {

class StrelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(64 << 20, 51200), 0);
    ASSERT_EQ(ArenaInit(), 0);
    ASSERT_EQ(PPCreatePools(), 0);
    ASSERT_NE(StrelCodeAllocatorInit(), 0);
    StrelInit();
    ASSERT_EQ(StrelBuildAll(), 0);
  }
  void TearDown() override {
    StrelQuit();
    StrelCodeAllocatorQuit();
    PPDestroyPools();
    PoolsDestroyAll();
    ArenaRelease();
  }
};

// Every element of both predefined sets with a name for messages.
inline std::vector<std::pair<std::string, Strel*>> AllPredefined() {
  std::vector<std::pair<std::string, Strel*>> all;
  for (int kind : {1, 2})
    for (int i = 0; i <= 30; ++i)
      all.emplace_back("two-point " + std::to_string(kind) + "/" + std::to_string(i),
                       StrelGetTwoPoint(i, kind));
  for (int n = 1; n < 40; ++n)
    if (Strel* s = StrelGetLine(n)) all.emplace_back("line " + std::to_string(n), s);
  for (int id = 0; id <= 16; ++id) all.emplace_back("std " + std::to_string(id), StrelGetStd(id));
  for (const char* name : {"unit", "plus", "round4", "round6", "oval4x3", "oval3x4", "diag-up", "diag-down"})
    all.emplace_back(name, StrelGetNamed(name));
  for (int k = 1; k <= 48; ++k) all.emplace_back("set " + std::to_string(k), StrelSetGet(k));
  return all;
}

// The element as a reference template.
inline morphref::Template TemplateOf(const Strel& s) {
  morphref::Template t{s.columns, s.rows, s.anchorX, s.anchorY, {}};
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c) t.cells.push_back(static_cast<uint8_t>(s.cells[r][c]));
  return t;
}

}  // namespace tvk
