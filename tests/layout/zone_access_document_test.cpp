// The zone access table over the document model: what its slots read and
// write on the current page, its reading order, its tables and line walk,
// and the layout bridge run over it against the same page held as plain
// in-memory zones.
#include <gtest/gtest.h>

#include <vector>

#include "core/prop_tables.h"
#include "doc/doc_model.h"
#include "doc/zone_records.h"
#include "layout/layout_services.h"
#include "layout/zone_access_table.h"
#include "tests/layout/zone_fixture.h"
#include "tests/support/engine_fixture.h"

namespace tvk {
namespace {

// The corners run top, left, bottom, right, whereas the table's box slots pass top, left, right,
// bottom, so the two orders cannot be swapped for one another.
struct Box {
  int32_t top, left, bottom, right;
};

// Gives each test an empty document model and a table filled for document zones. The helpers link
// records straight into the current page's lists, past the table, so a slot can be checked against
// the raw fields and the fields against the slot.
class DocZonesTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this test
    // the model would be used on an engine that did not start.
    if (HasFatalFailure()) return;
    DocModelFree();
    ASSERT_EQ(ZoneAccessFill(&t_, kZatDocumentZones), 0);
  }
  void TearDown() override {
    // The reverse of SetUp: the model is emptied while the engine is still up.
    DocModelFree();
    StartedEngineTest::TearDown();
  }

  // A zone appended to the page with its zone box and text box.
  DocZone* AddZone(int id, Box b = {100, 100, 400, 1000}) {
    DocZone* z = ZoneRecordNew();
    EXPECT_NE(z, nullptr);
    z->id = static_cast<int16_t>(id);
    z->boxTop = b.top, z->boxLeft = b.left, z->boxBottom = b.bottom, z->boxRight = b.right;
    // The text box gets the same corners in 16-bit fields, so the two boxes agree whichever of
    // them a slot reads.
    z->textTop = static_cast<int16_t>(b.top), z->textLeft = static_cast<int16_t>(b.left);
    z->textBottom = static_cast<int16_t>(b.bottom), z->textRight = static_cast<int16_t>(b.right);
    // With no tail the list is empty and the zone becomes its head; otherwise it hangs from the
    // old tail. The tail then has to move, or the next zone added would replace this one.
    DocPage& p = DocCurrentPage();
    (p.zoneTail ? p.zoneTail->next : p.zoneHead) = z;
    p.zoneTail = z;
    return z;
  }

  // Just the id is set and the rest stays zero, which is enough for an area that has to occupy a
  // number.
  DocArea* AddArea(int id) {
    auto* a = static_cast<DocArea*>(FaAllocZero(sizeof(DocArea)));
    EXPECT_NE(a, nullptr);
    a->id = static_cast<uint16_t>(id);
    DocPage& p = DocCurrentPage();
    (p.areaTail ? p.areaTail->next : p.areaHead) = a;
    p.areaTail = a;
    return a;
  }

  // The line appended to a zone, with its first character number.
  DocLine* AddLine(DocZone* z, int number, int32_t firstChar) {
    // The record is zeroed memory with no constructor run, so boxes are 0 and the gap list is
    // empty until a test fills them in.
    auto* l = static_cast<DocLine*>(FaAllocZero(sizeof(DocLine)));
    EXPECT_NE(l, nullptr);
    l->lineNumber = static_cast<uint16_t>(number), l->firstChar = firstChar, l->zone = z;
    (z->lineTail ? z->lineTail->next : z->lineHead) = l;
    // Taken before the tail moves on; afterwards the line would name itself as its predecessor.
    l->prev = z->lineTail;
    z->lineTail = l;
    return l;
  }

  // Follows the next links from the head and never looks at the tail, so the tests check zoneTail
  // separately.
  static std::vector<int> ZoneIds() {
    std::vector<int> ids;
    for (const DocZone* z = DocCurrentPage().zoneHead; z; z = z->next) ids.push_back(z->id);
    return ids;
  }

  // Value-initialised, so a slot the fill does not set stays null.
  ZoneAccessTable t_{};
};

