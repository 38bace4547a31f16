// A grid of short cells (an unruled table): rows of one-line elements side
// by side, standing one under another with their cells' left edges in
// line, become table text (kind 9), so that they read row by row instead
// of as columns running down.
#include <algorithm>
#include <cstdlib>

#include "layout/lay_analyzer.h"

namespace tvk {

namespace {

constexpr int32_t kCellAlign = 60;  // how far the left edges of one column of cells may stray

using Row = std::vector<LayTextElement*>;

bool SameColumns(const Row& a, const Row& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i]->Left() - b[i]->Left()) > kCellAlign) return false;
  return true;
}

}  // namespace

// Rows: the cells whose tops lie within half a cell's height of the row's
// first, from the left; a cell is a plain one-line element no wider than a
// third of the text (a descender may read as a second line).
std::vector<std::vector<LayTextElement*>> LayAnalyzer::CellRows() const {
  std::vector<LayTextElement*> cells;
  const int32_t narrow = stats_.TextWidth() / 3;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i);
        t->IsEligible() && t->LineCount() <= 2 && t->Width() <= narrow)
      cells.push_back(t);
  std::stable_sort(cells.begin(), cells.end(),
                   [](const auto* a, const auto* b) { return a->Top() < b->Top(); });
  std::vector<Row> rows;
  for (size_t start = 0; start < cells.size();) {
    size_t end = start + 1;
    while (end < cells.size() && 2 * (cells[end]->Top() - cells[start]->Top()) <= cells[start]->Height())
      ++end;
    Row row(cells.begin() + static_cast<std::ptrdiff_t>(start),
            cells.begin() + static_cast<std::ptrdiff_t>(end));
    std::stable_sort(row.begin(), row.end(),
                     [](const auto* a, const auto* b) { return a->Left() < b->Left(); });
    rows.push_back(std::move(row));
    start = end;
  }
  return rows;
}

// Three or more rows of the same two or more columns, each row under the
// last within three of its heights and nothing standing between them.
void LayAnalyzer::MarkGridTables() {
  Note("MarkGridTables");
  if (Crowded()) return;
  const std::vector<Row> rows = CellRows();
  for (size_t start = 0; start < rows.size();) {
    size_t end = start + 1;
    while (end < rows.size() && rows[start].size() >= 2 && SameColumns(rows[end - 1], rows[end]) &&
           rows[end][0]->Top() - rows[end - 1][0]->Bottom() <= 3 * rows[end - 1][0]->Height() &&
           !TextBetweenRows(*rows[end - 1][0], *rows[end][0]))
      ++end;
    if (end - start >= 3)
      for (size_t r = start; r < end; ++r)
        for (LayTextElement* t : rows[r]) t->SetKind(kLekCell);
    start = end;
  }
}

// Some other text element stands between the two rows, across the first
// cell's column.
bool LayAnalyzer::TextBetweenRows(const LayTextElement& above, const LayTextElement& below) const {
  for (int i = 0; i < store_.TextCount(); ++i) {
    const LayTextElement* x = store_.Text().At(i);
    if (x->Top() > above.Bottom() && x->Bottom() < below.Top() && x->Right() >= above.Left() &&
        x->Left() <= above.Right())
      return true;
  }
  return false;
}

}  // namespace tvk
