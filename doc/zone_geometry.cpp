// Zone bounds, obstacles, drop capitals, page extents and the move to
// zone-relative coordinates. All values are 1/254 inch; -2 (unset) values
// do not grow an extent.
#include "doc/zone_geometry.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "doc/doc_helpers.h"
#include "doc/zone_merge.h"

namespace tvk {

namespace {

// Derives each zone's text box from its lines, marks lines that stand beside or around an
// obstacle, sums up the page's extents and finally shifts the lines to zone-relative coordinates.
// FaZoneGeometryPass runs these steps in that order over the page's zone list, each step reading
// the boxes the earlier ones stored. Obstacles and page extents need page coordinates, so they
// come before PageMakeZoneRelative, which takes effect once per page. Extents start as unset and
// widen through Grow, which passes over unset values. ZoneBoundsFromLines can also be called
// alone, to store the text boxes as the given boxes.
constexpr int kObstacleReach = 400;
// The unit of 1/254 inch equals 0.1 mm, so this is 8 mm and the two limits below are 1 mm.
constexpr int kRunNear = 80;
constexpr int kDropCapNear = 10;
constexpr int kIndentNear = 10;

// The order left, right, top, bottom matters, since the boxes are built by position; a table's box
// array has the same order.
struct Bounds {
  int left, right, top, bottom;
};

// Values come from 32-bit and from 16-bit fields, so both unset constants are tested.
bool Unset(int v) { return v == kUnsetI32 || v == kUnsetI16; }

// A font index outside the table falls back to the size of font 0.
int PointSizeOf(int font) {
  return font >= 0 && font <= kMaxFontIndex ? DocFontTable()[font].pointSize : DocFontTable()[0].pointSize;
}

Bounds ComputedBox(const DocZone& z) { return Bounds{z.textLeft, z.textRight, z.textTop, z.textBottom}; }

void SetComputedFromGiven(DocZone& z) {
  z.textLeft = static_cast<int16_t>(z.boxLeft);
  z.textRight = static_cast<int16_t>(z.boxRight);
  z.textTop = static_cast<int16_t>(z.boxTop);
  z.textBottom = static_cast<int16_t>(z.boxBottom);
}

// Starting from unset, (30, 90) gives 30 to 90, and (20, 70) then gives 20 to 90. Without the
// first test an unset -2 would win as the lowest value.
void Grow(int& lo, int& hi, int a, int b) {
  if (Unset(a) || Unset(b)) return;
  if (Unset(lo) || a < lo) lo = a;
  if (Unset(hi) || b > hi) hi = b;
}

void BoundsOfZone(DocPage& page, DocZone& z, bool writeBack) {
  // A recognised table zone followed by a zone with a table takes over that table's box as its
  // given box.
  if ((z.flags & kZfRecognised) && z.next && z.next->table) {
    const DocTable& t = *z.next->table;
    z.boxLeft = t.box[0];
    z.boxRight = t.box[1];
    z.boxTop = t.box[2];
    z.boxBottom = t.box[3];
  }
  const DocLine* first = ZoneFirstLine(&z);
  if (!first) {
    // Without a line to measure, a zone with no characters takes its given box; one that has
    // characters keeps its present text box.
    if (!z.chars) SetComputedFromGiven(z);
    return;
  }
  // The top is the first baseline less the ascent of that line's main font, held at 0: a baseline
  // of 30 with an ascent of 35 gives 0.
  const int top = std::max(0, first->baseline - FontAscentFromSize(PointSizeOf(first->dominantFont)));
  int textLo = kUnsetI32, textHi = kUnsetI32, otherLo = kUnsetI32, otherHi = kUnsetI32;
  const DocLine* last = first;
  for (const DocLine* l = first; l; l = ZoneNextLine(l)) {
    last = l;
    // Lines with this flag are measured apart, so that they widen the text box but not
    // leftmostStart and largestEnd. With ordinary lines at 100 to 300 and flagged ones at 60 to
    // 250, the start stays 100 and the box becomes 60 to 300.
    if (l->flags & kLfSecondExtent) {
      Grow(otherLo, otherHi, l->left, l->right);
      continue;
    }
    Grow(textLo, textHi, l->left, l->right);
    // A leader counts as text over its own width. A plain gap passes its edges crosswise, because
    // text resumes at its right edge and ends at its left: inside a line from 100 to 300, a gap
    // from 150 to 170 changes nothing.
    for (const WhiteMarkup* g = l->gapHead; g; g = g->next) {
      if (g->leader[0] != 0) Grow(textLo, textHi, g->leaderLeft, g->leaderRight);
      else Grow(textLo, textHi, g->right, g->left);
    }
  }
  const int bottom = last->baseline + FontDescentFromSize(PointSizeOf(last->dominantFont));
  // A zone made up of flagged lines alone uses their extent for both purposes.
  const int extLeft = Unset(textLo) ? otherLo : textLo;
  const int extRight = Unset(textHi) ? otherHi : textHi;
  z.leftmostStart = static_cast<int16_t>(extLeft);
  z.largestEnd = static_cast<int16_t>(extRight);
  z.textLeft = static_cast<int16_t>(Unset(otherLo) ? extLeft : std::min(extLeft, otherLo));
  z.textRight = static_cast<int16_t>(Unset(otherHi) ? extRight : std::max(extRight, otherHi));
  z.textTop = static_cast<int16_t>(top);
  z.textBottom = static_cast<int16_t>(bottom);
  if (Unset(page.textRight) || z.textRight > page.textRight) page.textRight = z.textRight;
  // Mode 1 overrides the measured values with the given box.
  if (z.mode == 1) {
    SetComputedFromGiven(z);
    z.leftmostStart = static_cast<int16_t>(z.boxLeft);
    z.largestEnd = static_cast<int16_t>(z.boxRight);
  } else if (writeBack && !(z.flags & kZfTableMember)) {
    z.boxLeft = z.textLeft;
    z.boxRight = z.textRight;
    z.boxTop = z.textTop;
    z.boxBottom = z.textBottom;
  }
}

bool Stackable(const DocZone* z) {
  return (z->layoutKind == 1 || z->layoutKind == 4) && !(z->flags & (kZfTableMember | kZfRecognised));
}

// Merges a run of zones stacked one under the next: neighbours in pairs,
// then the results in pairs, so that each line moves a few times, not once
// per zone of the run. A round without a merge ends it.
void MergeRun(std::vector<DocZone*> run) {
  // Five zones A to E become AB, CD, E, then ABCD, E, then ABCDE. After a failed merge both zones
  // stay in the list, in order, and may pair differently in the next round.
  for (bool merged = true; run.size() > 1 && merged;) {
    merged = false;
    std::vector<DocZone*> next;
    for (size_t i = 0; i < run.size(); i += 2) {
      next.push_back(run[i]);
      if (i + 1 == run.size()) continue;
      if (ZoneMergeZones(run[i], run[i + 1]) == 0) merged = true;
      else next.push_back(run[i + 1]);
    }
    run = std::move(next);
  }
}

// Joins each body zone with the zones stacked under it in its column while
// the joined box stays within 130 % of the column width, taken at the last
// group start with column pairs (no merge before the first).
void ZoneMergeStacked(DocPage& page) {
  int width = -1;
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    if ((z->flags & kZfGroupStart) && z->pairs && z->pairCount > 0) {
      // The width comes from the group start's own column and holds until the next group start
      // with pairs.
      const int k = std::clamp<int>(z->columnIndex, 0, z->pairCount - 1);
      width = z->pairs[2 * k + 1] - z->pairs[2 * k];
    }
    if (width <= 0 || !Stackable(z)) continue;
    std::vector<DocZone*> run{z};
    int left = z->textLeft, right = z->textRight, bottom = z->textBottom;
    for (DocZone* n = z->next; n; n = n->next) {
      if ((n->flags & kZfGroupStart) || !Stackable(n) || n->columnIndex != z->columnIndex) break;
      // The next zone has to begin strictly below everything joined so far.
      if (!(bottom < n->textTop)) break;
      const int lo = std::min<int>(left, n->textLeft), hi = std::max<int>(right, n->textRight);
      // Compared in whole numbers: with a column width of 200 the joined box may be up to 260
      // wide. The test comes before the box is updated, so a rejected zone leaves no trace in it.
      if ((hi - lo) * 10 > width * 13) break;
      left = lo, right = hi, bottom = std::max<int>(bottom, n->textBottom);
      run.push_back(n);
    }
    // z is the first zone of the run and survives the merges, so the outer loop can continue from
    // its next link.
    MergeRun(std::move(run));
  }
}

// Narrows each column pair of a group start to the zones of its column.
void ZoneColumnsFromCells(DocPage& page) {
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    if (!(z->flags & kZfGroupStart) || (z->layoutKind != 1 && z->layoutKind != 4) || !z->pairs) continue;
    for (int k = 0; k < z->pairCount; ++k) {
      DocZone* run = z->next;
      while (run && run->columnIndex != k && !(run->flags & kZfGroupStart)) run = run->next;
      int lo = kUnsetI32, hi = kUnsetI32;
      bool inside = run && run->columnIndex == k;
      for (DocZone* m = run; inside && m && m->columnIndex == k; m = m->next) {
        // One zone reaching outside the pair is enough to leave the pair unchanged. Otherwise a
        // pair of 100 to 500 with zones at 120 to 480 and 110 to 450 becomes 110 to 480.
        if (m->textLeft < z->pairs[2 * k] || m->textRight > z->pairs[2 * k + 1]) inside = false;
        Grow(lo, hi, m->textLeft, m->textRight);
      }
      if (inside && !Unset(lo)) {
        z->pairs[2 * k] = lo;
        z->pairs[2 * k + 1] = hi;
      }
    }
  }
}

