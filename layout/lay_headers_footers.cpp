// Running headers and footers: short, small lines at the top and the foot
// of the page, marked, checked against the page's edges, aligned, grouped
// and merged.
#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

namespace {

constexpr int32_t kMarginLineHeight = 71;
// What a zone's box may add round its print: a margin of 0.05 inch above
// and below.
constexpr int32_t kBoxMargins = 25;

// The lines a zone can hold: no more than its height takes at a line pitch
// of two and a half times the text size (which is half a line's print), as
// specks on a degraded page make a margin line measure as several.
int32_t PlausibleLines(const LayTextElement& t) {
  const int32_t pitch = std::max(5 * int32_t{t.TextSize()}, 1);
  return std::clamp(2 * t.Height() / pitch, 1, std::max(t.LineCount(), 1));
}

// The height of a zone's print. Its box keeps a margin around the ink, a
// large share of a one-line zone's height, so the lines at the measured text
// size (half the print's height) tell it better; never more than the box.
int32_t PrintHeight(const LayTextElement& t) {
  return std::min(t.Height(), 2 * int32_t{t.TextSize()} * PlausibleLines(t));
}

// A margin line's print is no higher than a line of small print, and its
// box no higher than that with its margins.
bool FitsMarginLine(const LayTextElement& t) {
  return t.Height() <= kMarginLineHeight + kBoxMargins && PrintHeight(t) <= kMarginLineHeight;
}

}  // namespace

// A zone whose print measures under half the page's mean text size holds
// specks of a degraded page, not a line of print: no margin line's gap is
// measured to it. An unknown size (65535) is no measure.
bool LayAnalyzer::IsSpeck(const LayTextElement& t) {
  return static_cast<uint16_t>(t.TextSize()) < 65535 && 10 * int32_t{t.TextSize()} < stats_.MeanSize();
}

// A running header or footer stands apart from the body: the nearest text
// below a header (above a footer) lies at least twice its print's height
// away. A title or a closing line set in the body's own size and spacing
// does not. The tops and bottoms of the page's text come sorted
// (marginEdges_).
bool LayAnalyzer::StandsApart(const LayTextElement& t, bool header) const {
  int32_t gap = kLayUnset;
  if (header) {
    const auto next = std::upper_bound(marginEdges_.tops.begin(), marginEdges_.tops.end(), t.Bottom());
    if (next != marginEdges_.tops.end()) gap = *next - t.Bottom();
  } else {
    const auto next = std::lower_bound(marginEdges_.bottoms.begin(), marginEdges_.bottoms.end(), t.Top());
    if (next != marginEdges_.bottoms.begin()) gap = t.Top() - *(next - 1);
  }
  return gap >= 2 * PrintHeight(t);
}

bool LayAnalyzer::IsHeaderCandidate(const LayTextElement& t, int32_t limit) {
  return FitsMarginLine(t) && t.Neighbours() && t.Neighbours()->AboveCount() == 0 && PlausibleLines(t) <= 1 &&
         t.Top() - stats_.ContentTop() <= 254 && t.TextSize() <= limit && StandsApart(t, true);
}

bool LayAnalyzer::IsFooterCandidate(const LayTextElement& t, int32_t limit) {
  return FitsMarginLine(t) && t.Neighbours() && t.Neighbours()->BelowCount() == 0 && PlausibleLines(t) <= 2 &&
         t.TextSize() <= limit && StandsApart(t, false);
}

// Marks every eligible plain element of kind 1 or 8 that is a candidate of
// the kind (header or footer) at the size limit, then checks the marks.
void LayAnalyzer::MarkMarginKind(int32_t kind, int32_t limitPercent) {
  const int32_t limit = (stats_.MeanSize() * limitPercent + 50) / 100;
  marginEdges_.tops.clear(), marginEdges_.bottoms.clear();
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* x = store_.Text().At(i); x->Kind() != kLekNoNeighbours && !IsSpeck(*x))
      marginEdges_.tops.push_back(x->Top()), marginEdges_.bottoms.push_back(x->Bottom());
  std::sort(marginEdges_.tops.begin(), marginEdges_.tops.end());
  std::sort(marginEdges_.bottoms.begin(), marginEdges_.bottoms.end());
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (!t->IsEligible() || (t->Kind() != kLekBody && t->Kind() != kLekKind4Zone)) continue;
    if (kind == kLekHeader && IsHeaderCandidate(*t, limit)) t->MakeHeader(t->Alignment());
    else if (kind == kLekFooter && IsFooterCandidate(*t, limit)) t->MakeFooter(t->Alignment());
  }
  CheckMarked(kind);
}

