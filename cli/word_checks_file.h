// Word-check files of the command line: the host's answers to the words the
// module doubts, one a line in UTF-8: "READ CORRECTION" corrects a word read
// as READ, a word alone is accepted as read. Blank lines and lines starting
// with '#' are skipped.
#pragma once

#include <string>
#include <vector>

#include "host/host_control.h"

namespace tvkcli {

// Reads the checks of path. On failure answers false with "path:line:
// reason" (or "path: reason").
bool ReadWordChecks(const std::string& path, std::vector<tvkhost::WordCheck>& checks, std::string& error);

}  // namespace tvkcli