// Marks the lines beside an obstacle on one side, with the lines next to
// them whose edges stay near.
void MarkObstacle(const Bounds& b, DocZone& z, bool left) {
  z.faFlags |= left ? kZfaLeftObstacle : kZfaRightObstacle;
  const uint32_t flag = left ? kLfObstacleLeft : kLfObstacleRight;
  // The edge that faces the obstacle; its steps from line to line decide how far a run extends.
  auto edge = [left](const DocLine* l) { return left ? l->left : l->right; };
  bool inRun = false;
  const DocLine* prev = nullptr;
  for (DocLine* l = z.lineHead; l; prev = l, l = l->next) {
    bool inside = l->baseline > b.top && l->baseline < b.bottom;
    // On the right side a line that reaches the obstacle's left edge is not counted as beside it.
    if (!left && l->right >= b.left) inside = false;
    if (inside) {
      if (!inRun) {
        // At the first line of a run the mark also spreads upwards, as long as each edge is less
        // than 80 from the one below it. With edges 150, 300 and a first line at 310, the line at
        // 300 is marked and the one at 150 is not.
        for (DocLine* back = l->prev; back && std::abs(edge(back) - edge(back->next)) < kRunNear;
             back = back->prev)
          back->flags |= flag;
      }
      l->flags |= flag;
      inRun = true;
    } else if (inRun && prev && std::abs(edge(l) - edge(prev)) < kRunNear) {
      // Below the obstacle the run goes on in the same way, and a larger step ends it.
      l->flags |= flag;
    } else {
      inRun = false;
    }
  }
}

