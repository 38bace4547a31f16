// tarvisk, the command-line host: loads the recognition module, hands it
// each page image through the host stand-in and prints the recognised text
// or writes the pages in the chosen document format.
// Every page of every file runs in order; a bad page gets one line on stderr
// (one per data file the module could not use) and the others still run.
// The exit status is 1 when any page failed, 2 for a usage error.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/data_file_report.h"
#include "cli/document_output.h"
#include "cli/install_paths.h"
#include "cli/languages.h"
#include "cli/lcs_dump.h"
#include "cli/module_loader.h"
#include "cli/options.h"
#include "cli/page_readers.h"
#include "cli/page_text.h"
#include "cli/progress_bar.h"
#include "cli/word_checks_file.h"
#include "cli/zone_file.h"
#include "cli/zone_picture.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tvk/defines.h"

namespace {

using namespace tvkcli;

constexpr char kCharSetTable[] = "CharSetTable.chr";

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
  std::unique_ptr<OutputSink> out;
  bool outputFailed = false;
  std::vector<std::vector<HostCharRecord>> pageRecords;  // for the --lcs dump, one entry a page
  bool paragraphEnded = false;  // the text written last ends with a paragraph that ended on its page
};

void PageError(const std::string& label, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", label.c_str(), reason.c_str());
}

// The page's name in messages: the path, and the page number after the first.
std::string PageLabel(const std::string& path, int number) {
  const std::string name = path == "-" ? "standard input" : path;
  return number == 1 ? name : name + " (page " + std::to_string(number) + ")";
}

// Settles the page's resolution; false after reporting why it is out of range.
bool SettleResolution(const std::string& label, int defaultDpi, Page& page) {
  if (page.xDpi == 0) page.xDpi = page.yDpi = defaultDpi;
  if (page.xDpi < kTarviskMinDpi || page.xDpi > kTarviskMaxDpi || page.yDpi < kTarviskMinDpi ||
      page.yDpi > kTarviskMaxDpi) {
    PageError(label, "resolution " + std::to_string(page.xDpi) + " x " + std::to_string(page.yDpi) +
                         " dpi is outside " + std::to_string(kTarviskMinDpi) + " to " +
                         std::to_string(kTarviskMaxDpi) + " dpi");
    return false;
  }
  return true;
}

// The page's output: its text, or the engine's document of the page in the
// chosen format, whose size in points follows the page the document
// describes (a sideways page is written upright); false after reporting
// why there is none.
bool PageOutput(Run& run, const std::string& label, std::string& bytes, PageSize& size) {
  if (run.options.format == OutputFormat::kText) {
    // The page's paragraph text marks where its paragraphs end; without it
    // the text has no blank lines. A page's text follows the last page's
    // after a blank line when that page's last paragraph ended on it.
    const ParagraphEnds paragraphs(tvkhost::TakeDocument().bytes);
    bytes = PageText(PageRecords(), paragraphs);
    if (bytes.empty()) return true;
    if (run.paragraphEnded) bytes.insert(0, "\n");
    run.paragraphEnded = paragraphs.LastEndsOnPage();
    return true;
  }
  const tvkhost::DocumentResult document = tvkhost::TakeDocument();
  // Nothing to write is an empty page, not a failure.
  if (document.status != 0 && document.status != tvk::kErrOutput) {
    PageError(label, std::string("writing the page as ") + OutputFormatName(run.options.format) +
                         " failed (status " + std::to_string(document.status) + "); none of it is written");
    return false;
  }
  bytes = document.bytes;
  if (document.width > 0 && document.rows > 0 && document.xResolution > 0 && document.yResolution > 0)
    size =
        PageSize{document.width * 72.0 / document.xResolution, document.rows * 72.0 / document.yResolution};
  return true;
}

// Why the module refused the page, for its message.
std::string FailureText(int status, int xDpi, int yDpi) {
  const std::string code = " (status " + std::to_string(status) + ")";
  if (status == tvk::kErrPageUnsupported)
    return "page preparation does not support the page" + code + ": the resolution " + std::to_string(xDpi) +
           " x " + std::to_string(yDpi) +
           " dpi must be near-equal on both axes or one of 100 x 200, 200 x 100, 200 x 400, 400 x 200, "
           "and the page must fit its work bitmaps";
  if (status == tvk::kErrNoMemory) return "the engine ran out of memory preparing or reading the page" + code;
  return "recognition failed with status " + std::to_string(status);
}

