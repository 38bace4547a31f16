// Grouping of the elements the column pass left outside the columns:
// elements that are each other's nearest neighbours above and below form
// a group; groups side by side with agreeing tops and bottoms form a table
// group, which becomes one table zone; every other group becomes one zone.
#pragma once

#include <memory>
#include <vector>

#include "layout/lay_column_cell.h"

namespace tvk {

using LayGroups = std::vector<std::unique_ptr<LayBandColumn>>;

void PlaceLeftovers(LayBandColumn& collector);
// Appends the groups of the cell's elements of the kind, then merges the
// compatible ones.
void CollectGroups(const LayBandColumn& cell, int32_t kind, LayGroups& groups, int dirs, bool strict,
                   bool requireFree);
void MergeGroups(LayGroups& groups, int dirs, bool alignCheck, bool requireFree);
// Flags the groups made of three or more groups side by side; answers
// their number.
int MarkTableGroups(LayGroups& groups);
bool ChainAdjacent(const LayTextElement& a, const LayTextElement& b);
bool OverlapsOtherNeighbour(const LayTextElement& e);

}  // namespace tvk