void TestObstacle(const Bounds& b, DocZone& z) {
  const Bounds c = ComputedBox(z);
  const bool vertical = (b.top > c.top && b.top < c.bottom) ||
                        (b.bottom > c.top && b.bottom < c.bottom && b.top < c.top) ||
                        (b.top > c.top && b.bottom > c.bottom);
  // A left obstacle starts left of the zone and reaches past its left edge; the next test does the
  // same for the right edge.
  if (vertical && b.right > c.left && c.left > b.left) MarkObstacle(b, z, true);
  if (vertical && b.right > c.right && c.right > b.left) MarkObstacle(b, z, false);
  // An interruption lies within the zone's height and comes within 400 of both sides. In a zone
  // from 100 to 1900, an obstacle from 450 to 1550 qualifies, since 450 < 500 and 1550 > 1500.
  if (!(b.top > c.top && b.bottom < c.bottom && b.right > c.right - kObstacleReach &&
        b.left < c.left + kObstacleReach && ZoneFirstVisibleLine(&z)))
    return;
  for (DocLine* l = z.lineHead; l && l->next; l = l->next) {
    DocLine* n = l->next;
    const int lo = std::min(l->baseline, n->baseline), hi = std::max(l->baseline, n->baseline);
    // Two neighbouring lines are affected when an edge of the obstacle falls between their
    // baselines or when both baselines lie within its height.
    const bool across =
        (b.top > lo && b.top < hi) || (b.bottom > lo && b.bottom < hi) ||
        (l->baseline > b.top && l->baseline < b.bottom && n->baseline > b.top && n->baseline < b.bottom);
    if (!across) continue;
    l->flags |= kLfBeforeInterruption;
    n->flags |= kLfAfterInterruption;
    l->obstacleHeight = n->obstacleHeight = static_cast<uint16_t>(b.bottom - b.top);
    z.faFlags |= kZfaInterruption;
  }
}

