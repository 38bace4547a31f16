// The layout scores of one zone: its components, labelled from the page
// under the zone's run list, go through the strip analyser's scoring.
#include "blocks/block_services.h"
#include "blocks/block_set.h"
#include "blocks/component_skew.h"
#include "blocks/strip_analyzer.h"

namespace tvk {

void ZoneLayoutScores(const PageImageContext& page, const ZoneRunSource& zone, int* first, int* second) {
  *first = 0;
  *second = 0;
  SpanAllocator allocator(0);
  allocator.SetGeometry(page.bits, page.stride, page.width, page.height, page.xResolution, page.yResolution,
                        0);
  SpanList components;
  double skew = 0;
  {
    SpanSource source(&allocator, 0, nullptr);
    source.SetImage(zone.runs, false, zone.xShift, zone.yShift, 0, 0);
    SpanVector built;
    if (source.BuildSpans(&built, 1, nullptr, nullptr) != 0 && built.IsEmpty()) return;
    skew = ComponentSkewEstimate(built);
    for (const SpanRef& r : built.items) components.Append(r);
    built.items.clear();
  }
  BlockDecompParams params;
  BlockDecompParamsFill(&params, page.xResolution, page.yResolution);
  {
    BlockSet set;
    StripAnalyzer analyzer(params, skew, 0, &components, &set);
    analyzer.GetLayoutScores(first, second);
  }
  components.DeleteElements();
}

}  // namespace tvk