// Hands the page to the module (the host takes its bitmap over) and writes
// its text; false after reporting a failure.
// The picture file of page number n: the path itself for the first page,
// "-n" before its extension for the others.
std::string PicturePath(const std::string& path, int n) {
  if (n <= 1) return path;
  const size_t dot = path.rfind('.'), slash = path.rfind('/');
  const size_t at =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  return path.substr(0, at) + "-" + std::to_string(n) + path.substr(at);
}

bool RecognisePage(Run& run, const std::string& label, Page& page, int number) {
  if (!SettleResolution(label, run.options.dpi, page)) return false;
  std::vector<std::string> warnings;
  const std::vector<tvkhost::ZoneSpec> zones = ZonesOnPage(run.zones, page.width, page.rows, warnings);
  for (const std::string& w : warnings) PageError(label, "warning: " + w);
  // Without zones the module would read the whole page, which is not what was asked.
  if (zones.empty() && !run.zones.empty()) {
    PageError(label, "no zone lies on the page");
    return false;
  }
  tvkhost::SetZones(zones);
  const int32_t bytesPerRow = page.BytesPerRow();
  PageSize size{page.width * 72.0 / page.xDpi, page.rows * 72.0 / page.yDpi};
  const int xDpi = page.xDpi, yDpi = page.yDpi;
  const bool picture = !run.options.zonePicture.empty();
  Page shown;
  if (picture) shown = page;
  tvkhost::AdoptPage(std::move(page.bits), page.width, page.rows, bytesPerRow, page.xDpi, page.yDpi);
  PageRecords().clear();
  tvkhost::TakeWordsExchanged();  // counted per page
  int32_t stats[6] = {};
  ProgressBegin(label, !run.options.quiet && isatty(STDERR_FILENO));
  const int status = run.module.rec(tvkhost::Image(), tvkhost::LexiconHandle(), stats, ProgressReport,
                                    CopyRecord, run.options.setup ? kTarviskSetupFlag : 0);
  ProgressEnd();
  tvkhost::AdoptPage({}, 0, 0, 0, 0, 0);
  const std::vector<tvkhost::DataFileFailure> failures = tvkhost::TakeDataFileFailures();
  for (const tvkhost::DataFileFailure& f : failures)
    PageError(label, DataFileProblem(run.options.dataDir, f));
  // An aborted page, or one read without a language whose file failed, keeps
  // the text read, and still fails.
  const bool aborted = status == tvk::kErrAborted;
  // A page the image set-up could not turn is read as it stands.
  const bool unturned = status == tvk::kErrPageInParts && !PageRecords().empty();
  if (unturned)
    PageError(label, "the image set-up could not turn the page (status " + std::to_string(status) +
                         "): it is read as it stands");
  if (status != 0 && !aborted && !unturned && failures.empty()) {
    PageError(label, FailureText(status, xDpi, yDpi));
    return false;
  }
  if (aborted)
    PageError(label,
              "recognition aborted: the engine ran out of row spans or memory; "
              "only the text read before the abort is written");
  if (status != 0 && PageRecords().empty()) return false;
  std::string bytes, error;
  if (!PageOutput(run, label, bytes, size)) return false;
  if (!run.out->AddPage(bytes, size, error)) {
    PageError(label, error);
    run.outputFailed = run.options.format != OutputFormat::kHtml;
    return false;
  }
  if (picture && !WriteZonePicture(PicturePath(run.options.zonePicture, number), shown,
                                   ZoneFrames(PageRecords()), error)) {
    PageError(label, error);
    return false;
  }
  if (!run.options.lcsFile.empty()) run.pageRecords.push_back(PageRecords());
  if (run.options.stats) {
    std::fprintf(stderr, "characters %d recognition_s %d total_s %d", stats[0], stats[4], stats[5]);
    // Components set aside as noise or picture are named only when there are any.
    if (stats[1] > 0) std::fprintf(stderr, " noise_components %d", stats[1]);
    // A grey or colour page was made bilevel at this level.
    if (page.threshold >= 0) std::fprintf(stderr, " threshold %d", page.threshold);
    if (!run.options.wordChecksFile.empty())
      std::fprintf(stderr, " words_exchanged %d", tvkhost::TakeWordsExchanged());
    std::fputc('\n', stderr);
  }
  return status == 0;
}

