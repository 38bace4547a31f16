// The column pass: band by band, the regular column structure that
// explains most of the band's text; table zones that sit in one of its
// columns stay text, the others become table text. The grid of band
// columns also gives the page's column-structure score.
#include <algorithm>

#include "layout/lay_column_pass.h"

#include "layout/lay_analyzer.h"
#include "layout/lay_leftovers.h"
#include "layout/lay_line_geometry.h"
#include "layout/zone_access_table.h"

namespace tvk {

namespace {

constexpr int32_t kGridBands = 50;
constexpr int32_t kGridColumns = 25;
constexpr int32_t kStartMinLines = 5;

using Cells = std::vector<std::unique_ptr<LayBandColumn>>;
using Sets = std::vector<std::unique_ptr<LayColumnSet>>;

// A missing table or accessor counts as no table zone, and only an answer of exactly 1 counts as
// set.
bool IsTableZone(const ZoneAccessTable* table, int32_t id) {
  return table && table->GetZoneFlagBit4 && table->GetZoneFlagBit4(id) == 1;
}

// Gives -1 when there are no cells, so loops running from 0 up to the result do nothing.
int32_t LargestBand(const Cells& cells, size_t n) {
  int32_t b = -1;
  for (size_t i = 0; i < n && i < cells.size(); ++i) b = std::max(b, cells[i]->Band());
  return b;
}

// The line count from which a band's elements hold more than half its
// lines (0 for a band without lines).
int32_t MinimumLines(const std::vector<LayTextElement*>& band, int32_t w) {
  int32_t total = 0;
  for (const LayTextElement* e : band)
    if (!IsEdgeElement(*e, w)) total += e->LineCount();
  if (total == 0) return 0;
  // With elements of 6, 3, 2 and 2 lines the total is 13. At 5 and 4 only the first one counts,
  // and 12 is not above 13; at 3 the sum is 9, and 18 is, so the result is 3.
  int32_t m = kStartMinLines;
  for (; m > 0; --m) {
    int32_t big = 0;
    for (const LayTextElement* e : band)
      if (!IsEdgeElement(*e, w) && e->LineCount() >= m) big += e->LineCount();
    if (2 * big > total) break;
  }
  return m;
}

// Expects the candidates sorted by leftover lines. A later one may take the first place if it
// leaves slightly more lines but less area, and three checks can still refuse it.
void RefineBestColumnSet(Sets& c) {
  const LayColumnSet& first = *c[0];
  // A tenth of the set's lines, held between 3 and 30: 120 lines allow 12 more leftover lines, 10
  // lines allow 3.
  const int32_t t = std::clamp(static_cast<int32_t>(0.1 * first.TotalLines() + 0.5), 3, 30);
  // Index 0 is the current first and so doubles as the mark for no challenger.
  size_t challenger = 0;
  for (size_t i = 1; i < c.size(); ++i) {
    const int32_t more = c[i]->LeftoverLines() - first.LeftoverLines();
    const int64_t best = challenger ? c[challenger]->LeftoverArea() : first.LeftoverArea();
    if (more >= 1 && more <= t && c[i]->LeftoverArea() < best) challenger = i;
  }
  if (!challenger) return;
  const LayColumnSet& ch = *c[challenger];
  const LayTextElement* largest = ch.Leftover().Largest();
  // Refused when more than half of the leftover area would remain and its largest element is
  // itself longer than the allowance.
  if (first.LeftoverArea() > 0 &&
      static_cast<double>(ch.LeftoverArea()) / static_cast<double>(first.LeftoverArea()) > 0.5 && largest &&
      largest->LineCount() > t)
    return;
  const auto sharing = [&](int n) {
    return std::count_if(c.begin(), c.end(), [&](const auto& s) { return s->CellCount() == n; });
  };
  // A different column count needs backing among the candidates. If 2 of them share the
  // challenger's count and 5 share the first one's, 4 < 5 keeps the first.
  if (ch.CellCount() != first.CellCount() && 2 * sharing(ch.CellCount()) < sharing(first.CellCount())) return;
  // More than 3 extra leftover lines are accepted only for an area gain above a tenth of the set's
  // total.
  if (first.LeftoverArea() - ch.LeftoverArea() <= static_cast<int64_t>(0.1 * first.TotalArea() + 0.5) &&
      ch.LeftoverLines() - first.LeftoverLines() > 3)
    return;
  // The rotation puts the challenger in front and keeps the order of the others.
  std::rotate(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(challenger),
              c.begin() + static_cast<std::ptrdiff_t>(challenger) + 1);
}

}  // namespace

// Sorts the plain elements into one cell per band and column, in order of first appearance.
// Elements without indices, or with indices beyond the grid, stay out. The cells keep a pointer to
// set as their owner, so set has to outlive them.
Cells ColumnGridBuild(LayColumnSet& set) {
  Cells cells;
  std::vector<int> slot(static_cast<size_t>(kGridBands * kGridColumns), -1);
  LayAnalyzer& a = set.Analyser();
  int cursor = 0;
  for (LayTextElement* e = a.FirstResult(cursor); e; e = a.NextResult(cursor)) {
    const int32_t b = e->BandIndex(), c = e->ColumnIndex();
    if (!e->IsPlain() || b < 0 || b >= kGridBands || c < 0 || c >= kGridColumns) continue;
    // Row by row index: band 2, column 3 is slot 53. The slot holds the position in cells, or -1
    // until the first element arrives.
    int& s = slot[static_cast<size_t>(b * kGridColumns + c)];
    if (s < 0) {
      s = static_cast<int>(cells.size());
      cells.push_back(std::make_unique<LayBandColumn>(b, c, &set));
    }
    cells[static_cast<size_t>(s)]->Add(e);
  }
  return cells;
}

// Measures how badly a band fits a column structure; 0 means nothing speaks against it. The
// returned sum includes edge elements, which the two outputs leave out.
int32_t ColumnBandScore(const Cells& cells, size_t n, int32_t band, int32_t* pairsOut, int32_t* conflictsOut,
                        bool recheck) {
  std::vector<LayBandColumn*> in;
  for (size_t i = 0; i < n && i < cells.size(); ++i)
    if (cells[i]->Band() == band) in.push_back(cells[i].get());
  // The outputs are not written here, so callers must set them beforehand.
  if (in.empty()) return 0;
  // Six or more cells in one band count as one bad pair in themselves.
  int32_t pairs = in.size() >= 6 ? 1 : 0, conflicts = 0, edges = 0;
  for (size_t i = 0; i < in.size(); ++i)
    for (size_t j = i + 1; j < in.size(); ++j) {
      const int32_t w = std::max(in[i]->BoxWidth(), in[j]->BoxWidth());
      const int32_t o =
          IntervalOverlap(in[i]->BoxLeft(), in[i]->BoxRight(), in[j]->BoxLeft(), in[j]->BoxRight());
      // Two columns collide when they share more than a tenth of the wider one: at width 1000, an
      // overlap of 101 counts and 100 does not.
      if (w > 0 && 10 * o > w) ++pairs;
    }
  const int32_t pageWidth = in[0]->PageWidth();
  for (LayBandColumn* c : in) {
    conflicts += c->ConflictCount(recheck);
    for (const LayTextElement* e : c->Elements())
      if (IsEdgeElement(*e, pageWidth)) ++edges;
  }
  if (pairsOut) *pairsOut = pairs;
  if (conflictsOut) *conflictsOut = conflicts;
  return pairs + conflicts + edges;
}

int32_t ColumnGridScore(const Cells& cells, int32_t* pairsOut, int32_t* conflictsOut, bool recheck) {
  const size_t n = std::min(cells.size(), static_cast<size_t>(kGridColumns));
  int32_t pairs = 0, conflicts = 0;
  for (int32_t b = 0; b <= LargestBand(cells, n); ++b) {
    // Reset for each band, because a band without cells leaves them untouched. The function's
    // return value is ignored, which keeps edge elements out of the page score.
    int32_t p = 0, c = 0;
    ColumnBandScore(cells, n, b, &p, &c, recheck);
    pairs += p, conflicts += c;
  }
  if (pairsOut) *pairsOut = pairs;
  if (conflictsOut) *conflictsOut = conflicts;
  return pairs + conflicts;
}

void ChooseBestColumnSet(Sets& candidates, bool byArea) {
  // If every candidate has a single filled column, area decides. This also holds for an empty
  // list, so the refinement, which reads the first candidate, is not reached.
  if (std::all_of(candidates.begin(), candidates.end(),
                  [](const auto& s) { return s->NonEmptyCount() == 1; }))
    byArea = true;
  // The sort is stable, so on a tie the earlier candidate wins; BandColumnSet puts the one built
  // from the grid first.
  std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
    return byArea ? a->LeftoverArea() < b->LeftoverArea() : a->LeftoverLines() < b->LeftoverLines();
  });
  if (!byArea) RefineBestColumnSet(candidates);
}

