// A whole PDF file around the engine's page contents: header, the engine's
// content and length objects as they came, then per page a stream that
// maps the engine's y axis (0 at the top, downwards negative) onto the page,
// the page objects, the twelve standard fonts the contents name (/F1 to
// /F12), the page tree, the catalog, the cross-reference table and the
// trailer.
#pragma once

#include <string>
#include <vector>

namespace tvkcli {

struct PdfPage {
  std::string contents;  // the engine's objects for the page; empty for a blank page
  double width, height;  // points
};

// The file; empty with error set when a page's objects cannot be read.
std::string PdfFile(const std::vector<PdfPage>& pages, std::string& error);

}  // namespace tvkcli
