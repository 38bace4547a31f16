// Default locations, resolved from the executable's own path (/proc/self/exe),
// never from the current directory.
#include "cli/install_paths.h"

#include <filesystem>
#include <system_error>

namespace tvkcli {
namespace {

namespace fs = std::filesystem;

// The folder holding the build tree's folders: the parent of the
// executable's folder.
fs::path BuildRoot() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path();
}

std::string FirstExisting(const fs::path& inBuild, const char* installed) {
  std::error_code ec;
  if (!inBuild.empty() && fs::exists(inBuild, ec)) return inBuild.string();
  if (fs::exists(installed, ec)) return installed;
  return {};
}

}  // namespace

std::string DefaultModulePath() {
  const fs::path root = BuildRoot();
  return FirstExisting(root.empty() ? root : root / "module" / "libtarvisk.so", TVK_INSTALL_MODULE);
}

std::string DefaultDataDir() {
  const fs::path root = BuildRoot();
  return FirstExisting(root.empty() ? root : root / "data", TVK_INSTALL_DATA);
}

}  // namespace tvkcli
