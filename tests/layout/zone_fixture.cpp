/*
 * Serves a zone access table from plain vectors of zones, tables, rules and areas, so layout code
 * can run on a page without a document. The slots are plain function pointers that carry no
 * object, so they reach their data through one static pointer, which the constructor sets and the
 * destructor clears; one fixture can be served at a time. Walks keep their cursors in the fixture
 * and need their Begin slot called first. What the layout code writes back lands in the same
 * records, where a test reads it.
 */
#include "tests/layout/zone_fixture.h"

#include <algorithm>

namespace tvk::testbench {

ZoneFixture* ZoneFixture::live = nullptr;

namespace {

// Needs a live fixture, as the pointer is not tested.
ZoneFixture& F() { return *ZoneFixture::live; }

// Zones by id, indexed again whenever the list has changed size.
FixZone* Find(int32_t id) {
  ZoneFixture& f = F();
  // A change of size is the one sign that the index is stale, so ids must not be changed in place
  // after a lookup. The index holds positions, not pointers, so it survives the vector moving its
  // storage. If two zones share an id, the later one is found.
  if (f.index.size() != f.zones.size()) {
    f.index.clear();
    for (size_t i = 0; i < f.zones.size(); ++i) f.index[f.zones[i].id] = i;
  }
  auto at = f.index.find(id);
  return at == f.index.end() ? nullptr : &f.zones[at->second];
}

FixTable* FindTable(int32_t id) {
  for (FixTable& t : F().tables)
    if (t.id == id) return &t;
  return nullptr;
}

// On an unknown id the outputs are left untouched.
int Box(int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
  const FixZone* z = Find(id);
  if (!z) return -1;
  *top = z->top, *left = z->left, *right = z->right, *bottom = z->bottom;
  return 0;
}

// The slots take no bit number, so the template makes one plain function for each bit. An unknown
// zone reads 0 here, whereas the document table gives 65535.
template <int bit>
int GetFlag(int32_t id) {
  const FixZone* z = Find(id);
  return z && (z->flags >> bit) & 1 ? 1 : 0;
}

template <int bit>
int SetFlag(int32_t id, int32_t on) {
  FixZone* z = Find(id);
  if (!z) return -1;
  // For bit 2 this sets or clears the value 4 and keeps the other bits.
  z->flags = on ? z->flags | 1u << bit : z->flags & ~(1u << bit);
  return 0;
}

template <int i>
int SetCell(int32_t id, int32_t v) {
  FixZone* z = Find(id);
  // The comma stores the value first and then yields 0 as the result.
  return z ? (z->cellPos[i] = v, 0) : -1;
}

}  // namespace

ZoneFixture::ZoneFixture() {
  live = this;
  ZoneAccessTable& t = table_;
  t.BeginZones = [] { return F().zoneCursor = 0, 0; };
  t.NextZone = [](int32_t* id, int32_t* kind, int32_t* tableId) {
    // The zone walk ends with -2, while the walks over rules and areas end with -1.
    if (F().zoneCursor >= F().zones.size()) return -2;
    const FixZone& z = F().zones[F().zoneCursor++];
    *id = z.id, *kind = z.walkKind, *tableId = z.tableId;
    return 0;
  };
  t.GetZoneTextStyle = [](int32_t id, int32_t* size, int32_t* height, int32_t* bold, int32_t* italic,
                          int32_t* pitch, int32_t* stroke, int32_t* family, int32_t* resolution) {
    const FixZone* z = Find(id);
    if (!z) return -1;
    *size = z->size, *height = z->height, *bold = z->bold, *italic = z->italic, *pitch = z->pitch;
    *stroke = z->stroke, *family = 1, *resolution = 300;
    return 0;
  };
  t.GetZoneLineCount = [](int32_t id, int32_t* n) {
    const FixZone* z = Find(id);
    return z ? (*n = z->lines, 0) : -1;
  };
  t.TestZoneMode = [](int32_t id) {
    const FixZone* z = Find(id);
    return z && z->mode == 1 ? 1 : 0;
  };
  // A zone has a single box here, so the three box slots give the same answer.
  t.GetZoneBox = Box;
  t.GetZoneBoxC = Box;
  t.GetZoneBoxB = Box;
  t.GetZoneFlagBit2 = GetFlag<2>;
  t.GetZoneFlagBit4 = GetFlag<4>;
  t.GetZoneFlagBit10 = GetFlag<10>;
  t.GetZoneKind = [](int32_t id, int32_t* k) {
    const FixZone* z = Find(id);
    return z ? (*k = z->zoneKind, 0) : -1;
  };
  t.GetZoneTableIndex = [](int32_t id, int32_t* v) {
    const FixZone* z = Find(id);
    return z ? (*v = z->tableIndex, 0) : -1;
  };
  t.GetZoneTableId = [](int32_t id, int32_t* v) {
    const FixZone* z = Find(id);
    return z ? (*v = z->tableId, 0) : -1;
  };
  t.GetTableBox = [](int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
    const FixTable* tb = FindTable(id);
    if (!tb) return -1;
    *top = tb->top, *left = tb->left, *right = tb->right, *bottom = tb->bottom;
    return 0;
  };
  t.BeginRules = [] { return F().ruleCursor = 0, 0; };
  t.NextRule = [](int32_t* id, int32_t* valid, int32_t* horizontal, int32_t* xc, int32_t* yc,
                  int32_t* thickness, int32_t* length, int32_t* flagA, int32_t* flagB) {
    if (F().ruleCursor >= F().rules.size()) return -1;
    // A rule has no id of its own, so its index serves as one, starting at 0. The cursor moves on
    // as the id is written.
    const FixRule& r = F().rules[F().ruleCursor];
    *id = static_cast<int32_t>(F().ruleCursor++), *valid = 1, *horizontal = r.horizontal;
    *xc = r.xCentre, *yc = r.yCentre, *thickness = r.thickness, *length = r.length, *flagA = r.flagA;
    *flagB = 0;
    return 0;
  };
  t.GetAreaBox = [](int32_t id, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
    for (const FixArea& a : F().areas)
      if (a.id == id) return *top = a.top, *left = a.left, *right = a.right, *bottom = a.bottom, 0;
    return -1;
  };
  // Changes the area in place, so later reads and walks see the new box.
  t.SetAreaBox = [](int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
    for (FixArea& a : F().areas)
      if (a.id == id) return a.top = top, a.left = left, a.right = right, a.bottom = bottom, 0;
    return -1;
  };
  t.BeginAreas = [] { return F().areaCursor = 0, 0; };
  t.NextArea = [](int32_t* id, int32_t* valid, int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) {
    if (F().areaCursor >= F().areas.size()) return -1;
    const FixArea& a = F().areas[F().areaCursor++];
    *id = a.id, *valid = 1, *top = a.top, *left = a.left, *right = a.right, *bottom = a.bottom;
    return 0;
  };
  // Order numbers from an earlier run are not cleared, so a zone that is not appended this time
  // keeps its old one.
  t.BeginZoneOrder = [] { return ++F().zoneOrderCalls, F().orderCounter = 1, 0; };
  // Naming a zone again gives it a later number: 3, 1, 3 leaves zone 1 with 2 and zone 3 with 3.
  // The document table keeps the first place instead.
  t.AppendZoneToOrder = [](int32_t id) {
    FixZone* z = Find(id);
    return z ? (z->order = F().orderCounter++, 0) : -1;
  };
  // Areas are numbered after the highest zone, in list order: with zones 1 to 3 the areas get 4, 5
  // and so on, and with no zone ordered they start at 1.
  t.EndZoneOrder = [] {
    int32_t n = 1;
    for (const FixZone& z : F().zones) n = std::max(n, z.order + 1);
    for (FixArea& a : F().areas) a.order = n++;
    return 0;
  };
  t.SetZoneKind = [](int32_t id, int32_t k) {
    FixZone* z = Find(id);
    return z ? (z->zoneKind = k, 0) : -1;
  };
  t.SetZoneColumnCount = [](int32_t id, int32_t n) {
    FixZone* z = Find(id);
    return z ? (z->columnCount = n, 0) : -1;
  };
  t.SetZoneColumns = [](int32_t id, int32_t n, const int32_t* pairs) {
    FixZone* z = Find(id);
    if (!z) return -1;
    // A pair is two numbers, so n pairs copy 2n. The column count is set by its own slot and is
    // not touched here.
    z->columns.assign(pairs, pairs + 2 * n);
    return 0;
  };
  t.SetZoneColumnIndex = [](int32_t id, int32_t v) {
    FixZone* z = Find(id);
    return z ? (z->columnIndex = v, 0) : -1;
  };
  t.SetZoneParamB = [](int32_t id, int32_t v) {
    FixZone* z = Find(id);
    return z ? (z->paramB = v, 0) : -1;
  };
  t.SetZoneTableIndex = [](int32_t id, int32_t v) {
    FixZone* z = Find(id);
    return z ? (z->tableIndex = v, 0) : -1;
  };
  t.SetZoneCellPos0 = SetCell<0>;
  t.SetZoneCellPos1 = SetCell<1>;
  t.SetZoneCellPos2 = SetCell<2>;
  t.SetZoneCellPos3 = SetCell<3>;
  t.SetZoneFlagBit0 = SetFlag<0>;
  t.SetZoneFlagBit1 = SetFlag<1>;
  t.SetZoneFlagBit5 = SetFlag<5>;
  t.SetZoneFlagBit8 = SetFlag<8>;
  t.SetZoneFlagBit10 = SetFlag<10>;
  t.SetZoneFlagBit11 = SetFlag<11>;
  t.SetZoneFlagBit12 = SetFlag<12>;
  t.SetZoneFlagBit13 = SetFlag<13>;
  t.SetZoneFlagBit14 = SetFlag<14>;
  t.SetZoneFlagBit16 = SetFlag<16>;
  t.SetTableRowCount = [](int32_t id, int32_t n) {
    FixTable* tb = FindTable(id);
    return tb ? (tb->rows = n, 0) : -1;
  };
  t.SetTableColumnCount = [](int32_t id, int32_t n) {
    FixTable* tb = FindTable(id);
    return tb ? (tb->columns = n, 0) : -1;
  };
  t.SetTableColumnBounds = [](int32_t id, int32_t n, const int32_t* positions) {
    FixTable* tb = FindTable(id);
    if (!tb) return -1;
    // n columns are bounded by n + 1 positions, so two columns copy three numbers.
    tb->bounds.assign(positions, positions + n + 1);
    return 0;
  };
  t.RecognizeZone = [](int32_t id, int32_t out[4]) {
    const FixZone* z = Find(id);
    // Fails unless the test has marked the zone as recognisable, and then leaves the output alone.
    if (!z || !z->recognisable) return -1;
    std::copy(z->recognition, z->recognition + 4, out);
    return 0;
  };
  t.RetypeZone = [](int32_t id) {
    // Just records that the call was made; the zone's kind stays as it was.
    FixZone* z = Find(id);
    return z ? (z->retyped = true, 0) : -1;
  };
  // The order here is left, top, right, bottom, unlike the box slots, which start with top.
  t.GetPageBounds = [](int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = 0, *top = 0, *right = F().pageRight, *bottom = F().pageBottom;
    return 0;
  };
}

// Slots have nothing to reach after this, so the table must not be used beyond its fixture's life.
ZoneFixture::~ZoneFixture() { live = nullptr; }

// These two slots are filled on request, not by the constructor, so a test chooses whether its
// page offers line extents.
void ZoneFixture::OfferLineSummaries() {
  table_.BeginZoneLines = [](int32_t id) {
    // Holds a pointer into the zone vector for the whole walk, so no zone may be added until the
    // walk is over.
    F().lineZone = Find(id);
    F().lineCursor = 0;
    return F().lineZone ? 0 : -1;
  };
  table_.NextLineSummary = [](int32_t* lineNo, int32_t* start, int32_t* end) {
    FixZone* z = F().lineZone;
    // Gives -2 at the end of the lines and also when the walk was begun on an unknown zone. Line
    // numbers start at 0.
    if (!z || F().lineCursor >= z->lineExtents.size()) return -2;
    *lineNo = static_cast<int32_t>(F().lineCursor);
    *start = z->lineExtents[F().lineCursor][0], *end = z->lineExtents[F().lineCursor][1];
    ++F().lineCursor;
    return 0;
  };
}

// The id must exist, and the reference lasts until the zone vector next grows.
FixZone& ZoneFixture::Zone(int32_t id) { return *Find(id); }

}  // namespace tvk::testbench
