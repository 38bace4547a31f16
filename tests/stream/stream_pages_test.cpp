// Rendered pages through the whole word stream: the page word source gives
// every word that word reading cuts, once and in reading order, with -3
// after each printed line and -6 at the end; host zones come out in their
// reading order; the span pool is whole again after every page of fifty;
// and a dense page on a small span budget ends.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "recog/text_lines.h"
#include "tests/blocks/page_fixture.h"
#include "tests/support/shell.h"
#include "tools/image/pbm.h"
#include "tools/words/stream_mode.h"
#include "tools/words/word_run.h"

namespace tvk {
namespace {

std::string BuildDir() { return std::getenv("TVK_BUILD_DIR"); }

std::string BoxText(const Box& b) {
  return std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) + " " +
         std::to_string(b.bottom);
}

std::vector<std::string> StreamWords(const tvkwords::StreamResult& s, int zone = 0) {
  std::vector<std::string> words;
  for (const tvkwords::StreamItem& i : s.items)
    if (i.status == kPageWord && (zone == 0 || i.zone == zone)) words.push_back(i.text);
  return words;
}

// The read words' boxes in reading order; BoxText writes a box "left top right bottom".
std::vector<Box> ReadBoxList(const tvkwords::WordsResult& r, int zone) {
  std::vector<Box> boxes;
  for (const tvkwords::LineRecord& line : r.lines)
    if (zone == 0 || line.zone == zone)
      for (const tvkwords::WordRecord& w : line.words) boxes.push_back(w.box);
  return boxes;
}

bool Inside(const Box& a, const Box& b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

// The index of the last read word from k on that a stream word spanning
// them takes in: the join step makes one word of read words that a narrow
// gap parted ("1" and "984." become "1984."). k itself when b is not
// wider than read word k.
size_t JoinedReadWords(const Box& b, const std::vector<Box>& read, size_t k) {
  Box joined = read[k];
  size_t j = k;
  while (!Inside(b, joined) && j + 1 < read.size() && read[j + 1].left > joined.right &&
         read[j + 1].right <= b.right) {
    ++j;
    joined.right = read[j].right;
    joined.top = std::min(joined.top, read[j].top);
    joined.bottom = std::max(joined.bottom, read[j].bottom);
  }
  return Inside(b, joined) ? j : k;
}

// Empty when the stream hands out every read word once and in order: each
// stream word lies inside one read word (or spans read words the join step
// put together), the pieces that the split step cut from one read word
// follow each other left to right, and every read word gives at least one
// stream word. A stream word may be narrower than its read word, since
// chunks read as nothing leave the word when it joins its line. Otherwise,
// what broke.
std::string StreamFollowsRead(const tvkwords::StreamResult& s, const tvkwords::WordsResult& r, int zone = 0) {
  const std::vector<Box> read = ReadBoxList(r, zone);
  size_t k = 0;
  int pieces = 0, lastLeft = 0;
  for (const tvkwords::StreamItem& i : s.items) {
    if (i.status != kPageWord || (zone != 0 && i.zone != zone)) continue;
    const Box& b = i.box;
    if (!(pieces > 0 && Inside(b, read[k]) && b.left > lastLeft)) {
      if (pieces > 0) ++k;
      pieces = 0;
      const size_t joined = k < read.size() ? JoinedReadWords(b, read, k) : k;
      if (joined > k) k = joined;
      else if (k >= read.size() || !Inside(b, read[k]))
        return "stream word " + BoxText(b) + " \"" + i.text + "\" is not inside read word " +
               (k < read.size() ? BoxText(read[k]) : "(none left)");
    }
    ++pieces;
    lastLeft = b.left;
  }
  if (read.empty()) return pieces ? "stream words without read words" : "";
  if (pieces == 0 || k + 1 != read.size())
    return "read word " + BoxText(read[pieces ? k + 1 : k]) + " and those after it gave no stream word";
  return "";
}

int Count(const tvkwords::StreamResult& s, int status) {
  int n = 0;
  for (const tvkwords::StreamItem& i : s.items) n += i.status == status;
  return n;
}

class StreamPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.Started());
    std::string error;
    ASSERT_TRUE(tvkwords::LanguageLoad(BuildDir() + "/data", error)) << error;
  }
  tvkblocks::Engine engine_;
};