TEST_F(DocZonesTest, TheSlotsOfOtherFlavoursStayEmptyAndTheGuardedCallersDoNothing) {
  EXPECT_EQ(t_.ReportError, nullptr);
  EXPECT_EQ(t_.RetypeZone, nullptr);
  EXPECT_EQ(t_.GetZoneProp20, nullptr);
  EXPECT_EQ(t_.RecognizeZone, nullptr);
  EXPECT_EQ(t_.Unused13, nullptr);
  EXPECT_EQ(t_.Unused14, nullptr);
  AddZone(1);
  // The slot is null, so returning at all is the check: the guarded caller must not call through
  // it.
  ZatRetypeZone(&t_, 1);
  int32_t out[4] = {};
  EXPECT_FALSE(ZatRecognizeZone(&t_, 1, out));
  // This slot is called directly, so it has to be filled in this flavour even though it refuses an
  // empty list with -2.
  EXPECT_EQ(t_.MergeZoneList(nullptr, 0), -2);
  ZoneAccessTable before{};
  ZoneAccessTable other = before;
  EXPECT_EQ(ZoneAccessFill(&other, 7), -1);
  EXPECT_EQ(other.BeginZones, nullptr) << "another flavour leaves the table as it was";
}

TEST_F(DocZonesTest, EveryFlagBitReadsWhatItsSetterWroteAndTouchesNoOtherBit) {
  struct Pair {
    int bit;
    ZatFlagGet get;
    ZatFlagSet set;
  } pairs[] = {{9, t_.GetZoneFlagBit9, t_.SetZoneFlagBit9},    {0, t_.GetZoneFlagBit0, t_.SetZoneFlagBit0},
               {1, t_.GetZoneFlagBit1, t_.SetZoneFlagBit1},    {2, t_.GetZoneFlagBit2, t_.SetZoneFlagBit2},
               {4, t_.GetZoneFlagBit4, t_.SetZoneFlagBit4},    {5, t_.GetZoneFlagBit5, t_.SetZoneFlagBit5},
               {7, t_.GetZoneFlagBit7, t_.SetZoneFlagBit7},    {6, t_.GetZoneFlagBit6, t_.SetZoneFlagBit6},
               {8, t_.GetZoneFlagBit8, t_.SetZoneFlagBit8},    {16, t_.GetZoneFlagBit16, t_.SetZoneFlagBit16},
               {10, t_.GetZoneFlagBit10, t_.SetZoneFlagBit10}, {11, t_.GetZoneFlagBit11, t_.SetZoneFlagBit11},
               {12, t_.GetZoneFlagBit12, t_.SetZoneFlagBit12}, {13, t_.GetZoneFlagBit13, t_.SetZoneFlagBit13},
               {14, t_.GetZoneFlagBit14, t_.SetZoneFlagBit14}};
  DocZone* z = AddZone(1);
  for (const Pair& p : pairs) {
    ASSERT_NE(p.get, nullptr) << p.bit;
    ASSERT_NE(p.set, nullptr) << p.bit;
    // The pattern mixes set and clear bits, so a setter that writes the whole word or a
    // neighbouring bit shows up. For bit 1, which is set here, the other bits are 0x5a5a5a58; for
    // bit 0, which is clear, they are the pattern itself.
    z->flags = 0x5a5a5a5a;
    const uint32_t others = z->flags & ~(1u << p.bit);
    EXPECT_EQ(p.set(1, 1), 0);
    EXPECT_EQ(z->flags, others | 1u << p.bit) << p.bit;
    EXPECT_EQ(p.get(1), 1) << p.bit;
    EXPECT_EQ(p.set(1, 0), 0);
    EXPECT_EQ(z->flags, others) << p.bit;
    EXPECT_EQ(p.get(1), 0) << p.bit;
    // 65535 is not zero, so a caller must compare with 1 to tell a set flag from an unknown zone.
    EXPECT_EQ(p.get(99), 65535) << "an unknown zone reads 65535, bit " << p.bit;
    EXPECT_EQ(p.set(99, 1), -1) << p.bit;
  }
  z->mode = 1;
  EXPECT_EQ(t_.TestZoneMode(1), 1);
  EXPECT_EQ(t_.TestZoneMode(99), 65535);
}

