// Advance widths of the standard Type 1 faces the PDF pages name, for the
// horizontal scaling of words.
#pragma once

#include <cstdint>

namespace tvk {

// Columns: Courier, Helvetica, Helvetica-Bold, Times-Roman, Times-Bold,
// Times-Italic, Times-BoldItalic; rows: the code page 1252 codes.
inline constexpr int kPdfWidthColumns = 7;
extern const uint16_t kPdfWidths[kPdfWidthColumns][256];

}  // namespace tvk
