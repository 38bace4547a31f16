// tarvisk, the command-line host: loads the recognition module, hands it
// each page image through the host stand-in and prints the recognised text.
// A bad page gets one line on stderr and the others still run; the exit
// status is 1 when any page failed, 2 for a usage error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/install_paths.h"
#include "cli/lcs_dump.h"
#include "cli/module_loader.h"
#include "cli/options.h"
#include "cli/page_readers.h"
#include "cli/page_text.h"
#include "cli/progress_bar.h"
#include "cli/zone_file.h"
#include "host/host_control.h"

namespace {

using namespace tvkcli;

constexpr int kMinDpi = 70;
constexpr int kMaxDpi = 900;

std::vector<HostCharRecord>& PageRecords() {
  static std::vector<HostCharRecord> records;
  return records;
}

// The module's character callback: the record is only valid during the call.
void CopyRecord(HostCharRecord* record) {
  if (record) PageRecords().push_back(*record);
}

struct Run {
  Options options;
  std::vector<tvkhost::ZoneSpec> zones;
  Module module;
  std::FILE* out = stdout;
  std::vector<HostCharRecord> allRecords;
};

void PageError(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
}

// Reads the page and settles its resolution; false after reporting why not.
bool LoadPage(const std::string& path, int defaultDpi, Page& page) {
  ReadResult read = ReadPage(path, page);
  if (!read.ok) {
    PageError(path, read.error);
    return false;
  }
  if (page.xDpi == 0) page.xDpi = page.yDpi = defaultDpi;
  if (page.xDpi < kMinDpi || page.xDpi > kMaxDpi || page.yDpi < kMinDpi || page.yDpi > kMaxDpi) {
    PageError(path, "resolution " + std::to_string(page.xDpi) + " x " + std::to_string(page.yDpi) +
                        " dpi is outside 70 to 900 dpi");
    return false;
  }
  return true;
}

bool RecognisePage(Run& run, const std::string& path) {
  Page page;
  if (!LoadPage(path, run.options.dpi, page)) return false;
  tvkhost::SetPage(page.bits.data(), page.width, page.rows, page.BytesPerRow(), page.xDpi, page.yDpi);
  page.bits = {};  // the host keeps its own copy
  tvkhost::SetZones(run.zones);
  PageRecords().clear();
  int32_t stats[6] = {};
  ProgressBegin(path, !run.options.quiet && isatty(STDERR_FILENO));
  const int status =
      run.module.rec(tvkhost::Image(), tvkhost::LexiconHandle(), stats, ProgressReport, CopyRecord, 0);
  ProgressEnd();
  if (status != 0) {
    PageError(path, "recognition failed with status " + std::to_string(status));
    return false;
  }
  const std::string text = PageText(PageRecords());
  std::fwrite(text.data(), 1, text.size(), run.out);
  run.allRecords.insert(run.allRecords.end(), PageRecords().begin(), PageRecords().end());
  if (run.options.stats)
    std::fprintf(stderr, "characters %d recognition_s %d total_s %d\n", stats[0], stats[4], stats[5]);
  return true;
}

// Loads the module and opens the output; a message and false when one fails.
bool Prepare(Run& run, std::string& error) {
  Options& o = run.options;
  if (o.modulePath.empty() && (o.modulePath = DefaultModulePath()).empty()) {
    error = "no recognition module found beside the program; name one with --module";
    return false;
  }
  if (o.dataDir.empty() && (o.dataDir = DefaultDataDir()).empty()) {
    error = "no language data directory found beside the program; name one with --data";
    return false;
  }
  if (!run.module.Load(o.modulePath, error)) return false;
  tvkhost::SetDataDirectory(o.dataDir);
  tvkhost::SetLanguages(o.languages);
  if (const int status = run.module.init(); status != 0) {
    error = "the recognition module did not start (status " + std::to_string(status) +
            "); is " + o.dataDir + " its data directory?";
    return false;
  }
  if (!o.outputFile.empty() && !(run.out = std::fopen(o.outputFile.c_str(), "wb"))) {
    run.out = stdout;
    error = o.outputFile + ": cannot create: " + std::strerror(errno);
    return false;
  }
  return true;
}

// Writes what the pages left to write; false after reporting a failure.
bool Finish(Run& run) {
  bool ok = true;
  std::string error;
  if (!run.options.lcsFile.empty() && !WriteLcsDump(run.options.lcsFile, run.allRecords, error)) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    ok = false;
  }
  const bool written = std::ferror(run.out) == 0;
  const bool closed = (run.out != stdout ? std::fclose(run.out) : std::fflush(run.out)) == 0;
  run.out = stdout;
  if (!written || !closed) {
    std::fprintf(stderr, "tarvisk: %s: write error\n",
                 run.options.outputFile.empty() ? "standard output" : run.options.outputFile.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  auto run = std::make_unique<Run>();
  if (std::string e = ParseOptions(argc, argv, run->options); !e.empty()) {
    std::fprintf(stderr, "tarvisk: %s\nTry 'tarvisk --help'.\n", e.c_str());
    return 2;
  }
  if (run->options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (run->options.version) {
    std::puts("tarvisk TVK12.6b");
    return 0;
  }
  std::string error;
  const std::string& zonesFile = run->options.zonesFile;
  if (!zonesFile.empty() && !ReadZoneFile(zonesFile, run->zones, error)) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    return 2;
  }
  if (!Prepare(*run, error)) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    return 1;
  }
  bool allOk = true;
  for (const std::string& path : run->options.images) allOk = RecognisePage(*run, path) && allOk;
  allOk = Finish(*run) && allOk;
  run.reset();  // unloads the module, which stops its engine
  return allOk ? 0 : 1;
}
