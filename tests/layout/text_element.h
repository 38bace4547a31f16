// A plain text element of the given box and line count added to an
// analyser's store, for the layout tests.
#pragma once

#include <cstdint>

#include "layout/lay_analyzer.h"

namespace tvk::testbench {

inline LayTextElement* AddText(LayAnalyzer& a, int32_t id, int32_t top, int32_t left, int32_t bottom,
                               int32_t right, int32_t lines = 1) {
  auto* t = new LayTextElement;
  t->Init(id, &a.Store(), top, left, bottom, right, 0, 0, 0, 20, lines, 0, false, false);
  a.AddText(t);
  return t;
}

}  // namespace tvk::testbench
