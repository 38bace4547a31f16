// Fixture of the tests that hold a built tool against its library: the
// tool in the build tree (found through $TVK_BUILD_DIR, and required to
// exist), a temporary directory of the test's own that goes with it, and
// runs of the tool through the shell.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/shell.h"

namespace tvk::testbench {

class ToolTest : public ::testing::Test {
 protected:
  // tool: the program's path in the build tree.
  explicit ToolTest(std::string tool = "tools/image/tarvisk-image") : toolInBuild_(std::move(tool)) {}

  void SetUp() override {
    const char* build = std::getenv("TVK_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "TVK_BUILD_DIR must name the build tree";
    tool_ = std::filesystem::path(build) / toolInBuild_;
    ASSERT_TRUE(std::filesystem::exists(tool_)) << tool_;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "tvk-" + tool_.filename().string() + "-" + std::to_string(::getpid()) + "-" +
                       test->test_suite_name() + "-" + test->name();
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised tests' names
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A file of the test's directory, and the same quoted for the shell.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string At(const std::string& name) const { return "'" + Path(name) + "'"; }
  // The tool quoted for the shell.
  std::string Tool() const { return "'" + tool_.string() + "'"; }
  // Runs the tool with the arguments: its exit status and everything it printed.
  ShellResult Run(const std::string& args) const { return Shell(Tool() + " " + args); }

  std::filesystem::path tool_, dir_;

 private:
  std::string toolInBuild_;
};

}  // namespace tvk::testbench
