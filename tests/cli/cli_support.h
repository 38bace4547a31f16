// Helpers of the command-line host's tests: a scratch folder, running a
// program as a subprocess with its output captured, small file helpers and
// the paths of the build.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tvkclitest {

// True in the sanitizer build, which runs several times slower and whose
// allocator holds memory of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
  bool timedOut = false;  // killed at the time limit
  double seconds = 0;     // wall-clock time to its end
  double cpuSeconds = 0;  // processor time, user and system
  long maxRssKb = 0;      // peak resident memory
};

// Runs argv[0] (a path, or a name looked up in PATH) with the given extra
// environment entries ("NAME=value"), standard input from stdinPath
// (default /dev/null), and captures its output; killed after timeoutSeconds.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                         const std::string& stdinPath = "/dev/null", double timeoutSeconds = 120);

// The full path of a program in PATH, empty when it is not installed.
std::string FindTool(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Paths in the build (from $TVK_BUILD_DIR) and in the source tree.
std::string BuildPath(const std::string& relative);
std::string SourcePath(const std::string& relative);

// Writes a min-is-white bilevel TIFF of width x rows with libtiff: rowOf
// fills each row (1 = black, first pixel in the top bit), pages images,
// rowsPerStrip rows a strip (0: one strip), dpi both ways. False on failure.
using RowFiller = std::function<void(uint32_t y, std::vector<uint8_t>& row)>;
bool WriteBilevelTiff(const std::string& path, uint32_t width, uint32_t rows, uint16_t compression,
                      const RowFiller& rowOf, float dpi = 300, int pages = 1, uint32_t rowsPerStrip = 0);

// Lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

// Words of a text, split at whitespace.
std::vector<std::string> Words(const std::string& text);

}  // namespace tvkclitest
