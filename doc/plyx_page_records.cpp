// The producer's page-level records: header, page, the zones in reading
// order with their languages, the picture areas, the fonts and the page
// end; and the producer's start and reset. Zones and areas come from the
// region registry, a zone's layout values from its layout record.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/memory.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "doc/doc_model.h"
#include "doc/plyx_command.h"
#include "doc/plyx_producer.h"
#include "doc/plyx_receiver.h"
#include "layout/layout_records.h"

namespace tvk {

namespace {

constexpr int kTypeTableCell = 18;
constexpr int32_t kPageClass = 83;
// Serves both as the value written when no slope was measured and as the limit for measured ones.
constexpr int32_t kFlatSlope = 3810;
constexpr int kStringMax = 256;

ProducerPage g_page{};

// The command keeps only pointers to its strings, so these buffers must live until EmitZone has
// handed over its 't' record.
struct RegionStrings {
  char s16[kStringMax], s17[kStringMax], s18[kStringMax];
};

void ReadString(int slot, int id, char* buffer) {
  PropRecord r{id, 0, kStringMax, buffer};
  // Terminated beforehand, so the caller has an empty string if the lookup writes nothing.
  buffer[0] = '\0';
  RegionPropsGet(slot, 1, &r, nullptr);
}

// 'G': the zone's layout values and its column pairs.
void EmitZoneLayout(const LayoutRecord& r) {
  // Held to the pairs actually stored, so the loop below stays inside the array: a columnCount of
  // 4 with 6 stored values gives 3 pairs and reads indexes 0 to 5.
  const int pairs = std::min<int>(r.columnCount, static_cast<int>(r.columns.size() / 2));
  PlyxCmdBegin('G');
  PlyxArgInt(r.tableId);
  PlyxArgInt(r.layoutKind);
  PlyxArgInt(pairs);
  PlyxArgInt(r.tableIndex);
  PlyxArgInt(r.paramB);
  for (uint16_t v : r.cellPos) PlyxArgInt(v);
  PlyxArgInt(r.columnIndex);
  PlyxArgInt(static_cast<int32_t>(r.flags));
  for (int i = 0; i < 2 * pairs; ++i) PlyxArgX(r.columns[static_cast<size_t>(i)]);
  PlyxReceive(PlyxCmd());
}

// Sends 't', then 'O', then 'G' if the zone has a layout record, and last the table of a
// recognizable zone. A zone whose properties cannot be read sends nothing.
void EmitZone(int slot, int32_t order) {
  PointList outline{};
  PropRecord kind{kRpType, 0, 0, nullptr};
  if (RegionPropsGet(slot, 1, &kind, &outline) < 1) return;
  RegionStrings s;
  ReadString(slot, kRpString16, s.s16);
  ReadString(slot, kRpString17, s.s17);
  ReadString(slot, kRpString18, s.s18);
  const RectI16& b = outline.box;
  const uint8_t letter = RegionIsRecognizable(slot) ? 'T' : kind.value == kTypeTableCell ? 'c' : 'C';
  PlyxCmdBegin('t');
  PlyxArgInt(slot);
  PlyxArgInt(order);
  PlyxArgY(b.top);
  PlyxArgY(b.bottom - b.top);
  PlyxArgChar(letter);
  PlyxCmdArg(s.s17, kArgString);
  PlyxCmdArg(s.s18, kArgString);
  PlyxCmdArg(s.s16, kArgString);
  PlyxArgY(b.top);
  PlyxArgX(b.left);
  PlyxArgX(b.right);
  PlyxArgY(b.bottom);
  const auto* layout = static_cast<const LayoutRecord*>(RegionPropGetPtr(slot, kRpLayoutRecord));
  // Without a layout record four zeros keep the later argument at its fixed position.
  for (int i = 0; i < 4; ++i) PlyxArgInt(layout ? layout->valuesD[i] : 0);
  PlyxArgInt(RegionPropGet(slot, kRpInversion) == 1 ? 1 : 0);
  PlyxReceive(PlyxCmd());
  PlyxCmdBegin('O');
  PlyxArgInt(StateVarGet(kStateShapeCodePage));
  PlyxReceive(PlyxCmd());
  if (layout) EmitZoneLayout(*layout);
  if (letter == 'T') PlyxEmitTable(slot);
}

void EmitZonesInOrder() {
  // The walk resets the registry's iterator, so its state is saved here and restored at the end
  // for a caller that may be iterating itself.
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionOrderedA);
  for (int slot; (slot = RegionIterNext(kRegionOrderedA)) > 0;) {
    if (RegionPropGet(slot, kRpKind) != kRegionKindUserZone) continue;
    const int32_t type = RegionPropGet(slot, kRpType);
    const int32_t order = RegionPropGet(slot, kRpHostZoneIndex);
    // Table cells are left out at this level; they are sent only when reached through a host's
    // child chain below.
    if (type == kTypeTableCell) continue;
    EmitZone(slot, order);
    if (type == 1 || type == 2) {
      int32_t n = 1;
      // The children form a linked chain, each slot naming the next. They are numbered from 1
      // within their host, whereas top-level zones carry their host zone index.
      for (int child = RegionPropGet(slot, kRpChild); child > 0; child = RegionPropGet(child, kRpChild))
        EmitZone(child, n++);
    }
  }
  RegionIterRestore(&saved);
}

void EmitAreas() {
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionKindPicture);
  for (int slot; (slot = RegionIterNext(kRegionKindPicture)) > 0;) {
    PointList outline{};
    if (RegionPropsGet(slot, 0, nullptr, &outline) < 1) continue;
    char title[kStringMax];
    ReadString(slot, kRpString16, title);
    PlyxCmdBegin('x');
    PlyxArgInt(slot);
    PlyxArgInt(RegionPropGet(slot, kRpHostZoneIndex));
    PlyxArgInt(RegionPropGet(slot, kRpScaleA));
    PlyxArgX(outline.box.left);
    PlyxArgY(outline.box.top);
    PlyxArgX(outline.box.right);
    PlyxArgY(outline.box.bottom);
    PlyxCmdArg(title, kArgString);
    PlyxReceive(PlyxCmd());
  }
  RegionIterRestore(&saved);
}

}  // namespace