TEST_F(DocZonesTest, TheReadingOrderKeepsAZoneNamedTwiceOnceAndAppendsTheUnnamedInTheirOldOrder) {
  for (int id : {1, 2, 3, 4}) AddZone(id);
  EXPECT_EQ(t_.EndZoneOrder(), -1) << "no order begun";
  EXPECT_EQ(t_.AppendZoneToOrder(3), -1) << "no order begun";
  ASSERT_EQ(t_.BeginZoneOrder(), 0);
  EXPECT_EQ(t_.AppendZoneToOrder(3), 0);
  EXPECT_EQ(t_.AppendZoneToOrder(1), 0);
  // Naming 3 again succeeds but does not move it: the calls 3, 1, 3 leave 3, 1, and the unnamed 2
  // and 4 follow.
  EXPECT_EQ(t_.AppendZoneToOrder(3), 0);
  // A refused id does not end the order; the zones named before it still count.
  EXPECT_EQ(t_.AppendZoneToOrder(77), -1);
  ASSERT_EQ(t_.EndZoneOrder(), 0);
  EXPECT_EQ(ZoneIds(), (std::vector<int>{3, 1, 2, 4}));
  EXPECT_EQ(DocCurrentPage().zoneTail->id, 4);
  EXPECT_EQ(DocCurrentPage().zoneTail->next, nullptr);
  EXPECT_EQ(t_.EndZoneOrder(), -1) << "the order has ended";

  DocModelFree();
  ASSERT_EQ(t_.BeginZoneOrder(), 0);
  EXPECT_EQ(t_.EndZoneOrder(), 0) << "a page without zones";
  EXPECT_EQ(DocCurrentPage().zoneHead, nullptr);
}

TEST_F(DocZonesTest, ANewIdSkipsZonesAreasAndMarkedIdsButNotUnnumberedZones) {
  AddZone(1), AddZone(2), AddArea(3);
  AddZone(-2);
  // Entries are indexed by the id itself, so ids 1 to 2500 need 2501 of them.
  std::vector<uint16_t> extra(2501, 0);
  extra[4] = 1;
  // Zones hold 1 and 2, the area holds 3 and the mark holds 4, which leaves 5. Without the marks
  // the next call gets 4.
  EXPECT_EQ(ZoneNewId(1, extra.data()), 5);
  EXPECT_EQ(ZoneNewId(1, nullptr), 4);
  EXPECT_EQ(ZoneNewId(2, nullptr), -1) << "only the document flavour";
  for (int i = 1; i <= 2500; ++i) extra[i] = 1;
  EXPECT_EQ(ZoneNewId(1, extra.data()), -1) << "all taken";
}

TEST_F(DocZonesTest, ADeletedZoneLeavesTheListWhole) {
  for (int id : {1, 2, 3}) AddZone(id);
  ASSERT_NE(t_.DeleteZone, nullptr);
  // The last zone goes first and the head after it, so both ends of the list have to be repaired.
  t_.DeleteZone(3);
  EXPECT_EQ(ZoneIds(), (std::vector<int>{1, 2}));
  EXPECT_EQ(DocCurrentPage().zoneTail->id, 2);
  t_.DeleteZone(1);
  t_.DeleteZone(42);
  EXPECT_EQ(ZoneIds(), (std::vector<int>{2}));
  EXPECT_EQ(DocCurrentPage().zoneHead, DocCurrentPage().zoneTail);
}

