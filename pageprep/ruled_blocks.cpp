// Ruled blocks and tables from pairs of horizontal rules.
#include "pageprep/ruled_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "core/point_list.h"
#include "core/regions.h"
#include "pageprep/prep_state.h"
#include "pageprep/zone_label_map.h"
#include "pageprep/zone_map_merge.h"

namespace tvk {

namespace {

// Turns horizontal rules into ruled blocks and tables in three passes over records read from the
// zone merge. PairRules joins a rule with later ones when the band between them looks like block
// content, and leaves the result in the region's type. TablesBuild then gives the text zones of a
// table candidate their cells, or folds them into the block when the rules show no grid, and
// SingleBlocksFill joins text into the plain ruled blocks. Records that are used up are only
// marked absorbed, so references into the vectors hold, and a failure code ends the work with the
// earlier changes left in place.
constexpr int32_t kKindVerticalRule = 3515, kKindHorizontalRule = 3516;
constexpr int32_t kTypeRuledBlock = 1, kTypeTableCandidate = 17;
// The largest 16-bit coordinate, standing for a right or bottom side not yet set.
constexpr int16_t kOpen = 32767;

// Box() refers into the outline, so a reference taken before a join shows the grown box after it.
struct BlockRecord {
  int handle;
  bool joined = false;
  PointList outline{};
  RectI16 cell{0, 0, kOpen, kOpen};
  bool absorbed = false;
  const RectI16& Box() const { return outline.box; }
  int32_t Width() const { return outline.box.right - outline.box.left; }
};

std::vector<BlockRecord> RecordsOf(int32_t kind) {
  std::vector<BlockRecord> out;
  for (const ZoneMergeRecord& r : ZoneMergeRecordsOf({kind}))
    out.push_back(BlockRecord{r.handle, false, r.outline});
  return out;
}

// The callers run ZoneParentFollow first, while the handle still exists. The record stays in its
// vector, and later loops must test absorbed before they use the handle.
void ZoneGone(BlockRecord& r) {
  if (ZoneLabelMap* m = ZoneMapGet()) --m->zoneCount;
  RegionDeleteTree(r.handle);
  r.absorbed = true;
}

// j's outline joined into i's (by width), j deleted; 0 or the failure's code.
int JoinInto(BlockRecord& i, BlockRecord& j) {
  PointList joined{};
  // A failed join returns before either region is touched; a failed store further down comes when
  // j is already gone.
  if (const int r = PolygonJoin(&j.outline, &i.outline, &joined, true)) return r;
  ZoneParentFollow(j.handle, i.handle);
  ZoneGone(j);
  const bool stored = RegionPropsSet(i.handle, 0, nullptr, &joined) == i.handle;
  MemFree(joined.points);
  if (!stored) return kZpStoreFailed;
  // Read back so that the tests that follow see the enlarged box.
  RegionPropsGet(i.handle, 0, nullptr, &i.outline);
  return 0;
}

// x and y are the resolution, wz and hz the zone extent in page pixels. Distances are written as
// fractions of the resolution, so x / 10 is a tenth of an inch.
struct Page {
  int32_t x, y, wz, hz;
};

// The band between rule R and a later rule R2: what lies in it and whether
// anything blocks the pairing.
struct BandCensus {
  // With no zone counted, the two edges keep their extreme values, so zones has to be tested
  // before they are compared.
  int verticalRules = 0, zones = 0;
  int64_t zoneArea = 0;
  int32_t smallestRight = kOpen, largestLeft = -kOpen;
  bool blocked = false;
};

// The outer sides enclose both rules with a margin; the inner sides bound the columns that the two
// rules share.
struct Band {
  int32_t outerLeft, outerRight, innerLeft, innerRight, top, bottom;
};

BandCensus Census(const BlockRecord& r, const BlockRecord& r2, const Band& b,
                  const std::vector<BlockRecord>& text, const std::vector<BlockRecord>& vrules,
                  const std::vector<BlockRecord>& areas, const Page& p) {
  BandCensus c;
  // True for a box that stays within the outer sides and reaches the shared columns. With outer 70
  // to 530 and inner 110 to 490, columns 80 to 300 pass and 60 to 300 do not.
  const auto inside = [&](const RectI16& z) {
    return z.left >= b.outerLeft && z.right >= b.innerLeft && z.right <= b.outerRight &&
           z.left <= b.innerRight;
  };
  // A vertical rule counts as soon as it touches the band's rows; the zones below must lie wholly
  // within them.
  for (const BlockRecord& v : vrules)
    if (!v.absorbed && inside(v.Box()) && v.Box().bottom >= b.top && v.Box().top <= b.bottom)
      ++c.verticalRules;
  for (const std::vector<BlockRecord>* run : {&text, &vrules, &areas})
    for (const BlockRecord& z : *run) {
      const RectI16& zb = z.Box();
      if (z.absorbed || zb.bottom < r.Box().bottom || zb.top > r2.Box().top || zb.top < b.top ||
          zb.bottom > b.bottom)
        continue;
      const bool isText = run == &text;
      // Text that fills the shared width to within a third of an inch at both sides blocks the
      // pairing.
      if (isText && zb.left <= b.innerLeft + p.x / 3 && zb.right >= b.innerRight - p.x / 3) c.blocked = true;
      // Text lower than a twentieth of an inch, 15 pixels at 300 dpi, is left out of the count and
      // the area.
      if (isText && zb.bottom - zb.top >= p.y / 20 && inside(zb)) {
        ++c.zones;
        c.zoneArea += PolygonArea(&z.outline);
        c.smallestRight = std::min<int32_t>(c.smallestRight, zb.right);
        c.largestLeft = std::max<int32_t>(c.largestLeft, zb.left);
      }
      // A zone of any of the three kinds that sticks out over one side while its other edge lies
      // in the band blocks it.
      if ((zb.left < b.outerLeft && zb.right >= b.innerLeft && zb.right <= b.outerRight) ||
          (zb.right > b.outerRight && zb.left >= b.outerLeft && zb.left <= b.innerRight))
        c.blocked = true;
    }
  return c;
}

// Another rule reaching across the band's sides between the two rules.
bool RuleCrossesSide(const std::vector<BlockRecord>& hrules, const BlockRecord& r, const BlockRecord& r2,
                     const Band& b, int32_t x) {
  for (const BlockRecord& o : hrules) {
    if (o.absorbed || &o == &r || &o == &r2 || o.Box().top >= r2.Box().top ||
        o.Box().bottom <= r.Box().bottom)
      continue;
    // The outer sides already hold a tenth of an inch of margin, so a rule must pass the farther
    // end of the pair by more than a fifth, 60 pixels at 300 dpi.
    if ((o.Box().left < b.outerLeft - x / 10 && o.Box().right > b.innerLeft) ||
        (o.Box().right > b.outerRight + x / 10 && o.Box().left < b.innerRight))
      return true;
  }
  return false;
}

// Whether r2 may pair with r by their shapes: a width alike, a left edge
// nearly above, and a band neither too large nor too tall.
bool MayPair(const BlockRecord& r, const BlockRecord& r2, const Page& p) {
  // The area may reach two thirds of the zone extent, and the drop between the rules three
  // quarters of its width. The left edges may shift by less than an eighth of the drop: over 100
  // rows, 12 columns pass and 13 do not.
  const int64_t a3 = 2 * int64_t{p.wz} * p.hz / 3;
  const int32_t d = 3 * p.wz / 4;
  const RectI16 &a = r.Box(), &b2 = r2.Box();
  return !(r2.absorbed || std::abs(r2.Width() - r.Width()) > p.x / 5 ||
           8 * std::abs(b2.left - a.left) >= std::abs(b2.top - a.top) ||
           int64_t{b2.bottom - a.bottom} * r.Width() > a3 || b2.top > a.bottom + d);
}

// The band between rule boxes a (above) and b2, widened by a tenth of an
// inch each side and a fifth of an inch up and down.
Band BandBetween(const RectI16& a, const RectI16& b2, const Page& p) {
  // At 300 dpi, a rule over columns 100 to 500 with bottom 200 and one over 110 to 490 with top
  // 600 give outer 70 to 530, inner 110 to 490 and rows 140 to 660.
  return Band{std::min(a.left, b2.left) - p.x / 10,
              std::max(a.right, b2.right) + p.x / 10,
              std::max(a.left, b2.left),
              std::min(a.right, b2.right),
              a.bottom - p.y / 5,
              b2.top + p.y / 5};
}

enum class Pairing { kSkip, kStop, kPair };

// What the band's census says of pairing r with r2: pair them, try the
// next rule, or stop looking for r.
Pairing PairingOf(const std::vector<BlockRecord>& hrules, const BlockRecord& r, const BlockRecord& r2,
                  const Band& band, const BandCensus& c, const Page& p) {
  const RectI16 &a = r.Box(), &b2 = r2.Box();
  // The counted zones share a strip wider than a fifth of an inch, so they are stacked, not side
  // by side. At 300 dpi, columns 100 to 300 and 120 to 280 stop the search, since 120 + 60 < 280.
  // A block already joined is spared this for rules less than an inch and a half below.
  if ((!r.joined || b2.top >= a.bottom + 3 * p.y / 2) && c.zones > 0 &&
      c.largestLeft + p.x / 5 < c.smallestRight)
    return Pairing::kStop;
  // A block already joined needs one zone in the band, a rule at least half the extent wide three,
  // a shorter one two.
  const int needed = r.joined ? 1 : 2 * r.Width() >= p.wz ? 3 : 2;
  const int64_t bandArea = int64_t{band.outerRight - band.outerLeft} * (band.bottom - band.top);
  // For a first pair an inch or more apart, text may fill seven tenths of the band: 460 x 520
  // pixels allow 167440. Otherwise the limit is the area itself, so the test can't fail.
  const int64_t limit = !r.joined && b2.top >= a.bottom + p.y ? 7 * bandArea / 10 : c.zoneArea;
  // Comes before the blocking test, so a band with too little in it is passed over even when
  // blocked, and the next rule gets its turn.
  if (c.zones < needed || c.zoneArea > limit) return Pairing::kSkip;
  if (c.blocked || RuleCrossesSide(hrules, r, r2, band, p.x)) return Pairing::kStop;
  return Pairing::kPair;
}

// r becomes a block zone, a table candidate with two vertical rules in the
// band or once one, a ruled block otherwise, and takes r2 in. 0 or the
// failure's code.
int PairInto(BlockRecord& r, BlockRecord& r2, int verticalRules) {
  // Read before it is overwritten, so that a candidate remains one when a later band has fewer
  // vertical rules.
  const int32_t type = RegionPropGet(r.handle, kRpType);
  RegionPropSet(r.handle, kRpKind, kRegionKindUserZone);
  RegionPropSet(r.handle, kRpType,
                type == kTypeTableCandidate || verticalRules >= 2 ? kTypeTableCandidate : kTypeRuledBlock);
  if (const int e = JoinInto(r, r2)) return e;
  r.joined = true;
  return 0;
}

int PairRules(std::vector<BlockRecord>& hrules, const std::vector<BlockRecord>& text,
              const std::vector<BlockRecord>& vrules, const std::vector<BlockRecord>& areas, const Page& p) {
  for (size_t i = 0; i < hrules.size(); ++i) {
    BlockRecord& r = hrules[i];
    if (r.absorbed) continue;
    for (size_t k = i + 1; k < hrules.size(); ++k) {
      BlockRecord& r2 = hrules[k];
      const RectI16 &a = r.Box(), &b2 = r2.Box();
      // An unpaired rule looks two inches down at most, and the break relies on the rules coming
      // from top to bottom. Once paired, its kind has changed and this limit no longer holds.
      if (RegionPropGet(r.handle, kRpKind) == kKindHorizontalRule && b2.top > a.top + 2 * p.y) break;
      if (!MayPair(r, r2, p)) continue;
      const Band band = BandBetween(a, b2, p);
      const BandCensus c = Census(r, r2, band, text, vrules, areas, p);
      const Pairing pairing = PairingOf(hrules, r, r2, band, c, p);
      if (pairing == Pairing::kStop) break;
      if (pairing == Pairing::kSkip) continue;
      // r grows here, so the next band starts at the bottom of the rule just taken in.
      if (const int e = PairInto(r, r2, c.verticalRules)) return e;
    }
  }
  return 0;
}

// Tells one vertical rule from several on each side of the zones; handle 0 means none noted yet.
struct RuleMarks {
  int left = 0, right = 0;
  bool severalLeft = false, severalRight = false;
  static void Note(int h, int& first, bool& several) {
    if (!first) first = h;
    else if (first != h) several = true;
  }
};

// The cell of zone z in block r: its rows from the zones above and below,
// its columns from the vertical rules beside it.
void CellOf(BlockRecord& z, const BlockRecord& r, const std::vector<BlockRecord>& text,
            const std::vector<BlockRecord>& vrules, int32_t tx, RuleMarks& marks) {
  const RectI16 &zb = z.Box(), &rb = r.Box();
  RectI16& cell = z.cell;
  cell = RectI16{std::min(zb.left, rb.left), rb.top, std::max(zb.right, rb.right), rb.bottom};
  // Sums of two edges are doubled middles, compared without halving.
  const int32_t zs = zb.top + zb.bottom;
  for (const BlockRecord& z2 : text) {
    const RectI16& b = z2.Box();
    if (&z2 == &z || z2.absorbed || b.top < rb.top || b.bottom > rb.bottom || b.left < rb.left - tx ||
        b.right < rb.left || b.right > rb.right + tx || b.left > rb.right || b.left >= zb.right ||
        zb.left >= b.right)
      continue;
    const int32_t s = b.top + b.bottom;
    // The cell reaches up to the middle of the nearest zone above in the same columns. For a zone
    // with top 300 and a neighbour at rows 200 to 240 the cell's top is 220; it never falls below
    // the zone's own top.
    if (s <= zs && b.bottom >= cell.top) cell.top = static_cast<int16_t>(std::min<int32_t>(s / 2, zb.top));
    if (s >= zs && b.top <= cell.bottom)
      cell.bottom = static_cast<int16_t>(std::max<int32_t>(s / 2, zb.bottom));
  }
  // Needs the rows found above, because a rule counts only if it reaches into the middle half of
  // the cell: for rows 200 to 600 it must start above 500 and end below 300.
  for (const BlockRecord& v : vrules) {
    const RectI16& b = v.Box();
    if (v.absorbed || b.bottom <= rb.top || b.top >= rb.bottom || b.left < rb.left - tx ||
        b.right > rb.right + tx || b.top >= (cell.top + 3 * cell.bottom) / 4 ||
        b.bottom <= (cell.bottom + 3 * cell.top) / 4)
      continue;
    const int32_t m = (b.left + b.right) / 2, vs = b.left + b.right, zm = zb.left + zb.right;
    if (vs <= zm) {
      RuleMarks::Note(v.handle, marks.left, marks.severalLeft);
      // The nearest rule wins whatever the order: rules at 100 and 150 left of a zone starting at
      // 200 put the side at 150.
      if (m >= cell.left) cell.left = static_cast<int16_t>(std::min<int32_t>(m, zb.left));
    }
    if (vs >= zm) {
      RuleMarks::Note(v.handle, marks.right, marks.severalRight);
      if (m <= cell.right) cell.right = static_cast<int16_t>(std::max<int32_t>(m, zb.right));
    }
  }
}

int StoreCell(BlockRecord& z, const RectI16& block) {
  // A side still at its opening value takes the block's side.
  const RectI16 c{z.cell.left == 0 ? block.left : z.cell.left, z.cell.top == 0 ? block.top : z.cell.top,
                  z.cell.right == kOpen ? block.right : z.cell.right,
                  z.cell.bottom == kOpen ? block.bottom : z.cell.bottom};
  PointI16 corners[4] = {{c.left, c.top}, {c.right, c.top}, {c.right, c.bottom}, {c.left, c.bottom}};
  const PointList rect{4, c, corners};
  if (RegionPropsSet(z.handle, 0, nullptr, &rect) != z.handle) return kZpStoreFailed;
  // The corners live only in this call, so the record takes its outline from the region again.
  RegionPropsGet(z.handle, 0, nullptr, &z.outline);
  return 0;
}

int TablesBuild(std::vector<BlockRecord>& hrules, std::vector<BlockRecord>& text,
                const std::vector<BlockRecord>& vrules, const Page& p) {
  const int32_t tx = p.x / 12, qx = p.x / 8;
  for (BlockRecord& r : hrules) {
    if (r.absorbed || RegionPropGet(r.handle, kRpType) != kTypeTableCandidate) continue;
    const RectI16& rb = r.Box();
    RuleMarks marks;
    for (BlockRecord& z : text) {
      const RectI16& zb = z.Box();
      // The rows must lie within the block. At the sides a zone may stick out by a twelfth of an
      // inch if it reaches an eighth of an inch into the block.
      if (z.absorbed || zb.top < rb.top || zb.bottom > rb.bottom ||
          !(zb.left >= rb.left || (zb.left >= rb.left - tx && zb.right >= rb.left + qx)) ||
          !(zb.right <= rb.right || (zb.right <= rb.right + tx && zb.left <= rb.right - qx)))
        continue;
      // Type and parent mark the zone for the second loop. All cells are found before any is
      // stored, since StoreCell changes the boxes that CellOf compares.
      RegionPropSet(z.handle, kRpType, kRegionTypeProtected);
      RegionPropSet(z.handle, kRpParent, r.handle);
      CellOf(z, r, text, vrules, tx, marks);
    }
    // Two border rules alone give one rule on the left and one on the right, hence no table. A
    // third between them, with zones in both columns, makes two on each side.
    const bool table = marks.severalLeft && marks.severalRight;
    // Type 0 also keeps SingleBlocksFill away from this block.
    if (!table) RegionPropSet(r.handle, kRpType, 0);
    for (BlockRecord& z : text) {
      if (z.absorbed || RegionPropGet(z.handle, kRpType) != kRegionTypeProtected ||
          RegionPropGet(z.handle, kRpParent) != r.handle)
        continue;
      ZoneParentFollow(z.handle, r.handle);
      if (!table) {
        ZoneGone(z);
        continue;
      }
      // Zones with the same four cell sides become one: the others hand over to z and go.
      for (BlockRecord& o : text)
        if (&o != &z && !o.absorbed && RegionPropGet(o.handle, kRpType) == kRegionTypeProtected &&
            RegionPropGet(o.handle, kRpParent) == r.handle && o.cell.left == z.cell.left &&
            o.cell.top == z.cell.top && o.cell.right == z.cell.right && o.cell.bottom == z.cell.bottom) {
          ZoneParentFollow(o.handle, z.handle);
          ZoneGone(o);
        }
      if (const int e = StoreCell(z, rb)) return e;
    }
  }
  return 0;
}

int SingleBlocksFill(std::vector<BlockRecord>& hrules, std::vector<BlockRecord>& text, const Page& p) {
  const int32_t tx = p.x / 12, ty = p.y / 7;
  for (BlockRecord& r : hrules) {
    if (r.absorbed || RegionPropGet(r.handle, kRpType) != kTypeRuledBlock) continue;
    for (BlockRecord& z : text) {
      // Taken afresh for each zone, and r grows with each join, so a later zone may fit only
      // because of an earlier one. Zones already passed over are not tried again.
      const RectI16 &zb = z.Box(), &rb = r.Box();
      if (z.absorbed || zb.left < rb.left - tx || zb.right < rb.left || zb.right > rb.right + tx ||
          zb.left > rb.right || zb.top < rb.top - ty || zb.bottom > rb.bottom + ty)
        continue;
      if (const int e = JoinInto(r, z)) return e;
    }
  }
  return 0;
}

}  // namespace

int RuledBlocksBuild() {
  const ZoneLabelMap* map = ZoneMapGet();
  std::vector<BlockRecord> hrules = RecordsOf(kKindHorizontalRule);
  // Without a map or a second rule there is nothing to pair, which counts as success.
  if (!map || hrules.size() < 2) return 0;
  // Read before PairRules gives paired rules this same kind, so a new block is not among the text
  // zones.
  std::vector<BlockRecord> text = RecordsOf(kRegionKindUserZone);
  const std::vector<BlockRecord> vrules = RecordsOf(kKindVerticalRule), areas = RecordsOf(kRegionKindPicture);
  const PrepPageImage& page = PrepPage();
  // The extent's cells are inclusive: cells 0 to 99 at shift 3 give 100 * 8 - 1 = 799.
  const Page p{page.xResolution, page.yResolution,
               ((map->zoneExtent.x1 - map->zoneExtent.x0 + 1) << map->xShift) - 1,
               ((map->zoneExtent.y1 - map->zoneExtent.y0 + 1) << map->yShift) - 1};
  int r = PairRules(hrules, text, vrules, areas, p);
  if (r == 0) r = TablesBuild(hrules, text, vrules, p);
  if (r == 0) r = SingleBlocksFill(hrules, text, p);
  return r;
}

}  // namespace tvk
