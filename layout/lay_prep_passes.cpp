// The analyser's passes. The preparation marks, the area cache and the
// header and footer clearing are built here; the neighbour, area, header
// and footer, caption, frame, band and reading-order passes are not built
// yet: each only notes that it ran, so the run orders and what they hand
// back (the text elements in load order, their loaded kinds) stay whole.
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

void LayAnalyzer::ClearHeadersFooters() {
  Note("ClearHeadersFooters");
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); t->Kind() == kLekHeader || t->Kind() == kLekFooter)
      t->MakeText();
}

void LayAnalyzer::RuleFramePass() { Note("RuleFramePass"); }
void LayAnalyzer::AreaTextPass() { Note("AreaTextPass"); }
void LayAnalyzer::MarkSandwiched() { Note("MarkSandwiched"); }
void LayAnalyzer::BuildNeighbourSets() { Note("BuildNeighbourSets"); }
void LayAnalyzer::MarkSideNeighbours() { Note("MarkSideNeighbours"); }
void LayAnalyzer::AreaPass() { Note("AreaPass"); }
void LayAnalyzer::MarkHeaders() { Note("MarkHeaders"); }
void LayAnalyzer::MarkFooters() { Note("MarkFooters"); }
void LayAnalyzer::AlignHeadersFooters() { Note("AlignHeadersFooters"); }
void LayAnalyzer::NetScorePass() { Note("NetScorePass"); }
void LayAnalyzer::CompositeFinishPass() { Note("CompositeFinishPass"); }
void LayAnalyzer::MergeHeadersFooters() { Note("MergeHeadersFooters"); }
void LayAnalyzer::GroupHeadersFooters() { Note("GroupHeadersFooters"); }
void LayAnalyzer::ListPass() { Note("ListPass"); }
void LayAnalyzer::GroupFrames(int16_t) { Note("GroupFrames"); }
bool LayAnalyzer::FrameGroupingWanted() {
  Note("FrameGroupingWanted");
  return false;
}
void LayAnalyzer::BuildBandBoundaries() { Note("BuildBandBoundaries"); }
void LayAnalyzer::MergeNeighbourPass() { Note("MergeNeighbourPass"); }
void LayAnalyzer::BuildBands() { Note("BuildBands"); }
void LayAnalyzer::WidenAreasToColumns() { Note("WidenAreasToColumns"); }
void LayAnalyzer::AppendResultTail() { Note("AppendResultTail"); }

void LayAnalyzer::RunColumns(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {
  Note("RunColumns");
}

int32_t LayAnalyzer::ColumnScore() {
  Note("ColumnScore");
  return 0;
}

}  // namespace tvk
