// The analyser's preparation marks and area cache. The rule-frame, area,
// caption, frame and list passes and the band objects are not built yet:
// each only notes that it ran, so the run orders stay whole.
#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

void LayAnalyzer::MarkWideElements() {
  Note("MarkWideElements");
  const int32_t threshold = (stats_.TextWidth() * 20 + 50) / 100;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); !t->Wide() && t->Width() >= threshold) t->SetWide(true);
}

bool LayAnalyzer::IsRightMarginText(const LayTextElement& e) const {
  return e.Width() <= 125 && e.Left() >= PageWidth() * 90 / 100;
}

void LayAnalyzer::MarkRightMarginText() {
  Note("MarkRightMarginText");
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); IsRightMarginText(*t)) t->SetRightMargin(true);
}

void LayAnalyzer::CacheAreaExtents() {
  Note("CacheAreaExtents");
  for (int i = 0; i < store_.AreaCount(); ++i) store_.Areas().At(i)->CacheExtents();
}

void LayAnalyzer::RuleFramePass() { Note("RuleFramePass"); }
void LayAnalyzer::AreaTextPass() { Note("AreaTextPass"); }
void LayAnalyzer::AreaPass() { Note("AreaPass"); }
void LayAnalyzer::NetScorePass() { Note("NetScorePass"); }
void LayAnalyzer::CompositeFinishPass() { Note("CompositeFinishPass"); }
void LayAnalyzer::ListPass() { Note("ListPass"); }
void LayAnalyzer::GroupFrames(int16_t) { Note("GroupFrames"); }
bool LayAnalyzer::FrameGroupingWanted() {
  Note("FrameGroupingWanted");
  return false;
}
void LayAnalyzer::BuildBands() { Note("BuildBands"); }
void LayAnalyzer::WidenAreasToColumns() { Note("WidenAreasToColumns"); }

void LayAnalyzer::RunColumns(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {
  Note("RunColumns");
}

int32_t LayAnalyzer::ColumnScore() {
  Note("ColumnScore");
  return 0;
}

}  // namespace tvk