ProducerPage& ProducerPageState() { return g_page; }

void PlyxEmitHeader() {
  const uint8_t dialect = 'L';
  PlyxCmdBegin('a');
  PlyxCmdArg("PLYX.12.0", kArgString);
  PlyxCmdArg(&dialect, kArgChar);
  PlyxCmdArg(kVersionString, kArgString);
  PlyxReceive(PlyxCmd());
  PlyxCmdBegin('d');
  PlyxCmdArg(Doc().title, kArgString);
  PlyxReceive(PlyxCmd());
}

void PlyxEmitPageStart() {
  g_page.slopeSum = 0;
  g_page.slopeCount = 0;
  if (!Doc().documentOpen) PlyxEmitHeader();
  const DocPageVars& v = DocPageVarsGet();
  // Compared in physical units because the two resolutions may differ: 2000 by 2200 pixels at 300
  // by 400 dpi is 1693 by 1397 units, hence landscape despite the larger pixel height.
  const bool portrait = PlyxPixelsToUnits(v.width, kArgPixelsX) <= PlyxPixelsToUnits(v.height, kArgPixelsY);
  PlyxCmdBegin('p');
  PlyxArgInt(v.pageNumber);
  PlyxArgChar(portrait ? 'P' : 'L');
  PlyxArgInt(1);
  PlyxArgInt(kPageClass);
  PlyxArgInt(v.rotation);
  PlyxArgInt(0);
  PlyxArgInt(v.xResolution);
  PlyxArgInt(v.yResolution);
  PlyxReceive(PlyxCmd());
  // Kept for the 'g' record, which PlyxEmitPageEnd builds from this copy and not from the page
  // variables.
  g_page.extentWidth = v.width;
  g_page.extentHeight = v.height;
  EmitZonesInOrder();
  EmitAreas();
}

void PlyxEmitPageEnd() {
  // The entries stay allocated from page to page and only lose their started mark;
  // PlyxProducerFreeZones releases them.
  for (PlyxZoneEntry* e : g_page.entries)
    if (e) e->started = 0;
  int32_t slope = kFlatSlope;
  if (g_page.slopeCount > 0) {
    const int32_t a = g_page.slopeSum / g_page.slopeCount;
    // The mean is an integer, so a sum of 9 over 2 gives 4 and a slope of 2500. A mean of 2 would
    // give 5000 and is limited to 3810. A mean truncated to 0 takes the flat value, which also
    // avoids dividing by zero.
    slope = a == 0 ? kFlatSlope : std::clamp(10000 / a, -kFlatSlope, kFlatSlope);
  }
  PlyxCmdBegin('g');
  PlyxArgInt(slope);
  PlyxArgX(0);
  PlyxArgY(0);
  PlyxArgX(g_page.extentWidth);
  PlyxArgY(g_page.extentHeight);
  PlyxReceive(PlyxCmd());
}

void PlyxProducerFreeZones() {
  for (PlyxZoneEntry*& e : g_page.entries) {
    MemFree(e);
    // Cleared so that a repeated call does not free the entry again and the page end's null test
    // skips it.
    e = nullptr;
  }
}

int PlyxProducerReset() {
  // An open page is ended first, while its zone entries and slope sums still exist.
  if (Doc().pageOpen) PlyxEmitPageEnd();
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStFormatted));
  PlyxProducerLoopReset();
  g_page.recordNumber = 0;
  g_page.ruleNumber = 0;
  PlyxProducerFreeZones();
  // PlyxEmitFonts writes the fonts marked here, so marks left over would name fonts the next
  // document has not used.
  std::fill(std::begin(g_page.fontInUse), std::end(g_page.fontInUse), false);
  return 0;
}

void PlyxProducerInit() {
  std::memset(g_page.entries, 0, sizeof g_page.entries);
  PlyxCmdBegin(0);
  PlyxProducerReset();
}

int PlyxBeginDocument() {
  // The model is reset before the producer, because PlyxProducerReset consults its pageOpen flag.
  // The header goes last, once the command buffer and producer state are fresh.
  DocModelReset(0);
  PlyxProducerInit();
  PlyxEmitHeader();
  return 0;
}

}  // namespace tvk
