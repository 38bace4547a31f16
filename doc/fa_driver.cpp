// The formatting driver. The paragraph passes of each zone are not built
// yet: a zone is only marked done, and the writer makes one paragraph per
// line on the way. With no paragraph left open, the page's last paragraph
// ends on the page.
#include "doc/fa_driver.h"

#include "core/memory.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/page_corrections.h"
#include "doc/zone_geometry.h"

namespace tvk {

namespace {

bool OutputAborted() { return StateWord() & kStOutputAbort; }

void ClearMarkedGaps(DocPage& page) {
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    for (DocLine* l = z->lineHead; l; l = l->next) {
      for (WhiteMarkup* g = l->markedGaps; g;) {
        WhiteMarkup* next = g->markedNext;
        g->markedNext = nullptr;
        g = next;
      }
      l->markedGaps = nullptr;
    }
  }
}

void ZonePassesDone(DocPage& page) {
  FaStatics& s = FaPageStatics();
  s.currentZone = nullptr;
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    if (z->faFlags & kZfaDone) continue;
    z->faFlags |= kZfaDone;
    s.currentZone = z;
  }
}

}  // namespace

void DropEmptyZones(DocPage& page) {
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    if (z->chars) continue;
    for (DocLine* l = z->lineHead; l;) {
      DocLine* next = l->next;
      DocLineFree(l);
      l = next;
    }
    z->lineHead = z->lineTail = nullptr;
    for (FontChange* c = z->fontHead; c;) {
      FontChange* next = c->next;
      MemFree(c);
      c = next;
    }
    z->fontHead = z->fontTail = nullptr;
    z->charCount = z->charCapacity = 0;
  }
  if (SettingGet(kSettingKeepEmptyZones) == 1) return;
  DocZone* prev = nullptr;
  for (DocZone* z = page.zoneHead; z;) {
    DocZone* next = z->next;
    if (!z->chars && !(z->flags & (kZfTableMember | kZfRecognised))) {
      (prev ? prev->next : page.zoneHead) = next;
      if (page.zoneTail == z) page.zoneTail = prev;
      DocZoneFree(z);
    } else {
      prev = z;
    }
    z = next;
  }
}

void FaFinishPage(DocPage& page, bool geometryOnly) {
  ProgressEvent(kEvWorkTick);
  if (OutputAborted() || page.orientation == 0) return;
  if (!page.zoneHead) {
    page.lastParagraph = 1;
    return;
  }
  if (SettingGet(kSettingHeadersFirst) == 1) page.flags |= kPfHeadersFirst;
  page.flags |= kPfFormatted;
  if (!geometryOnly) PageDeskewShear(page);
  if (page.layoutMode == 1) PageFontChangeDedupe(page);
  for (DocZone* z = page.zoneHead; z; z = z->next) ZoneLineStyles(*z);
  if (page.layoutMode != 1) DropEmptyZones(page);
  ClearMarkedGaps(page);
  if (page.layoutMode == 1) LayoutLineCleanup(page);
  if (!page.zoneHead) {
    page.lastParagraph = 1;
    return;
  }
  ZoneBoundsFromLines(page, true);
  if (geometryOnly) return;
  FaZoneGeometryPass(page);
  ZonePassesDone(page);
  ProgressEvent(kEvWorkTick);
  if (OutputAborted()) return;
  page.lastParagraph = 1;
}

}  // namespace tvk
