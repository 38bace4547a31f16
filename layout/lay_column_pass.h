// The column pass's grid of band columns, its scores and the choice of a
// band's column set.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/lay_column_set.h"

namespace tvk {

// One cell per (band, column) of the plain results in the first 50 bands
// and 25 columns, in the order the cells were first met.
std::vector<std::unique_ptr<LayBandColumn>> ColumnGridBuild(LayColumnSet& set);
// Over the band's cells among the first n: overlapping cell pairs (one
// more for six or more cells), conflicts and edge elements.
int32_t ColumnBandScore(const std::vector<std::unique_ptr<LayBandColumn>>& cells, size_t n, int32_t band,
                        int32_t* pairsOut, int32_t* conflictsOut, bool recheck);
// Pairs and conflicts of every band over the first 25 cells.
int32_t ColumnGridScore(const std::vector<std::unique_ptr<LayBandColumn>>& cells, int32_t* pairsOut,
                        int32_t* conflictsOut, bool recheck);
// Puts the candidate with the fewest leftover lines (or the least leftover
// area) first.
void ChooseBestColumnSet(std::vector<std::unique_ptr<LayColumnSet>>& candidates, bool byArea);
// A table zone that fits its column stays text (zone kind 1); one that
// does not becomes table text (zone kind 2). Both get zone flag bit 4.
void MarkTableZone(LayTextElement& e, const ZoneAccessTable* table, bool asTable);

}  // namespace tvk
