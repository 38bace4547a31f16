// The band builder: one band object per band, columns found in two
// stages around a fresh walk of the reading order, then the band
// attributes (rules between columns, heading picture).
#include <memory>

#include "layout/lay_analyzer.h"
#include "layout/lay_band.h"

namespace tvk {

void LayAnalyzer::BuildBands() {
  Note("BuildBands");
  if (Crowded()) return;  // the order stays the merge walk's
  LayList<int32_t> ids(store_.TextCount());
  if (bands_.empty())
    for (int32_t i = 0; i < bandCount_; ++i)
      bands_.push_back(std::make_unique<LayBand>(this, &store_, &stats_, i));
  for (auto& band : bands_) band->Collect(), band->BuildColumns(0);
  if (tablePass_) TableGroupPass();
  store_.TrimResults();
  BuildNeighbourSets();
  NeighbourWalk(ids);
  BuildNeighbourSets();
  AreaTextPass();
  BandWalk(ids);
  for (auto& band : bands_) band->Collect(), band->BuildColumns(1);
  SummarizeBands();
}

void LayAnalyzer::SummarizeBands() {
  for (size_t i = 0; i < bands_.size(); ++i) {
    bands_[i]->SetPrevBottom(i == 0 ? 0 : bands_[i - 1]->Bottom());
    bands_[i]->DetectColumnRules();
    bands_[i]->FindHeadPicture();
  }
}

}  // namespace tvk
