// The column structure of one band: up to 25 cells in order and a leftover
// cell for the elements that fit no column; the ways a set is filled (from
// the band's grid cells or from a regular grid seeded by one element), and
// the tests that decide whether it is believable. Lengths in 0.1 mm.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/lay_column_cell.h"

namespace tvk {

class LayAnalyzer;

inline constexpr int kLayMaxColumns = 25;

// The band of the page-wide set of the column pass and of a scoring set.
inline constexpr int32_t kLayPageWideBand = -1;
inline constexpr int32_t kLayScoringBand = -2;

struct LayColumnFit {
  double pitch = 0, offset = 0;
};

// The weighted least-squares sums of the column boundary fit.
struct LayFitSums {
  double w = 0, k = 0, kk = 0, y = 0, ky = 0;
  int usable = 0;  // boundaries with a sample
};

struct LayExtent {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};

class LayColumnSet {
 public:
  LayColumnSet(LayAnalyzer& analyser, int32_t band);
  ~LayColumnSet();
  LayColumnSet(const LayColumnSet&) = delete;
  LayColumnSet& operator=(const LayColumnSet&) = delete;

  LayAnalyzer& Analyser() const { return analyser_; }
  void SetNumber(int32_t n) { number_ = n; }
  int32_t Number() const { return number_; }
  int32_t Band() const { return band_; }
  int CellCount() const { return static_cast<int>(cells_.size()); }
  LayBandColumn* Cell(int i) const { return cells_[static_cast<size_t>(i)].get(); }
  LayBandColumn& Leftover() const { return *leftover_; }
  int NonEmptyCount() const;
  int32_t PageWidth() const;
  int32_t PageHeight() const;
  int32_t LeftoverLines() const { return leftover_->LineSum(); }
  int64_t LeftoverArea() const { return leftover_->AreaSum(); }
  int32_t TotalLines() const;
  int64_t TotalArea() const;
  LayExtent Extent() const;
  void Compact();

  void LoadCells(const std::vector<std::unique_ptr<LayBandColumn>>& cells);
  void Build();
  int SeedFromElement(const LayTextElement& e);
  void FillFromBand(bool plainOnly);
  void Place(LayTextElement* e, float tol, bool useRange);
  int FindColumn(const LayTextElement& e, float tol, bool useRange) const;
  void ResolveConflicts(bool recheck);
  void DropIfConflicting();
  void SplitOverlapping(bool recheck);
  bool CheckRegular(bool recheck);
  bool FitColumnPitch(LayColumnFit* fit) const;
  bool TooManyColumns() const;
  bool TallLeftovers() const;
  void Dissolve();
  void AbsorbNeighbours();
  int MergeSameLinePieces();
  void MedianStats(float* pitchOut, int32_t* bandOut, int32_t minLines) const;
  void ClassifyMembers(int32_t minLines);
  void EnsureNeighbours(LayTextElement& e) const;

 private:
  void BuildTwoCells();
  void BuildManyCells();
  void MoveToLeftover(int i);
  void SplitPair(LayBandColumn& a, LayBandColumn& b, bool recheck);
  void BoundarySamples(int k, LayFitSums& sums) const;
  static bool IsSuspect(LayBandColumn& cell, LayTextElement& e, float pitch, int32_t band, int32_t lim);
  void ClassifyCell(LayBandColumn& cell, float pitch, int32_t band, int32_t minLines, int32_t extentHeight);

  LayAnalyzer& analyser_;
  int32_t number_ = -1;
  int32_t band_;
  std::vector<std::unique_ptr<LayBandColumn>> cells_;
  std::unique_ptr<LayBandColumn> leftover_;
};

// The weighted median over the members (with at least minLines lines) of
// the band index (what 0), line pitch (1), left (2) or right (3).
float ColumnStat(const LayColumnSet& set, int32_t minLines, int what);

}  // namespace tvk
