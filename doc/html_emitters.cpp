// HTML markup emitters. The tags keep the upper-case form of the pages'
// markup; every formatted piece is built whole and then written.
#include "doc/html_emitters.h"

#include <cstdarg>
#include <cstdio>

#include "doc/doc_model.h"
#include "doc/output_buffer.h"

namespace tvk {

namespace {

constexpr const char* kGeneratorAddress = "https://tarvisk.example.org/";
constexpr int kNavCellPercent = 25;

void Put(const std::string& s) { OutPutString(s.c_str()); }

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

std::string Attr(const char* text) { return HtmlEscape(text); }

// A script string's content: backslash escapes for the quotes, the
// backslash and line ends, and '<' so that no "</SCRIPT>" can appear.
std::string ScriptEscape(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    switch (*p) {
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      case '<': out += "\\x3C"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += *p;
    }
  }
  return out;
}

bool Empty(const char* text) { return !text || !*text; }

// The font-size style: inside a table cell for fonts of 9 points or more.
int32_t CellFontSize(int font, int inCell) {
  const int f = font >= 0 && font <= kMaxFontIndex ? font : 0;
  const int16_t size = static_cast<int16_t>(DocFontTable()[f].pointSize);
  return inCell && size >= 9 ? size - size / 5 : 0;
}

void BrowserTest() {
  Put("var isIE4 = (navigator.appName == \"Microsoft Internet Explorer\" &&\n");
  Put("      parseInt(navigator.appVersion) >= 4)\n");
  Put("var isNS5 = (navigator.appName == \"Netscape\" &&\n");
  Put("      parseInt(navigator.appVersion) >= 5)\n");
  Put("var output = \"\"\n");
}

void PutScriptOpen() {
  Put("<SCRIPT type=\"text/JavaScript\">\n");
  Put("<!-- detect if HTML 4.0 browser \n\n");
}

void PutScriptClose() {
  Put("//-->\n");
  Put("</SCRIPT>\n");
}

std::string NavCell(const std::string& inner) {
  return Format("<TD WIDTH=\"%d%%\" ALIGN=\"CENTER\">", kNavCellPercent) + inner + "</TD>\n";
}

std::string NavButton(const std::string& href, const std::string& directory, const char* picture) {
  return NavCell("<A HREF=\"" + href + "\"><IMG SRC=\"" + directory + "/" + picture + "\" border=0></A>");
}

}  // namespace

int32_t UnitsToPoints(int32_t value) { return static_cast<int32_t>(value * 0.28328611898017); }

void OutPutFormat(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  OutPutString(buf);
}

int OutPutString(const char* text) {
  for (const char* p = text; p && *p; ++p) OutPutByte(static_cast<uint8_t>(*p));
  return 0;
}

std::string HtmlEscape(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *p;
    }
  }
  return out;
}

void HtmlPutHtmlOpen() { Put("<HTML>\n"); }
void HtmlPutHtmlClose() { Put("</HTML>\n"); }
void HtmlPutHeadOpen() { Put("<HEAD>\n"); }
void HtmlPutHeadClose() { Put("</HEAD>\n"); }
void HtmlPutTitleOpen() { Put("<TITLE>"); }
void HtmlPutTitleClose() { Put("</TITLE>\n"); }
void HtmlPutBodyOpen() { Put("<BODY bgcolor=\"#FFFFFF\">\n"); }
void HtmlPutBodyClose() { Put("</BODY>\n"); }
void HtmlPutDivClose() { Put("</DIV>\n"); }
void HtmlPutFontClose() { Put("</FONT>\n"); }
void HtmlPutRowClose() { Put("</TR>\n"); }
void HtmlPutTableClose() { Put("</TABLE>\n"); }
void HtmlPutCellClose() { Put("</TD>\n"); }
void HtmlPutCenterOpen() { Put("<CENTER>\n"); }
void HtmlPutCenterClose() { Put("</CENTER>\n"); }
void HtmlPutUnderlineOpen() { Put("<U>\n"); }
void HtmlPutUnderlineClose() { Put("</U>\n"); }
void HtmlPutPageFrameClose() { Put("</TD>\n</TR>\n</TABLE>\n"); }

void HtmlPutHeader(int codePage, const char* directory, const char* styleSheet) {
  Put(Format("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-%d\">\n", codePage));
  Put(std::string("<META name=\"GENERATOR\" content=\"Halvorne Cindervale (TM) ") + kGeneratorAddress +
      "\">\n");
  Put("<LINK REL=STYLESHEET TYPE=\"text/css\" HREF=\"" + Attr(directory) + "/" + Attr(styleSheet) + "\">\n");
}

void HtmlPutDivOpen(int32_t left, int32_t top, int font, int unplaced1, int unplaced2, int inCell) {
  if (inCell || (unplaced1 == 1 && unplaced2 == 1)) {
    const int32_t size = CellFontSize(font, inCell);
    Put(size ? Format("<DIV CLASS=f%d style=\"font-size: %dpt\">\n", font, size)
             : Format("<DIV CLASS=f%d>\n", font));
    return;
  }
  Put(Format("<DIV CLASS=f%d STYLE=\"position:absolute; top: %dpt; left: %dpt\">\n", font, top, left));
}

void HtmlPutFontOpen(int font, int inCell) {
  const int32_t size = CellFontSize(font, inCell);
  Put(size ? Format("<FONT CLASS=f%d style=\"font-size: %dpt\">\n", font, size)
           : Format("<FONT CLASS=f%d>\n", font));
}