// Without a table only the base kind is set. With one, the zone is flagged and recorded as cell or
// text, and the element's own kind changes only when it becomes table text.
void MarkTableZone(LayTextElement& e, const ZoneAccessTable* table, bool asTable) {
  e.SetBaseKind(kLekTableZone);
  if (!table) return;
  if (table->SetZoneFlagBit4) table->SetZoneFlagBit4(e.Id(), 1);
  if (asTable) e.SetKind(kLekCell);
  if (table->SetZoneKind) table->SetZoneKind(e.Id(), asTable ? kLzkCell : kLzkText);
}

void LayAnalyzer::MarkEdgeElements() {
  int cursor = 0;
  for (LayTextElement* e = FirstResult(cursor); e; e = NextResult(cursor))
    if (IsEdgeElement(*e, PageWidth())) e->SetKind(kLekCell);
}

int32_t LayAnalyzer::ColumnScore(int32_t* pairsOut, int32_t* conflictsOut) {
  Note("ColumnScore");
  // Zeroed first, so the early return for a crowded page also leaves defined outputs.
  if (pairsOut) *pairsOut = 0;
  if (conflictsOut) *conflictsOut = 0;
  if (Crowded()) return 0;  // the column pass leaves a crowded page alone
  // Serves only as the owner of the grid's cells. It is declared before them and therefore
  // destroyed after them.
  LayColumnSet set(*this, kLayScoringBand);
  const Cells cells = ColumnGridBuild(set);
  int32_t pairs = 0, conflicts = 0;
  ColumnGridScore(cells, &pairs, &conflicts, false);
  if (pairsOut) *pairsOut = pairs;
  if (conflictsOut) *conflictsOut = conflicts;
  return pairs + conflicts;
}

