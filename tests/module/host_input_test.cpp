// What the host hands the module that it cannot use: pages no bitmap has,
// zones no page has, and data files that are missing or damaged. Each is
// answered with its code, the host is told which data file failed, and a
// failed language file leaves the page read as if the file were not there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state_vars.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tests/module/sample_page.h"
#include "tvk/defines.h"

namespace {

namespace fs = std::filesystem;

std::string BuildDir() {
  const char* d = std::getenv("TVK_BUILD_DIR");
  return d ? d : ".";
}

std::vector<HostCharRecord> g_records;
void Keep(HostCharRecord* r) { g_records.push_back(*r); }

// The entry points are called directly here, so the module's state lasts from test to test.
// Quitting in both SetUp and TearDown gives each test a module that has loaded nothing.
class HostInput : public ::testing::Test {
 protected:
  void SetUp() override {
    TarviskQuit();
    tvkhost::Reset();
    tvkhost::SetDataDirectory(BuildDir() + "/data/");
    g_records.clear();
  }
  void TearDown() override { TarviskQuit(); }
  int Rec() { return TarviskRec(tvkhost::Image(), 0, stats, nullptr, Keep, 0); }
  int32_t stats[6] = {};
};

// ---- Pages and zones ---------------------------------------------------------

struct PageCase {
  // The sizes are what the host claims, not what its buffer holds. An expected code of 0 means
  // that the page is accepted.
  const char* why;
  int32_t width, rows, bytesPerRow, xDpi, yDpi;
  std::vector<tvkhost::ZoneSpec> zones;
  int expected;
};

TEST_F(HostInput, PagesAndZonesNoPageHasAreRefusedWithTheirCode) {
  constexpr int kBad = tvk::kErrInvalidArgument, kRects = tvk::kErrRegionRects;
  // The cases sit close to the limits: 801 pixels need 101 bytes per row and get 100, 69 and 901
  // dpi are refused while 70 and 900 pass, and the page budget is exceeded by a single row. A zone
  // fails when its right or bottom edge lies before its left or top one, and one bad zone is
  // enough to refuse the page.
  const PageCase cases[] = {
      {"a good page", 800, 600, 100, 300, 300, {{10, 10, 400, 300}}, 0},
      {"width 0", 0, 600, 100, 300, 300, {}, kBad},
      {"negative width", -800, 600, 100, 300, 300, {}, kBad},
      {"no rows", 800, 0, 100, 300, 300, {}, kBad},
      {"negative rows", 800, -600, 100, 300, 300, {}, kBad},
      {"bytes per row 0", 800, 600, 0, 300, 300, {}, kBad},
      {"negative bytes per row", 800, 600, -100, 300, 300, {}, kBad},
      {"rows one byte short of the width", 801, 600, 100, 300, 300, {}, kBad},
      {"resolution 0", 800, 600, 100, 0, 0, {}, kBad},
      {"resolution 1", 800, 600, 100, 1, 1, {}, kBad},
      {"negative resolution", 800, 600, 100, -300, -300, {}, kBad},
      {"resolution 100,000", 800, 600, 100, 100000, 100000, {}, kBad},
      {"only the rows below 70 dpi", 800, 600, 100, 300, 69, {}, kBad},
      {"only the columns above 900 dpi", 800, 600, 100, 901, 300, {}, kBad},
      {"70 dpi is taken", 800, 600, 100, 70, 70, {}, 0},
      {"900 dpi is taken", 800, 600, 100, 900, 900, {}, 0},
      // Refused before any of its bits is read.
      {"one row more than the page budget holds",
       10000,
       int32_t(kTarviskMaxPagePixels / 10000 + 1),
       1250,
       300,
       300,
       {},
       tvk::kErrPageUnsupported},
      {"a page of 32767 x 32767", 32767, 32767, 4096, 300, 300, {}, tvk::kErrPageUnsupported},
      {"a zone of 2 x 10^9 pixels", 800, 600, 100, 300, 300, {{0, 0, 2000000000, 2000000000}}, kRects},
      {"a zone left of its right edge", 800, 600, 100, 300, 300, {{400, 10, 100, 300}}, kRects},
      {"a zone below its bottom", 800, 600, 100, 300, 300, {{10, 300, 400, 10}}, kRects},
      {"a zone at negative coordinates", 800, 600, 100, 300, 300, {{-20, 10, 400, 300}}, kRects},
      {"a bad zone after a good one", 800, 600, 100, 300, 300, {{10, 10, 400, 300}, {5, 5, 1, 1, 1}}, kRects},
      {"a zone the module does not take is not checked",
       800,
       600,
       100,
       300,
       300,
       {{0, 0, 2000000000, 2000000000, 0, 12, 'g'}},
       0},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.why);
    // Clears the host's log too, so that the count of returned areas is 1 in every case.
    tvkhost::Reset();
    tvkhost::SetDataDirectory(BuildDir() + "/data/");
    // The buffer has 67,200 bytes whatever size the case claims. That covers the accepted pages,
    // whose rows of 100 or 112 bytes come to at most 67,200; larger claims have to be refused
    // before their bits are read.
    tvkhost::AdoptPage(std::vector<uint8_t>(112 * 600, 0), c.width, c.rows, c.bytesPerRow, c.xDpi, c.yDpi);
    tvkhost::SetZones(c.zones);
    g_records.clear();
    EXPECT_EQ(Rec(), c.expected);
    EXPECT_TRUE(g_records.empty());
    EXPECT_EQ(tvkhost::Log().freeImgArea, 1) << "the image area goes back";
    // Refused and accepted pages alike must leave both bits clear, or the next call would start
    // with a page still open.
    EXPECT_EQ(tvk::StateWord() & (tvk::kStPageOpen | tvk::kStImageDeclared), 0u) << "the page is closed";
  }
}