void DropCapitals(DocZone& z) {
  for (DocLine* l = z.lineHead; l; l = l->next) {
    // The line attribute carries the box of the drop capital and receives the number of lines
    // beside it.
    DocLineAttr* cap = l->attr;
    if (!cap) continue;
    DocLine* n = ZoneNextLine(l);
    if (!n) {
      cap->lineCount = 1;
      continue;
    }
    n->flags |= kLfObstacleLeft;
    cap->lineCount = 2;
    if (n->left > cap->right && n->baseline > cap->top && n->baseline < cap->bottom) {
      // Counts on while the lines start within 10 of the first line beside the capital: with left
      // edges 140, 142, 139 and 100 after the capital's line, the count ends at 4.
      for (DocLine* m = ZoneNextLine(n); m && std::abs(m->left - n->left) < kDropCapNear;
           m = ZoneNextLine(m)) {
        m->flags |= kLfObstacleLeft;
        ++cap->lineCount;
      }
    }
  }
}

void ObstaclePass(DocPage& page) {
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    for (const DocArea* a = page.areaHead; a; a = a->next)
      TestObstacle(Bounds{a->workLeft, a->workRight, a->workTop, a->workBottom}, *z);
    // The zone itself is in this list, but the strict comparisons in TestObstacle keep it from
    // being its own obstacle.
    for (const DocZone* o = page.zoneHead; o; o = o->next) TestObstacle(ComputedBox(*o), *z);
  }
  for (DocZone* z = page.zoneHead; z; z = z->next) DropCapitals(*z);
}

void GrowBox(int16_t& left, int16_t& right, int16_t& top, int16_t& bottom, const Bounds& b) {
  // Grow takes int references, so the 16-bit fields are widened here and stored back afterwards.
  int l = left, r = right, t = top, bo = bottom;
  Grow(l, r, b.left, b.right);
  Grow(t, bo, b.top, b.bottom);
  left = static_cast<int16_t>(l), right = static_cast<int16_t>(r), top = static_cast<int16_t>(t),
  bottom = static_cast<int16_t>(bo);
}

void Extent(const DocPage& page, int16_t& top, int16_t& bottom, bool (*want)(const DocZone&), bool useBottom,
            bool useTop) {
  int lo = kUnsetI32, hi = kUnsetI32;
  for (const DocZone* z = page.zoneHead; z; z = z->next)
    if (want(*z)) Grow(lo, hi, z->textTop, z->textBottom);
  // When no zone matches, the result is -1 rather than the unset value. The two switches select
  // which of the outputs is written at all.
  if (useTop) top = static_cast<int16_t>(Unset(lo) ? -1 : lo);
  if (useBottom) bottom = static_cast<int16_t>(Unset(hi) ? -1 : hi);
}

