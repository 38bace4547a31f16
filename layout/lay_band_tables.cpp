// Text that does not fit a band's regular columns becomes table text (kind
// 9): headings straddling two columns and blocks spanning several (marked
// spanning and merged with what lies between them), narrow or irregular
// edge columns, odd-width columns and text in the band's margins; when
// table text already dominates the page, all eligible text follows.
#include <algorithm>
#include <cstdlib>

#include "layout/lay_analyzer.h"
#include "layout/lay_band.h"

namespace tvk {

namespace {

// MergeSpanning later picks elements by the flag set here, so one without a table reference
// becomes a cell but is not merged.
void MarkSpanning(LayTextElement* t) {
  t->SetKind(kLekCell);
  if (LayTableRef* ref = t->TableRef()) ref->second = 1;
}

}  // namespace

// False when the column has no eligible text, which lets OddWidthColumns try the next one. The
// band's column list is not touched, so column indices stay valid for the tests that follow.
bool LayAnalyzer::MarkColumn(int32_t band, int32_t column) {
  bool marked = false;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i);
        t->IsEligible() && t->BandIndex() == band && t->ColumnIndex() == column)
      t->SetKind(kLekCell), marked = true;
  return marked;
}

// Looks for a left edge inside one column and a right edge inside a later one, covering similar
// shares of both. With columns 100-499 and 540-939, a heading at 300-739 covers 200 of 400 on each
// side and passes; the shares must lie between 15 and 90 percent and differ by at most 20 points.
bool LayAnalyzer::StraddlesColumns(const LayTextElement& e) const {
  const LayBand* band = Band(e.BandIndex());
  if (!band || band->ColumnCount() < 2) return false;
  const int32_t l = e.Left(), r = e.Right();
  bool started = false;
  int32_t p0 = 0;
  for (int32_t c = 0; c < band->ColumnCount(); ++c) {
    const int32_t cs = band->Columns()[2 * c], ce = band->Columns()[2 * c + 1], w = ce - cs + 1;
    if (w < 1) continue;
    if (l < cs && !started) return false;
    if (cs <= r && r <= ce) {
      if (l >= cs && !started) return false;
      const int32_t p = (r - cs + 1) * 100 / w;
      if (p >= 15 && p <= 90 && std::abs(p - p0) <= 20) return true;
    } else if (cs <= l && l <= ce) {
      p0 = (ce - l + 1) * 100 / w;
      if (p0 > 90 || p0 < 15) return false;
      started = true;
    }
  }
  return false;
}

// Asks for a text column both above and below t: wide, six lines or more, at most 90 percent of
// t's width and no more than 200 away. Of those above, the one reaching furthest right decides,
// and with checkLastLine its LastLineCode must not be 0.
bool LayAnalyzer::ColumnContext(const LayTextElement& t, bool checkLastLine, bool checkGap) {
  const LayNeighbourSet* n = t.Neighbours();
  if (!n || n->WideAboveCount() < 1 || n->WideBelowCount() < 1) return false;
  const int32_t maxW = t.Width() * 90 / 100;
  auto fits = [&](const LayTextElement& x) { return x.Wide() && x.LineCount() >= 6 && x.Width() <= maxW; };
  bool below = false;
  for (int i = 0; i < n->Below().Count() && !below; ++i)
    if (const LayTextElement* b = store_.FindText(n->Below().At(i));
        b && fits(*b) && b->Top() - t.Bottom() <= 200)
      below = true;
  if (!below) return false;
  LayObstacles rules;
  rules.freeRules = true;
  const LayTextElement* best = nullptr;
  for (int i = 0; i < n->Above().Count(); ++i) {
    const LayTextElement* a = store_.FindText(n->Above().At(i));
    if (!a || !fits(*a) || t.Top() - a->Bottom() > 200) continue;
    if (checkGap && !NeighbourTest(*a, t, false, rules)) continue;
    if (!best || a->Right() > best->Right()) best = a;
  }
  return best && !(checkLastLine && best->LastLineCode() == 0);
}

bool LayAnalyzer::SpansColumns(const LayTextElement& e) {
  const LayBand* band = Band(e.BandIndex());
  if (!band || band->ColumnCount() < 2) return false;
  const int32_t l = e.Left(), r = e.Right();
  bool started = false;
  for (int32_t c = 0; c < band->ColumnCount(); ++c) {
    const int32_t cs = band->Columns()[2 * c], ce = band->Columns()[2 * c + 1];
    if (l + 25 < cs && !started) return false;
    // The first column whose end, plus 25, takes in the right edge decides. For columns 100-499
    // and 540-939, a block at 110-930 sets started at the first and goes on to the context test at
    // the second. As started is set after this line, a block within one column fails unless it
    // begins left of it.
    if (r <= ce + 25) return (l < cs || started) && ColumnContext(e, true, true);
    if (std::abs(l - cs) <= 25) started = true;
  }
  return false;
}

bool LayAnalyzer::SpanningHeadings() {
  bool changed = false;
  const int32_t mean = stats_.MeanSize();
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (t->IsEligible() && t->Neighbours() && t->Neighbours()->HasSideFlag() && t->Wide() &&
        t->IsEmphasised(mean) && StraddlesColumns(*t))
      MarkSpanning(t), changed = true;
  }
  return changed;
}

