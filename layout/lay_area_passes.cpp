// Picture areas: pieces of one picture merged and grown together on the
// zone side, pictures that a ruled box holds with little text merged into
// its largest, and captions reaching under their picture's full width.
#include <algorithm>
#include <cstdlib>

#include "layout/lay_analyzer.h"
#include "layout/lay_band.h"
#include "layout/zone_access_table.h"

namespace tvk {

namespace {

// Finds pictures that are pieces of one, merges them in the element store and grows their boxes in
// the zone table. AreaPass pairs a picture with a later one that lines up, stands near and has
// nothing between, then lets framed pictures merge, and takes the area statistics last so that
// they reflect the merged set. WidenAreasToColumns reads finished bands, so it can only work once
// their columns are stored. It stretches captions first, then pictures, and stops at an element's
// own extent.
constexpr int32_t kAlignSlack = 36;  // tops or bottoms this far apart are not aligned

}  // namespace

// One shared edge is enough when the shorter picture has room to reach the taller one's other
// edge. With bottoms 500 and 510 and tops 100 and 300, the second picture's extent must start at
// 135 or higher up the page.
bool LayAnalyzer::AreasAligned(const LayAreaElement& a, const LayAreaElement& b) const {
  if (a.Id() == b.Id()) return false;
  const bool bottoms = std::abs(a.Bottom() - b.Bottom()) < kAlignSlack;
  if (bottoms && std::abs(a.Top() - b.Top()) < kAlignSlack) return true;
  if (bottoms)
    return (a.Top() < b.Top() && a.Top() >= b.YExtentStart() - 35) ||
           (a.Top() > b.Top() && b.Top() >= a.YExtentStart() - 35);
  if (std::abs(b.Top() - a.Top()) > 35) return false;
  if (a.Bottom() < b.Bottom() && b.Bottom() <= a.YExtentEnd() + 35) return true;
  if (a.Bottom() <= b.Bottom()) return false;
  return a.Bottom() <= b.YExtentEnd() + 35;
}

bool LayAnalyzer::AreasClose(const LayAreaElement& a, const LayAreaElement& b) const {
  // The gap is signed: pictures that overlap sideways give a negative value and pass.
  return a.Left() >= b.Left() ? a.Left() - b.Right() < 150 : b.Left() - a.Right() < 150;
}

bool LayAnalyzer::AreaGapClear(const LayAreaElement& a, const LayAreaElement& b) const {
  const int32_t top = std::max(a.Top(), b.Top()), bottom = std::min(a.Bottom(), b.Bottom());
  const int32_t gl = std::min(a.Right(), b.Right()), gr = std::max(a.Left(), b.Left());
  const int32_t h = bottom - top + 1;
  if (h < 1) return true;
  const int32_t limit = h * 11 / 100;
  // An element blocks only if it lies wholly between the facing edges and covers 11% of the shared
  // height: of 400 shared, 44 is enough.
  auto blocks = [&](const LayElement& e) {
    return e.Left() >= gl && e.Right() <= gr &&
           std::min(bottom, e.Bottom()) - std::max(top, e.Top()) >= limit;
  };
  for (int i = 0; i < store_.TextCount(); ++i)
    if (blocks(*store_.Text().At(i))) return false;
  for (int i = 0; i < store_.VRuleCount(); ++i)
    if (blocks(*store_.VRules().At(i))) return false;
  return true;
}

bool LayAnalyzer::AreasRelated(int32_t idA, int32_t idB) const {
  const LayAreaElement* a = store_.FindArea(idA, false);
  const LayAreaElement* b = store_.FindArea(idB, false);
  return a && b && AreasAligned(*a, *b) && AreasClose(*a, *b) && AreaGapClear(*a, *b);
}

int32_t LayAnalyzer::OutsidePercent(const LayElement& x, const LayElement& t) {
  // Elements that overlap sideways are compared by width, others by height. A text 400 wide that
  // sticks out 20 on both sides gives 10.
  if (t.Right() >= x.Left() && t.Left() <= x.Right()) {
    const int32_t out = std::max(t.Right() - x.Right(), 0) + std::max(x.Left() - t.Left(), 0);
    return t.Width() == 0 ? 0 : out * 100 / t.Width();
  }
  const int32_t out = std::max(t.Bottom() - x.Bottom(), 0) + std::max(x.Top() - t.Top(), 0);
  return t.Height() == 0 ? 0 : out * 100 / t.Height();
}

bool LayAnalyzer::IsCaptionOf(const LayAreaElement& x, const LayTextElement& t) {
  // The height limit keeps paragraphs from passing as captions: a text 600 wide may be at most 108
  // high.
  return Adjacent(x, t, false) && int64_t{t.Height()} * 100 <= int64_t{t.Width()} * 18 &&
         t.Top() - x.Bottom() <= 25 && OutsidePercent(x, t) < 9;
}

bool LayAnalyzer::CaptionsUnderBoth(const LayAreaElement& a, const LayAreaElement& b) {
  bool ca = false, cb = false;
  for (int i = 0; i < store_.TextCount() && !(ca && cb); ++i) {
    const LayTextElement& t = *store_.Text().At(i);
    // The else keeps one text from counting for both pictures, so a single line running under the
    // two cannot satisfy the test alone.
    if (!ca && IsCaptionOf(a, t)) ca = true;
    else if (!cb && IsCaptionOf(b, t)) cb = true;
  }
  return ca && cb;
}

void LayAnalyzer::GrowAreasTogether(const LayAreaElement& a, const LayAreaElement& b) {
  int32_t aL = a.CachedLeft(), aT = a.CachedTop(), aR = a.CachedRight(), aB = a.CachedBottom();
  int32_t bL = b.CachedLeft(), bT = b.CachedTop(), bR = b.CachedRight(), bB = b.CachedBottom();
  if (bT > aT) bT = std::max(aT, b.YExtentStart());
  else if (bT < aT) aT = std::max(bT, a.YExtentStart());
  if (aB > bB) bB = std::min(aB, b.YExtentEnd());
  // The right-hand picture is pulled to within 25 of the other. With aR 500 and bL 560 it starts
  // at 525, or at 540 if its extent begins there.
  if (aR + 25 < bL) bL = std::max(aR + 25, b.XExtentStart());
  else if (bR + 25 < aL) aL = std::max(bR + 25, a.XExtentStart());
  ZatGrowArea(table_, a.Id(), aL, aT, aR, aB);
  ZatGrowArea(table_, b.Id(), bL, bT, bR, bB);
}

void LayAnalyzer::MergeFramedAreas() {
  for (int i = 0; i < store_.Composites().Count(); ++i) {
    const LayCompositeElement* c = store_.Composites().At(i);
    if (c->LargestAreaId() == 0) continue;
    LayAreaElement* largest = store_.FindArea(c->LargestAreaId(), true);
    if (!largest || !c->IsPictureDominated()) continue;
    for (int j = 0; j < c->AreaIds().Count(); ++j) {
      LayAreaElement* x = store_.FindArea(c->AreaIds().At(j), false);
      if (!x) continue;
      if (x == largest) x->GrowTo(c->Top(), c->Left(), c->Bottom(), c->Right());
      else store_.MergeAreas(largest, x);
    }
  }
}

void LayAnalyzer::AreaPass() {
  Note("AreaPass");
  for (int cursor = 0; LayAreaElement* a = store_.NextArea(cursor, false);) {
    // A crowded page skips only the pairing; framed pictures are still merged and the statistics
    // still taken.
    if (Crowded()) break;
    for (int inner = cursor; LayAreaElement* b = store_.NextArea(inner, false);) {
      if (!AreasRelated(a->Id(), b->Id())) continue;
      // Two captions mean two pictures: they stay separate but are still grown towards each other.
      // After a merge b is still read below, so its object must outlive MergeAreas.
      if (!CaptionsUnderBoth(*a, *b)) store_.MergeAreas(a, b);
      GrowAreasTogether(*a, *b);
      break;
    }
  }
  MergeFramedAreas();
  StatsFromAreas();
}

void LayAnalyzer::ExtendCaptionsLeft() {
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* e = store_.Text().At(i);
    if (e->Kind() != kLekCellIndexed || !e->TableRef()) continue;
    const LayAreaElement* a = store_.FindArea(e->TableRef()->index, true);
    if (a && e->XExtentStart() < e->Left() && e->Bottom() > a->Bottom() && a->Left() < e->Left())
      store_.MoveLeftEdge(e, std::max(e->XExtentStart(), a->Left()));
  }
}

