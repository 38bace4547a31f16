// The engine started, used, stopped and started again in one process: each
// start reads the sample page exactly as the first did, whatever the stop
// before it left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tools/image/pbm.h"

namespace {

std::vector<HostCharRecord> g_records;
void Keep(HostCharRecord* r) { g_records.push_back(*r); }

tvk::PbmImage SamplePage() {
  tvk::PbmImage page;
  std::string error;
  EXPECT_TRUE(tvk::PbmRead(std::string(TVK_TEST_SOURCE_DIR) + "/samples/sample-page.pbm", page, error))
      << error;
  return page;
}

void HostReset() {
  tvkhost::Reset();
  tvkhost::SetDataDirectory(std::string(std::getenv("TVK_BUILD_DIR")) + "/data/");
  tvkhost::SetLanguages({0});
}

// Recognises the page on a started engine; the records go to g_records.
int Recognise(tvk::PbmImage& page) {
  g_records.clear();
  tvkhost::SetPage(page.bits.data(), page.width, page.height, static_cast<int32_t>(page.RowBytes()), 300,
                   300);
  int32_t stats[6] = {};
  return TarviskRec(tvkhost::Image(), 0, stats, nullptr, Keep, 0);
}

std::string Text(const std::vector<HostCharRecord>& records) {
  std::string s;
  for (const HostCharRecord& r : records) s += r.hostCode < 0x80 ? static_cast<char>(r.hostCode) : '?';
  return s;
}

TEST(Restart, EveryStartReadsThePageAsTheFirstDid) {
  tvk::PbmImage page = SamplePage();
  ASSERT_FALSE(page.bits.empty());
  std::vector<HostCharRecord> first;
  for (int start = 0; start < 4; ++start) {
    HostReset();
    ASSERT_EQ(TarviskInit(), 0) << "start " << start;
    ASSERT_EQ(Recognise(page), 0) << "start " << start;
    // A second page on the same start, so that the stop also meets what a
    // finished page leaves held.
    ASSERT_EQ(Recognise(page), 0) << "start " << start;
    EXPECT_EQ(TarviskQuit(), 0);
    EXPECT_EQ(tvk::MemBytesHeld(), 0) << "start " << start << ": memory held after the stop";
    if (start == 0) {
      first = g_records;
      ASSERT_GT(first.size(), 500u);
      continue;
    }
    ASSERT_EQ(g_records.size(), first.size()) << "start " << start;
    EXPECT_EQ(Text(g_records), Text(first)) << "start " << start;
    EXPECT_EQ(std::memcmp(g_records.data(), first.data(), first.size() * sizeof(HostCharRecord)), 0)
        << "start " << start << ": the records differ";
  }
}

}  // namespace
