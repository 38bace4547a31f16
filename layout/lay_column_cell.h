// One cell of a band's column structure: the text elements standing in one
// column (or, for the leftover grouping, one group), their box and line
// sum, and the nominal range a regular grid gives the column. The cell
// never owns its elements. Lengths in 0.1 mm.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tvk {

class LayColumnSet;
class LayElementStore;
class LayTextElement;
struct ZoneAccessTable;

// Directions in which leftover groups grow.
enum LayGroupDirs : int { kLayStacked = 1, kLaySideBySide = 2 };

// What a cell answers for the pitch of an element it does not hold.
inline constexpr float kLayNoPitch = 1222333440.0f;

class LayBandColumn {
 public:
  LayBandColumn(int32_t band, int32_t column, LayColumnSet* owner);
  ~LayBandColumn();
  LayBandColumn(const LayBandColumn&) = delete;
  LayBandColumn& operator=(const LayBandColumn&) = delete;

  int32_t Band() const { return band_; }
  int32_t Column() const { return column_; }
  void SetColumn(int32_t c) { column_ = c; }
  LayColumnSet* Owner() const { return owner_; }
  int32_t BoxLeft() const { return left_; }
  int32_t BoxRight() const { return right_; }
  int32_t BoxTop() const { return top_; }
  int32_t BoxBottom() const { return bottom_; }
  int32_t BoxWidth() const { return right_ - left_; }
  int32_t RangeX0() const { return x0_; }
  int32_t RangeX1() const { return x1_; }
  int32_t MovedIn() const { return movedIn_; }
  int32_t GroupCount() const { return groups_; }
  void ResetCounters() { movedIn_ = groups_ = 0; }
  bool TableGroup() const { return tableGroup_; }
  void SetTableGroup(bool v) { tableGroup_ = v; }

  LayElementStore& Store() const;
  const ZoneAccessTable* Table() const;
  int32_t PageWidth() const;

  // Elements.
  void Add(LayTextElement* e);
  void Remove(const LayTextElement* e);
  bool Contains(const LayTextElement* e) const;
  int Count() const { return static_cast<int>(elements_.size()); }
  const std::vector<LayTextElement*>& Elements() const { return elements_; }
  int32_t LineSum() const { return lineSum_; }
  int64_t AreaSum() const;
  LayTextElement* Largest() const;
  void RecomputeBox();
  void ClearList();
  void AddAll(const LayBandColumn& other);
  void MoveAllTo(LayBandColumn& other);
  LayBandColumn& Pending();
  void FlushPending(LayBandColumn& target);
  void Retype(int32_t from, int32_t to);
  std::unique_ptr<LayBandColumn> Clone() const;
  void SetRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
  int ConflictCount(bool recheck);
  // How far e sticks out of the range (or box); its width to widthOut.
  int32_t Overhang(const LayTextElement& e, bool useRange, int32_t* widthOut) const;
  void SortByTop();

  // Geometry of a member (nothing for an element the cell does not hold).
  bool MeasureElement(LayTextElement& e, bool force);
  float PitchOf(LayTextElement& e, bool measure);
  float PitchDeviationOf(LayTextElement& e, float reference, bool measure);
  bool SamePitchOf(LayTextElement& e, LayTextElement& reference, float tolerance);
  void EnsureNeighbours(LayTextElement& e) const;
  void EnsureAllNeighbours() const;

  // Member classification.
  void SplitConflicts(LayBandColumn& leftover, bool recheck);
  int MergeSameLinePieces();
  void NearestAboveBelow(const LayTextElement& e, LayTextElement** aboveOut, LayTextElement** belowOut) const;
  bool ContinuesText(LayTextElement& e, int32_t lim, const std::vector<LayTextElement*>& list);
  bool AlignedWithColumn(const LayTextElement& e, const std::vector<LayTextElement*>& list) const;
  bool NearKind8Outside(LayTextElement& e, const std::vector<LayTextElement*>& list, LayBandColumn& leftover);
  bool AttachesToKind8(LayTextElement& e, const std::vector<LayTextElement*>& list);
  bool ModeLineInColumn(LayTextElement& e, const std::vector<LayTextElement*>& list);

  // Leftover grouping.
  std::unique_ptr<LayBandColumn> ExtractGroup(int32_t kind, int dirs, bool strict, bool requireFree);
  bool GroupAccepts(LayTextElement& e, int dirs, int* stateOut, bool strict);
  bool GroupsCompatible(LayBandColumn& other, int dirs, bool alignCheck, bool requireFree);
  bool FreeWithElement(const LayTextElement& e, float tol) const;
  bool FreeWithCell(const LayBandColumn& other, float tol) const;
  void ChainOrder();
  LayTextElement* MergeAll();

 private:
  void Widen(const LayTextElement& e);
  LayTextElement* ConflictMover(LayTextElement& e, LayTextElement& x, float t, int32_t w);
  void TakeBackFitting(LayBandColumn& scratch);
  bool AlignedWithBox(const LayTextElement& e) const;
  bool ContinuesWith(LayTextElement& e, LayTextElement* x, int32_t lim,
                     const std::vector<LayTextElement*>& list);

  int32_t band_, column_;
  int32_t left_ = -1, right_ = -1, top_ = -1, bottom_ = -1;
  int32_t lineSum_ = 0;
  int32_t x0_ = -1, x1_ = -1, y0_ = -1, y1_ = -1;
  std::vector<LayTextElement*> elements_;
  LayColumnSet* owner_;
  int32_t movedIn_ = 0, groups_ = 0;
  std::unique_ptr<LayBandColumn> pending_;
  bool tableGroup_ = false;
};

}  // namespace tvk
