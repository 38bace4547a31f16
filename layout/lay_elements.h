// The typed rectangles the layout analyser works on: one element per text
// zone, picture area, ruling line, table, table member and ruled frame. All
// coordinates in 0.1 mm, boxes inclusive (width = right - left + 1); the
// extents are the free run around an element, set by the extent passes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/lay_line_geometry.h"
#include "layout/lay_list.h"

namespace tvk {

class LayElementStore;

// The unset value that seeds the analyser's minimum searches.
inline constexpr int32_t kLayUnset = 1222333444;

// Kind and base kind of a text element.
enum LayElementKind : int32_t {
  kLekBody = 1,
  kLekFooter = 2,
  kLekHeader = 3,
  kLekCellIndexed = 4,
  kLekNoNeighbours = 5,
  kLekTableMember = 6,
  kLekTableZone = 7,
  kLekKind4Zone = 8,
  kLekCell = 9,
  kLekSpecial = 10,
};

// A zone's layout kind.
enum LayZoneKind : int32_t {
  kLzkText = 1,
  kLzkCell = 2,
  kLzkKind3 = 3,
  kLzkKind4 = 4,
  kLzkHeaderLeft = 5,
  kLzkHeaderCentre = 6,
  kLzkHeaderRight = 7,
  kLzkFooterLeft = 8,
  kLzkFooterCentre = 9,
  kLzkFooterRight = 10,
  kLzkSpecial = 3000,
};

// Alignment of headers and footers.
enum LayAlignment : int32_t { kLayAlignNone = 0, kLayAlignLeft = 1, kLayAlignCentre = 2, kLayAlignRight = 3 };

// Element type codes.
enum LayTypeCode : int32_t { kLtBase = 0, kLtArea = 1, kLtText = 2, kLtHRule = 3, kLtVRule = 4 };

class LayElement {
 public:
  virtual ~LayElement() = default;
  void Init(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right);
  void SetBox(int32_t top, int32_t left, int32_t bottom, int32_t right);
  void SetXExtent(int32_t start, int32_t end) { xStart_ = start, xEnd_ = end; }
  void SetYExtent(int32_t start, int32_t end) { yStart_ = start, yEnd_ = end; }
  int32_t Left() const { return left_; }
  int32_t Right() const { return right_; }
  int32_t Width() const { return right_ - left_ + 1; }
  int32_t Top() const { return top_; }
  int32_t Bottom() const { return bottom_; }
  int32_t Height() const { return bottom_ - top_ + 1; }
  int32_t Area() const { return Width() * Height(); }
  int32_t XSum() const { return left_ + right_; }
  int32_t YSum() const { return top_ + bottom_; }
  int32_t CentreSum() const { return XSum() + YSum(); }
  int32_t XExtentStart() const { return xStart_; }
  int32_t XExtentEnd() const { return xEnd_; }
  int32_t XExtentSize() const { return xEnd_ - xStart_ + 1; }
  int32_t YExtentStart() const { return yStart_; }
  int32_t YExtentEnd() const { return yEnd_; }
  int32_t Id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  void SetType(int32_t t) { type_ = t; }
  int32_t Type() const { return type_; }
  bool IsInside(int32_t top, int32_t left, int32_t bottom, int32_t right) const;
  // Box := union of both boxes; each extent := the tighter of the two, but
  // never inside the new box.
  void Unite(const LayElement& other);

 private:
  int32_t id_ = 0;
  int32_t top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  int32_t xStart_ = 0, xEnd_ = 0, yStart_ = 0, yEnd_ = 0;
  int32_t type_ = kLtBase;
};

class LayAreaElement : public LayElement {
 public:
  LayAreaElement() { SetType(kLtArea); }
  void Init(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right);
  void GrowTo(int32_t top, int32_t left, int32_t bottom, int32_t right);
  // Keeps the current box and x extent for the passes that later compare.
  void CacheExtents();
  int32_t CachedXStart() const { return cache_[0]; }
  int32_t CachedXEnd() const { return cache_[1]; }
  int32_t CachedLeft() const { return cache_[2]; }
  int32_t CachedTop() const { return cache_[3]; }
  int32_t CachedRight() const { return cache_[4]; }
  int32_t CachedBottom() const { return cache_[5]; }
  void SetMergedFlag(bool merged) { merged_ = merged; }
  bool MergedFlag() const { return merged_; }