void PageExtents(DocPage& page) {
  // The extents are seeded afresh, because Grow only widens and would keep values from an earlier
  // run.
  const DocZone* withChars = page.zoneHead;
  while (withChars && !withChars->chars) withChars = withChars->next;
  if (withChars) {
    page.textLeft = withChars->textLeft, page.textRight = withChars->textRight;
    page.textTop = withChars->textTop, page.textBottom = withChars->textBottom;
  } else {
    page.textLeft = page.boxLeft, page.textRight = page.boxRight;
    page.textTop = page.boxTop, page.textBottom = page.boxBottom;
  }
  for (const DocZone* z = page.zoneHead; z; z = z->next)
    GrowBox(page.textLeft, page.textRight, page.textTop, page.textBottom, ComputedBox(*z));
  if (const DocArea* a = page.areaHead) {
    page.areasLeft = a->workLeft, page.areasRight = a->workRight;
    page.areasTop = a->workTop, page.areasBottom = a->workBottom;
  } else {
    page.areasLeft = page.areasRight = page.areasTop = page.areasBottom = -1;
  }
  // Taken before the areas widen the text extents further down, so the table extents cover text
  // and tables but no areas.
  page.tableLeft = page.textLeft;
  page.tableRight = page.textRight;
  for (const DocZone* z = page.zoneHead; z; z = z->next) {
    if (!(z->flags & kZfTableMember) || !z->table) continue;
    int lo = page.tableLeft, hi = page.tableRight;
    Grow(lo, hi, z->table->box[0], z->table->box[1]);
    page.tableLeft = static_cast<int16_t>(lo), page.tableRight = static_cast<int16_t>(hi);
  }
  int16_t unused = 0;
  Extent(
      page, page.zonesTop, page.zonesBottom, [](const DocZone&) { return true; }, true, true);
  Extent(
      page, page.bodyTop, page.bodyBottom,
      [](const DocZone& z) { return z.layoutKind == 1 || z.layoutKind == 4; }, true, true);
  // Kinds 5 to 7 supply only the header's top and kinds 8 to 10 only the footer's bottom.
  Extent(
      page, page.headerTop, unused, [](const DocZone& z) { return z.layoutKind >= 5 && z.layoutKind <= 7; },
      false, true);
  Extent(
      page, unused, page.footerBottom,
      [](const DocZone& z) { return z.layoutKind >= 8 && z.layoutKind <= 10; }, true, false);
  for (const DocArea* a = page.areaHead; a; a = a->next) {
    const Bounds b{a->workLeft, a->workRight, a->workTop, a->workBottom};
    GrowBox(page.areasLeft, page.areasRight, page.areasTop, page.areasBottom, b);
    GrowBox(page.textLeft, page.textRight, page.textTop, page.textBottom, b);
  }
}

void RelativeLines(DocZone& z) {
  int x0 = z.textLeft;
  // The origin is the leftmost of the zone's text edge and its lines; lines without characters or
  // with a negative left do not move it.
  for (const DocLine* l = z.lineHead; l; l = l->next)
    if (l->firstChar >= 0 && l->left >= 0 && l->left < x0) x0 = l->left;
  z.textLeft = static_cast<int16_t>(x0);
  const DocLine* prev = nullptr;
  for (DocLine* l = z.lineHead; l; l = l->next) {
    if (l->firstChar < 0) continue;
    l->left = static_cast<int16_t>(l->left - x0);
    l->right = static_cast<int16_t>(l->right - x0);
    // The saved edges keep the plain zone-relative values, because left may be turned into an
    // indent below while later lines still compare against the true edge.
    l->savedLeft = l->left;
    l->savedRight = l->right;
    l->baseline = static_cast<int16_t>(l->baseline - z.textTop);
    // Beside a left obstacle, left becomes an indent against the neighbouring line. Saved edges 50
    // then 20 give the earlier line an indent of 30 and this one 0; 20 then 50 give this one 30; a
    // difference of up to 10 counts as none. The first such line, and one right after a drop
    // capital's line, get 0.
    if (l->flags & kLfObstacleLeft) {
      if (prev && (prev->flags & kLfObstacleLeft) && !prev->attr) {
        const int d = prev->savedLeft - l->savedLeft;
        if (d > kIndentNear) {
          const_cast<DocLine*>(prev)->left = static_cast<int16_t>(d);
          l->left = 0;
        } else if (d >= -kIndentNear) {
          l->left = 0;
        } else {
          l->left = static_cast<int16_t>(l->left - prev->savedLeft);
        }
      } else {
        l->left = 0;
      }
    }
    for (WhiteMarkup* g = l->gapHead; g; g = g->next) {
      g->left = static_cast<int16_t>(g->left - x0);
      g->right = static_cast<int16_t>(g->right - x0);
      // An unset leader must keep its marker value, which the shift would destroy.
      if (g->leaderLeft != kUnsetI16) {
        g->leaderLeft = static_cast<int16_t>(g->leaderLeft - x0);
        g->leaderRight = static_cast<int16_t>(g->leaderRight - x0);
      }
    }
    if (l->right == 0) l->right = l->savedRight = 1;
    // Lines with a negative left were ignored for the origin, so they can end up below 0 here.
    if (l->left < 0) l->left = 0;
    prev = l;
  }
}

}  // namespace