bool LayAnalyzer::SpanningBlocks() {
  bool changed = false;
  const int32_t mean = stats_.MeanSize();
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* t = store_.Text().At(i);
    if (t->IsEligible() && t->Wide() && t->IsEmphasised(mean) && t->LineCount() >= 2 && t->Neighbours() &&
        t->Neighbours()->WideAboveCount() >= 1 && t->Neighbours()->WideBelowCount() >= 1 && SpansColumns(*t))
      MarkSpanning(t), changed = true;
  }
  return changed;
}

// Grows an anchor down the page: the next marked element joins it if it lies below, nearly centred
// and less than 150 away, otherwise it becomes the new anchor. This needs top order, hence the
// sort.
void LayAnalyzer::MergeSpanning() {
  LayList<int32_t> ids(store_.TextCount());
  for (int i = 0; i < store_.TextCount(); ++i)
    if (const LayTextElement* t = store_.Text().At(i); t->TableRef() && t->TableRef()->second != 0)
      ids.Append(t->Id());
  SortByTop(ids);
  LayTextElement* anchor = ids.Count() > 0 ? store_.FindText(ids.At(0)) : nullptr;
  for (int i = 1; anchor && i < ids.Count(); ++i) {
    LayTextElement* c = store_.FindText(ids.At(i));
    if (!c) continue;
    if (!(IsBelow(*anchor, *c) && CentreOffsetPercent(*anchor, *c) < 21 &&
          c->Top() - anchor->Bottom() < 150)) {
      anchor = c;
      continue;
    }
    // Collected first, so that the limits come from the anchor before it grows and no merge
    // happens during the walk over the results.
    std::vector<LayTextElement*> between;
    for (int j = 0; j < store_.ResultCount(); ++j) {
      LayTextElement* x = store_.Results().At(j);
      if ((x->Kind() == kLekBody || x->Kind() == kLekKind4Zone) && x->Top() > anchor->Top() &&
          x->Bottom() < c->Bottom() && CentreOffsetPercent(*anchor, *x) < 150 &&
          int64_t{x->Width()} * 100 < int64_t{std::max(anchor->Width(), c->Width())} * 170)
        between.push_back(x);
    }
    for (LayTextElement* x : between) MergeElements(anchor, x);
    MergeElements(anchor, c);
  }
}

bool LayAnalyzer::ColumnFills(const LayBand& band, int32_t k) const {
  const int32_t h = band.WideBottom() - band.WideTop() + 1;
  const int32_t a = band.WideBottom() - band.ColumnFirstY(k) + 1;
  const int32_t c = band.WideBottom() - band.ColumnMinTop(k) + 1;
  if (h < 1 || a < 1 || c < 1 || c * 100 / h > 60) return false;
  return a * 100 / h >= 80;
}

// An edge column stands out if it is both narrow and short of lines. With width 200 against 400
// for neighbour, mean and other edge the limit is 260, and 5 lines against 20 stay under 6; a
// styled column gets the looser limits 300 and 13. Otherwise ColumnFills decides.
bool LayAnalyzer::EdgeColumnTest(const LayBand& band, int32_t k, const LayEdgeColumn& c) const {
  const int32_t p1 = c.styled ? 75 : 65, p2 = c.styled ? 65 : 30;
  if (c.w < std::min(c.wNext, c.wOther) && int64_t{c.w} * 100 < int64_t{std::min(c.wMean, c.wNext)} * p1 &&
      int64_t{c.l} * 100 < int64_t{std::min(c.lMean, c.lNext)} * p2)
    return true;
  return ColumnFills(band, k);
}

bool LayAnalyzer::OddWidthColumns(const LayBand& band, int32_t b) {
  const int32_t n = band.ColumnCount();
  auto width = [&](int32_t k) { return band.Columns()[2 * k + 1] - band.Columns()[2 * k] + 1; };
  for (int32_t k = 0; k < n; ++k) {
    int32_t smallest = kLayUnset, largest = 0;
    int64_t sum = 0;
    for (int32_t o = 0; o < n; ++o)
      if (o != k)
        smallest = std::min(smallest, width(o)), largest = std::max(largest, width(o)), sum += width(o);
    // Column k is judged only if the others are alike, the narrowest at least 75 percent of the
    // widest. Of widths 400, 400 and 250 the first two fail that check; the third faces a mean of
    // 400, is below 300 and gets marked.
    const int64_t mean = n > 1 ? sum / (n - 1) : sum;
    const int64_t wk = int64_t{width(k)} * 100;
    if (int64_t{largest} * 75 <= int64_t{smallest} * 100 && (wk < mean * 75 || wk > mean * 134) &&
        MarkColumn(b, k))
      return true;
  }
  return false;
}

