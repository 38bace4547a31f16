// The PDF page content writer (format 104): the page as one content stream
// object and the object holding its length. The caller makes the file
// around them: its pages map y = 0 to the top edge (the content's y values
// run downwards from 0), and its resources name the standard faces /F1 to
// /F12 (Courier, Helvetica, Times; regular, bold, oblique or italic, bold
// oblique or bold italic) in the Windows-1252 encoding.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"

namespace tvk {

// 1/254 inch to points, rounded to the nearest point for positive values.
int32_t PdfToPoints(int32_t x);
// Horizontal scale in percent that draws a word of natural width n into w.
int PdfHScalePercent(int32_t w, int32_t n);
// Writes the current page's content objects; nothing for a page without
// zones or with kSettingPdfUnsure at 3. Objects are numbered on from 1 for the
// life of the engine.
void WritePdf(DocPage& page);

}  // namespace tvk
