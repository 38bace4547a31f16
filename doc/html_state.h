// The HTML writer's state within one page, shared by its page and zone
// part (html_writer.cpp) and its line part (html_lines.cpp).
#pragma once

#include <cstdint>

#include "doc/doc_model.h"

namespace tvk {

struct HtmlPageState {
  int mode = 0;  // 107..110
  int codePage = 1252;
  bool inTable = false;  // a table of table zones is open
  int tableRow = 0;
  int32_t rowKey = -1;
  bool tableCellOpen = false, groupCellOpen = false, groupCellPending = false;
  int32_t* groupWidths = nullptr;
  int groupColumns = 0;
  int32_t verticalOffset = 0;
  // Lines.
  bool divOpen = false, fontOpen = false, newBlock = true, underlineOpen = false;
  const FontChange* fontCursor = nullptr;
  uint16_t currentFont = 0;
  const InlineMarker* markerCursor = nullptr;
  int32_t lineTop = 0;
  uint8_t replacement = '~';
};

HtmlPageState& HtmlState();
// True on the positioned page (108) outside tables of table zones.
bool HtmlPositioned();
// Closes the FONT and then the DIV where they are open.
void HtmlCloseFontAndDiv();
void HtmlCloseFont();
// Writes every line of the zone from first on, then a line feed.
void HtmlWriteLines(const DocZone& zone, DocLine* first);

}  // namespace tvk