void HtmlPutFlowImage(const char* directory, const char* name) {
  Put("\n<IMG SRC=\"" + Attr(directory) + "/" + Attr(name) + ".jpg\">\n");
}

void HtmlPutImage(int32_t top, int32_t left, const char* directory, const char* name, int32_t width,
                  int32_t height) {
  Put(Format("<IMG STYLE=\"position:absolute; top:%dpt; left:%dpt; width:%dpt; height:%dpt\" SRC=\"", top,
             left, width, height) +
      Attr(directory) + "/" + (name ? Attr(name) + ".jpg\">\n" : std::string("unknown.jpg\">\n")));
}

void HtmlPutNavBar(int32_t pageNumber, const char* directory, const char* firstPageDirectory,
                   const char* nextName, const char* previousName, const char* indexName, int flowing,
                   int32_t top, int32_t left) {
  if (Empty(nextName) && Empty(previousName)) return;
  const std::string dir = Attr(directory);
  const std::string blank = NavCell("<IMG SRC=\"" + dir + "/but-blank.gif\">");
  Put(top == 0 ? std::string("<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=0 WIDTH=100>\n")
               : Format("<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=0 WIDTH=100 style=\"position:absolute; "
                        "left:%dpt; top:%dpt\">\n",
                        left, top));
  Put("<TR>" + NavButton(dir + "/" + Attr(indexName), dir, "index.gif"));
  const std::string previousDir = flowing && pageNumber == 2 ? Attr(firstPageDirectory) : dir;
  Put(Empty(previousName) ? blank : NavButton(previousDir + "/" + Attr(previousName), dir, "but-prev.gif"));
  Put(Format("<TD WIDTH=\"%d%%\" ALIGN=\"CENTER\">\n", kNavCellPercent));
  Put(Format("<FONT SIZE=2><P ALIGN=\"CENTER\"><b>%d</b></FONT></TD>\n", pageNumber));
  Put(Empty(nextName) ? blank : NavButton(dir + "/" + Attr(nextName), dir, "but-next.gif"));
  Put("</TR>\n");
  Put("</TABLE>\n");
}

void HtmlRedirectScript(const char* directory, const char* positionedName, const char* anchorName) {
  Put("<A name=\"" + Attr(anchorName) + "\" HREF=\"" + Attr(directory) + "/" + Attr(positionedName) +
      "\" ></A>\n");
  PutScriptOpen();
  BrowserTest();
  Put("if(isIE4 || isNS5)\n");
  Put(std::string("window.location=") + anchorName + ".href\n");
  PutScriptClose();
}

void HtmlFallbackScript(const char* firstPageDirectory, const char* flowingName) {
  PutScriptOpen();
  BrowserTest();
  Put("if(!isIE4 && !isNS5)\n");
  Put("window.location=\"" + ScriptEscape(firstPageDirectory) + "/" + ScriptEscape(flowingName) + "\"\n");
  PutScriptClose();
}

void HtmlPutTableOpen(int bordered, int32_t top, int32_t left, int32_t spacing, int32_t width, int positioned,
                      int withWidth) {
  const char* border = bordered == 1 ? "1" : "0";
  const std::string head =
      Format("<TABLE border=\"%s\" frame=\"border\" rules=\"all\" cellpadding=\"1\" cellspacing=\"%d\"",
             border, spacing);
  if (positioned == 1)
    Put(head + Format(" style=\"position:absolute; left: %dpt; top: %dpt", left, top) +
        (withWidth ? Format("; width:%dpt\">\n", width) : std::string("\">\n")));
  else Put(head + (withWidth ? Format(" style=\"width:%dpt\">\n", width) : std::string(">\n")));
}

void HtmlPutColGroup(int count, const int32_t* widths) {
  Put("<COLGROUP>\n");
  if (count > 1)
    for (int i = 0; i < count; ++i) Put(Format("<COL style=\"width: %dpt\">\n", widths[i]));
  else Put("<COL>\n");
  Put("</COLGROUP>\n");
}

void HtmlPutRowOpen(int32_t height, int plain) {
  Put(plain == 1 ? std::string("<TR>\n") : Format("<TR style=\"height: %dpt\">\n", height));
}

void HtmlPutCellOpen(int32_t columnSpan, int32_t rowSpan, int hAlign, int vAlign, int plain, int32_t width) {
  if (plain == 1) {
    Put(width > 0 ? Format("\n<TD align=\"left\" valign=\"top\" style=\"width:%dpt\">\n", width)
                  : std::string("\n<TD align=\"left\" valign=\"top\">\n"));
    return;
  }
  const char* h = hAlign == 2 ? "center" : hAlign == 3 ? "right" : "left";
  const char* v = vAlign == 2 ? "middle" : "top";
  Put(width > 0
          ? Format("\n<TD COLSPAN=%d ROWSPAN=%d align=\"%s\" valign=\"%s\" style=\"width:%dpt\">\n",
                   columnSpan, rowSpan, h, v, width)
          : Format("\n<TD COLSPAN=%d ROWSPAN=%d align=\"%s\" valign=\"%s\">\n", columnSpan, rowSpan, h, v));
}

void HtmlPutPageFrameOpen(int32_t width) {
  Put(Format("<TABLE style=\"width:%dpt\" border=\"0\" cellspacing=\"0\">\n", width));
  Put("<TR>\n");
  Put(Format("<TD style=\"width:%dpt\" align=\"left\" valign=\"top\">\n", width));
}

void HtmlPutBreaks(int count) {
  for (int i = 1; i < count; ++i) Put("<BR>\n");
}

}  // namespace tvk
