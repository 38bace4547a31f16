// The bridge's loaders: one element per zone, ruling line and picture
// area read through the table. A slot that is missing or fails leaves the
// value the loader started with.
#include <algorithm>
#include <vector>

#include "layout/layout_bridge.h"

namespace tvk {

namespace {

// Turns what a zone access table reports into elements of a LayAnalyzer. LayLoadZones walks the
// zones twice, first for the page's bold threshold and then to add them, and after that walks the
// rules and the areas. A zone with a table id goes on to LayAddTableMember, which also adds the
// table's group when the analyser does not know it yet. Slots are optional, so a value gets its
// default before its slot is called. A table may keep one position per kind of walk, so one zone
// walk has to end before the next begins.
constexpr int32_t kMinHRuleLength = 80;

struct ZoneStyle {
  int32_t size = -1, height = 0, bold = -1, italic = -1, pitch = -1, stroke = -1, family = -1, resolution = 0;
  bool read = false;
};

ZoneStyle ReadStyle(ZoneAccessTable* t, int32_t id) {
  ZoneStyle s;
  if (t->GetZoneTextStyle)
    s.read = t->GetZoneTextStyle(id, &s.size, &s.height, &s.bold, &s.italic, &s.pitch, &s.stroke, &s.family,
                                 &s.resolution) == 0;
  // A size left at -1 is taken as half the height, so height 42 gives 21. A result below 2, as
  // when no style was read, becomes 10, which keeps the later divisions by size away from zero.
  if (s.size == -1) s.size = s.height * 50 / 100;
  if (s.size < 2) s.size = 10;
  return s;
}

int32_t LineCount(ZoneAccessTable* t, int32_t id) {
  int32_t lines = 1;
  // The status is not looked at; a missing slot leaves the count at 1, so the zone still weighs as
  // one line.
  if (t->GetZoneLineCount) t->GetZoneLineCount(id, &lines);
  return lines;
}

// The bold vote of a zone whose style does not say: its stroke against the
// page's threshold.
int32_t BoldVote(const ZoneStyle& s, int32_t threshold) {
  if (s.bold != -1) return s.bold;
  // With threshold 12, stroke 5 at size 30 gives 500 / 30 = 16 and votes bold, while stroke 3
  // gives 10 and does not. An unknown stroke votes not bold.
  return s.stroke != -1 && s.stroke * 100 / s.size > threshold ? 1 : 0;
}

bool Flag(ZatFlagGet slot, int32_t id) { return slot && slot(id) == 1; }

// The slot takes right before bottom, while this helper takes bottom before right, the order in
// which the elements' Init calls receive a box.
void Box(ZatBoxGet slot, int32_t id, int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) {
  if (slot) slot(id, &top, &left, &right, &bottom);
}

}  // namespace

int LayPageTextHeight(ZoneAccessTable* table) {
  if (!table->BeginZones || !table->NextZone) return 0;
  int64_t sum = 0, sumLines = 0;
  table->BeginZones();
  for (int32_t id = 0, kind = 0, tableId = 0; table->NextZone(&id, &kind, &tableId) == 0;) {
    const ZoneStyle s = ReadStyle(table, id);
    // A zone with a known bold value needs no threshold, and one without a stroke width has no
    // ratio to add.
    if (!s.read || s.bold != -1 || s.stroke == -1) continue;
    const int32_t lines = LineCount(table, id);
    sumLines += lines;
    sum += int64_t{lines} * s.stroke * 100 / s.size;
  }
  // Ten lines of stroke 3 at size 30 add 100 to the sum; 100 * 120 / 100 / 10 gives 12, a fifth
  // above the mean ratio of 10. Without a usable zone the result is 0.
  return static_cast<int>(sumLines > 0 ? (sum * 120 / 100) / sumLines : sum);
}

void LayLoadZones(LayAnalyzer* analyser, ZoneAccessTable* table, bool loadKinds, bool loadKind4) {
  // One pair of buffers serves all zones of the load; SetLineStats gets the count of entries that
  // belong to the current zone.
  std::vector<int32_t> starts(kLayLineSlots), ends(kLayLineSlots);
  // Has to come before BeginZones below, because it runs a zone walk of its own to the end.
  const int32_t threshold = LayPageTextHeight(table);
  if (table->BeginZones && table->NextZone) {
    table->BeginZones();
    for (int32_t id = 0, kind = 0, tableId = 0; table->NextZone(&id, &kind, &tableId) == 0;)
      LayAddZone(analyser, table, id, kind, tableId, threshold, starts.data(), ends.data(), loadKinds,
                 loadKind4);
  }
  if (table->BeginRules && table->NextRule) {
    table->BeginRules();
    int32_t id = 0, valid = 0, horizontal = 0, xc = 0, yc = 0, thickness = 0, length = 0, fa = 0, fb = 0;
    while (table->NextRule(&id, &valid, &horizontal, &xc, &yc, &thickness, &length, &fa, &fb) == 0)
      LayAddRule(analyser, id, valid, horizontal, xc, yc, thickness, length, fa, fb);
  }
  if (table->BeginAreas && table->NextArea) {
    table->BeginAreas();
    int32_t id = 0, valid = 0, top = 0, left = 0, right = 0, bottom = 0;
    while (table->NextArea(&id, &valid, &top, &left, &right, &bottom) == 0)
      LayAddArea(analyser, id, top, left, right, bottom);
  }
}

void LayAddZone(LayAnalyzer* analyser, ZoneAccessTable* table, int32_t id, int32_t layoutKind,
                int32_t tableId, int32_t threshold, int32_t* lineStarts, int32_t* lineEnds, bool loadKinds,
                bool loadKind4) {
  // A table id of -1 means the zone stands alone. The region table reports -1 for all its zones,
  // so there they all become text elements.
  if (tableId != -1) {
    LayAddTableMember(analyser, table, id, tableId, threshold);
    return;
  }
  const ZoneStyle s = ReadStyle(table, id);
  const int32_t bold = BoldVote(s, threshold);
  const int32_t lines = LineCount(table, id);
  const int32_t mode = Flag(table->TestZoneMode, id) ? 1 : 0;
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  // The mode picks which of the two box slots is read; over regions both lead to the same
  // function.
  Box(mode == 1 ? table->GetZoneBox : table->GetZoneBoxC, id, top, left, bottom, right);
  auto* e = new LayTextElement;
  e->Init(id, &analyser->Store(), top, left, bottom, right, bold ? 2 : 0, s.italic ? 2 : 0, s.pitch ? 2 : 0,
          s.size, lines, mode, layoutKind == 3, layoutKind == 4);
  if (Flag(table->GetZoneFlagBit4, id)) e->SetBaseKind(kLekTableZone);
  if (Flag(table->GetZoneFlagBit2, id)) e->SetBaseKind(kLekTableMember);
  int32_t zoneKind = 0;
  if (table->GetZoneKind) table->GetZoneKind(id, &zoneKind);
  if (loadKinds) {
    switch (zoneKind) {
      case kLzkFooterCentre: e->MakeFooter(kLayAlignCentre); break;
      case kLzkFooterRight: e->MakeFooter(kLayAlignRight); break;
      case kLzkFooterLeft: e->MakeFooter(kLayAlignLeft); break;
      case kLzkHeaderCentre: e->MakeHeader(kLayAlignCentre); break;
      case kLzkHeaderRight: e->MakeHeader(kLayAlignRight); break;
      case kLzkHeaderLeft: e->MakeHeader(kLayAlignLeft); break;
      case kLzkKind4: e->SetBaseKind(kLekKind4Zone); break;
      case kLzkCell: {
        int32_t index = 0;
        if (table->GetZoneTableIndex) table->GetZoneTableIndex(id, &index);
        // An index of -2 is the value a layout record starts with, so it stands for a cell without
        // an index. A missing slot leaves 0, which counts as an index.
        if (index == -2) {
          e->SetBaseKind(kLekCell);
        } else {
          e->SetBaseKind(kLekCellIndexed);
          e->TableRef()->index = index;
          e->TableRef()->flag = Flag(table->GetZoneFlagBit10, id) ? 0 : 1;
        }
        break;
      }
      default: break;
    }
  } else if (loadKind4 && zoneKind == kLzkKind4) {
    e->SetBaseKind(kLekKind4Zone);
  }
  // Stands outside the loadKinds test, so this kind is applied whichever flags the caller passed.
  if (zoneKind == kLzkSpecial) e->SetBaseKind(kLekSpecial);
  // BeginZoneLines is tested last so that no line walk is started when there is no slot to read it
  // with. The region table does not set NextLineSummary, so its zones get no line statistics here.
  if (table->BeginZoneLines && table->NextLineSummary && table->BeginZoneLines(id) == 0) {
    int count = 0;
    for (int32_t lineNo = 0, start = 0, end = 0; table->NextLineSummary(&lineNo, &start, &end) == 0;) {
      // With 500 slots, the 501st line finds count at 500 and is written to slot 499, replacing
      // the line there; count stays at 500.
      const int slot = std::min(count, kLayLineSlots - 1);
      lineStarts[slot] = start, lineEnds[slot] = end;
      count = std::min(count + 1, kLayLineSlots);
    }
    e->SetLineStats(count, lineStarts, lineEnds);
  }
  analyser->AddText(e);
}

void LayAddTableMember(LayAnalyzer* analyser, ZoneAccessTable* table, int32_t id, int32_t tableId,
                       int32_t threshold) {
  // The group is added before its member. Its id comes from the zone's own table id slot when
  // there is one, but its box is looked up by tableId.
  if (analyser->IsNewGroup(tableId)) {
    int32_t groupId = tableId;
    if (table->GetZoneTableId) table->GetZoneTableId(id, &groupId);
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    Box(table->GetTableBox, tableId, top, left, bottom, right);
    auto* g = new LayGroupElement;
    g->Init(groupId, &analyser->Store(), top, left, bottom, right, 1, 1);
    analyser->AddGroup(g);
  }
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  Box(table->GetZoneBox, id, top, left, bottom, right);
  int32_t sTop = 0, sLeft = 0, sBottom = 0, sRight = 0;
  Box(table->GetZoneBoxB, id, sTop, sLeft, sBottom, sRight);
  const ZoneStyle s = ReadStyle(table, id);
  const int32_t bold = BoldVote(s, threshold);
  // The member's style goes into the totals of its table, weighted by its line count, and is not
  // passed to the member element.
  analyser->AccumulateTextSize(tableId, bold ? 2 : 0, s.italic ? 2 : 0, s.pitch ? 2 : 0, s.size,
                               LineCount(table, id));
  auto* m = new LayMemberElement;
  m->Init(id, top, left, bottom, right, sTop, sLeft, sRight, sBottom, tableId);
  analyser->AddMember(m);
}

void LayAddRule(LayAnalyzer* analyser, int32_t id, int32_t valid, int32_t horizontal, int32_t xc, int32_t yc,
                int32_t thickness, int32_t length, int32_t flagA, int32_t flagB) {
  if (!valid || flagA || flagB) return;
  if (horizontal == 1) {
    // The minimum length holds for horizontal rules alone; short vertical rules are kept.
    if (length < kMinHRuleLength) return;
    // Centre and extents become a box: yc 100 with thickness 5 gives rows 98 to 102, and xc 200
    // with length 100 gives 150 to 250. The max below keeps the bottom from rising above the top
    // at thickness 0.
    const int32_t top = yc - thickness / 2, left = xc - length / 2;
    auto* r = new LayHRule;
    r->Init(id, top, left, top + std::max(thickness - 1, 0), left + length);
    analyser->AddHRule(r);
    return;
  }
  const int32_t left = xc - thickness / 2, top = yc - length / 2;
  auto* r = new LayVRule;
  r->Init(id, top, left, top + length, left + std::max(thickness - 1, 0));
  analyser->AddVRule(r);
}

void LayAddArea(LayAnalyzer* analyser, int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  auto* a = new LayAreaElement;
  a->Init(id, top, left, bottom, right);
  analyser->AddArea(a);
}

void LayLoadRegionZones(LayAnalyzer* analyser, ZoneAccessTable* table) {
  if (!table->BeginZones || !table->NextZone) return;
  table->BeginZones();
  for (int32_t id = 0, kind = 0, tableId = 0; table->NextZone(&id, &kind, &tableId) == 0;) {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    // Table ids and kinds from the walk are ignored here, so table members also become plain text
    // elements.
    Box(table->GetZoneBoxC, id, top, left, bottom, right);
    auto* e = new LayTextElement;
    e->InitPlain(id, &analyser->Store(), top, left, bottom, right, false, false);
    analyser->AddText(e);
  }
}

}  // namespace tvk
