// Column sets: filling them, pruning them to a regular grid and the tests
// of whether a band's columns are believable.
#include "layout/lay_column_set.h"

#include <algorithm>
#include <cmath>

#include "layout/lay_analyzer.h"
#include "layout/lay_line_geometry.h"

namespace tvk {

namespace {

// Sorts the text elements of one band into column cells and takes out what breaks a regular grid.
// Cells come either as copies of grid cells (LoadCells) that Build then prunes, or from a pitch
// derived from one element (SeedFromElement) with FillFromBand to fill them. Elements move as
// pointers between the cells and one leftover cell. A cell's index is its column number in the
// boundary fit, so Build compacts emptied cells away before the fit runs.
float Ratio(double a, double b) { return static_cast<float>(a / b); }

// The expected number of columns of a page width (one per 421.2 units) and
// the number of filled ones that begins to be too many.
std::pair<int32_t, int32_t> ColumnLimits(int32_t pageWidth) {
  // A width of 2100 gives 4.99, rounded to e = 5, and m = 0.6 * 5 rounded to 3.
  int32_t e = static_cast<int32_t>(pageWidth * 0.0023741689 + 0.5);
  const int32_t m = std::max(static_cast<int32_t>(0.6 * e + 0.5), 1);
  // Raised only after m is derived: a width of 800 gives e = 2 and m = 1, and returns {3, 1}.
  e = std::max(e, 3);
  return {e, m};
}

int32_t HExtentOverlap(const LayBandColumn& a, const LayBandColumn& b) {
  return IntervalOverlap(a.BoxLeft(), a.BoxRight(), b.BoxLeft(), b.BoxRight());
}

// Measured against the wider cell: beside one 600 wide, an overlap of 60 is still allowed and 61
// is not.
bool CellsOverlap(const LayBandColumn& a, const LayBandColumn& b) {
  const int32_t w = std::max(a.BoxWidth(), b.BoxWidth());
  return w > 0 && Ratio(HExtentOverlap(a, b), w) > 0.1f;
}

}  // namespace

LayColumnSet::LayColumnSet(LayAnalyzer& analyser, int32_t band)
    : analyser_(analyser), band_(band), leftover_(std::make_unique<LayBandColumn>(-1, -1, this)) {}

LayColumnSet::~LayColumnSet() = default;

int LayColumnSet::NonEmptyCount() const {
  return static_cast<int>(
      std::count_if(cells_.begin(), cells_.end(), [](const auto& c) { return c->Count() > 0; }));
}

int32_t LayColumnSet::PageWidth() const { return analyser_.PageWidth(); }
int32_t LayColumnSet::PageHeight() const { return analyser_.PageHeight(); }

int32_t LayColumnSet::TotalLines() const {
  int32_t n = leftover_->LineSum();
  for (const auto& c : cells_) n += c->LineSum();
  return n;
}

int64_t LayColumnSet::TotalArea() const {
  int64_t n = leftover_->AreaSum();
  for (const auto& c : cells_) n += c->AreaSum();
  return n;
}

// With no filled cell the inverted start values are returned, so a caller has to expect that.
LayExtent LayColumnSet::Extent() const {
  LayExtent x{kLayUnset, kLayUnset, -kLayUnset, -kLayUnset};
  for (const auto& c : cells_)
    if (c->Count() > 0) {
      x.top = std::min(x.top, c->BoxTop()), x.left = std::min(x.left, c->BoxLeft());
      x.bottom = std::max(x.bottom, c->BoxBottom()), x.right = std::max(x.right, c->BoxRight());
    }
  return x;
}

// Keeps each cell's column number equal to its index. Indexes shift here, so loops that empty
// cells by index must finish first.
void LayColumnSet::Compact() {
  std::erase_if(cells_, [](const auto& c) { return c->Count() == 0; });
  for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->SetColumn(static_cast<int32_t>(i));
}

// The copies list the same element pointers as the grid: moving an element between cells here
// leaves the grid's lists alone.
void LayColumnSet::LoadCells(const std::vector<std::unique_ptr<LayBandColumn>>& cells) {
  for (const auto& c : cells)
    if (c->Band() == band_ && CellCount() < kLayMaxColumns) {
      auto copy = std::make_unique<LayBandColumn>(c->Band(), c->Column(), this);
      for (LayTextElement* e : c->Elements()) copy->Add(e);
      cells_.push_back(std::move(copy));
    }
}

// Takes the column with the smallest overhang, the first on a tie, and rejects it once the
// overhang reaches tol of the width reported with it. With tol 0.25 and width 200, 49 is accepted
// and 50 gives -1.
int LayColumnSet::FindColumn(const LayTextElement& e, float tol, bool useRange) const {
  int best = -1;
  int32_t bestOverhang = 0, bestWidth = 0;
  for (int i = 0; i < CellCount(); ++i) {
    int32_t w = 0;
    const int32_t o = cells_[static_cast<size_t>(i)]->Overhang(e, useRange, &w);
    if (best < 0 || o < bestOverhang) best = i, bestOverhang = o, bestWidth = w;
  }
  if (best < 0 || bestWidth == 0) return -1;
  return Ratio(bestOverhang, bestWidth) >= tol ? -1 : best;
}

void LayColumnSet::Place(LayTextElement* e, float tol, bool useRange) {
  const int i = FindColumn(*e, tol, useRange);
  (i >= 0 ? *cells_[static_cast<size_t>(i)] : *leftover_).Add(e);
}

// Repeats the element's width, margins and gaps across the page. On a page 2100 wide, an element
// at 900 with width 400 and no usable neighbours has m, gl and gr of 20, so pitch is 480, start
// 860, x -100 and n 4: columns begin at -100, 380, 860 and 1340. Cells are appended with indexes
// from 0, so the set must be empty before.
int LayColumnSet::SeedFromElement(const LayTextElement& e) {
  const int32_t w = e.Width(), m = static_cast<int32_t>(w * 0.05);
  EnsureNeighbours(const_cast<LayTextElement&>(e));
  const LayLineGeometry& g = e.Lines();
  // A vertical rule is itself a boundary, so its distance counts whole; the space to a text
  // neighbour is shared by two columns, so half counts. -1 marks a side without a measure.
  const auto gap = [&](const LayElement* n, bool left) {
    if (!n) return -1;
    const int32_t d = left ? e.Left() - n->Right() : n->Left() - e.Right();
    if (n->Type() == kLtVRule) return d;
    if (n->Type() == kLtText) return static_cast<int32_t>(d * 0.5);
    return -1;
  };
  int32_t gl = gap(g.left, true), gr = gap(g.right, false);
  if (gl < 0 && gr >= 1) gl = gr;
  if (gr < 0 && gl >= 1) gr = gl;
  if (gl < 0) gl = m;
  if (gr < 0) gr = m;
  const int32_t pitch = w + 2 * m + gl + gr, start = e.Left() - m - gl;
  if (pitch <= 0) return 0;
  // Steps back whole pitches to the first column. The 0.25 here and below lets a column count when
  // at least three quarters of it lie on the page.
  const int32_t x = start - static_cast<int32_t>(static_cast<double>(start) / pitch + 0.25) * pitch;
  const auto n = static_cast<int32_t>(static_cast<double>(PageWidth() - x) / pitch + 0.25);
  if (n > kLayMaxColumns || n < 1) return 0;
  for (int32_t i = 0; i < n; ++i) {
    auto c = std::make_unique<LayBandColumn>(0, i, this);
    c->SetRange(x + i * pitch, x + (i + 1) * pitch - 1, 0, PageHeight());
    cells_.push_back(std::move(c));
  }
  return CellCount();
}

// Elements the filter skips go nowhere, not even to the leftover cell, so they do not count
// against the set.
void LayColumnSet::FillFromBand(bool plainOnly) {
  for (auto& c : cells_) c->ClearList();
  leftover_->ClearList();
  int cursor = 0;
  for (LayTextElement* e = analyser_.FirstResult(cursor); e; e = analyser_.NextResult(cursor)) {
    const int32_t k = e->Kind();
    if (e->BandIndex() != band_ || k == kLekTableZone || k == kLekFooter || k == kLekHeader ||
        k == kLekCellIndexed || (plainOnly && !e->IsPlain()) || IsEdgeElement(*e, PageWidth()))
      continue;
    Place(e, 0.25f, true);
  }
}

void LayColumnSet::ResolveConflicts(bool recheck) {
  for (auto& c : cells_) c->SplitConflicts(*leftover_, recheck);
}

// One remaining conflict discards all cells. Their elements do not go to the leftover cell, so the
// totals lose them too.
void LayColumnSet::DropIfConflicting() {
  int n = 0;
  for (auto& c : cells_) n += c->ConflictCount(true);
  if (n > 0) cells_.clear();
}

void LayColumnSet::MoveToLeftover(int i) { cells_[static_cast<size_t>(i)]->MoveAllTo(*leftover_); }

void LayColumnSet::BuildTwoCells() {
  // Widths 400 and 430 differ by 0.075 of the narrower, so both cells stay; 400 and 500 differ by
  // 0.25, so one goes. That is the narrower, unless its area is more than 1.3 times the other's.
  const int32_t w1 = cells_[0]->BoxWidth(), w2 = cells_[1]->BoxWidth();
  if (std::min(w1, w2) > 0 && Ratio(std::abs(w1 - w2), std::min(w1, w2)) < 0.1f) return;
  int narrow = w1 < w2 ? 0 : 1;
  if (static_cast<double>(cells_[static_cast<size_t>(narrow)]->AreaSum()) >
      1.3 * static_cast<double>(cells_[static_cast<size_t>(1 - narrow)]->AreaSum()))
    narrow = 1 - narrow;
  MoveToLeftover(narrow);
  Compact();
}

// Keeps the cell whose width the fewest others contradict, on a tie the one that costs the least
// area, and the cells that agree with it. Widths 400, 410, 600 and 405 give counts 1, 1, 3 and 1:
// the first is chosen and the 600 cell is emptied.
void LayColumnSet::BuildManyCells() {
  const auto differs = [&](int i, int j) {
    const int32_t a = cells_[static_cast<size_t>(i)]->BoxWidth(),
                  b = cells_[static_cast<size_t>(j)]->BoxWidth();
    return std::abs(a - b) > 0.1 * std::min(a, b);
  };
  int chosen = 0, fewest = -1;
  int64_t chosenArea = 0;
  for (int i = 0; i < CellCount(); ++i) {
    int count = 0;
    int64_t area = 0;
    for (int j = 0; j < CellCount(); ++j)
      if (j != i && differs(i, j)) ++count, area += cells_[static_cast<size_t>(j)]->AreaSum();
    if (fewest < 0 || count < fewest || (count == fewest && area < chosenArea))
      chosen = i, fewest = count, chosenArea = area;
  }
  if (fewest > 0)
    for (int j = 0; j < CellCount(); ++j)
      if (j != chosen && differs(chosen, j)) MoveToLeftover(j);
  Compact();
}

// Conflicts inside cells are settled before overlaps between cells, because one that remains voids
// the whole set. Only two or more cells that fail the regularity test go on to lose members by
// width.
void LayColumnSet::Build() {
  ResolveConflicts(false);
  DropIfConflicting();
  SplitOverlapping(false);
  if (cells_.empty()) return;
  Compact();
  if (CellCount() <= 1 || CheckRegular(false)) return;
  if (CellCount() == 2) BuildTwoCells();
  else BuildManyCells();
}

// Takes one element per round out of the pair until the cells no longer overlap. Moves are
// provisional: they wait in movedA and movedB until it is known whether the split succeeds.
void LayColumnSet::SplitPair(LayBandColumn& a, LayBandColumn& b, bool recheck) {
  LayBandColumn movedA(-1, -1, this), movedB(-1, -1, this);
  bool stopped = false;
  // Finds the element that overlaps the most lines of the other cell per line of its own. A 2-line
  // heading across 10 lines scores 5, those 10 lines score 0.2, so the heading goes. An element
  // without lines returns at once, which avoids a division by zero.
  const auto candidate = [&](LayBandColumn& cell, const LayBandColumn& other, int32_t* sOut,
                             float* shareOut) {
    LayTextElement* best = nullptr;
    const auto minWidth = static_cast<int32_t>(0.05 * std::min(a.BoxWidth(), b.BoxWidth()));
    for (LayTextElement* x : cell.Elements()) {
      if (x->LineCount() <= 0) {
        *sOut = 0, *shareOut = 0;
        return x;
      }
      int32_t s = 0;
      for (const LayTextElement* y : other.Elements())
        if (HOverlapLength(*x, *y) > minWidth) s += y->LineCount();
      const float share = static_cast<float>(s) / static_cast<float>(x->LineCount());
      if (!best || share > *shareOut) best = x, *sOut = s, *shareOut = share;
    }
    return best;
  };
  for (int guard = 0; guard < 10000 && CellsOverlap(a, b); ++guard) {
    int32_t sa = 0, sb = 0;
    float sha = 0, shb = 0;
    LayTextElement* ca = candidate(a, b, &sa, &sha);
    LayTextElement* cb = candidate(b, a, &sb, &shb);
    if (!ca || !cb || sa == 0) break;
    // The choice is repeated after measuring, as it may come out differently; each repeat uses up
    // one guard round.
    if (recheck && (!ca->Lines().measured || !cb->Lines().measured)) {
      a.MeasureElement(*ca, false), b.MeasureElement(*cb, false);
      continue;
    }
    const bool moveA = sha > shb || (sha == shb && ca->LineCount() > cb->LineCount());
    LayTextElement* mover = moveA ? ca : cb;
    // When an element of more than 10 lines would have to go, the split is given up and both cells
    // get back what they lost.
    if (mover->LineCount() > 10) {
      stopped = true;
      break;
    }
    (moveA ? a : b).Remove(mover);
    (moveA ? movedA : movedB).Add(mover);
  }
  if (stopped) {
    movedA.MoveAllTo(a), movedB.MoveAllTo(b);
  } else {
    movedA.MoveAllTo(*leftover_), movedB.MoveAllTo(*leftover_);
  }
}

void LayColumnSet::SplitOverlapping(bool recheck) {
  for (int i = 1; i < CellCount(); ++i)
    if (CellsOverlap(*cells_[static_cast<size_t>(i - 1)], *cells_[static_cast<size_t>(i)]))
      SplitPair(*cells_[static_cast<size_t>(i - 1)], *cells_[static_cast<size_t>(i)], recheck);
}

void LayColumnSet::BoundarySamples(int k, LayFitSums& sums) const {
  const int n = CellCount();
  const int32_t w = PageWidth();
  bool any = false;
  const auto sample = [&](double gap, double position, double weight) {
    if (weight == 0) return;
    // Narrow gaps locate a boundary more exactly, so weight falls with the square of the gap.
    // Edges at 980 and 1020 with 20 lines together give position 1000 and q = 20 / 1600 = 0.0125.
    const double s = gap == 0 ? 1 : std::fabs(gap), q = weight / (s * s);
    sums.w += q, sums.k += k * q, sums.kk += double{1} * k * k * q, sums.y += q * position;
    sums.ky += k * q * position;
    any = true;
  };
  if (k == 0 || k == n) {
    for (const LayTextElement* e : cells_[static_cast<size_t>(k == 0 ? 0 : n - 1)]->Elements()) {
      const double gap = 2.0 * (k == 0 ? e->Left() : w - e->Right());
      sample(gap, k == 0 ? e->Left() / 2.0 : (e->Right() + w) / 2.0, gap == 0 ? 0 : e->LineCount());
    }
  } else {
    for (const LayTextElement* x : cells_[static_cast<size_t>(k - 1)]->Elements())
      for (const LayTextElement* e : cells_[static_cast<size_t>(k)]->Elements()) {
        const double gap = e->Left() - x->Right();
        // Doubling the gap of an overlapping pair leaves it a quarter of the weight.
        sample(gap < 0 ? 2 * gap : gap, (e->Left() + x->Right()) / 2.0, x->LineCount() + e->LineCount());
      }
  }
  if (any) ++sums.usable;
}

// Solves position = pitch * k + offset over the boundaries. Exact boundaries at 50, 1050 and 2050
// give pitch 1000 and offset 50. One boundary cannot fix a line, so fewer than two return false
// and leave fit untouched.
bool LayColumnSet::FitColumnPitch(LayColumnFit* fit) const {
  LayFitSums s;
  for (int k = 0; k <= CellCount() && CellCount() > 0; ++k) BoundarySamples(k, s);
  const double det = s.kk * s.w - s.k * s.k;
  if (s.usable < 2 || det == 0) return false;
  fit->pitch = (s.ky * s.w - s.y * s.k) / det;
  fit->offset = (s.y * s.kk - s.ky * s.k) / det;
  return true;
}

// Without a usable fit nothing speaks against the set, so it passes. With pitch 500 and offset 50,
// cell 1 should span 550 to 1050 with a tolerance of 50; an element starting at 490 fails it.
bool LayColumnSet::CheckRegular(bool recheck) {
  LayColumnFit fit;
  if (!FitColumnPitch(&fit) || fit.pitch <= 0) return true;
  for (int i = 0; i < CellCount(); ++i) {
    LayBandColumn& c = *cells_[static_cast<size_t>(i)];
    if (c.Count() == 0) continue;
    if (c.BoxWidth() == 0) return false;
    const auto lo = static_cast<int32_t>(i * fit.pitch + fit.offset + 0.5);
    const auto hi = static_cast<int32_t>((i + 1) * fit.pitch + fit.offset + 0.5);
    const double tol = 0.1 * (hi - lo);
    // A copy, so that the loop does not depend on the cell's own list while MeasureElement works
    // on the cell.
    const std::vector<LayTextElement*> members = c.Elements();
    for (LayTextElement* e : members) {
      if (recheck) c.MeasureElement(*e, false);
      if (lo - e->Left() > tol || e->Right() - hi > tol) return false;
    }
  }
  return true;
}

// Both limits must be exceeded: a page 2100 wide needs at least 6 cells with at least 4 of them
// filled.
bool LayColumnSet::TooManyColumns() const {
  const auto [e, m] = ColumnLimits(PageWidth());
  return NonEmptyCount() > m && CellCount() > e;
}

bool LayColumnSet::TallLeftovers() const {
  const auto [e, m] = ColumnLimits(PageWidth());
  if (CellCount() <= 5 || NonEmptyCount() <= m) return false;
  int64_t sum = 0;
  int n = 0;
  for (const auto& c : cells_)
    if (c->Count() > 0) sum += c->BoxBottom() - c->BoxTop(), ++n;
  // n is above zero here because more than m cells, and m is at least 1, are filled. For a mean
  // column height of 1000, two leftovers taller than 800 make the set unbelievable.
  const auto t = static_cast<int32_t>(0.8 * static_cast<int32_t>(sum / n));
  int tall = 0;
  for (const LayTextElement* x : leftover_->Elements())
    if (x->Height() > t) ++tall;
  return tall > 1;
}

// The moves come first so that Retype also reaches the elements that were in columns. The emptied
// cells stay in the set.
void LayColumnSet::Dissolve() {
  for (auto& c : cells_) c->MoveAllTo(*leftover_);
  leftover_->Retype(kLekBody, kLekCell);
  leftover_->Retype(kLekKind4Zone, kLekCell);
}

void LayColumnSet::EnsureNeighbours(LayTextElement& e) const {
  if (!e.Lines().neighboursValid) FindNeighbours(e, analyser_.Store());
}

}  // namespace tvk
