// One horizontal band of the page: its vertical extent, its columns (left
// edge and end of each, in reading order), per-column values and the band
// attributes the bridge writes to every zone of the band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tvk {

class LayAnalyzer;
class LayElementStore;
class LayPageStats;
class LayTextElement;

class LayBand {
 public:
  LayBand(LayAnalyzer* analyser, LayElementStore* store, LayPageStats* stats, int32_t index);

  int32_t Index() const { return index_; }
  int32_t ColumnCount() const { return static_cast<int32_t>(columns_.size()); }
  // columnCount (start, end) pairs, flattened.
  const int32_t* Columns() const { return columns_.empty() ? nullptr : &columns_[0].first; }
  int32_t HeadPictureId() const { return headPictureId_; }
  bool Flag11() const { return flag11_; }
  bool Flag12() const { return flag12_; }
  bool RuledColumns() const { return ruledColumns_; }
  int32_t Top() const { return top_; }
  int32_t Bottom() const { return bottom_; }
  int32_t WideTop() const { return wideTop_; }
  int32_t WideBottom() const { return wideBottom_; }
  int32_t PrevBottom() const { return prevBottom_; }
  void SetPrevBottom(int32_t v) { prevBottom_ = v; }
  int32_t ColumnFirstY(int32_t c) const { return ColumnValue(firstY_, c); }
  int32_t ColumnMinTop(int32_t c) const { return ColumnValue(minTop_, c); }
  int32_t ColumnLines(int32_t c) const { return ColumnValue(lineSum_, c); }
  int32_t ColumnStyled(int32_t c) const { return ColumnValue(styled_, c); }

  // The band's extent from its elements; throws the last stage away.
  void Collect();
  // Stage 0 places columns at their elements' weighted mean left, stage 1
  // at their leftmost element, fitted to the page, with the shape flags.
  void BuildColumns(int stage);
  void DetectColumnRules();
  void FindHeadPicture();

 private:
  // One column while it is built (the work arrays of a build, by column).
  struct Work {
    int64_t left = 0, weight = 0, plainLeft = 0, plainWeight = 0;
    int32_t width = 0, refWidth = 0;
  };
  struct Pick {
    int32_t w = 0, rw = 0, rr = 0;
  };
  static int32_t ColumnValue(const std::vector<int32_t>& v, int32_t c) {
    return c >= 0 && c < static_cast<int32_t>(v.size()) ? v[static_cast<size_t>(c)] : 0;
  }
  bool InBand(const LayTextElement& e) const;
  bool IsColumnCandidate(const LayTextElement& e, const LayTextElement* next) const;
  Pick ReferenceWidth(const LayTextElement& e, bool emph, int stage) const;
  bool StartsNewColumn(const LayTextElement& e, const LayTextElement* prev, int32_t maxRefRight) const;
  void StartColumn(const LayTextElement& e, LayTextElement* prev, bool emph, const Pick& p, int stage);
  bool ColumnEndsShort(const LayTextElement& last) const;
  bool BelongsToPreviousColumn(const LayTextElement& e, const LayTextElement* prev) const;
  void AddToColumn(const LayTextElement& e, bool emph, const Pick& p, int stage);
  int64_t FinishColumns(int stage);
  bool AssignColumns(int stage, int64_t& total);
  void FitColumnsToPage(int64_t total);
  void RemoveNarrowestColumn(int64_t& total);
  void StoreColumns();
  void SetColumnFlags(bool shortColumn);

  LayAnalyzer* analyser_;
  LayElementStore* store_;
  LayPageStats* stats_;
  int32_t prevBottom_ = -1;
  int32_t index_;
  int32_t headPictureId_ = 0;
  bool flag11_ = false, flag12_ = false, ruledColumns_ = false;
  std::vector<std::pair<int32_t, int32_t>> columns_;
  std::vector<int32_t> firstY_, minTop_, lineSum_, styled_;
  int32_t top_ = 0, bottom_ = 0, height_ = 0, wideTop_ = 0, wideBottom_ = 0;
  // While the columns are assigned.
  std::vector<Work> work_;
  int32_t k_ = 0, openId_ = 0, columnTop_ = 0, lowLimit_ = 0, midLimit_ = 0;
  bool shortColumn_ = false;
};

}  // namespace tvk