 private:
  int32_t cache_[6] = {};
  bool merged_ = false;
};

// The neighbours of a text element: ids above, visited and below, the
// merge chain's next id, and the side flags.
class LayNeighbourSet {
 public:
  explicit LayNeighbourSet(const LayElementStore* store);
  void Clear();
  int AboveCount() const { return above_.Count(); }
  int VisitedCount() const { return visited_.Count(); }
  int BelowCount() const { return below_.Count(); }
  int WideAboveCount() const;
  int WideBelowCount() const;
  void AddAbove(int32_t id) { above_.Append(id); }
  void AddVisited(int32_t id) { visited_.Append(id); }
  void AddBelow(int32_t id) { below_.Append(id); }
  bool HasAbove(int32_t id) const { return above_.Contains(id); }
  bool HasBelow(int32_t id) const { return below_.Contains(id); }
  bool HasVisited(int32_t id) const { return visited_.Contains(id); }
  void RemoveId(int32_t id, bool unchain);
  bool HasSideFlag() const { return left_ || right_; }
  bool HasWideSideFlag() const { return wideLeft_ || wideRight_; }
  void SetSideFlags(bool left, bool right, bool wideLeft, bool wideRight);
  int32_t ChainedId() const { return chainedId_; }
  void SetChainedId(int32_t id) { chainedId_ = id; }
  bool NotPlain() const { return notPlain_; }
  void SetNotPlain(bool v) { notPlain_ = v; }
  const LayList<int32_t>& Above() const { return above_; }
  const LayList<int32_t>& Below() const { return below_; }

 private:
  int WideCount(const LayList<int32_t>& ids) const;
  const LayElementStore* store_;
  int32_t reset_ = 0;
  int32_t chainedId_ = 0;
  bool notPlain_ = false;
  bool left_ = false, right_ = false, wideLeft_ = false, wideRight_ = false;
  LayList<int32_t> above_, visited_, below_;
};

// The table reference of a text element of kind 4 or 9.
struct LayTableRef {
  int32_t index = 0;
  int16_t flag = 1;  // 0: the zone's flag bit 10
  int16_t second = 0;
};

class LayTextElement : public LayElement {
 public:
  LayTextElement() { SetType(kLtText); }
  void Init(int32_t id, LayElementStore* store, int32_t top, int32_t left, int32_t bottom, int32_t right,
            int32_t boldVote, int32_t italicVote, int32_t pitchVote, int32_t size, int32_t lines,
            int32_t mode, bool layoutKind3, bool layoutKind4);
  // Votes 1, size 0, 12 lines, mode 1.
  void InitPlain(int32_t id, LayElementStore* store, int32_t top, int32_t left, int32_t bottom, int32_t right,
                 bool layoutKind3, bool layoutKind4);
  void SetTextStyle(int32_t bold, int32_t italic, int32_t pitch, int32_t size, int32_t lines);
  void SetKind(int32_t k);
  void SetBaseKind(int32_t k) {
    baseKind_ = k;
    SetKind(k);
  }
  void RestoreKind() { SetKind(baseKind_); }
  void MakeText() { kind_ = kLekBody; }
  void MakeHeader(int32_t alignment) { kind_ = kLekHeader, alignment_ = alignment; }
  void MakeFooter(int32_t alignment) { kind_ = kLekFooter, alignment_ = alignment; }
  bool IsTextLike() const;
  bool IsPlain() const;
  bool IsEligible() const;
  // Line-alignment and last-line codes from n lines' starts and ends.
  void SetLineStats(int n, const int32_t* starts, const int32_t* ends);
  int32_t StyleScore(int32_t meanSize5) const;
  bool IsEmphasised(int32_t meanSize5) const { return StyleScore(meanSize5) >= 4; }
  bool SizeWithinLimit(int32_t meanSize5) const;
  bool IsChained() const { return neighbours_ && neighbours_->ChainedId() != 0; }
  // other's zone is merged into this element's.
  void Absorb(const LayTextElement& other);

