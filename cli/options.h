// Command-line options of tarvisk and their parser.
#pragma once

#include <string>
#include <vector>

#include "cli/document_output.h"

namespace tvkcli {

struct Options {
  std::string modulePath;  // empty: found next to the executable
  std::string dataDir;     // empty: found next to the executable
  int dpi = 300;           // resolution of pages that carry none
  std::vector<int> languages{0};
  std::string zonesFile;
  std::string wordChecksFile;  // --check-words: the host verifies doubtful words
  std::string outputFile;      // empty: standard output
  OutputFormat format = OutputFormat::kText;
  std::string lcsFile;
  std::string zonePicture;  // --show-zones: PNG of the zones read
  bool stats = false;
  bool quiet = false;
  bool setup = true;  // the module's image set-up (dark page, orientation, deskew)
  bool help = false;
  bool version = false;
  std::vector<std::string> images;
};

// Parses argv into options. Answers an empty string on success, otherwise a
// usage error message (without program name).
std::string ParseOptions(int argc, char** argv, Options& options);

// The --help text.
std::string UsageText();

}  // namespace tvkcli
