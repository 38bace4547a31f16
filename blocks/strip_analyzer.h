// The strip analyser: decides whether a region's components form one text
// body or several side-by-side bodies whose lines do not line up, and in the
// second case cuts the region straight into text-line blocks. The region is
// cut into vertical strips, each strip gets a row profile and its lines; when
// the strips' lines disagree with the whole region's, every strip line
// becomes a line piece, pieces are joined across strips into whole lines of
// each column, the components are given to the pieces and the pieces become
// the blocks of the region's set.
//
// Rows are sheared rows (a component spans Top() + shift .. Bottom() + shift);
// strips are vertical, each a range of columns over the full height.
// Profiles and products use 32- and 64-bit arithmetic, so dense regions and
// large components neither wrap nor truncate.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "blocks/block_set.h"

namespace tvk {

// Rows a piece occupies at one column (inclusive; empty form {0, -1, 0}).
struct OutlineEntry {
  int32_t top = 0, bottom = -1, column = 0;
  int32_t Height() const { return bottom - top + 1; }
};

// Rows common to two inclusive row ranges, 0 when disjoint.
int32_t RowOverlap(const OutlineEntry& a, const OutlineEntry& b);

// A component list with cached median height, bounds and sheared bounds;
// appending through items leaves the caches stale, so callers Invalidate.
class SpanMeasuredList : public SpanList {
 public:
  ~SpanMeasuredList() override;
  void Invalidate() { medianStale_ = boundsStale_ = shearedStale_ = true; }
  // Median 0 and both boxes empty (the caches keep their stale flags).
  void ResetCaches();
  // Height of the component at index n / 2 by ascending height.
  int32_t MedianHeight();
  SpanRect Bounds();
  // Union of the boxes with their rows moved by the component's shift.
  SpanRect ShearedBounds();

 private:
  // True when the list is empty: caches reset and left stale.
  bool ResetWhenEmpty();
  int32_t median_ = 0;
  SpanRect bounds_, sheared_;
  bool medianStale_ = true, boundsStale_ = true, shearedStale_ = true;
};

class StripAnalyzer;

// A piece of one text line: its rows by column, its components and its
// links to the pieces that continue it in the neighbouring strips.
struct LinePiece {
  OutlineEntry FirstEntry() const;
  OutlineEntry LastEntry() const;
  // The entry at column, else the nearer entry around it (the right one on a
  // tie) with column as its column; beyond the ends the end entry unchanged.
  OutlineEntry RowsAt(int32_t column) const;
  // Union of the rows from the last entry left of from (the first entry for
  // a negative from) to the first entry at or right of to - 1 (the end for
  // to = -1); column (from + to) / 2.
  OutlineEntry RowsBetween(int32_t from, int32_t to) const;
  void SetEntry(int32_t column, int32_t top, int32_t bottom) { outline[column] = {top, bottom, column}; }
  // Takes the other's components, peak and the entries at columns it lacks.
  void Absorb(LinePiece* other);
  // Takes the other's components and peak; its entries inside this piece's
  // column range unite with this piece's rows there. stripsOut (optional)
  // receives the strips in which this piece gains columns.
  void Merge(LinePiece* other, std::vector<int32_t>* stripsOut, const StripAnalyzer& analyser);

  int32_t peak = 0;
  // The core at its far-left (first) or far-right (last) end carried on to
  // column along the slope between the two cores, so that a line whose
  // sheared rows drift is compared where it would reach.
  OutlineEntry FirstCoreAt(int32_t column) const;
  OutlineEntry LastCoreAt(int32_t column) const;

  // Core rows of the piece's line in its first and in its last strip (the
  // band of its x-height, LineCore; column the strip's middle); empty when
  // unknown. Pieces joined or merged take the other's core on the side
  // where the other reaches further.
  OutlineEntry firstCore, lastCore;
  std::map<int32_t, OutlineEntry> outline;
  SpanMeasuredList components;
  LinePiece* leftLink = nullptr;
  LinePiece* rightLink = nullptr;
  uint8_t leftAmbiguous = 0, rightAmbiguous = 0;
  LinePiece* mergedInto = nullptr;
};

// One text line of a row profile.
struct LineRecord {
  int32_t start, end, peak, valleyBefore, valleyAfter;
};

// Lines of a profile (row = firstRow + index): a line opens at a positive
// entry, falls once below a / b of its peak and ends at an empty row or, when
// the profile rises above c / d of the lowest value since, at that valley.
void RowProfileFindLines(const uint32_t* profile, int32_t firstRow, int32_t length, int32_t a, int32_t b,
                         int32_t c, int32_t d, std::vector<LineRecord>* out);
// The rows of the line (row = firstRow + index) where the profile holds at
// least half the line's peak: the band every letter of a text line covers.
OutlineEntry LineCore(const uint32_t* profile, int32_t firstRow, int32_t length, const LineRecord& line);
// False when both cores are known and share at most half the smaller one's
// rows: the lines are of side-by-side bodies that do not line up.
bool CoresAgree(const OutlineEntry& a, const OutlineEntry& b);
// Sum of peaks, sum of mean valleys and the median gap between lines (-1
// without a gap).
void TextLineStats(const std::vector<LineRecord>& lines, int32_t* sumPeaks, int32_t* sumValleys,
                   int32_t* medianGap);

struct StripRecord {
  using Pieces = std::list<LinePiece*>;
  // Before the first listed piece whose top at the strip's start column is
  // below the new piece's last-entry top; at the end otherwise.
  void InsertPiece(LinePiece* piece);
  // The same keyed on the new piece's first-entry top against the listed
  // pieces' tops at the strip's end column.
  void InsertPieceFirstTop(LinePiece* piece);
  // The same keyed on the tops at the strip's middle column.
  void InsertPieceMiddle(LinePiece* piece);