TEST_F(DocZonesTest, TablesTakeFreshIdsStartUncountedAndKeepStyleAndBounds) {
  AddZone(1), AddZone(2);
  // Tables draw from the same numbers as zones: 1 and 2 are taken, so 3 comes next. The
  // declarators run from left to right, so a is made before b.
  const int a = t_.NewTable(), b = t_.NewTable();
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4) << "a second table does not take the first one's id";
  int32_t n = 0;
  EXPECT_EQ(t_.GetTableRowCount(a, &n), 0);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(t_.GetTableColumnCount(a, &n), 0);
  EXPECT_EQ(n, -1);
  int32_t style = 0;
  EXPECT_EQ(t_.GetTableStyle(a, &style), 0);
  EXPECT_EQ(style, 8);
  EXPECT_EQ(t_.SetTableStyle(a, 1), 0);
  EXPECT_EQ(t_.GetTableStyle(a, &style), 0);
  EXPECT_EQ(style, 1);
  // The slot does not return the raw field: with 8 and 1 both set the field is 9, yet the style
  // reads 1.
  EXPECT_EQ(DocTableFindById(a)->style, 9u) << "style bits 1 and 8";

  EXPECT_EQ(t_.SetTableBox(a, 10, 20, 30, 40), 0);
  int32_t top, left, right, bottom;
  EXPECT_EQ(t_.GetTableBox(a, &top, &left, &right, &bottom), 0);
  EXPECT_EQ((std::vector<int32_t>{top, left, right, bottom}), (std::vector<int32_t>{10, 20, 30, 40}));

  // Two columns have three positions, one more than the count.
  const int32_t bounds[] = {0, 400, 800};
  EXPECT_EQ(t_.SetTableColumnBounds(a, 2, bounds), 0);
  int32_t out[6] = {-9, -9, -9, -9, -9, -9};
  // Five columns would be six positions. The table holds three, so the last three entries keep
  // their -9.
  EXPECT_EQ(t_.GetTableColumnBounds(a, 5, out), 0);
  EXPECT_EQ((std::vector<int32_t>(out, out + 6)), (std::vector<int32_t>{0, 400, 800, -9, -9, -9}))
      << "no more positions than the table holds";

  EXPECT_EQ(t_.LinkZoneToTable(1, a), 0);
  EXPECT_EQ(DocCurrentPage().zoneHead->table, DocTableFindById(a));
  // Set by hand so that the failed link below can be seen to clear it: zone 2 ends up a member of
  // no table.
  DocCurrentPage().zoneHead->next->flags |= 1u << kZfbTableMember;
  EXPECT_EQ(t_.LinkZoneToTable(2, 99), -1);
  EXPECT_EQ(DocCurrentPage().zoneHead->next->flags & (1u << kZfbTableMember), 0u);

  // Zone 1 still points at this table, so deleting it has to clear the zone's pointer as well as
  // unlink the record.
  EXPECT_EQ(t_.DeleteTable(a), 0);
  EXPECT_EQ(DocCurrentPage().zoneHead->table, nullptr) << "no link to a freed table";
  EXPECT_EQ(t_.DeleteTable(a), -1);
  EXPECT_EQ(t_.GetTableBox(a, &top, &left, &right, &bottom), -1);
  EXPECT_EQ(DocCurrentPage().tableTail, DocTableFindById(b));
}