  LayNeighbourSet* Neighbours() const { return neighbours_.get(); }
  LayTableRef* TableRef() const { return tableRef_.get(); }
  int32_t Kind() const { return kind_; }
  int32_t BaseKind() const { return baseKind_; }
  int32_t Alignment() const { return alignment_; }
  void SetAlignment(int32_t a) { alignment_ = a; }
  int16_t TextSize() const { return textSize_; }
  int32_t BoldVote() const { return boldVote_; }
  int32_t ItalicVote() const { return italicVote_; }
  int32_t PitchVote() const { return pitchVote_; }
  int32_t LineAlignCode() const { return lineAlignCode_; }
  int32_t LastLineCode() const { return lastLineCode_; }
  bool LayoutKind4() const { return layoutKind4_; }
  bool ModeFlag() const { return modeFlag_; }
  int32_t LineCount() const { return lineCount_; }
  int32_t BandIndex() const { return bandIndex_; }
  void SetBandIndex(int32_t b) { bandIndex_ = b; }
  bool ColumnInBand() const { return columnInBand_; }
  void SetColumnInBand(bool v) { columnInBand_ = v; }
  int32_t ColumnIndex() const { return columnIndex_; }
  void SetColumnIndex(int32_t c) { columnIndex_ = c; }
  float Score() const { return score_; }
  void SetScore(float s) { score_ = s; }
  bool Flag13() const { return flag13_; }
  void SetFlag13(bool v) { flag13_ = v; }
  bool RightMargin() const { return rightMargin_; }
  void SetRightMargin(bool v) { rightMargin_ = v; }
  bool Sandwiched() const { return sandwiched_; }
  void SetSandwiched(bool v) { sandwiched_ = v; }
  bool Wide() const { return wide_; }
  void SetWide(bool v) { wide_ = v; }
  bool Flag16() const { return flag16_; }
  // Setting flag 16 also sets flag 8.
  void SetFlag16(bool v) {
    flag16_ = v;
    if (v) flag8_ = true;
  }
  bool Flag8() const { return flag8_; }
  void SetFlag8(bool v) { flag8_ = v; }
  bool Flag5() const { return flag5_; }
  void SetFlag5(bool v) { flag5_ = v; }
  // The measured lines and nearest neighbours (the column code's).
  LayLineGeometry& Lines() { return lines_; }
  const LayLineGeometry& Lines() const { return lines_; }

 private:
  std::unique_ptr<LayNeighbourSet> neighbours_;
  std::unique_ptr<LayTableRef> tableRef_;
  int16_t textSize_ = 0;
  int32_t italicVote_ = 1, boldVote_ = 1, pitchVote_ = 1;
  int32_t lineAlignCode_ = 1, lastLineCode_ = 1;
  bool layoutKind4_ = false, modeFlag_ = false;
  int32_t kind_ = kLekBody, baseKind_ = kLekBody;
  int32_t alignment_ = kLayAlignNone;
  int32_t lineCount_ = 1;
  int32_t bandIndex_ = -1;
  bool columnInBand_ = false;
  int32_t columnIndex_ = 0;
  float score_ = 0;
  bool flag13_ = false, rightMargin_ = false, sandwiched_ = false, wide_ = false;
  bool flag16_ = false, flag8_ = false, flag5_ = false;
  LayLineGeometry lines_;
};

// One table: the group of its member zones, with the grid its summary
// derives from their boxes.
class LayGroupElement : public LayTextElement {
 public:
  LayGroupElement() { SetKind(kLekTableZone); }
  // valueA and valueB are kept as given (1 and 1 from the loader).
  void Init(int32_t id, LayElementStore* store, int32_t top, int32_t left, int32_t bottom, int32_t right,
            int16_t valueA, int16_t valueB);
  // Rows, columns, members' cells and column bounds (relative to origin);
  // gathers the members into the store's output list in reading order.
  void Summarize(LayElementStore* store, int32_t origin);
  const std::vector<int32_t>& ColumnBounds() const { return columnBounds_; }
  int32_t MemberCount() const { return memberCount_; }
  int32_t RowCount() const { return rowCount_; }
  int32_t ColumnCount() const { return columnCount_; }