std::vector<LayTextElement*> LayAnalyzer::BandElements(int32_t band) {
  std::vector<LayTextElement*> out;
  int cursor = 0;
  for (LayTextElement* e = FirstResult(cursor); e; e = NextResult(cursor))
    if (e->BandIndex() == band) out.push_back(e);
  return out;
}

// The seeded candidates of one band, from its elements with at least the
// minimum line count, lowered until a pass gives one; the count used.
int32_t LayAnalyzer::SeedCandidates(int32_t band, int32_t minLines, size_t room,
                                    std::vector<std::unique_ptr<LayColumnSet>>& candidates) {
  const std::vector<LayTextElement*> elements = BandElements(band);
  if (minLines <= 0) return minLines;
  // Every pass tries all elements that are long enough, so a lower count also gives the longer
  // seeds another go. If 3 yields no set and 2 does, 2 is returned and later steers the choice and
  // the classification.
  for (; minLines > 0; --minLines) {
    bool added = false;
    for (LayTextElement* e : elements) {
      if (IsEdgeElement(*e, PageWidth()) || e->Kind() == kLekTableZone || e->LineCount() < minLines) continue;
      auto set = std::make_unique<LayColumnSet>(*this, band);
      if (set->SeedFromElement(*e) == 0) continue;
      set->FillFromBand(false);
      set->ResolveConflicts(true);
      set->DropIfConflicting();
      // A set counts only if columns remain once conflicts are resolved. The number it gets is its
      // position in the list before sorting.
      if (set->CellCount() >= 1 && candidates.size() < room) {
        set->SetNumber(static_cast<int32_t>(candidates.size()));
        candidates.push_back(std::move(set));
        added = true;
      }
    }
    if (added) break;
  }
  // When no seed works at all, the count is reported as 1, so the caller goes on with a usable
  // minimum.
  return minLines > 0 ? minLines : 1;
}