TEST_F(DocZonesTest, ColumnPairsNeverReadPastWhatTheZoneHolds) {
  DocZone* z = AddZone(1);
  const int32_t pair[] = {100, 900};
  // Makes room for three pairs, six numbers. Storing one pair afterwards fills the first two and
  // leaves the count at 3.
  EXPECT_EQ(t_.SetZoneColumnCount(1, 3), 0);
  EXPECT_EQ(t_.SetZoneColumns(1, 1, pair), 0);
  EXPECT_EQ(z->pairCount, 3);
  int32_t out[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
  // Four pairs are asked for and three are held: six numbers are written, the unset ones as 0, and
  // the last two entries stay -9.
  EXPECT_EQ(t_.GetZoneColumns(1, 4, out), 0);
  EXPECT_EQ((std::vector<int32_t>(out, out + 8)), (std::vector<int32_t>{100, 900, 0, 0, 0, 0, -9, -9}));
  EXPECT_EQ(t_.SetZoneColumnCount(1, 0), 0);
  EXPECT_EQ(z->pairs, nullptr);
  EXPECT_EQ(t_.GetZoneColumns(99, 1, out), -1);
}

TEST_F(DocZonesTest, TheLineWalkGivesLinesThenTheirGapsAndSaysWhatItSkips) {
  DocZone* z = AddZone(1);
  // A first character of -1 marks a line without characters.
  DocLine* empty = AddLine(z, 1, -1);
  DocLine* line = AddLine(z, 2, 0);
  line->valueV = 7, line->boxBottom = 60, line->boxTop = 20, line->boxLeft = 10, line->boxRight = 300;
  line->boxFoot = 66;
  WhiteMarkup* gap = WhiteMarkupAlloc();
  ASSERT_NE(gap, nullptr);
  gap->line = line, gap->valueV = 8, gap->position = 4, gap->boxLeft = 120;
  WhiteMarkup* emptied = WhiteMarkupAlloc();
  ASSERT_NE(emptied, nullptr);
  // A position of -1 marks a gap that has been emptied but is still linked in the line's list.
  emptied->line = line, emptied->position = -1;
  line->gapHead = gap, gap->next = emptied, line->gapTail = emptied;
  AddLine(z, 3, -1);
  (void)empty;

  ASSERT_EQ(t_.BeginZoneLines(1), 0);
  int32_t no = 0, value = 0, c[5] = {};
  // Each call uses up one entry even when it returns a negative code. The walk here gives -1, 0,
  // 0, -3, -1, -2, and just the -2 means the end, so a reading loop must go on past -1 and -3.
  EXPECT_EQ(t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]), -1)
      << "a line without characters";
  EXPECT_EQ(t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]), 0);
  EXPECT_EQ(no, 2);
  EXPECT_EQ(value, 7);
  EXPECT_EQ((std::vector<int32_t>(c, c + 5)), (std::vector<int32_t>{60, 20, 10, 300, 66}));
  EXPECT_EQ(t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]), 0);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(c[2], 120);
  EXPECT_EQ(t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]), -3) << "an emptied gap";
  EXPECT_EQ(t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]), -1);
  EXPECT_EQ(t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]), -2);
  EXPECT_EQ(t_.BeginZoneLines(99), -1);

  // Boxes kept in pixels are read in 0.1 mm: 300 pixels at 300 dpi.
  const PropRecord pixels = {kSettingPixelUnits, 1, 0, nullptr};
  SettingsSet(1, &pixels);
  DocCurrentPage().xResolution = DocCurrentPage().yResolution = 300;
  ASSERT_EQ(t_.BeginZoneLines(1), 0);
  // Steps over the first line, which has no characters, to reach the one with the box.
  t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]);
  EXPECT_EQ(t_.NextZoneLine(&no, &value, &c[0], &c[1], &c[2], &c[3], &c[4]), 0);
  // The right edge of 300 pixels becomes 300 x 254 / 300 = 254.
  EXPECT_EQ(c[3], 254);
  // -3 x 254 / 300 is -2.54, which rounds to -3.
  EXPECT_EQ(PixelsToDecimmSigned(-3, 300), -3) << "rounding half away from zero";
}

// The same three zones, two columns under a headline, as document zones
// and as plain in-memory zones: the scored layout run reads them in the
// same order and gives them the same kinds.
TEST_F(DocZonesTest, TheScoredLayoutRunOrdersDocumentZonesAsItOrdersTheReferenceZones) {
  // Listed right column, left column, headline, so that keeping the order in which the zones were
  // added would not pass for a reading order.
  const Box boxes[] = {{700, 1100, 2500, 2000}, {700, 100, 2500, 1000}, {100, 100, 500, 2000}};
  testbench::ZoneFixture f;
  for (int i = 0; i < 3; ++i) {
    const Box& b = boxes[i];
    AddZone(i + 1, b);
    testbench::FixZone z{};
    z.id = i + 1, z.top = b.top, z.left = b.left, z.bottom = b.bottom, z.right = b.right;
    f.zones.push_back(z);
  }
  // One less than the page size of 2100 by 2970 that both runs are given.
  DocCurrentPage().endValues[2] = 2099, DocCurrentPage().endValues[3] = 2969;
  LayRunScored(f.Table(), 2100, 2970, 1, 1, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
  LayRunScored(&t_, 2100, 2970, 1, 1, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
  std::vector<int> reference(3);
  // Order values start at 1, so a zone with order 1 goes to index 0. This needs the run to have
  // ordered each of the three zones.
  for (const testbench::FixZone& z : f.zones) reference[static_cast<size_t>(z.order - 1)] = z.id;
  // The document keeps its reading order as the order of the linked list, the in-memory zones as a
  // number in each, so the numbers are turned into a list of ids to compare.
  EXPECT_EQ(ZoneIds(), reference);
  for (const testbench::FixZone& z : f.zones) {
    EXPECT_EQ(ZoneFindById(z.id)->layoutKind, z.zoneKind) << z.id;
    EXPECT_EQ(ZoneFindById(z.id)->pairCount, z.columnCount) << z.id;
  }
}

}  // namespace
}  // namespace tvk