// ---- Data files --------------------------------------------------------------

// A copy of the build's data in a scratch folder, one file of it damaged.
class DataFiles : public HostInput {
 protected:
  void SetUp() override {
    HostInput::SetUp();
    dir_ = fs::temp_directory_path() / ("tvk-datafiles-" + std::to_string(getpid()));
    // Removes what an earlier run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"CharSetTable.chr", "latin1.shp", "english.lng"})
      fs::copy_file(BuildDir() + "/data/" + name, dir_ / name);
    tvkhost::SetDataDirectory(dir_.string() + "/");
    // Comes after the base SetUp, whose host reset would otherwise undo it.
    tvkmoduletest::HostSamplePage();
  }
  void TearDown() override {
    // The module quits before its data folder is deleted.
    HostInput::TearDown();
    fs::remove_all(dir_);
  }
  // Keeps the first n bytes of the file (n = 0 empties it); -1 removes it.
  void Cut(const char* name, long n) {
    if (n < 0) {
      fs::remove(dir_ / name);
      return;
    }
    fs::resize_file(dir_ / name, static_cast<uintmax_t>(n));
  }
  // Keeps the low byte of each code, which is enough to compare two readings of the same page.
  static std::string Text(const std::vector<HostCharRecord>& records) {
    std::string text;
    for (const HostCharRecord& r : records) text += static_cast<char>(r.hostCode & 0xFF);
    return text;
  }
  fs::path dir_;
};

TEST_F(DataFiles, AShapeFileThatCannotBeUsedFailsThePageAndIsNamedOnEveryCall) {
  // The code tells the two kinds of failure apart: a file that is there but unusable gives
  // kErrLanguageFile, one that is absent gives kErrNoLanguageData. The Russian and Greek files
  // were never copied to the folder, so cutting them with -1 removes nothing and raises no error.
  const struct {
    const char* why;
    const char* file;
    long keep;
    std::vector<int> languages;
    int code;
  } cases[] = {
      {"an empty shape file", "latin1.shp", 0, {0}, tvk::kErrLanguageFile},
      {"a shape file cut inside its sections", "latin1.shp", 4000, {0}, tvk::kErrLanguageFile},
      {"no shape file", "latin1.shp", -1, {0}, tvk::kErrNoLanguageData},
      {"Russian, whose shape file is not there", "cyrillic.shp", -1, {34}, tvk::kErrNoLanguageData},
      {"Greek, whose shape file is not there", "greek.shp", -1, {14}, tvk::kErrNoLanguageData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Drops what the previous case loaded, so that the damaged file is really read.
    TarviskQuit();
    Cut(c.file, c.keep);
    tvkhost::SetLanguages(c.languages);
    // The second call shows that a failure is not remembered as a loaded language: it gives the
    // same code and names the file again.
    for (int call = 0; call < 2; ++call) {
      g_records.clear();
      EXPECT_EQ(Rec(), c.code) << "call " << call;
      EXPECT_TRUE(g_records.empty());
      // Taking the failures also empties the host's list, so a count of 1 in the second call means
      // a new report.
      const std::vector<tvkhost::DataFileFailure> failures = tvkhost::TakeDataFileFailures();
      ASSERT_EQ(failures.size(), 1u) << "call " << call;
      EXPECT_EQ(failures[0].name, c.file);
      EXPECT_EQ(failures[0].code, c.code);
    }
    // Puts the intact file back for the next case. Overwriting is needed because a cut file is
    // still in place.
    fs::copy_file(BuildDir() + "/data/latin1.shp", dir_ / "latin1.shp", fs::copy_options::overwrite_existing);
  }
}

TEST_F(DataFiles, ADamagedLanguageFileLeavesThePageAsIfItWereNotThere) {
  // The reference: the page read without any English file.
  Cut("english.lng", -1);
  // The call answers with an error and still delivers characters, since the shape file alone is
  // enough to read the page.
  ASSERT_EQ(Rec(), tvk::kErrNoLanguageData);
  const std::string without = Text(g_records);
  // Without this the comparisons below could pass by matching one empty text with another.
  ASSERT_GT(without.size(), 100u) << "the shape set alone reads the page";
  // Discards the report of the reference run, which would otherwise be counted with that of the
  // first damaged file.
  tvkhost::TakeDataFileFailures();
  const struct {
    const char* why;
    long keep;
  } cases[] = {
      {"cut inside its character set", 150},
      {"cut inside its lexicons", 400000},
      {"empty", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TarviskQuit();
    // Each case cuts a fresh copy. Cutting the previous one further would not work, as resizing a
    // file of 150 bytes to 400,000 would pad it with zeros.
    fs::copy_file(BuildDir() + "/data/english.lng", dir_ / "english.lng",
                  fs::copy_options::overwrite_existing);
    Cut("english.lng", c.keep);
    for (int call = 0; call < 2; ++call) {
      g_records.clear();
      // The code differs from that of the missing file in the reference run, while the text must
      // be the same: nothing from a partly read file may influence the page.
      EXPECT_EQ(Rec(), tvk::kErrLanguageFile) << "call " << call;
      EXPECT_EQ(Text(g_records), without) << "call " << call;
      const std::vector<tvkhost::DataFileFailure> failures = tvkhost::TakeDataFileFailures();
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].name, "english.lng");
      EXPECT_EQ(failures[0].code, tvk::kErrLanguageFile);
    }
  }
}

}  // namespace
