// The HTML writer (formats 107 to 110): one page of the document as one
// HTML page, its zones as blocks of lines, table zones as tables, column
// groups as one-row tables (107, 109), pictures as image links, and a
// navigation bar to the neighbouring pages named by the settings from
// kSettingHtmlFolder to kSettingHtmlCaption.
#pragma once

#include "doc/doc_model.h"

namespace tvk {

// Writes the current page in the stored output format (107 to 110).
void WriteHtml(DocPage& page);

}  // namespace tvk