  Pieces pieces;
  std::vector<LineRecord> lines;
  std::vector<OutlineEntry> lineCores;  // LineCore of each of lines, when measured
  std::vector<uint32_t> rowProfile;
  int32_t startColumn = 0, endColumn = 0, medianGap = 0;
};

class StripAnalyzer {
 public:
  // Resolution and the height band from the parameters; the second list is
  // not used.
  StripAnalyzer(const BlockDecompParams& params, double skewAngle, int region, SpanList* components,
                BlockSet* blockSet);
  ~StripAnalyzer();
  StripAnalyzer(const StripAnalyzer&) = delete;
  StripAnalyzer& operator=(const StripAnalyzer&) = delete;

  // The results of a ComponentSkewApply the caller ran on the same list.
  void SetSkew(float tan, int32_t offset, int32_t top, int32_t bottom);
  // True when the strips disagree (score below 0.9) and the region's blocks
  // were made here; the components placed leave the list.
  bool TrySplitSections();
  // The components' box, widened on the right to the strip grid.
  SpanRect Bounds() const { return bounds_; }
  float Score() const { return score_; }

  // How much of the components behaves like text set on lines (first) and
  // how decisive that is (second), percentages: the strips are always cut
  // into line pieces made into blocks of the caller's set, and every
  // component is scored by how its top and bottom sit on its block's
  // reference rows. 0 and 100 without components, 0 and 50 when small
  // components carry more ink than the others. Run once on a fresh
  // analyser.
  void GetLayoutScores(int* first, int* second);
  // The two scores in [0, 1] over the blocks of the set and the components
  // no block took; 0 and 0 without a resolution.
  void ScoreBlocks(float* first, float* second);

  // The ordinal of the strip holding column (the first for columns left of it).
  int32_t StripOfColumn(int32_t column) const;

  // Steps of a decision, public for the tests of their arithmetic.
  void BuildStrips();
  void PlaceStripCuts();
  void FillRowProfiles();
  void ComputeConsistency();
  void ClearStrips();
  int32_t StripWidth() const { return stripWidth_; }
  const std::vector<StripRecord>& Strips() const { return strips_; }
  const std::map<int32_t, int32_t>& Cuts() const { return cuts_; }
  int32_t MinHeight() const { return minHeight_; }
  bool ManySmall() const { return manySmall_; }

  // Join steps, public for the tests of the line joins.
  std::vector<StripRecord>& MutableStrips() { return strips_; }
  std::list<LinePiece*>& Pieces() { return pieces_; }
  const LinePiece* Sentinel() const { return &sentinel_; }
  void BuildLinePieces();
  void JoinAcrossStrips();
  void LinkRight(int32_t s);
  void LinkLeft(int32_t s);
  void RemoveMergedPieces(bool fromStrips);
  void PiecesToBlocks();
  // Cuts the strip holding column x after x (no cut at its edges); the
  // first column right of the cut.
  int32_t SplitStripAt(int32_t x);
  // Cuts and strip count from the strips' start columns.
  void RebuildCuts();
  // At least 1.5 times as wide as tall, 4 times below an inch of width.
  bool PieceIsWide(LinePiece* p) const;