// A picture reaching more than 40 into a column of a band it crosses is
// widened on the zone side to that column's edge (within its extent).
void LayAnalyzer::WidenAreasToColumns() {
  Note("WidenAreasToColumns");
  if (Crowded()) return;
  ExtendCaptionsLeft();
  for (int32_t b = 0; const LayBand* band = Band(b); ++b) {
    if (band->ColumnCount() < 1) continue;
    // A picture must reach at least 30 into the band to count as crossing it.
    const int32_t lo = band->Top() + 30, hi = std::max(band->Bottom() - 30, 0);
    for (int cursor = 0; const LayAreaElement* a = store_.NextArea(cursor, true);) {
      if (a->CachedTop() > hi || a->CachedBottom() < lo) continue;
      const int32_t l = a->CachedLeft(), r = a->CachedRight(), xs = a->CachedXStart(), xe = a->CachedXEnd();
      for (int32_t c = 0; c < band->ColumnCount(); ++c) {
        const int32_t cs = band->Columns()[2 * c], ce = band->Columns()[2 * c + 1];
        // With a column from 200 to 900, a picture starting at 300 and an extent from 150, the
        // left edge goes to 200. A picture over two columns can take its left edge from one and
        // its right from the other.
        if (cs < l && xs < l && l <= ce - 40) ZatExtendAreaLeft(table_, a->Id(), std::max(cs, xs));
        if (r < ce && r < xe && cs + 40 <= r) ZatExtendAreaRight(table_, a->Id(), std::min(ce, xe));
      }
    }
  }
}

}  // namespace tvk
