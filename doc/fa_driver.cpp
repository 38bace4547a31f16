// The formatting driver: page corrections, zone geometry, the paragraph
// reconstruction of every zone, and whether the page's last paragraph ends
// on the page.
#include "doc/fa_driver.h"

#include "core/memory.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/page_corrections.h"
#include "doc/para_list.h"
#include "doc/para_reconstruction.h"
#include "doc/tab_relations.h"
#include "doc/zone_geometry.h"
#include "doc/zone_tab_blocks.h"

namespace tvk {

namespace {

// Takes one page from raw zones to finished paragraphs. FaFinishPage applies the page corrections,
// drops empty zones and settles bounds and geometry; ZonePasses then rebuilds the paragraphs zone
// by zone, and LastParagraph decides from the final zone whether the text ends here. The stages
// pass their results on through flags on the page and zones and through the shared FaStatics. The
// abort bit is polled between stages, and an abort returns at once with the later stages not run.
bool OutputAborted() { return StateWord() & kStOutputAbort; }

// The marked list is a second chain through gap records that also hang on the line's gapHead list,
// so the links are cleared and no record is freed.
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

constexpr int kBottomMarginFar = 762;   // 3 inches
constexpr int kBottomMarginNear = 508;  // 2 inches

void MarkParagraphEnds(DocZone* z) {
  for (ParaNode* n = z->paragraphs; n; n = n->next)
    if (n->cands) n->cands->current->flags |= kLfParagraphEnd;
}

// False when the output abort stopped the zones.
bool ZonePasses(DocPage& page) {
  FaStatics& s = FaPageStatics();
  s.currentZone = nullptr;
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    // Finished zones are skipped, so a second call after an abort goes on with the first
    // unfinished zone.
    if (z->faFlags & kZfaDone) continue;
    if (!ParaProcessZone(z) || OutputAborted()) return false;
    ZoneTabBlockPass(z);
    if (OutputAborted()) return false;
    RelationFinishZone(z);
    if (OutputAborted()) return false;
    // Set only after all three passes, since an abort in between must leave the zone open for
    // another run.
    z->faFlags |= kZfaDone;
    // During the passes of a zone this still names the zone finished before it in this call, or
    // null for the first.
    s.currentZone = z;
    MarkParagraphEnds(z);
  }
  return true;
}

void LastParagraph(DocPage& page) {
  DocZone* z = page.zoneTail;
  FaStatics& s = FaPageStatics();
  // The answer stays 1 on every early return below; only a left-aligned final paragraph can turn
  // it to 0.
  page.lastParagraph = 1;
  if (!z) return;
  const ColumnPiece* piece =
      z->pieces && z->pieces->count ? z->pieces->pieces[z->pieces->count - 1] : nullptr;
  ParaCand* q = nullptr;
  // Leaves the last node that has candidates in q, and on the way gives each such paragraph's
  // current line its id.
  for (ParaNode* n = z->paragraphs; n; n = n->next) {
    if (!n->cands) continue;
    q = n->cands;
    q->current->paragraphId = q->ppd->compid;
  }
  if (!q) return;
  const DocLine* last = q->current;
  // A column piece that starts below the last paragraph line holds the page's final text, so the
  // font comes from there and no margin test is made.
  if (piece && piece->first->ordinal > last->ordinal) {
    s.pvPrimFont = piece->first->dominantFont;
    return;
  }
  s.pvPrimFont = last->dominantFont;
  if (q->ppd->type != kPpdLeftAligned) return;
  // The page-end record's extent: left, top, right, bottom.
  const int margin = page.endValues[3] - page.endValues[1] - page.textBottom;
  const bool confirmed = ParaCandVote(q) == kVoteBreak;
  // A margin of 800 gives 1 whatever the vote, 600 gives 1 unless the vote is a break, and exactly
  // 508 gives 0.
  page.lastParagraph = margin > kBottomMarginFar || (!confirmed && margin > kBottomMarginNear) ? 1 : 0;
  if (page.lastParagraph) q->extended = 0;
}

}  // namespace

void DropEmptyZones(DocPage& page) {
  // Lines and font changes go from every zone without characters, including those that the setting
  // or the zone flags keep in the list below.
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
      // The tail must follow a removal at the end, because LastParagraph starts from it.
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
  // Checked again because DropEmptyZones may have removed the last zone.
  if (!page.zoneHead) {
    page.lastParagraph = 1;
    return;
  }
  ZoneBoundsFromLines(page, true);
  if (geometryOnly) return;
  FaZoneGeometryPass(page);
  // After an abort page.lastParagraph keeps its earlier value.
  if (!ZonePasses(page)) return;
  ProgressEvent(kEvWorkTick);
  if (OutputAborted()) return;
  LastParagraph(page);
}

}  // namespace tvk
