// Page corrections: the skew shear of the page's tables, rules and picture
// areas, the font-change clean-ups (none yet) and the line styles (font 0).
#include "doc/page_corrections.h"

#include <algorithm>

#include "doc/doc_helpers.h"

namespace tvk {

namespace {

// Takes skew out of a page by moving x positions in proportion to their y, and resets line fonts
// and styles to plain font 0. PageDeskewShear derives one denominator from the page's slope and
// the shear recorded in its rotation field, then passes it through ShearX for the page box,
// tables, rules and areas. ZoneLineStyles is independent of that and works on the lines of a
// single zone.
constexpr uint32_t kLineStyleBits = kLfUnderlined | kLfItalic | kLfBold;
constexpr int kNoShear = 3810;

int16_t Sheared(int d, int x, int y) { return static_cast<int16_t>(ShearX(d, x, y)); }

void TableShear(DocTable& t, int d) {
  const int middle = (t.box[kTableTop] + t.box[kTableBottom]) / 2;
  t.box[kTableLeft] = static_cast<uint16_t>(ShearX(d, t.box[kTableLeft], middle));
  t.box[kTableRight] = static_cast<uint16_t>(ShearX(d, t.box[kTableRight], middle));
  for (int i = 0; t.columns && i <= t.columnCount; ++i) t.columns[i] = ShearX(d, t.columns[i], middle);
}

void AreaShear(DocArea& a, int d) {
  const int middle = (a.top + a.bottom) / 2;
  a.left = Sheared(d, a.left, middle);
  a.right = Sheared(d, a.right, middle);
  a.workLeft = Sheared(d, a.workLeft, middle);
  a.workRight = Sheared(d, a.workRight, middle);
}

}  // namespace

int ShearX(int d, int x, int y) {
  // Adding d / 2 rounds the quotient: d = 100 and y = 260 give 310 / 100 = 3, so x = 500 becomes
  // 503.
  if (d > -kNoShear && d < kNoShear && d != 0) return std::max(0, x + (y + d / 2) / d);
  return std::max(x, 0);
}

void PageDeskewShear(DocPage& page) {
  const int s = static_cast<int16_t>(page.slope);
  const int applied = static_cast<int16_t>(page.rotation);
  const int d = s + FaScalePercent(applied, 0, s, (s > 0 ? kNoShear : -kNoShear) - s);
  page.boxLeft = Sheared(d, page.boxLeft, page.boxTop);
  page.boxRight = Sheared(d, page.boxRight, page.boxBottom);
  for (DocTable* t = page.tableHead; t; t = t->next) TableShear(*t, d);
  for (DocRule* r = page.ruleHead; r; r = r->next) r->xCentre = Sheared(d, r->xCentre, r->yCentre);
  for (DocArea* a = page.areaHead; a; a = a->next) AreaShear(*a, d);
  // The shear is applied once: a second run shears by the no-shear value.
  if (d > -kNoShear && d < kNoShear && d != 0) page.rotation = static_cast<uint16_t>(s);
}

void PageFontChangeDedupe(DocPage&) {}

void ZoneLineStyles(DocZone& zone) {
  // A zone already marked done keeps the fonts and flags it has.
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
