// Where the pages' output goes: the recognised text or the engine's
// document in the chosen format, to standard output or to a file that is
// written whole under a temporary name and then renamed, so that a failed
// run never leaves a half-written file. PostScript, PDF, PLYX and text hold
// every page of the run in one output; HTML holds one page per file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/pdf_file.h"

namespace tvkcli {

enum class OutputFormat { kText, kPlyx, kPostScript, kHtml, kPdf };

// The format named on the command line; false for an unknown name.
bool OutputFormatFromName(const std::string& name, OutputFormat& format);
// The engine's output format code of the format. Text comes from the
// character records; the engine writes its page as PLYX with paragraph
// records (4) for the paragraph ends.
int EngineFormatCode(OutputFormat format);
const char* OutputFormatName(OutputFormat format);

// Page size in points, for the PDF page the content is placed on.
struct PageSize {
  double width, height;
};

class OutputSink {
 public:
  // path empty: standard output.
  OutputSink(OutputFormat format, std::string path) : format_(format), path_(std::move(path)) {}
  // Adds one page's bytes; false with the reason when they cannot be kept.
  bool AddPage(const std::string& bytes, const PageSize& size, std::string& error);
  // Writes what is held; false with the reason.
  bool Finish(std::string& error);

 private:
  // The file of page number (1-based) of a one-page-per-file format.
  std::string PageFileName(int page) const;
  bool WriteOut(const std::string& bytes, std::string& error);

  OutputFormat format_;
  std::string path_;
  std::string held_;  // what the output file gets at the end
  std::vector<PdfPage> pdfPages_;
  int pages_ = 0;
};

// Writes bytes to path through a temporary file in the same folder that is
// renamed over path; on failure nothing is left and error says why. A path
// that names a device or a pipe is written in place.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace tvkcli
