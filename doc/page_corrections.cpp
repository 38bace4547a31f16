// Page corrections: the skew shear (identity while the page has no skew),
// the font-change clean-ups (none yet) and the line styles (font 0).
#include "doc/page_corrections.h"

#include "doc/doc_helpers.h"

namespace tvk {

namespace {

constexpr uint32_t kLineStyleBits = kLfUnderlined | kLfItalic | kLfBold;

}  // namespace

void PageDeskewShear(DocPage&) {}

void PageFontChangeDedupe(DocPage&) {}

void ZoneLineStyles(DocZone& zone) {
  if (zone.faFlags & kZfaDone) return;
  for (DocLine* l = ZoneFirstLine(&zone); l; l = ZoneNextLine(l)) {
    l->flags &= ~kLineStyleBits;
    l->dominantFont = 0;
    l->largestFont = 0;
    l->singleFont = 1;
  }
}

void LayoutLineCleanup(DocPage&) {}

}  // namespace tvk