void LayAnalyzer::MarkHeaders() {
  Note("MarkHeaders");
  MarkMarginKind(kLekHeader, 24);  // 1.2 times the mean size (which is 5 times the size)
}

void LayAnalyzer::MarkFooters() {
  Note("MarkFooters");
  MarkMarginKind(kLekFooter, 35);  // 1.75 times the mean size
}

int32_t LayAnalyzer::PageEdge(int32_t kind) const {
  int32_t edge = kind == kLekHeader ? kLayUnset : 0;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* t = store_.Text().At(i);
    if (t->Kind() == kLekNoNeighbours) continue;
    if (kind == kLekHeader)
      edge = std::min(edge, t->Kind() == kLekHeader ? t->Top() : std::max(t->Top() - 35, 0));
    else edge = std::max(edge, t->Bottom());
  }
  return edge;
}

int32_t LayAnalyzer::FooterEdge() const {
  int32_t first = 0, second = 0;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* t = store_.Text().At(i);
    if (t->Kind() == kLekNoNeighbours || t->Kind() == kLekFooter || t->Height() <= 113) continue;
    const int32_t v = t->Bottom() + kMarginLineHeight;
    if (v > first) second = first, first = v;
    else if (v > second) second = v;
  }
  return std::max(PageEdge(kLekFooter), second);
}

void LayAnalyzer::CheckMarked(int32_t k) {
  const int32_t edge = PageEdge(k);
  const int32_t lim = k == kLekHeader ? edge + 35 : std::max(edge - 35, 0);
  const int32_t e2 = k == kLekFooter ? FooterEdge() : 0, lim2 = std::max(e2 - 35, 0);
  int32_t minHeight = 0;
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (t->Kind() != k) continue;
    const bool several = PlausibleLines(*t) > 1;
    const bool revert = k == kLekHeader ? t->Top() >= lim || (several && t->Top() >= edge)
                                        : t->Bottom() < lim || (several && t->Bottom() < edge) ||
                                              t->Bottom() < lim2 || (several && t->Bottom() < e2);
    if (revert) t->MakeText();
    else minHeight = minHeight == 0 ? t->Height() : std::min(minHeight, t->Height());
  }
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); t->Kind() == k && t->Height() > 2 * minHeight) t->MakeText();
}

void LayAnalyzer::AlignHeadersFooters() {
  Note("AlignHeadersFooters");
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); t->Kind() == kLekHeader || t->Kind() == kLekFooter)
      t->SetAlignment(stats_.Position(t->Left(), t->Right()));
}

void LayAnalyzer::GroupKindAlign(int32_t kind, int32_t alignment) {
  LayList<int32_t> ids;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* t = store_.Text().At(i); t->Kind() == kind && t->Alignment() == alignment)
      ids.Append(t->Id());
  SortByTop(ids);
  LayTextElement* first = ids.Count() > 0 ? store_.FindText(ids.At(0)) : nullptr;
  for (int i = 1; first && i < ids.Count(); ++i) MergeElements(first, store_.FindText(ids.At(i)));
}

void LayAnalyzer::GroupHeadersFooters() {
  Note("GroupHeadersFooters");
  for (int32_t a = kLayAlignLeft; a <= kLayAlignRight; ++a) GroupKindAlign(kLekHeader, a);
  for (int32_t a = kLayAlignLeft; a <= kLayAlignRight; ++a) GroupKindAlign(kLekFooter, a);
  StatsFromText();
}

void LayAnalyzer::MergeRuns(int32_t kind) {
  LayList<int32_t> ids(store_.TextCount());
  CollectKind(ids, kind, 0);
  LayTextElement* anchor = nullptr;
  for (int i = 0; i < ids.Count(); ++i) {
    LayTextElement* e = store_.FindText(ids.At(i));
    if (!e) continue;
    if (!anchor || !MergeElements(anchor, e)) anchor = e;
  }
  StatsFromText();
}

void LayAnalyzer::MergeHeadersFooters() {
  Note("MergeHeadersFooters");
  MergeRuns(kLekHeader);
  MergeRuns(kLekFooter);
}

void LayAnalyzer::ClearHeadersFooters() {
  Note("ClearHeadersFooters");
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); t->Kind() == kLekHeader || t->Kind() == kLekFooter)
      t->MakeText();
}

}  // namespace tvk
