// Language selection as the files show it: which data files the module
// opens for a host selection (every open() of the module's code is logged
// through the linker's --wrap), what a blank page leaves loaded, and that
// data files which are devices or FIFOs are refused without blocking.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_control.h"
#include "module/language_select.h"
#include "module/tarvisk.h"
#include "support/shell.h"
#include "tests/lang/lang_fixture.h"

namespace {
// Shared between the open() wrapper, which appends, and the tests, which compare. Entries are
// names relative to g_watchDir.
std::vector<std::string> g_opened;
std::string g_watchDir;
}  // namespace

extern "C" int __real_open(const char* path, int flags, ...);
// Has C linkage because the linker matches the plain symbol names __wrap_open and __real_open.
extern "C" int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  // A caller passes the third argument only with O_CREAT; reading it in other cases would be
  // undefined behaviour.
  if (flags & O_CREAT) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  const std::string p = path ? path : "";
  // An empty g_watchDir switches logging off. Otherwise only paths starting with it count, and the
  // prefix is cut, so "/tmp/tvk-langfiles-XXXXXX/latin1.shp" is logged as "latin1.shp".
  if (!g_watchDir.empty() && p.rfind(g_watchDir, 0) == 0) g_opened.push_back(p.substr(g_watchDir.size()));
  return __real_open(path, flags, mode);
}

namespace tvk::langtest {
namespace {

using Files = std::vector<std::string>;

// Opening the stream truncates an existing file, so a test can replace a data file by writing it
// again. A symlink would be followed, which is why links are unlinked first.
void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class LanguageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/tvk-langfiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The trailing slash lets file names be appended directly and leaves bare names once the
    // wrapper has cut the prefix.
    dir_ = std::string(tmpl) + "/";
    for (const char* name : {"latin1.shp", "english.lng", "CharSetTable.chr"})
      WriteBytes(dir_ + name, DataFile(name));
    // Dummy files: other languages and the Cyrillic group.
    WriteBytes(dir_ + "german.lng", LangFile(2));
    WriteBytes(dir_ + "asciieng.lng", LangFile(47));
    WriteBytes(dir_ + "russian.lng", LangFile(13, 1251));
    WriteBytes(dir_ + "cyrillic.shp",
               Container(ShapeHeader(1251), {ShapeS(), SectionC(), SectionN(), SectionT(), SectionM()}));
    // The module keeps state between tests of one process, so it is shut down before the host is
    // reset and pointed at the new directory.
    TarviskQuit();
    tvkhost::Reset();
    tvkhost::SetDataDirectory(dir_);
    g_watchDir = dir_;
  }
  void TearDown() override {
    // The module quits while its data directory still exists; the directory is removed last.
    TarviskQuit();
    g_watchDir.clear();
    std::system(("rm -rf " + dir_).c_str());
  }
  // The files one selection opens.
  Files Select(const std::vector<int>& ids) {
    tvkhost::SetLanguages(ids);
    // Cleared just before the call, so the result holds this selection's files and nothing from
    // the start or from earlier selections.
    g_opened.clear();
    EXPECT_TRUE(LanguageSelect());
    return g_opened;
  }
  std::vector<int32_t> Known() {
    int32_t out[32];
    const int n = LangKnownList(out, 32);
    return std::vector<int32_t>(out, out + n);
  }
  std::string dir_;
};

TEST_F(LanguageFiles, SelectionsOpenTheirFilesInTableOrder) {
  ASSERT_EQ(TarviskInit(), 0);
  EXPECT_EQ(Select({0}), (Files{"latin1.shp", "english.lng"}));
  // A changed selection loads its whole list again: latin1.shp and english.lng are reopened
  // although only german.lng is new.
  EXPECT_EQ(Select({0, 1}), (Files{"latin1.shp", "english.lng", "german.lng"}));
  EXPECT_EQ(Select({34, 0}), (Files{"cyrillic.shp", "asciieng.lng", "russian.lng"}))
      << "one Latin language with Russian: the Cyrillic group, English from asciieng";
  EXPECT_EQ(StateVarGet(kStateShapeCodePage), 1251);
  // With a second Latin language the latin1 group returns. Russian is selected first but opened
  // last, since the order does not follow the selection.
  EXPECT_EQ(Select({34, 0, 1}), (Files{"latin1.shp", "english.lng", "german.lng", "russian.lng"}));
  EXPECT_EQ(Select({34, 0, 1}), Files{}) << "an unchanged selection loads nothing";
  // The Russian dummy's code page differs from latin1's: its code is recorded.
  const std::vector<int32_t> known = Known();
  EXPECT_NE(std::find(known.begin(), known.end(), -1040), known.end());
}