// The chosen column set of one band (null when there is none); its
// leftovers go to the collector.
std::unique_ptr<LayColumnSet> LayAnalyzer::BandColumnSet(int32_t band, const Cells& grid,
                                                         LayBandColumn& collector) {
  int32_t pairs = 0, conflicts = 0;
  // A score of 0 means no colliding columns, conflicts or edge elements, and the band is then left
  // without a set.
  if (ColumnBandScore(grid, grid.size(), band, &pairs, &conflicts, true) == 0) return nullptr;
  std::vector<std::unique_ptr<LayColumnSet>> candidates;
  auto first = std::make_unique<LayColumnSet>(*this, band);
  first->LoadCells(grid);
  first->Build();
  if (first->CellCount() >= 1) {
    first->SetNumber(0);
    candidates.push_back(std::move(first));
  }
  const size_t room = static_cast<size_t>(store_.TextCount()) + 10;
  const int32_t minLines =
      SeedCandidates(band, MinimumLines(BandElements(band), PageWidth()), room, candidates);
  if (candidates.empty()) return nullptr;
  // When the text comes in pieces of only one or two lines, the candidates are compared by
  // leftover area instead of lines.
  ChooseBestColumnSet(candidates, minLines < 3);
  std::unique_ptr<LayColumnSet> best = std::move(candidates[0]);
  // A structure with too many columns or tall leftovers is dissolved before the members are
  // judged, so the steps below work on the final columns.
  if (best->TooManyColumns() || best->TallLeftovers()) best->Dissolve();
  best->AbsorbNeighbours();
  best->ClassifyMembers(minLines);
  best->CheckRegular(true);
  // The set's own leftover cell stays filled; the collector gets the same element pointers in
  // addition.
  collector.AddAll(best->Leftover());
  return best;
}

// Scores the page grid, picks a column set per band, places the collected leftovers, settles the
// table zones and finally clears the indices. A crowded page, or one scoring 0, is left before any
// kind or index is changed.
void LayAnalyzer::ColumnPass() {
  Note("ColumnPass");
  if (Crowded()) return;
  auto scoring = std::make_unique<LayColumnSet>(*this, kLayScoringBand);
  Cells grid = ColumnGridBuild(*scoring);
  if (ColumnGridScore(grid, nullptr, nullptr, true) == 0) return;
  int cursor = 0;
  for (LayTextElement* e = FirstResult(cursor); e; e = NextResult(cursor))
    if (IsTableZone(table_, e->Id())) {
      // The kind is saved and set again, so that only the base kind changes at this point.
      const int32_t k = e->Kind();
      e->SetBaseKind(kLekTableZone);
      e->SetKind(k);
    }
  const int32_t lastBand = LargestBand(grid, grid.size());
  // Indexed by band number; an entry stays null for a band without a set.
  std::vector<std::unique_ptr<LayColumnSet>> bandSets(static_cast<size_t>(std::max(lastBand + 1, 0)));
  MarkEdgeElements();
  LayColumnSet pageWide(*this, kLayPageWideBand);
  LayBandColumn collector(-1, -1, &pageWide);
  for (int32_t b = 0; b <= lastBand; ++b)
    bandSets[static_cast<size_t>(b)] = BandColumnSet(b, grid, collector);
  // The cells go before the scoring set that owns their structure.
  grid.clear();
  scoring.reset();
  // Elements outside every band were not seen by the band loop, so those already marked kLekCell
  // join the leftovers here.
  for (LayTextElement* e = FirstResult(cursor); e; e = NextResult(cursor))
    if (e->Kind() == kLekCell && e->BandIndex() < 0) collector.Add(e);
  PlaceLeftovers(collector);
  for (LayTextElement* e = FirstResult(cursor); e; e = NextResult(cursor)) {
    const int32_t b = e->BandIndex();
    if (!IsTableZone(table_, e->Id()) || b < 0 || b > lastBand || !bandSets[static_cast<size_t>(b)]) continue;
    // A table zone that fits a column of its band's chosen set stays text; a negative column index
    // makes it table text. Zones in bands without a set are not touched.
    MarkTableZone(*e, table_, bandSets[static_cast<size_t>(b)]->FindColumn(*e, 0.1f, false) < 0);
  }
  // The indices serve only this pass. They are cleared last because the table zone loop still
  // reads the band index.
  for (LayTextElement* e = FirstResult(cursor); e; e = NextResult(cursor)) {
    e->SetColumnInBand(false);
    e->SetBandIndex(-1);
    e->SetColumnIndex(-1);
  }
}

void LayAnalyzer::RunColumns(int16_t mergeNeighbours, int16_t frameMerge, int16_t clearHeadersFooters,
                             int16_t, int16_t, int16_t skipOverlapTest, int16_t keepKind8Apart) {
  // The options are stored before any step runs. The margins are finished even when the column
  // pass returns early.
  Note("RunColumns");
  options_[kOptMergeNeighbours] = mergeNeighbours;
  options_[kOptFrameMerge] = frameMerge;
  options_[kOptClearHeadersFooters] = clearHeadersFooters;
  options_[kOptSkipOverlapTest] = skipOverlapTest;
  options_[kOptKeepKind8Apart] = keepKind8Apart;
  ColumnPass();
  FinishMargins();
}

}  // namespace tvk
