// The HTML writer's lines: a zone's lines as DIV blocks that end at
// paragraph ends (flowing pages) or one absolutely placed DIV per line
// (the positioned page), with font changes as FONT elements, underlines,
// centred lines, entity escapes and line breaks for wide line spacing.
// A character of another code page than the page's goes out as a
// numeric character reference.
#include <cstdio>

#include "core/prop_tables.h"
#include "doc/code_pages.h"
#include "doc/doc_helpers.h"
#include "doc/html_emitters.h"
#include "doc/html_state.h"
#include "doc/output_buffer.h"

namespace tvk {

namespace {

constexpr int kMaxBreaks = 3;

int LineHeightOf(int font) {
  return DocFontTable()[font >= 0 && font <= kMaxFontIndex ? font : 0].lineHeight;
}

void PutReference(uint16_t unicode) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&#%u;", unicode);
  OutPutString(buf);
}

void HtmlPutChar(const DocZone& zone, uint8_t code) {
  switch (code) {
    case 0x10: OutPutString("!="); return;
    case 0x11: OutPutString("\xAB="); return;
    case 0x12: OutPutString("\xBB="); return;
    default: break;
  }
  if (code < 0x20 || (code >= 0x80 && zone.codePage != HtmlState().codePage))
    return PutReference(CodePageToUnicode(zone.codePage, code));
  OutPutByte(code);
}

void WriteChar(const DocZone& zone, uint8_t code) {
  switch (code) {
    case kCharUnreadable: return HtmlPutChar(zone, HtmlState().replacement);
    case '<': OutPutString("&lt;"); return;
    case '>': OutPutString("&gt;"); return;
    case '&': OutPutString("&amp;"); return;
    default: return HtmlPutChar(zone, code);
  }
}

// The font change in force at character n, when it names another font.
void ApplyFontAt(int32_t n) {
  HtmlPageState& s = HtmlState();
  while (s.fontCursor && s.fontCursor->position <= n) {
    if (s.fontCursor->font != s.currentFont) {
      HtmlCloseFont();
      HtmlPutFontOpen(s.fontCursor->font, s.inTable);
      s.fontOpen = true;
      s.currentFont = s.fontCursor->font;
    }
    s.fontCursor = s.fontCursor->next;
  }
}

// Underline markers standing at k toggle the underline; markers of other
// letters are passed over.
void MarkersAt(int32_t k) {
  HtmlPageState& s = HtmlState();
  while (s.markerCursor && s.markerCursor->position <= k) {
    if (s.markerCursor->position == k && s.markerCursor->letter == 'U') {
      if (s.underlineOpen) HtmlPutUnderlineClose();
      else HtmlPutUnderlineOpen();
      s.underlineOpen = !s.underlineOpen;
    }
    s.markerCursor = s.markerCursor->next;
  }
}

void WriteCharsFromTo(const DocZone& zone, int32_t from, int32_t to) {
  for (int32_t k = from; k <= to && k < zone.charCount; ++k) {
    MarkersAt(k);
    WriteChar(zone, zone.chars[k].code);
  }
}

// The characters before the gap; answers the gap's character position.
int32_t HtmlWriteChars(const DocZone& zone, const WhiteMarkup* gap, int32_t n) {
  ApplyFontAt(n);
  WriteCharsFromTo(zone, n, gap->position - 1);
  return std::max(n, gap->position);
}

bool EndsWithSoftHyphen(const DocLine* line) { return line->markerTail && line->markerTail->letter == 'H'; }

// 1 when a blank must follow the line, 0 when it ends in a soft hyphen.
int HtmlWriteLineText(const DocZone& zone, DocLine* line) {
  HtmlPageState& s = HtmlState();
  if (SettingGet(kSettingRewriteLines) == 0 && (line->flags & kLfWritten)) return 1;
  line->flags |= kLfWritten;
  const bool centre = s.mode != kFormatHtmlFirst + 1 && (line->flags & kLfCentred);
  if (centre) HtmlPutCenterOpen();
  s.markerCursor = line->markerHead;
  int32_t n = std::max(line->firstChar, 0);
  for (const WhiteMarkup* gap = line->gapHead; gap; gap = gap->next) {
    n = HtmlWriteChars(zone, gap, n);
    OutPutByte(' ');
  }
  ApplyFontAt(n);
  WriteCharsFromTo(zone, n, line->lastChar);
  int result = 1;
  if (EndsWithSoftHyphen(line)) {
    if (s.mode == kFormatHtmlFirst + 1) HtmlPutChar(zone, '-');
    else result = 0;
  }
  if (s.underlineOpen) {
    HtmlPutUnderlineClose();
    s.underlineOpen = false;
  }
  if (centre) {
    HtmlCloseFont();
    HtmlPutCenterClose();
  }
  return result;
}

int HtmlLineBreakCount(const DocLine* line) {
  const DocLine* next = ZoneNextLine(line);
  if (!next) return 0;
  const int h = LineHeightOf(line->dominantFont);
  if (h <= 0) return 1;
  const int q = (static_cast<int16_t>(next->baseline - line->baseline) + h / 2) / h;
  const uint16_t u = static_cast<uint16_t>(q);
  return u == 0 ? 1 : u <= kMaxBreaks ? u : kMaxBreaks;
}

void OpenLineDiv(const DocZone& zone, const DocLine* line) {
  HtmlPageState& s = HtmlState();
  const bool positioned = HtmlPositioned();
  const int font = line->attr ? line->dominantFont : line->lineFont;
  const int32_t left = UnitsToPoints(positioned ? zone.textLeft + line->left : line->left);
  const int32_t top = UnitsToPoints(zone.textTop + line->baseline - LineHeightOf(line->dominantFont));
  if (positioned) {
    s.lineTop = s.verticalOffset + top;
    HtmlCloseFontAndDiv();
    HtmlPutDivOpen(left, s.lineTop, font, 0, 0, 0);
  } else if (s.newBlock) {
    HtmlCloseFontAndDiv();
    HtmlPutDivOpen(left, top, font, 1, 1, s.inTable);
  } else {
    return;
  }
  s.divOpen = true;
  s.newBlock = false;
}

}  // namespace

void HtmlCloseFont() {
  HtmlPageState& s = HtmlState();
  if (s.fontOpen) HtmlPutFontClose();
  s.fontOpen = false;
}

void HtmlCloseFontAndDiv() {
  HtmlCloseFont();
  HtmlPageState& s = HtmlState();
  if (s.divOpen) {
    HtmlPutDivClose();
    s.newBlock = true;
  }
  s.divOpen = false;
}

void HtmlWriteLines(const DocZone& zone, DocLine* first) {
  HtmlPageState& s = HtmlState();
  s.newBlock = true;
  if (!first) {
    if (s.inTable) OutPutString("&nbsp;");
    return;
  }
  for (DocLine* line = first; line; line = ZoneNextLine(line)) {
    OpenLineDiv(zone, line);
    const int blank = HtmlWriteLineText(zone, line);
    if (HtmlPositioned() || (line->flags & kLfParagraphEnd)) HtmlCloseFontAndDiv();
    else if (blank) OutPutByte(' ');
    HtmlPutBreaks(HtmlLineBreakCount(line));
  }
  HtmlCloseFontAndDiv();
  OutPutByte('\n');
}

}  // namespace tvk
