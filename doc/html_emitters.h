// The markup emitters of the HTML writer: each writes one tag or fixed
// block through the output buffer. Lengths are already in points. Names
// and titles that come from settings are escaped for the place they go:
// attribute values and text get character references for & < > and ",
// script strings get backslash escapes, so that no setting can end the
// attribute, the element or the script early.
#pragma once

#include <cstdint>
#include <string>

namespace tvk {

// 1/254 inch to points at 3.53 units to the point, truncated toward zero.
int32_t UnitsToPoints(int32_t value);
// Writes each byte of a NUL-terminated string through the output buffer;
// nothing for null.
int OutPutString(const char* text);
// OutPutString of the printf-formatted text (at most 511 bytes).
void OutPutFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// text with & < > " as character references (null: empty).
std::string HtmlEscape(const char* text);

void HtmlPutHtmlOpen();
void HtmlPutHtmlClose();
void HtmlPutHeadOpen();
void HtmlPutHeadClose();
void HtmlPutTitleOpen();
void HtmlPutTitleClose();
void HtmlPutBodyOpen();
void HtmlPutBodyClose();
void HtmlPutDivClose();
void HtmlPutFontClose();
void HtmlPutRowClose();
void HtmlPutTableClose();
void HtmlPutCellClose();
void HtmlPutCenterOpen();
void HtmlPutCenterClose();
void HtmlPutUnderlineOpen();
void HtmlPutUnderlineClose();
void HtmlPutPageFrameClose();

void HtmlPutHeader(int codePage, const char* directory, const char* styleSheet);
// Unplaced (class only) when inCell, or when both unplaced flags are 1;
// otherwise absolutely placed at (top, left).
void HtmlPutDivOpen(int32_t left, int32_t top, int font, int unplaced1, int unplaced2, int inCell);
void HtmlPutFontOpen(int font, int inCell);
void HtmlPutFlowImage(const char* directory, const char* name);
void HtmlPutImage(int32_t top, int32_t left, const char* directory, const char* name, int32_t width,
                  int32_t height);
// Nothing when both names are empty.
void HtmlPutNavBar(int32_t pageNumber, const char* directory, const char* firstPageDirectory,
                   const char* nextName, const char* previousName, const char* indexName, int flowing,
                   int32_t top, int32_t left);
void HtmlRedirectScript(const char* directory, const char* positionedName, const char* anchorName);
void HtmlFallbackScript(const char* firstPageDirectory, const char* flowingName);
void HtmlPutTableOpen(int bordered, int32_t top, int32_t left, int32_t spacing, int32_t width, int positioned,
                      int withWidth);
void HtmlPutColGroup(int count, const int32_t* widths);
void HtmlPutRowOpen(int32_t height, int plain);
// Alignment codes: horizontal 2 center, 3 right, else left; vertical 2
// middle, else top.
void HtmlPutCellOpen(int32_t columnSpan, int32_t rowSpan, int hAlign, int vAlign, int plain, int32_t width);
void HtmlPutPageFrameOpen(int32_t width);
// count - 1 line breaks.
void HtmlPutBreaks(int count);

}  // namespace tvk