// Every page of the file at path; false when any failed.
bool RecogniseFile(Run& run, const std::string& path) {
  bool allOk = true;
  const ReadResult file = ReadPages(path, [&](int number, Page& page, const ReadResult& read) {
    const std::string label = PageLabel(path, number);
    if (!read.ok) PageError(label, read.error);
    allOk = read.ok && RecognisePage(run, label, page, number) && allOk;
    return !run.outputFailed;
  });
  if (!file.ok) PageError(PageLabel(path, 1), file.error);
  return file.ok && allOk;
}

// The data directory holds what the module reads at start and for the
// chosen languages, as regular files; the reason when it does not.
std::string CheckDataDirectory(const Options& o) {
  if (o.dataDir.size() + 2 > static_cast<size_t>(kHostDataDirectorySize))
    return "--data " + o.dataDir.substr(0, 40) + "...: the path has " + std::to_string(o.dataDir.size()) +
           " bytes; the host takes at most " + std::to_string(kHostDataDirectorySize - 2);
  struct stat st {};
  if (stat(o.dataDir.c_str(), &st) != 0) return o.dataDir + ": no such language data directory";
  if (!S_ISDIR(st.st_mode)) return o.dataDir + ": not a directory";
  const std::string dir = o.dataDir.back() == '/' ? o.dataDir : o.dataDir + "/";
  if (stat((dir + kCharSetTable).c_str(), &st) != 0)
    return dir + kCharSetTable + ": missing from the language data directory";
  if (!S_ISREG(st.st_mode)) return dir + kCharSetTable + ": not a regular file";
  for (int id : o.languages) {
    const std::string file = dir + LanguageFileName(id);
    if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return file + ": not a regular file";
  }
  return {};
}

// Loads the module and starts it; a message and false when one fails.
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
  if (!(error = CheckDataDirectory(o)).empty()) return false;
  if (!run.module.Load(o.modulePath, error)) return false;
  tvkhost::SetDataDirectory(o.dataDir);
  tvkhost::SetLanguages(o.languages);
  if (const int status = run.module.init(); status != 0) {
    error = "the recognition module did not start (status " + std::to_string(status) + "): " + o.dataDir +
            (o.dataDir.back() == '/' ? "" : "/") + kCharSetTable + " is missing or malformed";
    return false;
  }
  return true;
}

// The reason an output file is refused: it is one of the files read.
std::string CheckOutputs(const Options& o) {
  std::vector<std::string> inputs = o.images;
  if (!o.zonesFile.empty()) inputs.push_back(o.zonesFile);
  if (!o.wordChecksFile.empty()) inputs.push_back(o.wordChecksFile);
  for (const std::string* output : {&o.outputFile, &o.lcsFile}) {
    struct stat out {};
    if (output->empty() || stat(output->c_str(), &out) != 0) continue;
    for (const std::string& input : inputs) {
      struct stat in {};
      if (input != "-" && stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return *output + " is also an input; refusing to overwrite it";
    }
  }
  return {};
}

// Writes what the pages left to write; false after reporting a failure.
bool Finish(Run& run) {
  bool ok = true;
  std::string error;
  if (!run.options.lcsFile.empty() && !WriteLcsDump(run.options.lcsFile, run.pageRecords, error)) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    ok = false;
  }
  if (run.outputFailed) return false;
  if (!run.out->Finish(error)) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Page bitmaps are large and come and go once per page: a fixed mapping
  // threshold gives each one back to the system when it is freed, where the
  // C heap's moving threshold would keep them in a growing arena.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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
  std::vector<tvkhost::WordCheck> checks;
  const std::string& checksFile = run->options.wordChecksFile;
  if (!checksFile.empty() && !ReadWordChecks(checksFile, checks, error)) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    return 2;
  }
  tvkhost::SetWordVerification(!checksFile.empty(), checks);
  if (!(error = CheckOutputs(run->options)).empty()) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    return 2;
  }
  if (!Prepare(*run, error)) {
    std::fprintf(stderr, "tarvisk: %s\n", error.c_str());
    return 1;
  }
  run->out = std::make_unique<OutputSink>(run->options.format, run->options.outputFile);
  tvkhost::SetDocumentFormat(EngineFormatCode(run->options.format));
  bool allOk = true;
  for (const std::string& path : run->options.images)
    if (!run->outputFailed) allOk = RecogniseFile(*run, path) && allOk;
  allOk = Finish(*run) && allOk;
  run.reset();  // unloads the module, which stops its engine
  return allOk ? 0 : 1;
}
