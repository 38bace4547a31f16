// The per-call road linked into the test, so the engine's memory and
// regions can be watched from page to page.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tvk/defines.h"

namespace {

std::string BuildDir() {
  // getenv gives null for an unset variable, and a std::string must not be built from null, so the
  // current directory stands in.
  const char* d = std::getenv("TVK_BUILD_DIR");
  return d ? d : ".";
}

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    tvkhost::Reset();
    tvkhost::SetDataDirectory(BuildDir() + "/data/");
    std::vector<uint8_t> bits(100 * 1000, 0);
    tvkhost::SetPage(bits.data(), 800, 1000, 100, 300, 300);
  }
  // Stopping the engine after each test keeps its state from reaching the next one. No test here
  // calls TarviskInit, since TarviskRec starts a stopped engine itself.
  void TearDown() override { TarviskQuit(); }
  int32_t stats[6] = {};
};

TEST_F(Road, EngineMemoryDoesNotGrowFromPageToPage) {
  tvkhost::SetZones({{10, 10, 500, 400, 1}, {10, 420, 500, 800, 1}, {520, 10, 790, 990, 2}});
  ASSERT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), 0);
  // The baseline is taken after one full page, so whatever the engine keeps between pages is
  // already counted. Each later page must return to exactly this number, neither more nor less.
  const int live = tvk::PoolsLiveCount(~0u);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 1), 0);
    EXPECT_EQ(tvk::PoolsLiveCount(~0u), live) << "page " << i;
  }
  EXPECT_EQ(tvk::StateWord() & tvk::kStPageOpen, 0u);
}

void ThrowingProgress(ProgressRecord*) { throw std::runtime_error("host callback failed"); }

TEST_F(Road, EscapedExceptionAnswers205AndTheNextCallStartsAfresh) {
  // The exception must not leave TarviskRec: the caller sees only the code 205. The call after it
  // runs without the throwing callback and needs no separate start.
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, ThrowingProgress, nullptr, 0), 205);
  EXPECT_EQ(tvk::StateWord(), 0u);  // engine stopped, nothing held
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), 0);
}

TEST_F(Road, PageRowsWiderThanTheEngineStrideAreRefused) {
  // 800 pixels take 100 bytes; 112-byte rows would overrun the page buffer.
  std::vector<uint8_t> bits(112 * 1000, 0);
  tvkhost::SetPage(bits.data(), 800, 1000, 112, 300, 300);
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), tvk::kErrInvalidArgument);
  EXPECT_EQ(tvk::StateWord() & tvk::kStImageAcquired, 0u);
  // The refused call still gives the image area back, exactly once.
  EXPECT_EQ(tvkhost::Log().freeImgArea, 1);
}

}  // namespace