 private:
  LayElementStore* store_ = nullptr;
  std::vector<int32_t> columnBounds_;
  int16_t valueA_ = 1, valueB_ = 1;
  int32_t memberCount_ = 0, rowCount_ = 0, columnCount_ = 0;
};

class LayRuleBase : public LayElement {
 public:
  bool IsUsed() const { return inBox_ || boxLink_ || frameLink_; }
  int32_t FrameLink() const { return frameLink_; }
  void SetFrameLink(int32_t id) { frameLink_ = id; }
  int32_t BoxLink() const { return boxLink_; }
  void SetBoxLink(int32_t id) { boxLink_ = id; }
  bool InBox() const { return inBox_; }
  void SetInBox(bool v) { inBox_ = v; }

 private:
  int32_t frameLink_ = 0, boxLink_ = 0;
  bool inBox_ = false;
};

class LayHRule : public LayRuleBase {
 public:
  LayHRule() { SetType(kLtHRule); }
};

class LayVRule : public LayRuleBase {
 public:
  LayVRule() { SetType(kLtVRule); }
  bool InArea() const { return inArea_; }
  void SetInArea(bool v) { inArea_ = v; }

 private:
  bool inArea_ = false;
};

// A box framed by ruling lines, with the text and areas it holds.
class LayCompositeElement : public LayElement {
 public:
  void Init(LayElementStore* store, int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right);
  bool Contains(const LayElement& e) const;
  void AddTextId(int32_t id) { textIds_.Append(id); }
  void AddArea(const LayAreaElement& area);
  void AddText(const LayTextElement& e);
  bool IsPictureDominated() const;
  const LayList<int32_t>& TextIds() const { return textIds_; }
  LayList<int32_t>& TextIds() { return textIds_; }
  const LayList<int32_t>& AreaIds() const { return areaIds_; }
  bool Closed() const { return closed_; }
  void SetClosed(bool v) { closed_ = v; }
  int32_t LargestAreaId() const { return largestAreaId_; }

 private:
  LayElementStore* store_ = nullptr;
  LayList<int32_t> textIds_, areaIds_;
  bool closed_ = false;
  int32_t largestArea_ = 0, largestAreaId_ = 0;
  int32_t textAreaSum_ = 0, textLineSum_ = 0;
};

// The second box a table member's zone keeps.
struct LaySecondBox {
  int16_t top, left, right, bottom;
};

// One member zone of a table, with its cell: first row, last row, first
// column, last column (each at least 0).
class LayMemberElement : public LayElement {
 public:
  void Init(int32_t id, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t secondTop,
            int32_t secondLeft, int32_t secondRight, int32_t secondBottom, int32_t parentTableId);
  int32_t ParentTableId() const { return parent_; }
  int32_t Cell(int i) const { return cell_[i]; }
  void SetCell(int i, int32_t v) { cell_[i] = v < 0 ? 0 : v; }
  LaySecondBox SecondBox() const { return second_; }

 private:
  int32_t parent_ = 0;
  int32_t cell_[4] = {};
  LaySecondBox second_{};
};

}  // namespace tvk
