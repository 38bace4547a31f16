// The strip analyser, which cuts a region whose columns of text disagree
// into sections of its own, is not built yet: it never splits a region, so
// the gap finder makes every region's blocks.
#pragma once

#include "blocks/block_set.h"

namespace tvk {

class StripAnalyzer {
 public:
  StripAnalyzer(const BlockDecompParams&, double, int, SpanList*, BlockSet*) {}
  void SetSkew(float, int32_t, int32_t, int32_t) {}
  // True when the analyser put blocks of its own into the set: never yet.
  bool TrySplitSections() { return false; }
  SpanRect Bounds() const { return SpanRect{}; }
};

}  // namespace tvk