TEST_F(StreamPages, EveryWordComesOutOnceLineByLineAndThePageEnds) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSans.ttf", 11, 300, 1});
  const tvkwords::WordsResult reference = tvkwords::WordsRun(engine_, r.page, {});
  ASSERT_EQ(reference.status, 0);
  const tvkwords::StreamResult s = tvkwords::StreamRun(engine_, r.page, {});
  ASSERT_EQ(s.status, 0);
  EXPECT_FALSE(s.aborted);
  EXPECT_EQ(StreamFollowsRead(s, reference), "") << "the same words in the same order";
  EXPECT_EQ(Count(s, kPageLineEnd), static_cast<int>(r.baselines[0].size())) << "one -3 per printed line";
  ASSERT_FALSE(s.items.empty());
  EXPECT_EQ(s.items.back().status, kPageEnd);
  for (size_t i = 1; i < s.items.size(); ++i) {
    if (s.items[i].status == kPageLineEnd) {
      EXPECT_EQ(s.items[i - 1].status, kPageWord) << "a line ends after a word";
    }
  }
  for (const tvkwords::StreamItem& i : s.items) {
    if (i.status == kPageWord) {
      EXPECT_GE(i.value, 1) << i.text;
    }
  }
  EXPECT_EQ(s.freeAfter, s.spansAfter) << "every fragment's spans are back once the page is out";
}

TEST_F(StreamPages, TwoHostZonesComeOutInTheirReadingOrder) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSerif.ttf", 10, 300, 2});
  ASSERT_EQ(r.columns.size(), 2u);
  // The right column is the first zone to read.
  const std::vector<tvkblocks::ZoneBox> zones = {r.columns[1], r.columns[0]};
  const tvkwords::WordsResult reference = tvkwords::WordsRun(engine_, r.page, zones);
  const tvkwords::StreamResult s = tvkwords::StreamRun(engine_, r.page, zones);
  ASSERT_EQ(s.status, 0);
  int lastZone = 0;
  std::vector<int> order;
  for (const tvkwords::StreamItem& i : s.items)
    if (i.status == kPageWord && i.zone != lastZone) order.push_back(lastZone = i.zone);
  ASSERT_EQ(order.size(), 2u) << "each zone's words come together";
  EXPECT_EQ(StreamFollowsRead(s, reference, order[0]), "");
  EXPECT_EQ(StreamFollowsRead(s, reference, order[1]), "");
  EXPECT_LT(s.items[0].box.left, r.columns[1].right + 1);
  EXPECT_GE(s.items[0].box.left, r.columns[1].left) << "the right column first";
  EXPECT_EQ(s.items.back().status, kPageEnd);
}

TEST_F(StreamPages, ABlankSecondZoneEndsThePage) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSans.ttf", 11, 300, 1});
  tvkblocks::ZoneBox blank{r.page.width - 120, r.page.rows - 120, r.page.width - 20, r.page.rows - 20};
  const std::vector<tvkblocks::ZoneBox> zones = {r.columns[0], blank};
  const tvkwords::WordsResult reference = tvkwords::WordsRun(engine_, r.page, zones);
  const tvkwords::StreamResult s = tvkwords::StreamRun(engine_, r.page, zones);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(StreamFollowsRead(s, reference), "");
  EXPECT_EQ(s.items.back().status, kPageEnd);
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST_F(StreamPages, FiftyPagesInOneProcessKeepThePoolsAndThePeak) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSerif.ttf", 10, 300, 1});
  int64_t heldAfterFirst = 0;
  long peakAfterFirst = 0;
  int recordsAfterFirst = 0;
  size_t words = 0;
  for (int page = 0; page < 50; ++page) {
    const tvkwords::StreamResult s =
        tvkwords::StreamRun(engine_, r.page, page % 2 ? r.columns : std::vector<tvkblocks::ZoneBox>{});
    ASSERT_EQ(s.status, 0) << page;
    ASSERT_EQ(s.items.back().status, kPageEnd) << page;
    ASSERT_EQ(s.freeAfter, s.spansAfter) << "spans back after page " << page;
    if (page == 0) words = StreamWords(s).size();
    ASSERT_EQ(StreamWords(s).size(), words) << page;
    if (page == 1) {
      heldAfterFirst = MemBytesHeld();
      peakAfterFirst = PeakKilobytes();
      recordsAfterFirst = s.pageRecordsAfter;
    }
    if (page > 1) {
      ASSERT_LE(s.pageRecordsAfter, recordsAfterFirst) << "page records after page " << page;
    }
  }
  EXPECT_LE(MemBytesHeld(), heldAfterFirst) << "no growth over 50 pages";
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's allocator sets the resident figures
  EXPECT_LE(PeakKilobytes(), peakAfterFirst + 1024) << "the peak stays within a megabyte";
