// The paragraph test table: 26 weighted tests of whether a paragraph
// candidate breaks after its current line. Each test scores 0..100 or
// vetoes (kTestVeto); a test that needs a neighbouring line that does not
// exist scores 0.
#pragma once

#include <cstdint>

#include "doc/para_nodes.h"

namespace tvk {

inline constexpr int kTestVeto = 65535;
inline constexpr int kParaTestCount = 26;

struct ParaTestRow {
  int (*test)(const ParaCand* cand);
  int16_t weight;
  uint16_t jrule1, jrule2;
};

const ParaTestRow* ParaTestTable();

// Over the earlier nodes of the zone, the spacing x 100 / line height of
// the node with the largest first-line ordinal whose spacing is at least
// one line height; -2 when none.
int ZoneFirstGapPercent(const DocLine* line);

}  // namespace tvk
