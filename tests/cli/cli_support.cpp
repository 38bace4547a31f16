// Test helpers: subprocesses by fork and exec with stdout and stderr going to
// files in a scratch folder, so large outputs never block on a pipe.
#include "tests/cli/cli_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tvkclitest {

namespace fs = std::filesystem;

// mkdtemp overwrites the six X's in place with a unique ending, so it needs the string's own
// writable buffer, and the finished name is kept afterwards.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tvkcli-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

// The error_code form does not report a failed removal by throwing, which a destructor must not
// do.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// A file that cannot be opened reads as an empty string, so callers see a missing file and an
// empty one alike.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Gives the first executable match in PATH order, or an empty string when there is none. Empty
// PATH entries are skipped.
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& stdinPath, double timeoutSeconds) {
  // The folder goes when this function returns, so both output files are read into the result
  // before that.
  TempDir scratch;
  const std::string outPath = scratch.Path("out"), errPath = scratch.Path("err");
  std::string program = argv.at(0);
  // A name that is not found becomes an empty path. The exec then fails and the child ends with
  // 127.
  if (program.find('/') == std::string::npos) program = FindTool(program);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer. The other entries point into argv's
  // strings, which outlive the call.
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open(stdinPath.c_str(), O_RDONLY);
    // _exit ends the child without running destructors or flushing stdio buffers copied from the
    // parent. An ordinary exit could write the test's pending output twice.
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv keeps the pointer it is given, and these strings last until the exec. It runs in the
    // child, so the test's own environment stays as it was.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execv(program.c_str(), args.data());
    _exit(127);
  }
  ProcessResult result;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  struct rusage usage {};
  // A failed fork gives -1 and skips the loop, which also keeps -1 away from kill, where it would
  // mean every process the user may signal.
  while (pid > 0) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) {
      // A child ended by a signal, the timeout's included, leaves the exit code at its default.
      if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
      result.maxRssKb = usage.ru_maxrss;
      // User and system time together: 1.25 s and 0.5 s give 1 + 750000 / 1e6 = 1.75.
      result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      break;
    }
    if (done < 0) break;
    // The loop goes on after the kill so that the child is still collected and its usage filled
    // in. The flag keeps the signal from being sent again.
    if (result.seconds > timeoutSeconds && !result.timedOut) {
      kill(pid, SIGKILL);
      result.timedOut = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

bool WriteBilevelTiff(const std::string& path, uint32_t width, uint32_t rows, uint16_t compression,
                      const RowFiller& rowOf, float dpi, int pages, uint32_t rowsPerStrip) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  // One buffer serves all rows, rounded up to whole bytes: 13 pixels need 2. rowOf has to set
  // every byte, or bits of the row before remain.
  std::vector<uint8_t> row((width + 7) / 8);
  bool ok = true;
  for (int p = 0; p < pages && ok; ++p) {
    // Writing a directory starts an empty one, so the tags are set again for each page.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip ? rowsPerStrip : rows);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (uint32_t y = 0; y < rows && ok; ++y) {
      rowOf(y, row);
      ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif);
  }
  // Reached after a failed row too, so the handle is closed either way.
  TIFFClose(tif);
  return ok;
}

std::string BuildPath(const std::string& relative) {
  const char* dir = std::getenv("TVK_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/" + relative;
}

std::string SourcePath(const std::string& relative) {
  return std::string(TVK_TEST_SOURCE_DIR) + "/" + relative;
}

// A final newline adds no empty line: "a\n" gives one line and "a\n\n" two. The tests count error
// lines this way.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace tvkclitest
