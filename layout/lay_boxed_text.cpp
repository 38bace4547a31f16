// Text in closed ruled boxes becomes boxed text (kind 9), merged per box;
// the block in the bottom left under a short rule is the footnote block.
#include <algorithm>

#include "layout/lay_analyzer.h"
#include "layout/zone_access_table.h"

namespace tvk {

// Sorts text into ruled boxes and marks the footnote block at the bottom left. BoxedTextPass gives
// an eligible text's id to the smallest closed composite around it, then hands each composite's id
// list to MergeFrameText, which tries to make one element of it. HasSideBySide stops that merge
// when two wide texts stand next to each other. CompositeFinishPass runs the box pass before the
// footnote pass, and neither runs on a crowded page.
bool LayAnalyzer::SideBySide(const LayTextElement& x, const LayTextElement& y) const {
  // Each text must reach 35 units into the other's height: with x from 100 to 200, y may start at
  // 165 at the latest. The centre offset is taken as a share of y's width, so swapping x and y can
  // change the answer.
  return x.Id() != y.Id() && x.Bottom() >= y.Top() + 35 && y.Bottom() >= x.Top() + 35 &&
         CentreOffsetPercent(x, y) >= 30;
}

bool LayAnalyzer::HasSideBySide(const LayList<int32_t>& ids) const {
  for (int i = 0; i < ids.Count(); ++i) {
    const LayTextElement* x = store_.FindText(ids.At(i));
    if (!x || !x->Wide()) continue;
    // Starts at 0 rather than i + 1 because SideBySide is not symmetric, so each pair has to be
    // tried both ways round.
    for (int j = 0; j < ids.Count(); ++j)
      if (const LayTextElement* y = store_.FindText(ids.At(j)); y && y->Wide() && SideBySide(*x, *y))
        return true;
  }
  return false;
}

// Shrinks ids in place. An empty list counts as merged, and false can also mean that some of the
// texts were joined and others not.
bool LayAnalyzer::MergeFrameText(LayList<int32_t>& ids) {
  if (ids.Count() == 0) return true;
  if (HasSideBySide(ids)) return false;
  if (options_[kOptKeepKind8Apart])
    for (int i = 0; i < ids.Count(); ++i)
      if (const LayTextElement* t = store_.FindText(ids.At(i)); t && t->BaseKind() == kLekKind4Zone)
        ZatSetZoneKindOne(table_, t->Id());
  // The list is first offered as a whole; only when that is refused are the texts joined one at a
  // time to the first.
  if (ZoneMergeList(ids)) {
    store_.MergeList(ids);
    return true;
  }
  LayTextElement* first = store_.FindText(ids.At(0));
  bool all = true;
  // After a merge i stays put, because removing the id moves the next one into this position. An
  // id without an element stays in the list and does not count as a failure.
  for (int i = 1; first && i < ids.Count();) {
    LayTextElement* x = store_.FindText(ids.At(i));
    if (!x) {
      ++i;
      continue;
    }
    if (MergeElements(first, x)) {
      ids.RemoveValue(x->Id());
    } else {
      all = false;
      ++i;
    }
  }
  return all && first;
}

void LayAnalyzer::BoxedTextPass() {
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsEligible()) continue;
    LayCompositeElement* best = nullptr;
    int32_t smallest = kLayUnset;
    for (int j = 0; j < store_.Composites().Count(); ++j) {
      LayCompositeElement* c = store_.Composites().At(j);
      // The strict comparison lets nested boxes resolve to the innermost one, and of two equal
      // areas the earlier composite keeps the text.
      if (!c->Closed() || !c->Contains(*t) || c->Area() >= smallest) continue;
      t->SetKind(kLekCell);
      smallest = c->Area(), best = c;
    }
    if (best) best->AddTextId(t->Id());
  }
  for (int j = 0; j < store_.Composites().Count(); ++j) {
    LayCompositeElement* c = store_.Composites().At(j);
    LayList<int32_t>& ids = c->TextIds();
    // The topmost text comes first, so it is the one the others are merged into.
    SortByTop(ids);
    if (!options_[kOptFrameMerge] || ids.Count() < 1) continue;
    if (!MergeFrameText(ids)) continue;
    if (ids.Count() == 1)
      if (LayTextElement* e = store_.FindText(ids.At(0))) {
        store_.FitToFrame(e, *c);
        AreaTextPass();
      }
    StatsFromText();
  }
}

void LayAnalyzer::FootnoteRulePass() {
  // The plain text limits are read once, so retyping a block in the loop does not move the limits
  // for the blocks after it.
  const int32_t pt = stats_.PlainMinTop(), pb = stats_.PlainMaxBottom();
  const int32_t pl = stats_.PlainMinLeft(), pr = stats_.PlainMaxRight();
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsEligible() || !t->Neighbours() || t->Neighbours()->BelowCount() != 0) continue;
    // With plain text from 200 to 3200 the block must end below 2450; it must also start in the
    // left quarter and have at most six lines.
    if (t->Bottom() <= pt + (pb - pt) * 75 / 100 || t->Left() >= pl + (pr - pl) * 25 / 100 ||
        t->LineCount() >= 7)
      continue;
    const int32_t minOverlap = (t->Width() * 90 + 50) / 100;
    // The rule may be as long as one and a half times the text or 35 percent of the content width,
    // whichever is more, so a short note can still match.
    const int32_t maxRule =
        std::max((t->Right() - t->Left() + 1) * 150 / 100, stats_.ContentWidth() * 35 / 100);
    for (int j = 0; j < store_.HRuleCount(); ++j) {
      const LayHRule* h = store_.HRules().At(j);
      if (h->FrameLink() || h->BoxLink()) continue;
      const int32_t overlap = std::min(t->Right(), h->Right()) - std::max(t->Left(), h->Left()) + 1;
      // The rule may lie up to 70 units above the text's top, or start up to 30 below it, which
      // allows for a rule that touches the first line.
      if (t->Top() - h->Bottom() < 71 && h->Top() <= t->Top() + 30 && t->Bottom() - h->Bottom() < 176 &&
          overlap >= minOverlap && h->Width() <= maxRule && t->Height() < 501) {
        t->SetKind(kLekCell);
        ZatSetZoneBoxB(table_, t->Id(), 1, 0, 0, 0);
        break;
      }
    }
  }
}

void LayAnalyzer::CompositeFinishPass() {
  Note("CompositeFinishPass");
  if (Crowded()) return;
  BoxedTextPass();
  FootnoteRulePass();
}

}  // namespace tvk
