// Choice of the script group from the host's language selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/steps/engine_steps.h"
#include "host/host_control.h"
#include "module/language_select.h"
#include "tests/support/engine_fixture.h"

namespace {

using LanguageSelect = tvk::testbench::StartedEngineTest;

TEST_F(LanguageSelect, ScriptGroupFollowsTheSelection) {
  struct Case {
    const char* why;
    std::vector<int> ids;
    bool ok;
    // The code ScriptCode() must report. It is compared only when ok is true, so the -1 of the
    // failing rows is never checked against anything.
    int script;
  } cases[] = {
      {"English and German: latin1", {0, 1}, true, 2},
      {"Russian with one Latin language: mixed, cyrillic", {34, 0}, true, 9},
      {"Russian with two Latin languages: latin1 wins", {34, 0, 1}, true, 2},
      {"equal counts: the lower group wins", {23, 14}, true, 7},
      {"Polish alone: latin2", {15}, true, 6},
      {"nothing of the table selected", {}, false, -1},
      {"an id outside the table", {113 - 1}, false, -1},
  };
  for (const Case& c : cases) {
    // Host and kept selection are both cleared for each row, so a row's answer rests on its own
    // ids. Rows two and three depend on this: {34, 0} must give 9, and adding id 1 must turn that
    // into 2.
    tvkhost::Reset();
    tvkhost::SetLanguages(c.ids);
    tvk::LanguageSelectionClear();
    EXPECT_EQ(tvk::LanguageSelect(), c.ok) << c.why;
    if (c.ok) {
      EXPECT_EQ(tvk::ScriptCode(), c.script) << c.why;
    }
  }
}

TEST_F(LanguageSelect, AnUnchangedSelectionLoadsNothing) {
  tvkhost::Reset();
  // A selection is kept only once its shape file has loaded.
  tvkhost::SetDataDirectory(std::string(std::getenv("TVK_BUILD_DIR")) + "/data/");
  tvkhost::SetLanguages({0});
  tvk::LanguageSelectionClear();
  ASSERT_TRUE(tvk::LanguageSelect());
  // The counter is read after the first successful selection. The second call must still succeed
  // but leave the counter where it stood, which shows that it did not ask for the data directory
  // again.
  const int dirs = tvkhost::Log().dataDirectory;
  ASSERT_TRUE(tvk::LanguageSelect());
  EXPECT_EQ(tvkhost::Log().dataDirectory, dirs);
}

}  // namespace
