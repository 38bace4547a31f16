// The recognised text of a page from its character records, as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "cli/paragraph_ends.h"
#include "module/tarvisk.h"

namespace tvkcli {

// spacesBefore spaces, then the character (host code through the host's
// HostCharToUtf16; U+FFFD when it has none), a line break after each record
// that ends a line, and after the last record; one blank line after each
// line that closes a paragraph, but the last.
std::string PageText(const std::vector<HostCharRecord>& records, const ParagraphEnds& paragraphs);

}  // namespace tvkcli
