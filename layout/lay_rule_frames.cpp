// Boxes closed by ruling lines: closed frames from four rules, open boxes
// between two stacked horizontal rules, the rules and the pictures and text
// each box holds.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "layout/lay_analyzer.h"

namespace tvk {

namespace {

// Horizontal and vertical rules are matched corner by corner into boxes, and each result goes to
// MakeFrame, which links the rules and adds small boxes to the store as composites. RuleFramePass
// fixes the order: pairing skips rules that the closed-frame search has linked, and marking and
// filling read the composites made by both. On a crowded page none of this runs.
constexpr int32_t kRuleSlack = 70;  // how far the ends of rules meeting at a corner may miss
constexpr int32_t kMinBoxSide = 40;

// The limit is exclusive: ends 69 apart still meet, ends 70 apart do not.
bool Near(int32_t a, int32_t b) { return std::abs(a - b) < kRuleSlack; }

}  // namespace

// Open boxes pass null for l and r. They get no links, so an open box leaves a trace only if it is
// small enough to become a composite.
void LayAnalyzer::MakeFrame(int32_t top, int32_t bottom, int32_t left, int32_t right, LayRuleBase* t,
                            LayRuleBase* b, LayRuleBase* l, LayRuleBase* r) {
  const bool closed = l && r;
  // The limit is 67 percent of the plain text's height: with text from 0 to 2999 it is 2010, so a
  // box 2009 high is small and one 2010 high is tall.
  const int32_t limit = (stats_.PlainMaxBottom() - stats_.PlainMinTop() + 1) * 67 / 100;
  // The rules of a closed frame link top, right, bottom, left, top: a small
  // box in the box links (and as a composite), a tall one in the frame links.
  const bool small = bottom - top < limit;
  auto link = [small](LayRuleBase* from, const LayRuleBase* to) {
    if (!from || !to) return;
    if (small) from->SetBoxLink(to->Id());
    else from->SetFrameLink(to->Id());
  };
  if (small) {
    // If the allocation fails the composite is missing, but a closed frame still gets its links
    // below.
    auto* c = new (std::nothrow) LayCompositeElement;
    if (c) {
      c->Init(&store_, 1, top, left, bottom, right);
      c->SetClosed(closed);
      store_.AddComposite(c);
    }
  }
  // Rules of an open box stay unlinked, so the bottom rule of one pair can be the top rule of the
  // next.
  if (!closed) return;
  // A frame topped by text has no top rule, and its chain is just right, bottom, left.
  if (t) link(t, r), link(l, t);
  link(r, b), link(b, l);
}

// Walks from the bottom right corner of e down the right rule, along the bottom rule and up the
// left rule. The first match in store order is kept at each step, with no return to an earlier
// choice.
bool LayAnalyzer::FindClosedFrame(const LayElement& e, LayRuleBase* top) {
  const int32_t b = e.Bottom(), r = e.Right();
  LayVRule* v1 = nullptr;
  for (int i = 0; i < store_.VRuleCount() && !v1; ++i)
    if (LayVRule* v = store_.VRules().At(i); Near(v->Top(), b) && Near(v->Right(), r)) v1 = v;
  if (!v1) return false;
  const int32_t x1 = v1->Right();
  LayHRule* h2 = nullptr;
  for (int i = 0; i < store_.HRuleCount() && !h2; ++i)
    if (LayHRule* h = store_.HRules().At(i);
        h->Top() - b >= kMinBoxSide && Near(h->Bottom(), v1->Bottom()) && Near(h->Right(), x1))
      h2 = h;
  if (!h2) return false;
  LayVRule* v2 = nullptr;
  // The 40 units of minimum width keep the right rule from matching as its own left side.
  for (int i = 0; i < store_.VRuleCount() && !v2; ++i)
    if (LayVRule* v = store_.VRules().At(i); x1 - v->Left() >= kMinBoxSide && Near(v->Left(), h2->Left()) &&
                                             Near(v->Top(), b) && Near(v->Bottom(), h2->Bottom()))
      v2 = v;
  if (!v2) return false;
  MakeFrame(b, h2->Bottom(), v2->Left(), x1, top, h2, v2, v1);
  return true;
}

void LayAnalyzer::FramesFromRules() {
  for (int i = 0; i < store_.HRuleCount(); ++i) {
    LayHRule* h = store_.HRules().At(i);
    FindClosedFrame(*h, h);
  }
  // An eligible text can stand in for the top rule. Turning it into a cell also ends its
  // eligibility.
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i);
        t->IsEligible() && t->ModeFlag() && FindClosedFrame(*t, nullptr))
      t->SetKind(kLekCell);
}

