// The module as the host sees it: loaded with dlopen, driven through its
// three exported functions, with the host stand-in answering its calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/host_control.h"
#include "module/tarvisk.h"

namespace {

namespace fs = std::filesystem;

std::string BuildDir() {
  // The variable may be unset, and a string must not be built from a null pointer; the current
  // directory is used then.
  const char* d = std::getenv("TVK_BUILD_DIR");
  return d ? d : ".";
}

// Owns the loaded library. The entry points stay null if loading or a lookup fails, so SetUp
// checks them before a test calls through them.
struct Module {
  void* handle = nullptr;
  int (*init)() = nullptr;
  int (*quit)() = nullptr;
  int (*rec)(CImage*, HostLexicon, int32_t*, ProgressCallback, CharCallback, uint8_t) = nullptr;

  Module() {
    // RTLD_NOW resolves the functions the module needs from its host at once, so a missing one
    // fails the load here and not in the middle of a test. RTLD_LOCAL keeps the module's symbols
    // from serving other libraries.
    handle = dlopen((BuildDir() + "/module/libtarvisk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    init = reinterpret_cast<int (*)()>(dlsym(handle, "TarviskInit"));
    quit = reinterpret_cast<int (*)()>(dlsym(handle, "TarviskQuit"));
    rec = reinterpret_cast<decltype(rec)>(dlsym(handle, "TarviskRec"));
  }
  ~Module() {
    if (handle) dlclose(handle);
  }
};

// The callbacks receive no pointer to the test, so their results go to globals that SetUp clears.
std::vector<int32_t> g_progress;
int g_chars;
void OnProgress(ProgressRecord* r) { g_progress.push_back(r->words[1]); }
void OnChar(HostCharRecord*) { ++g_chars; }

class ExportedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    tvkhost::Reset();
    tvkhost::SetDataDirectory(BuildDir() + "/data/");
    // The member m is constructed before SetUp runs, so dlerror still describes its failed load.
    ASSERT_NE(m.handle, nullptr) << dlerror();
    ASSERT_TRUE(m.init && m.quit && m.rec);
    g_progress.clear();
    g_chars = 0;
  }
  void BlankPage(int w, int h, int dpi) {
    // Rows are rounded up to whole bytes: 2550 pixels take 319.
    std::vector<uint8_t> bits(static_cast<size_t>((w + 7) / 8) * h, 0);
    tvkhost::SetPage(bits.data(), w, h, (w + 7) / 8, dpi, dpi);
  }
  int Rec() { return m.rec(tvkhost::Image(), 0, stats, OnProgress, OnChar, 0); }

  Module m;
  // Starts at -1 so that a value the call did not write fails the checks for 0 or more.
  int32_t stats[6] = {-1, -1, -1, -1, -1, -1};
};

TEST(ExportedSymbols, OnlyTheThreeEntryPointsAreExported) {
  std::string cmd = "nm -D --defined-only " + BuildDir() + "/module/libtarvisk.so";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[256];
    // Takes lines with an address, a type and a name, and skips others.
    if (sscanf(line, "%63s %7s %255s", addr, type, name) == 3) names.insert(name);
  }
  ASSERT_EQ(pclose(p), 0);
  // Comparing whole sets catches an extra export as well as a missing one.
  EXPECT_EQ(names, (std::set<std::string>{"TarviskInit", "TarviskQuit", "TarviskRec"}));
}

TEST_F(ExportedModule, InitAndQuitAreIdempotent) {
  EXPECT_EQ(m.init(), 0);
  EXPECT_EQ(m.init(), 0);
  EXPECT_EQ(m.quit(), 0);
  EXPECT_EQ(m.quit(), 0);
}

TEST_F(ExportedModule, MissingCharSetTableFailsUntilTheFileIsBack) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tvk-data-" + std::to_string(getpid()));
  fs::create_directories(dir);
  tvkhost::SetDataDirectory(dir.string() + "/");
  EXPECT_EQ(m.init(), 202);
  // A failed start must not count as done: the second call has to look for the file again, and the
  // third succeeds once it is there.
  EXPECT_EQ(m.init(), 202);
  fs::copy_file(BuildDir() + "/data/CharSetTable.chr", dir / "CharSetTable.chr");
  EXPECT_EQ(m.init(), 0);
  EXPECT_EQ(m.quit(), 0);
  fs::remove_all(dir);
}

TEST_F(ExportedModule, BlankLetterPageRunsTheWholeRoad) {
  BlankPage(2550, 3300, 300);
  EXPECT_EQ(Rec(), 0);
  EXPECT_EQ(g_chars, 0);
  EXPECT_EQ(stats[0], 0);
  EXPECT_GE(stats[4], 0);
  EXPECT_GE(stats[5], 0);
  ASSERT_GE(g_progress.size(), 2u);
  EXPECT_EQ(g_progress.front(), 0);
  EXPECT_EQ(g_progress.back(), 100);
  // Progress may not report the same value twice in a row.
  for (size_t i = 1; i < g_progress.size(); ++i) EXPECT_NE(g_progress[i], g_progress[i - 1]);
  // One area taken and one given back, with no host block left, shows that the page returned what
  // it took.
  EXPECT_EQ(tvkhost::Log().getImgArea, 1);
  EXPECT_EQ(tvkhost::Log().freeImgArea, 1);
  EXPECT_EQ(tvkhost::LiveHostBlocks(), 0);
  EXPECT_EQ(m.quit(), 0);
}

TEST_F(ExportedModule, FailedImageAreaIsAnsweredAndCleanedUp) {
  BlankPage(800, 600, 300);
  tvkhost::SetAreaStatus(7);
  EXPECT_EQ(Rec(), 7);
  // The area is given back even though getting it failed, and progress still ends at 100.
  EXPECT_EQ(tvkhost::Log().freeImgArea, 1);
  EXPECT_EQ(g_progress.back(), 100);
  tvkhost::SetAreaStatus(0);
  EXPECT_EQ(Rec(), 0);
  EXPECT_EQ(tvkhost::Log().freeImgArea, 2);
  EXPECT_EQ(m.quit(), 0);
}

TEST_F(ExportedModule, NoTableLanguageIsRefusedEveryTimeAndThePageCloses) {
  BlankPage(800, 600, 300);
  tvkhost::SetLanguages({});
  EXPECT_EQ(Rec(), 211);
  EXPECT_EQ(Rec(), 211);  // the same empty selection is not taken as loaded
  // The languages are refused before the image area is requested.
  EXPECT_EQ(tvkhost::Log().getImgArea, 0);
  tvkhost::SetLanguages({0});
  EXPECT_EQ(Rec(), 0);
  EXPECT_EQ(m.quit(), 0);
}

TEST_F(ExportedModule, ManyPagesInOneProcess) {
  BlankPage(1700, 2200, 200);
  tvkhost::SetZones({{10, 10, 500, 400, 1}, {20, 500, 900, 900, 2}});
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Rec(), 0) << "page " << i;
  EXPECT_EQ(tvkhost::Log().freeImgArea, 50);
  // A block lost per page would add up over the fifty pages and show here.
  EXPECT_EQ(tvkhost::LiveHostBlocks(), 0);
  EXPECT_EQ(m.quit(), 0);
}

}  // namespace