 private:
  void ApplySkew();
  void ComponentStatistics();
  void Split();
  // Join passes of a split in order; for the scores, the joins and the
  // component assignment only.
  void JoinPieces();
  void JoinPiecesForScores();
  void AbsorbThinPieces(int32_t s);
  bool ThinPieceFits(const LinePiece* neighbour, const LinePiece* piece, int32_t s) const;
  void WidenPieceRows(int32_t s);
  // q's left link becomes p when their lines' cores agree; else p's right
  // link is refused.
  void AcceptLink(LinePiece* p, LinePiece* q);
  void JoinLinked(int32_t s);
  void ReplaceJoined(int32_t s);
  void ExtendUnlinked(int32_t s);
  // Component placement.
  void AssignComponents();
  LinePiece* BestPieceInStrip(int32_t s, int32_t t, int32_t b, OutlineEntry* rowsOut, int32_t* overlapOut,
                              int32_t* sumOut) const;
  void MergeScatteredPieces();
  // Repair of ambiguous joins.
  void ResolveAmbiguousPieces();
  // Hands the components at p's edge on that side that fit a neighbour
  // better over to it, and cuts the grid and the pieces between them.
  void ResolveAmbiguousSide(LinePiece* p, const std::vector<LinePiece*>& neighbours, int side);
  void CutLeftOf(LinePiece* p, int32_t x);
  void CutRightOf(LinePiece* p, int32_t x);
  void RemovePieceFromItsStrips(const LinePiece* p);
  void AddPieceToItsStrips(LinePiece* p);
  bool SplitPieceByProfile(LinePiece* p, const std::vector<LinePiece*>& left,
                           const std::vector<LinePiece*>& right);
  // Replaces p (freed) by pieces cut at the rows, each deskewed anew.
  void SplitPieceAtRows(LinePiece* p, const std::vector<int32_t>& rows);
  void SkewPiece(LinePiece* piece);
  // Sideways growth of lines.
  void ExtendPiecesSideways();
  bool ExtendPieceSide(LinePiece* p, int side);
  // t absorbs x and takes its place in the strip lists.
  void JoinTwoPieces(LinePiece* t, LinePiece* x);
  void ReplaceInStrips(LinePiece* t, const LinePiece* x, const std::vector<int32_t>* strips);
  // In strip s the piece's first entry becomes replacement (when given), its
  // other entries go.
  void RemoveFromStrip(int32_t s, const LinePiece* piece, LinePiece* replacement);
  // The pieces of the strip beside p's first (side 0) or last (side 1) entry
  // that meet its rows there, the best by overlap; returns the sum of the
  // best overlap found before each candidate.
  int32_t CollectNeighbours(const LinePiece* p, int side, bool onlyEndingThere, std::vector<LinePiece*>* list,
                            LinePiece** bestOut, int32_t* bestOverlapOut) const;
  // Leftover and small components.
  struct PieceRows {
    LinePiece* piece = nullptr;
    int32_t distance = 0;
    OutlineEntry rows;
  };
  void PlaceLeftoverComponents();
  void DistributeComponent(SpanMeasuredList* work, const std::vector<LinePiece*>& candidates, int32_t left,
                           int32_t right);
  bool IsTallMark(const SpanRef& p, const LinePiece* q, const OutlineEntry& rq, const OutlineEntry& rn,
                  int32_t ovQ, int32_t ovN, uint32_t valley) const;
  // The ink profile of the parts being distributed, measured once.
  struct PartsProfile {
    SpanRect box;
    std::vector<uint32_t> ink;
    uint32_t median = 0;
    bool measured = false;
  };
  enum class PartChoice { kGive, kNext, kCut };
  PartChoice ChoosePart(const SpanRef& p, const OutlineEntry& rows, const LinePiece* q,
                        const OutlineEntry& rq, const OutlineEntry& rn, SpanMeasuredList* work,
                        PartsProfile* profile, int32_t* cutRow) const;
  void PlaceSmallComponents();
  // The nearest piece of strip s to rows within margin, and the pair of
  // pieces around it that the component lies between.
  void NearestPieces(int32_t s, const OutlineEntry& rows, int32_t margin, PieceRows* nearest,
                     PieceRows* upper, PieceRows* lower) const;
  // Sheared rows of a component.
  int32_t ShearedTop(const SpanRef& c) const { return c->box.Top() + c->shift; }
  int32_t ShearedBottom(const SpanRef& c) const { return c->box.Bottom() + c->shift; }
  bool InHeightBand(const SpanRef& c) const {
    return c->box.Height() >= minHeight_ && c->box.Height() <= maxHeight_;
  }
  bool Splitting() const;

  int region_;
  float score_ = 0;
  SpanRect bounds_;
  std::map<int32_t, int32_t> cuts_;
  SpanList* components_;
  BlockSet* blockSet_;
  int32_t xDpi_, yDpi_;
  double skewAngle_;
  double skewTan_ = 0;
  int32_t skewOffset_ = 0, shearedTop_ = 0, shearedBottom_ = 0;
  uint8_t skewApplied_ = 0;
  int32_t profileLength_ = 0, stripCount_ = 0, stripWidth_ = 0;
  LinePiece sentinel_;
  int32_t medianWidth_ = 0, medianHeight_ = 0, medianDensity_ = 0;
  int32_t minHeight_, maxHeight_;
  std::vector<StripRecord> strips_;
  std::list<LinePiece*> pieces_;
  std::vector<LineRecord> regionLines_;
  uint8_t manySmall_ = 0, flaggedRegion_ = 0;
  int64_t smallPixels_ = 0, largePixels_ = 0;  // ink of the small and of the other components
};

// A candidate fit of a component to its block's reference rows.
struct CategoryDistance {
  int category;
  int32_t distance;
};
// Orders by distance alone.
bool CategoryDistanceLess(const CategoryDistance& a, const CategoryDistance& b);

// Black pixels per sheared row of the components over the box's rows
// (components without runs add nothing).
std::vector<uint32_t> ShearedInkRows(const SpanList& list, const SpanRect& box);
// The entry at index n / 2 of the sorted values, 0 for none.
uint32_t MedianEntry(std::vector<uint32_t> values);

// A piece with one component or widely spaced ones of few runs per row.
bool LinePieceIsScattered(LinePiece* piece);

}  // namespace tvk