bool LayAnalyzer::EdgeColumns(const LayBand& band, int32_t b) {
  const int32_t n = band.ColumnCount();
  if (n < 3) return false;
  std::vector<int32_t> w(static_cast<size_t>(n)), l(static_cast<size_t>(n));
  int64_t wSum = 0, lSum = 0;
  for (int32_t k = 0; k < n; ++k) {
    w[static_cast<size_t>(k)] = band.Columns()[2 * k + 1] - band.Columns()[2 * k] + 1;
    l[static_cast<size_t>(k)] = band.ColumnLines(k);
    wSum += w[static_cast<size_t>(k)], lSum += l[static_cast<size_t>(k)];
  }
  const auto last = static_cast<size_t>(n - 1);
  // The means leave out the edge column itself, so a very narrow one does not lower its own limit.
  const auto wl = static_cast<int32_t>((wSum - w[last]) / (n - 1)),
             ll = static_cast<int32_t>((lSum - l[last]) / (n - 1));
  const auto wf = static_cast<int32_t>((wSum - w[0]) / (n - 1)),
             lf = static_cast<int32_t>((lSum - l[0]) / (n - 1));
  bool marked = false;
  // At most one edge is marked per call: the right one is tested only if the left one looks
  // regular, and odd widths only if nothing was marked.
  if (EdgeColumnTest(band, 0, {w[0], w[1], w[last], wf, l[0], l[1], lf, band.ColumnStyled(0) != 0}))
    marked = MarkColumn(b, 0);
  else if (EdgeColumnTest(
               band, n - 1,
               {w[last], w[last - 1], w[0], wl, l[last], l[last - 1], ll, band.ColumnStyled(n - 1) != 0}))
    marked = MarkColumn(b, n - 1);
  return marked || OddWidthColumns(band, b);
}

bool LayAnalyzer::MarginTables(const LayBand& band, int32_t b) {
  const int32_t cs0 = band.Columns()[0], ceN = band.Columns()[2 * band.ColumnCount() - 1];
  const int32_t mean = stats_.MeanSize();
  const int32_t wideHeight = band.WideBottom() - band.WideTop() + 1;
  bool changed = false;
  for (int i = 0; i < store_.TextCount(); ++i) {
    LayTextElement* e = store_.Text().At(i);
    if (!e->IsEligible() || e->BandIndex() != b) continue;
    const int64_t w = e->Width();
    if (w * 100 > int64_t{ceN - cs0 + 1} * 80) continue;
    bool mark = !e->Wide() && (e->Right() < cs0 || e->Left() > ceN);
    if (!mark && (!e->Wide() || e->LineCount() <= 4)) {
      // A short or non-wide emphasised element counts if its centre is near an outer edge or
      // beyond it and at least 20 percent sticks out. With cs0 at 100, an element at 40-239 has
      // 140 of 200 inside and passes.
      const int32_t cx = e->XSum() / 2;
      mark = ((cx < cs0 + 120 && int64_t{e->Right() - cs0 + 1} * 100 <= w * 80) ||
              (cx >= ceN - 120 && int64_t{ceN - e->Left() + 1} * 100 <= w * 80)) &&
             e->IsEmphasised(mean);
    }
    if (!mark) {
      const int32_t top = std::max(e->YExtentStart(), band.WideTop());
      if (int64_t{e->Top() - top} * 100 > int64_t{wideHeight} * 28)
        mark = (e->Left() < cs0 && int64_t{e->Right() - cs0 + 1} * 100 <= w * 33) ||
               (e->Right() > ceN && int64_t{ceN - e->Left() + 1} * 100 <= w * 33);
    }
    if (mark) e->SetKind(kLekCell), changed = true;
  }
  return changed;
}

bool LayAnalyzer::BandTables() {
  bool changed = false;
  for (int32_t b = 0; const LayBand* band = Band(b); ++b) {
    if (band->ColumnCount() == 0) continue;
    // The call stands before the || so that it runs even after an earlier change.
    changed = EdgeColumns(*band, b) || changed;
    changed = MarginTables(*band, b) || changed;
  }
  return changed;
}

bool LayAnalyzer::MostlyTables() {
  int64_t tables = 0, eligible = 0;
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* t = store_.Text().At(i);
    if ((t->Kind() == kLekCell || t->Kind() == kLekCellIndexed) &&
        (!t->Neighbours() || !t->Neighbours()->NotPlain()))
      tables += t->Area();
    else if (t->IsEligible()) eligible += t->Area();
  }
  const int64_t total = tables + eligible;
  // Compares areas: 850 of table text against 150 eligible reaches 80 percent and turns the rest
  // into cells. The result is true even if no eligible text was left.
  if (total < 1 || tables * 100 < total * 80) return false;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); t->IsEligible()) t->SetKind(kLekCell);
  return true;
}

// MostlyTables comes last because it weighs what the earlier steps marked, and each result has its
// own variable so that no step is skipped. The columns used are those of stage 0, which BuildBands
// has just built.
bool LayAnalyzer::TableGroupPass() {
  Note("TableGroupPass");
  MarkSideNeighbours();
  const bool c1 = SpanningHeadings();
  const bool c2 = SpanningBlocks();
  if (c1 || c2) MergeSpanning();
  const bool c3 = BandTables();
  const bool c4 = MostlyTables();
  return c1 || c2 || c3 || c4;
}

}  // namespace tvk