void ZoneBoundsFromLines(DocPage& page, bool writeBack) {
  for (DocZone* z = page.zoneHead; z; z = z->next) BoundsOfZone(page, *z, writeBack);
  if (!(page.flags & kPfHeadersFirst)) return;
  // Merging comes first because it measures the column width from the pairs, which the next step
  // narrows.
  ZoneMergeStacked(page);
  ZoneColumnsFromCells(page);
}

void ZoneGroupExtents(DocPage& page) {
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    z->groupTop = z->textTop;
    z->groupBottom = z->textBottom;
    if (!(z->flags & kZfGroupStart)) continue;
    // A group start covers itself and the zones up to the next start: 100 to 200 with members at
    // 90 to 150 and 210 to 400 gives 90 to 400. Other zones keep their own extent.
    for (const DocZone* m = z->next; m && !(m->flags & kZfGroupStart); m = m->next) {
      z->groupTop = std::min<int32_t>(z->groupTop, m->textTop);
      z->groupBottom = std::max<int32_t>(z->groupBottom, m->textBottom);
    }
  }
}

void PageMakeZoneRelative(DocPage& page) {
  // A second run would shift the lines again: a line at 150 in a zone starting at 100 becomes 50,
  // and a repeat would make it 0.
  if (page.relativeDone) return;
  page.relativeDone = 1;
  for (DocZone* z = page.zoneHead; z; z = z->next) {
    const int k = z->layoutKind;
    // Body and header zones of a single column take the page's text edges, so that their lines are
    // measured from a common left edge. This needs the result of PageExtents.
    if (z->pairCount == 1 && !(z->flags & (kZfTableMember | kZfRecognised)) &&
        (k == 1 || k == 4 || (k >= 5 && k <= 7))) {
      z->leftmostStart = z->textLeft = page.textLeft;
      z->largestEnd = z->textRight = page.textRight;
    }
    RelativeLines(*z);
    // Clamped only after the baselines were taken relative to the actual top.
    if (z->textTop < 0) z->textTop = 0;
  }
}

void FaZoneGeometryPass(DocPage& page) {
  // Passing false keeps the given boxes from being overwritten by the measured text boxes.
  ZoneBoundsFromLines(page, false);
  ObstaclePass(page);
  PageExtents(page);
  PageMakeZoneRelative(page);
  // Only the lines became relative; the zones' text boxes are still in page coordinates and can
  // widen the page box and the group extents.
  for (const DocZone* z = page.zoneHead; z; z = z->next)
    GrowBox(page.boxLeft, page.boxRight, page.boxTop, page.boxBottom, ComputedBox(*z));
  for (const DocArea* a = page.areaHead; a; a = a->next)
    GrowBox(page.boxLeft, page.boxRight, page.boxTop, page.boxBottom,
            Bounds{a->workLeft, a->workRight, a->workTop, a->workBottom});
  ZoneGroupExtents(page);
}

}  // namespace tvk