TEST_F(LanguageFiles, AnIdOutsideTheTableAnswersNoLanguage) {
  tvkhost::SetLanguages({50});
  int32_t stats[6] = {};
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), 211);
  // TarviskRec starts the module itself, which opens the character-set table. The id is then
  // refused before a shape or language file is opened.
  EXPECT_EQ(g_opened, (Files{"CharSetTable.chr"}));
}

TEST_F(LanguageFiles, ABlankEnglishPageLeavesTheDataLoaded) {
  // At one bit per pixel a row of 800 pixels takes 100 bytes, and there are 200 rows.
  std::vector<uint8_t> page(100 * 200, 0);
  tvkhost::SetPage(page.data(), 800, 200, 100, 300, 300);
  tvkhost::SetLanguages({0});
  int32_t stats[6] = {};
  EXPECT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, nullptr, 0), 0);
  EXPECT_EQ(StateVarGet(kStateShapeCodePage), 1252);
  EXPECT_TRUE(StateWord() & kStLanguageLoaded);
  EXPECT_TRUE(StateWord() & kStCharSetLoaded);
  EXPECT_EQ(Known(), (std::vector<int32_t>{0, 1})) << "english.lng answered its number 1";
  EXPECT_EQ(stats[0], 0);
}

TEST_F(LanguageFiles, ACharacterSetTableWithoutItsHeaderStopsTheStart) {
  WriteBytes(dir_ + "CharSetTable.chr", {'C', '=', 'X', '='});
  EXPECT_EQ(TarviskInit(), 202);
}

TEST_F(LanguageFiles, TheCommandLineHostReadsABlankPage) {
  // The path of the built program comes from the environment; without it the test fails and is not
  // skipped.
  const char* build = std::getenv("TVK_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  Bytes pbm = {'P', '4', '\n', '6', '4', ' ', '6', '4', '\n'};
  // A 64 x 64 binary PBM has 8 bytes per row, so 512 zero bytes follow the header. Zero bits are
  // white.
  pbm.resize(pbm.size() + 8 * 64, 0);
  WriteBytes(dir_ + "blank.pbm", pbm);
  const auto r = testbench::Shell(std::string(build) + "/cli/tarvisk --lang english --data " + dir_ + " " +
                                  dir_ + "blank.pbm");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(LanguageFiles, DevicesAndFifosAreRefusedWithoutBlocking) {
  ASSERT_EQ(unlink((dir_ + "CharSetTable.chr").c_str()), 0);
  // Nothing ever opens the writing end, so a plain blocking open for reading would hang here.
  ASSERT_EQ(mkfifo((dir_ + "CharSetTable.chr").c_str(), 0600), 0);
  EXPECT_EQ(TarviskInit(), 202) << "a FIFO is no character-set table";
  ASSERT_EQ(unlink((dir_ + "CharSetTable.chr").c_str()), 0);
  // /dev/zero never reports an end of file, so a loader reading to the end would not finish.
  ASSERT_EQ(symlink("/dev/zero", (dir_ + "CharSetTable.chr").c_str()), 0);
  EXPECT_EQ(TarviskInit(), 202);
  ASSERT_EQ(unlink((dir_ + "CharSetTable.chr").c_str()), 0);
  WriteBytes(dir_ + "CharSetTable.chr", DataFile("CharSetTable.chr"));
  ASSERT_EQ(TarviskInit(), 0);
  ASSERT_EQ(unlink((dir_ + "latin1.shp").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir_ + "latin1.shp").c_str()), 0);
  // Select also expects LanguageSelect to return true, even though the shape file cannot load. The
  // failure shows only in the state word, which is checked next.
  Select({0});
  EXPECT_FALSE(StateWord() & kStLanguageLoaded) << "nothing half-loaded stays";
  ASSERT_EQ(unlink((dir_ + "latin1.shp").c_str()), 0);
  WriteBytes(dir_ + "latin1.shp", DataFile("latin1.shp"));
  // The selection is the same {0} as before, but a failed load does not count as unchanged, so
  // both files are opened again.
  EXPECT_EQ(Select({0}), (Files{"latin1.shp", "english.lng"})) << "a failed load is retried";
  EXPECT_TRUE(StateWord() & kStLanguageLoaded);
}

}  // namespace
}  // namespace tvk::langtest
