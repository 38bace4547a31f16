// The page's two ruling-segment lists: thresholds, insertion with joins,
// removal, and segments made straight from line fragments.
#include "pageprep/rule_segments.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "pageprep/pageprep_services.h"
#include "records/line_seg_limits.h"
#include "tvk/row_span.h"

namespace tvk {

namespace {

// Keeps two singly linked lists of ruling segments, chosen by a segment's orientation, with one
// set of join tolerances for both. RulesSetThresholds empties the lists and sets the tolerances
// that later insertions compare with, so it belongs before a page's first segment. RuleSegmentAdd
// and RuleSegmentAddAt build a record and hand it to RuleSegmentInsert, which swallows the listed
// pieces that the record continues or lies along, then links the grown record at the head. An
// insertion can therefore free records that a caller still points at.
struct RuleList {
  RuleSegment* head = nullptr;
  int count = 0;
};

// The starting tolerances are those of 300 dpi in whole numbers: 300 / 40 = 7 and 300 / 90 = 3.
struct RuleLists {
  RuleList horizontal, vertical;
  int tx = 7, ty = 7, shortPiece = 3;
} g_lists;

// The list is found from the orientation alone, so that field must not change while a segment is
// linked.
RuleList& ListOf(const RuleSegment& s) { return s.orientation ? g_lists.vertical : g_lists.horizontal; }

void ListFree(RuleList& list) {
  while (list.head) {
    RuleSegment* next = list.head->next;
    MemFree(list.head);
    list.head = next;
  }
  list.count = 0;
}

void TakeStart(RuleSegment& s, const RuleSegment& t) {
  s.x1 = t.x1;
  s.y1 = t.y1;
}
void TakeEnd(RuleSegment& s, const RuleSegment& t) {
  s.x2 = t.x2;
  s.y2 = t.y2;
}

// Whether t lies along s closer than the tolerance across the line, with
// their extents overlapping or nearly meeting along it. Along and across
// are columns and rows for a horizontal line, rows and columns for a
// vertical one; (ds, dc) is s's extent along and across, (ms, mc) its middle.
bool LiesAlong(const RuleSegment& s, const RuleSegment& t, bool vertical, int ds, int dc, int ms, int mc) {
  const int s0 = vertical ? s.y1 : s.x1, s1 = vertical ? s.y2 : s.x2;
  const int t0 = vertical ? t.y1 : t.x1, t1 = vertical ? t.y2 : t.x2;
  const int tAcross = vertical ? t.x1 : t.y1;
  const int along = vertical ? g_lists.ty : g_lists.tx, across = vertical ? g_lists.tx : g_lists.ty;
  // A negative overlap is a gap along the line; at 300 dpi pieces up to 13 pixels apart still
  // pass, 14 do not.
  if (std::min(s1, t1) - std::max(s0, t0) <= -2 * along) return false;
  // Carries t's start along s's slope to s's middle, so that sloping pieces compare at one place.
  // With s from (100, 50) to (300, 54) and t starting at (310, 54), at = 54 + (200 - 310) * 4 /
  // 200 = 52, which is s's own middle row. A zero extent along the line has no slope to divide by.
  const int at = ds == 0 ? tAcross : tAcross + (ms - t0) * dc / ds;
  const int hs = RuleSegmentWidth(s) / 2, ht = RuleSegmentWidth(t) / 2;
  // The gap between the facing edges; negative when the strokes overlap.
  const int gap = mc < at ? (at - ht) - (mc + hs) : (mc - hs) - (at + ht);
  return gap < across;
}

}  // namespace

int RuleSegmentWidth(const RuleSegment& s) {
  if (s.gap == 0) return s.thickness;
  // With strokes of 3 and gaps of 4, a triple line is 17 wide and a double one 10.
  if (s.flags & kRuleTriple) return 3 * s.thickness + 2 * s.gap;
  return 2 * s.thickness + s.gap;
}

void RuleSegmentsFree() {
  ListFree(g_lists.horizontal);
  ListFree(g_lists.vertical);
}

void RulesSetThresholds() {
  RuleSegmentsFree();
  // Recognition's resolution: the prepared page's is not yet the current
  // page's when the per-page initialisers run.
  const RecogLimits& limits = RecogLimitsGet();
  const int xr = limits.xResolution > 0 ? limits.xResolution : 300;
  const int yr = limits.yResolution > 0 ? limits.yResolution : 300;
  g_lists.tx = xr / 40;
  g_lists.ty = yr / 40;
  g_lists.shortPiece = yr / 90;
}

int RuleSegmentCountH() { return g_lists.horizontal.count; }
int RuleSegmentCountV() { return g_lists.vertical.count; }
RuleSegment* RuleSegmentFirstH() { return g_lists.horizontal.head; }
RuleSegment* RuleSegmentFirstV() { return g_lists.vertical.head; }
int RuleToleranceX() { return g_lists.tx; }
int RuleToleranceY() { return g_lists.ty; }
int RuleShortPieceLimit() { return g_lists.shortPiece; }

RuleSegment* RuleSegmentNew() { return static_cast<RuleSegment*>(MemCalloc(1, sizeof(RuleSegment))); }

void RuleSegmentRemove(RuleSegment* t) {
  RuleList& list = ListOf(*t);
  // Walks the links themselves, so the head needs no special case; a segment that is not in the
  // list is neither freed nor counted off.
  for (RuleSegment** at = &list.head; *at; at = &(*at)->next) {
    if (*at != t) continue;
    *at = t->next;
    --list.count;
    MemFree(t);
    return;
  }
}

void RuleSegmentInsert(RuleSegment* s) {
  RuleList& list = ListOf(*s);
  const bool vertical = s->orientation != 0;
  // Counts s before it is linked; each join below takes one off through RuleSegmentRemove, so the
  // total comes out right.
  ++list.count;
  const int dy = s->y2 - s->y1, dx = s->x2 - s->x1;
  const int cx = (s->x1 + s->x2) / 2, cy = (s->y1 + s->y2) / 2;
  const int tx2 = 2 * g_lists.tx, ty2 = 2 * g_lists.ty;
  for (RuleSegment* t = list.head; t;) {
    // Saved first, because a join frees t.
    RuleSegment* next = t->next;
    bool joined = true;
    // t ends where s starts, or starts where s ends.
    if (std::abs(t->x2 - s->x1) < tx2 && std::abs(t->y2 - s->y1) < ty2) TakeStart(*s, *t);
    else if (std::abs(t->x1 - s->x2) < tx2 && std::abs(t->y1 - s->y2) < ty2) TakeEnd(*s, *t);
    else if (vertical ? LiesAlong(*s, *t, true, dy, dx, cy, cx) : LiesAlong(*s, *t, false, dx, dy, cx, cy)) {
      const bool before = vertical ? t->y1 < s->y1 : t->x1 < s->x1;
      const bool after = vertical ? t->y2 > s->y2 : t->x2 > s->x2;
      if (before) TakeStart(*s, *t);
      if (after) TakeEnd(*s, *t);
    } else {
      joined = false;
    }
    // Only t's ends live on in s; its thickness, gap, flags and zone id go with it.
    if (joined) RuleSegmentRemove(t);
    t = next;
  }
  const int across = vertical ? std::abs(s->x1 - s->x2) : std::abs(s->y1 - s->y2);
  s->thickness = static_cast<int16_t>(std::min<int>(s->thickness, across + 1));
  s->next = list.head;
  list.head = s;
}

void RuleSegmentAdd(const Fragment* f, int orientation) {
  if (!f) return;
  RuleSegment* s = RuleSegmentNew();
  if (!s) return;
  s->orientation = static_cast<int16_t>(orientation ? 1 : 0);
  s->flags = f->status;
  s->zoneId = static_cast<int16_t>(f->zoneId);
  if (orientation == 0) {
    s->x1 = f->box.left;
    s->x2 = f->box.right;
    // A line falling to the right starts at the bottom of its box.
    const bool falling = f->firstSpan && (f->box.left + f->box.right) / 2 < f->firstSpan->first;
    // The ends are set two rows inside the box: top 50 and bottom 60 give rows 52 and 58, and a
    // thickness of 6.
    s->y1 = static_cast<int16_t>(falling ? f->box.bottom - 2 : f->box.top + 2);
    s->y2 = static_cast<int16_t>(falling ? f->box.top + 2 : f->box.bottom - 2);
    s->thickness = static_cast<int16_t>(std::abs(s->y1 - s->y2));
  } else if (f->firstSpan && f->lastSpan) {
    s->x1 = static_cast<int16_t>((f->firstSpan->first + f->firstSpan->last) / 2);
    s->y1 = f->firstSpan->row;
    s->x2 = static_cast<int16_t>((f->lastSpan->first + f->lastSpan->last) / 2);
    s->y2 = f->lastSpan->row;
    s->thickness = static_cast<int16_t>(std::abs(s->x1 - s->x2));
  } else {
    // Without spans the line runs down the middle of the box, and its thickness stays 0 from the
    // zeroed record.
    s->x1 = s->x2 = static_cast<int16_t>((f->box.left + f->box.right) / 2);
    s->y1 = f->box.top;
    s->y2 = f->box.bottom;
  }
  RuleSegmentInsert(s);
}

void RuleSegmentAddAt(int x0, int y0, int x1, int y1, int thickness, int orientation, int zoneId) {
  RuleSegment* s = RuleSegmentNew();
  if (!s) return;
  // Coordinates must fit 16 bits and come in order along the line, since LiesAlong takes the first
  // end as the lower one.
  s->x1 = static_cast<int16_t>(x0), s->y1 = static_cast<int16_t>(y0);
  s->x2 = static_cast<int16_t>(x1), s->y2 = static_cast<int16_t>(y1);
  s->thickness = static_cast<int16_t>(thickness);
  s->orientation = static_cast<int16_t>(orientation ? 1 : 0);
  s->zoneId = static_cast<int16_t>(zoneId);
  RuleSegmentInsert(s);
}

}  // namespace tvk