void LayAnalyzer::FramesFromRulePairs() {
  for (int i = 0; i < store_.HRuleCount(); ++i) {
    LayHRule* h = store_.HRules().At(i);
    // Both horizontal rules of a closed frame carry a link by now, so they are passed over here.
    if (h->FrameLink() || h->BoxLink() || h->Right() - h->Left() < kMinBoxSide) continue;
    LayHRule* best = nullptr;
    int32_t bottom = kLayUnset;
    for (int j = 0; j < store_.HRuleCount(); ++j) {
      LayHRule* g = store_.HRules().At(j);
      const int32_t dy = g->Top() - h->Top();
      // The lower bound on dy rejects h itself, whose dy is 0, and rules above it.
      if (dy < kMinBoxSide || dy > 750 || !Near(g->Right(), h->Right()) || !Near(g->Left(), h->Left()) ||
          g->FrameLink() || g->BoxLink())
        continue;
      // The nearest partner wins, and on equal bottoms the earlier one stays.
      if (g->Bottom() < bottom) bottom = g->Bottom(), best = g;
    }
    if (best) MakeFrame(h->Top(), bottom, h->Left(), h->Right(), h, best, nullptr, nullptr);
  }
}

void LayAnalyzer::MarkRulesInBoxes() {
  for (int i = 0; i < store_.Composites().Count(); ++i) {
    const LayCompositeElement* c = store_.Composites().At(i);
    for (int j = 0; j < store_.HRuleCount(); ++j)
      if (LayHRule* h = store_.HRules().At(j); !h->InBox() && c->Contains(*h)) h->SetInBox(true);
    for (int j = 0; j < store_.VRuleCount(); ++j)
      if (LayVRule* v = store_.VRules().At(j); !v->InBox() && c->Contains(*v)) v->SetInBox(true);
  }
}

void LayAnalyzer::FillClosedBoxes() {
  for (int i = 0; i < store_.Composites().Count(); ++i) {
    LayCompositeElement* c = store_.Composites().At(i);
    if (!c->Closed()) continue;
    // The search has no early exit, so a picture or text inside nested closed boxes is added to
    // each of them.
    for (int cursor = 0; const LayAreaElement* a = store_.NextArea(cursor, false);)
      if (c->Contains(*a)) c->AddArea(*a);
    for (int j = 0; j < store_.TextCount(); ++j)
      if (const LayTextElement* t = store_.Text().At(j); c->Contains(*t)) c->AddText(*t);
  }
}

void LayAnalyzer::MarkRulesInPictures() {
  constexpr int32_t kGrow = 15;
  for (int cursor = 0; const LayAreaElement* a = store_.NextArea(cursor, false);) {
    if (!AreaIsModerate(*a)) continue;
    for (int j = 0; j < store_.VRuleCount(); ++j)
      if (LayVRule* v = store_.VRules().At(j);
          !v->InArea() &&
          v->IsInside(a->Top() - kGrow, a->Left() - kGrow, a->Bottom() + kGrow, a->Right() + kGrow))
        v->SetInArea(true);
  }
}

void LayAnalyzer::RuleFramePass() {
  Note("RuleFramePass");
  if (Crowded()) return;
  FramesFromRules();
  FramesFromRulePairs();
  MarkRulesInBoxes();
  FillClosedBoxes();
  MarkRulesInPictures();
}

}  // namespace tvk