#else
  (void)peakAfterFirst;
#endif
}

// A page of text above a square of random dots, dense enough to outrun a
// span pool of 2,000 spans many times over.
tvkblocks::Page DensePage(std::vector<uint8_t>* storage, const blocktest::RenderedPage& text) {
  tvkblocks::Page page = text.page;
  *storage = text.page.bits;
  const int rowBytes = (page.width + 7) / 8;
  std::mt19937 random(7);
  for (int y = page.rows / 2; y < page.rows - 50; ++y)
    for (int x = 50; x < page.width - 50; ++x)
      if (random() % 3 == 0) (*storage)[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  page.bits = *storage;
  return page;
}

TEST(StreamSmallBudget, ADensePageWithTwoThousandSpansEndsSucceededOrAborted) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSans.ttf", 11, 300, 1});
  std::vector<uint8_t> bits;
  const tvkblocks::Page page = DensePage(&bits, r);
  tvkblocks::Engine engine({PropRecord{kInitSpanBlock, 2000, 0, nullptr}});
  ASSERT_TRUE(engine.Started());
  std::string error;
  ASSERT_TRUE(tvkwords::LanguageLoad(BuildDir() + "/data", error)) << error;
  const auto start = std::chrono::steady_clock::now();
  const tvkwords::StreamResult s = tvkwords::StreamRun(engine, page, {});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(s.status, 0);
  ASSERT_FALSE(s.items.empty());
  EXPECT_EQ(s.items.back().status, kPageEnd) << "the page ends, aborted or not";
  EXPECT_LT(seconds, 120.0);
  RecordProperty("aborted", s.aborted ? 1 : 0);
  RecordProperty("words", static_cast<int>(StreamWords(s).size()));
  if (!s.aborted) {
    EXPECT_FALSE(StreamWords(s).empty()) << "with room to grow the text is read";
  }
}

TEST(StreamTool, PrintsZonesLinesAndTheEnd) {
  const blocktest::RenderedPage r = blocktest::Render({"DejaVuSans.ttf", 11, 300, 1});
  PbmImage pbm;
  pbm.width = r.page.width, pbm.height = r.page.rows, pbm.bits = r.page.bits;
  std::string error;
  const std::string path = ::testing::TempDir() + "/stream_tool_" + std::to_string(::getpid()) + ".pbm";
  ASSERT_TRUE(PbmWrite(path, pbm, error)) << error;
  const testbench::ShellResult run = testbench::Shell(BuildDir() + "/tools/words/tarvisk-words " + path +
                                                      " --stream --data " + BuildDir() + "/data");
  ASSERT_EQ(run.status, 0) << run.out;
  int lines = 0;
  size_t at = 0;
  while ((at = run.out.find("  line: ", at)) != std::string::npos) ++lines, ++at;
  EXPECT_EQ(lines, static_cast<int>(r.baselines[0].size()));
  EXPECT_EQ(run.out.rfind("zone 1\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("end -6\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tvk
