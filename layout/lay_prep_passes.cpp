// The analyser's preparation marks and area cache.
#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

// Sets the wide and right-margin marks on text elements and caches the areas' extents. The wide
// mark compares with a fifth of the text width, so the statistics must already hold the text.
void LayAnalyzer::MarkWideElements() {
  Note("MarkWideElements");
  const int32_t threshold = (stats_.TextWidth() * 20 + 50) / 100;
  for (int i = 0; i < store_.TextCount(); ++i)
    if (LayTextElement* t = store_.Text().At(i); !t->Wide() && t->Width() >= threshold) t->SetWide(true);
}

// On a page 2100 wide the element must start at 1890 or beyond.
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

}  // namespace tvk
