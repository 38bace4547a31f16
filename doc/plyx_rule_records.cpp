// The producer's ruling-line and table records: the page's rule boxes sent
// as 'r' at the end of a page run, each with whether it lies in a user
// zone, and a recognised zone's table descriptor sent as 'j'.
#include "core/regions.h"
#include "doc/doc_model.h"
#include "doc/plyx_command.h"
#include "doc/plyx_producer.h"
#include "doc/plyx_receiver.h"
#include "layout/layout_records.h"
#include "pageprep/rule_boxes.h"

namespace tvk {

namespace {

// A rule without a second width is single, one with it dotted or double.
uint8_t RuleStyle(const RuleBox& box) {
  if (box.reserved == 0) return 's';
  return (box.flags & kRuleBoxDotted) ? 't' : 'd';
}

// Whether the closed interval [lo, hi] of a zone holds v.
bool Within(int v, int lo, int hi) { return lo <= v && v <= hi; }

void EmitRuleChain(const RuleBox* box, int filled, uint8_t orientation, int minLength) {
  for (int i = 0; box && i < filled; box = box->link, ++i) {
    if (box->flags & kRuleBoxCrossed) continue;
    const int length = orientation == 'H' ? box->x1 - box->x0 : box->y1 - box->y0;
    if (length > minLength) PlyxEmitRule(*box, orientation);
  }
}

}  // namespace

int RuleInUserZone(const RuleBox& box, uint8_t orientation) {
  const bool horizontal = orientation == 'H';
  // The test line crosses the rule at its middle.
  const int fixed = horizontal ? (box.x0 + box.x1) / 2 : (box.y0 + box.y1) / 2;
  const int from = horizontal ? box.y0 : box.x0, to = horizontal ? box.y1 : box.x1;
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(kRegionKindUserZone);
  int inside = 0;
  for (int slot; !inside && (slot = RegionIterNext(kRegionKindUserZone)) > 0;) {
    PointList outline{};
    if (!RegionIsRecognizable(slot) || RegionPropsGet(slot, 0, nullptr, &outline) < 1) continue;
    const RectI16& z = outline.box;
    const bool across = horizontal ? Within(fixed, z.left, z.right) : Within(fixed, z.top, z.bottom);
    const int lo = horizontal ? z.top : z.left, hi = horizontal ? z.bottom : z.right;
    if (across && (Within(from, lo, hi) || Within(to, lo, hi))) inside = 1;
  }
  RegionIterRestore(&saved);
  return inside;
}

void PlyxEmitRule(const RuleBox& box, uint8_t orientation) {
  ProducerPage& page = ProducerPageState();
  PlyxCmdBegin('r');
  PlyxArgX((box.x0 + box.x1) / 2);
  PlyxArgY((box.y0 + box.y1) / 2);
  PlyxArgChar(orientation);
  if (orientation == 'H') PlyxArgX(box.x1 - box.x0);
  else PlyxArgY(box.y1 - box.y0);
  PlyxArgChar(RuleStyle(box));
  PlyxArgY(box.thickness);
  PlyxArgY(box.reserved);
  PlyxArgInt(page.ruleNumber++);
  PlyxArgChar('I');
  PlyxArgInt(RuleInUserZone(box, orientation));
  PlyxReceive(PlyxCmd());
}

void PlyxEmitRules() {
  RuleBoxesMarkCrossed(DocPageVarsGet().yResolution);
  const ProducerPage& page = ProducerPageState();
  EmitRuleChain(RuleBoxFirstH(), RuleBoxFilledH(), 'H', page.extentWidth / 100);
  EmitRuleChain(RuleBoxFirstV(), RuleBoxFilledV(), 'V', page.extentHeight / 100);
}

void PlyxEmitTable(int zone) {
  const auto* t = static_cast<const TableDescriptor*>(RegionPropGetPtr(zone, kRpTable));
  PointList outline{};
  if (!t || RegionPropsGet(zone, 0, nullptr, &outline) < 1) return;
  const int columns = t->columnCount == 65535 ? 0 : t->columnCount;
  const int rows = t->rowCount == 65535 ? 0 : t->rowCount;
  // Each column and row is its pair of bounds; a descriptor short of its
  // counts sends no record rather than bounds it does not hold.
  if (t->columnBounds.size() < 2u * columns || t->rowBounds.size() < 2u * rows) return;
  PlyxCmdBegin('j');
  PlyxArgInt(zone);
  PlyxArgX(outline.box.left);
  PlyxArgY(outline.box.top);
  PlyxArgX(outline.box.right);
  PlyxArgY(outline.box.bottom);
  PlyxArgInt(columns);
  PlyxArgInt(rows);
  PlyxArgInt(0);
  for (int i = 0; i < 2 * columns; ++i) PlyxArgX(t->columnBounds[i]);
  for (int i = 0; i < 2 * rows; ++i) PlyxArgY(t->rowBounds[i]);
  PlyxReceive(PlyxCmd());
}

}  // namespace tvk
