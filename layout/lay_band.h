// One horizontal band of the page: its vertical extent, its columns (left
// edge and end of each, in reading order), per-column values and the band
// attributes the bridge writes to every zone of the band.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tvk {

class LayAnalyzer;
class LayElementStore;
class LayPageStats;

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

 private:
  LayAnalyzer* analyser_;
  LayElementStore* store_;
  LayPageStats* stats_;
  int32_t index_;
  int32_t headPictureId_ = 0;
  bool flag11_ = false, flag12_ = false, ruledColumns_ = false;
  std::vector<std::pair<int32_t, int32_t>> columns_;
};

}  // namespace tvk
