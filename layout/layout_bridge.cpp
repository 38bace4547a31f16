// The layout bridge: the four entry points and the store-back of kinds,
// flags, columns, reading order and table cells through the zone access
// table.
#include "layout/layout_bridge.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "layout/lay_band.h"
#include "layout/layout_services.h"

namespace tvk {

namespace {

// Each entry point creates or receives an analyser, runs it on the zones of the table and, except
// for the region run, writes the results back through the table's slots. LayStoreZones walks the
// results and their chains, and LayStoreElement sends tables to LayStoreTable and other zones to
// LayStoreZoneAttrs. Slots may be null, and a value without a slot is dropped. Reading order is
// given by the sequence of append calls, so the walk must not be reordered.
constexpr int32_t kShortPageAnswer = 1;

void SetFlag(ZatFlagSet slot, int32_t id, bool on) {
  if (slot) slot(id, on ? 1 : 0);
}

void SetValue(ZatValueSet slot, int32_t id, int32_t v) {
  if (slot) slot(id, v);
}

int32_t ZoneKindOf(const LayTextElement& e) {
  const int32_t a = e.Alignment();
  switch (e.Kind()) {
    case kLekFooter:
      // Any alignment other than centre or right, including none, is stored as left.
      return a == kLayAlignCentre ? kLzkFooterCentre : a == kLayAlignRight ? kLzkFooterRight : kLzkFooterLeft;
    case kLekHeader:
      return a == kLayAlignCentre ? kLzkHeaderCentre : a == kLayAlignRight ? kLzkHeaderRight : kLzkHeaderLeft;
    case kLekKind4Zone: return kLzkKind4;
    case kLekSpecial: return kLzkSpecial;
    case kLekCellIndexed:
    case kLekCell: return kLzkCell;
    case kLekNoNeighbours: return kLzkKind3;
    default: return kLzkText;
  }
}

// The layout code of a zone from its line-alignment and last-line codes.
int32_t LayoutCodeOf(const LayTextElement& e) {
  const int32_t a = e.LineAlignCode(), b = e.LastLineCode();
  // Aligned lines give 3 with a full last line, 4 with a short one and 5 if it was not measured.
  // Unaligned lines give 2 and unmeasured ones 1.
  if (a == 2) return b == 2 ? 3 : b == 0 ? 4 : 5;
  return a == 0 ? 2 : 1;
}

}  // namespace

// The attributes come from e but are written under zoneId, which differs for chained zones and for
// the first member of a table. Some values are written only if the two ids agree.
void LayStoreZoneAttrs(LayAnalyzer* analyser, ZoneAccessTable* t, LayTextElement* e, int32_t zoneId) {
  const LayBand* band = analyser->Band(e->BandIndex());
  const int32_t k = e->Kind();
  const bool own = zoneId == e->Id();
  const bool cell = k == kLekCellIndexed || k == kLekCell;
  if (t->AppendZoneToOrder) t->AppendZoneToOrder(zoneId);
  // At most one of the two bits is set, and bit 16 takes precedence.
  if (e->Flag16()) SetFlag(t->SetZoneFlagBit16, zoneId, true);
  else if (e->Flag8()) SetFlag(t->SetZoneFlagBit8, zoneId, true);
  // Bit 0 is written even when off, and the next block turns it on again for cells stored under
  // another id.
  SetFlag(t->SetZoneFlagBit0, zoneId, own && e->ColumnInBand());
  if (e->ColumnInBand()) {
    if (own || cell) SetFlag(t->SetZoneFlagBit0, zoneId, true);
    if (band) {
      if ((own || cell) && t->SetZoneColumns) t->SetZoneColumns(zoneId, band->ColumnCount(), band->Columns());
    } else if (k == kLekHeader || k == kLekFooter) {
      const std::pair<int32_t, int32_t> span =
          k == kLekHeader ? analyser->HeaderSpan() : analyser->FooterSpan();
      const int32_t pair[2] = {span.first, span.second};
      SetValue(t->SetZoneColumnCount, zoneId, analyser->SpanCount());
      if (t->SetZoneColumns) t->SetZoneColumns(zoneId, 1, pair);
    }
  }
  if (band) {
    if (band->Flag11()) SetFlag(t->SetZoneFlagBit11, zoneId, true);
    if (band->Flag12()) SetFlag(t->SetZoneFlagBit12, zoneId, true);
    SetValue(t->SetZoneColumnCount, zoneId, band->ColumnCount());
    // An id of 0 means there is no head picture, and the slot is left alone.
    if (band->HeadPictureId() != 0) SetValue(t->SetZoneParamB, zoneId, band->HeadPictureId());
    if (band->RuledColumns()) SetFlag(t->SetZoneFlagBit1, zoneId, true);
  }
  if (e->RightMargin()) SetFlag(t->SetZoneFlagBit14, zoneId, true);
  if (e->Flag5()) SetFlag(t->SetZoneFlagBit5, zoneId, true);
  if (t->SetZoneLayoutCode) t->SetZoneLayoutCode(zoneId, LayoutCodeOf(*e));
  SetValue(t->SetZoneColumnIndex, zoneId, e->ColumnIndex());
}

void LayStoreTable(LayAnalyzer* analyser, ZoneAccessTable* t, int32_t zoneId) {
  LayGroupElement* g = analyser->FindById(zoneId);
  if (!g) return;
  // The bounds are empty for a group without members. Otherwise the array holds one more entry
  // than the column count passed with it.
  if (!g->ColumnBounds().empty() && t->SetTableColumnBounds)
    t->SetTableColumnBounds(zoneId, g->ColumnCount(), g->ColumnBounds().data());
  SetValue(t->SetTableRowCount, zoneId, g->RowCount());
  SetValue(t->SetTableColumnCount, zoneId, g->ColumnCount());
  int cursor;
  bool first = true;
  for (LayMemberElement* m = analyser->FirstMemberOf(cursor, zoneId); m;
       m = analyser->NextMemberOf(cursor, zoneId)) {
    // The first member carries the group's attributes. That call also appends its id to the order,
    // so only the later members are appended here.
    if (first) LayStoreZoneAttrs(analyser, t, g, m->Id());
    else if (t->AppendZoneToOrder) t->AppendZoneToOrder(m->Id());
    first = false;
    // Columns come first in the table's positions and rows second: a member in rows 0 to 1 of
    // column 2 is stored as 2, 2, 0, 1.
    SetValue(t->SetZoneCellPos0, m->Id(), m->Cell(2));
    SetValue(t->SetZoneCellPos1, m->Id(), m->Cell(3));
    SetValue(t->SetZoneCellPos2, m->Id(), m->Cell(0));
    SetValue(t->SetZoneCellPos3, m->Id(), m->Cell(1));
  }
}

void LayStoreElement(LayAnalyzer* analyser, ZoneAccessTable* t, int32_t zoneId, LayTextElement* e,
                     bool noOrder) {
  const int32_t k = e->Kind();
  // A table is written as a whole and only when order is wanted, because its members are appended
  // along the way.
  if (k == kLekTableZone && analyser->HasId(zoneId)) {
    if (!noOrder) LayStoreTable(analyser, t, zoneId);
    return;
  }
  if (!noOrder) LayStoreZoneAttrs(analyser, t, e, zoneId);
  if (e->Flag13()) SetFlag(t->SetZoneFlagBit13, zoneId, true);
  if (k == kLekTableZone) return;  // the group writes the table
  SetValue(t->SetZoneKind, zoneId, ZoneKindOf(*e));
  if ((k == kLekCellIndexed || k == kLekCell) && e->TableRef()) {
    // Bit 10 is on when the reference's flag is 0.
    SetFlag(t->SetZoneFlagBit10, zoneId, e->TableRef()->flag == 0);
    if (e->TableRef()->index != 0) SetValue(t->SetZoneTableIndex, zoneId, e->TableRef()->index);
  }
}

void LayStoreZones(LayAnalyzer* analyser, ZoneAccessTable* t, bool noOrder) {
  if (!noOrder && t->BeginZoneOrder) t->BeginZoneOrder();
  const int chainLimit = analyser->Store().TextCount();
  int cursor;
  for (LayTextElement* e = analyser->FirstResult(cursor); e; e = analyser->NextResult(cursor)) {
    LayStoreElement(analyser, t, e->Id(), e, noOrder);
    // The chained zones take the head's attributes under their own ids; a
    // chain that closes on itself ends after every element once.
    int steps = chainLimit;
    // The test against e ends a ring that returns to the head, and the step count ends one that
    // loops further down the chain.
    for (LayTextElement* c = analyser->NextChained(e); c && c != e && steps-- > 0;
         c = analyser->NextChained(c))
      LayStoreElement(analyser, t, c->Id(), e, noOrder);
  }
  if (!noOrder && t->EndZoneOrder) t->EndZoneOrder();
}

LayAnalyzer* LayAnalyzerNew(int32_t width, int32_t height, ZoneAccessTable* table) {
  // The result is null if the allocation fails, and callers must test it. The caller owns the
  // analyser and releases it with LayAnalyzerFree.
  return new (std::nothrow) LayAnalyzer(width, height, table);
}

void LayAnalyzerFree(LayAnalyzer* analyser) { delete analyser; }

void LayRunBasic(ZoneAccessTable* table, int32_t width, int32_t height, int16_t* shortOut, int16_t listPass,
                 int16_t frameMerge, int16_t groupHeadersFooters, int16_t mergeHeadersFooters,
                 int16_t clearHeadersFooters, int16_t keepKind8Apart) {
  if (!table) return;
  LayAnalyzer analyser(width, height, table);
  LayLoadZones(&analyser, table, false, true);
  // The arguments are in a different order from this function's own parameters, and as all are
  // 16-bit integers a swap would compile unnoticed.
  analyser.SetOptionsAndRun(mergeHeadersFooters, clearHeadersFooters, groupHeadersFooters, listPass,
                            frameMerge, keepKind8Apart);
  if (shortOut) *shortOut = analyser.IsShortPage() ? kShortPageAnswer : 0;
  // Kinds and table references are stored without touching the reading order.
  LayStoreZones(&analyser, table, true);
}

void LayRunScored(ZoneAccessTable* table, int32_t width, int32_t height, int16_t mergeNeighbours,
                  int16_t frameMerge, int16_t clearHeadersFooters, int16_t groupFramesArg,
                  int16_t groupFramesIfWanted, int16_t skipOverlapTest, int16_t keepKind8Apart,
                  int16_t wantScore, int32_t* scoreOut, LayAnalyzer* analyser) {
  if (!table) return;
  // Holds an analyser only if the caller gave none, so a passed one is not freed here.
  std::unique_ptr<LayAnalyzer> own;
  if (!analyser) {
    own.reset(LayAnalyzerNew(width, height, table));
    if (!own) return;
    analyser = own.get();
  }
  LayLoadZones(analyser, table, true, true);
  // The flag is the inverse of wantScore and has to be set before the run.
  analyser->SetTablePassFlag(!wantScore);
  analyser->RunMain(mergeNeighbours, frameMerge, clearHeadersFooters, groupFramesArg, groupFramesIfWanted,
                    skipOverlapTest, keepKind8Apart);
  LayStoreZones(analyser, table, false);
  if (wantScore) {
    // The score is taken after the run, and scoreOut is left untouched if no score was wanted.
    const int32_t score = analyser->ColumnScore(nullptr, nullptr);
    if (scoreOut) *scoreOut = score;
  }
}

// Two passes: the given analyser, which is not loaded here and so must come with its zones, runs
// the columns, and then a fresh one runs the main pass on the same table.
void LayRunFull(ZoneAccessTable* table, int16_t, int32_t width, int32_t height, int16_t, int16_t frameMerge,
                int16_t, int16_t, int16_t clearHeadersFooters, int16_t keepKind8Apart,
                int16_t mergeNeighbours, int16_t groupFramesArg, int16_t groupFramesIfWanted,
                int16_t skipOverlapTest, LayAnalyzer* analyser) {
  if (!table || !analyser) return;
  analyser->RunColumns(mergeNeighbours, frameMerge, clearHeadersFooters, groupFramesArg, groupFramesIfWanted,
                       skipOverlapTest, keepKind8Apart);
  // This has to come before the second load, so that the fresh analyser reads a table that already
  // holds the first pass's results.
  LayStoreZones(analyser, table, false);
  std::unique_ptr<LayAnalyzer> fresh(LayAnalyzerNew(width, height, table));
  // If there is no memory for the second pass, the results of the first stay in the table.
  if (!fresh) return;
  fresh->SetTablePassFlag(false);
  LayLoadZones(fresh.get(), table, true, true);
  fresh->RunMain(mergeNeighbours, frameMerge, clearHeadersFooters, groupFramesArg, groupFramesIfWanted,
                 skipOverlapTest, keepKind8Apart);
  LayStoreZones(fresh.get(), table, false);
}

void LayRunOnObjects() {
  auto table = std::unique_ptr<ZoneAccessTable>(new (std::nothrow) ZoneAccessTable{});
  // A fill result other than 0 ends the run before any zone is touched.
  if (!table || ZoneAccessFill(table.get(), kZatRegions) != 0) return;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (table->GetPageBounds) table->GetPageBounds(&left, &top, &right, &bottom);
  // Bounds are inclusive: 0 to 999 gives 1000. If no bounds can be read, both sizes come out as 1.
  const int32_t width = std::max(right - left + 1, 1), height = std::max(bottom - top + 1, 1);
  // Declared after the table it points to, so it is destroyed first.
  LayAnalyzer analyser(width, height, table.get());
  LayLoadRegionZones(&analyser, table.get());
  analyser.RecheckEdgeElements();
}

}  // namespace tvk
