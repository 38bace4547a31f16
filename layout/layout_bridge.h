// The bridge's loaders and store-back (used by its entry points).
#pragma once

#include <cstdint>

#include "layout/lay_analyzer.h"
#include "layout/zone_access_table.h"

namespace tvk {

// Lines of a zone the loader keeps the extents of; later lines share the
// last entry.
inline constexpr int kLayLineSlots = 500;

// Returns 120 percent of the mean stroke-to-size ratio, weighted by line count, over the zones
// whose style leaves boldness open; LayLoadZones passes it on as the bold threshold.
int LayPageTextHeight(ZoneAccessTable* table);
void LayLoadZones(LayAnalyzer* analyser, ZoneAccessTable* table, bool loadKinds, bool loadKind4);
// lineStarts and lineEnds are scratch arrays the caller owns. Both must hold kLayLineSlots
// entries, and a zone with line summaries overwrites them.
void LayAddZone(LayAnalyzer* analyser, ZoneAccessTable* table, int32_t id, int32_t layoutKind,
                int32_t tableId, int32_t boldThreshold, int32_t* lineStarts, int32_t* lineEnds,
                bool loadKinds, bool loadKind4);
void LayAddTableMember(LayAnalyzer* analyser, ZoneAccessTable* table, int32_t id, int32_t tableId,
                       int32_t boldThreshold);
// Drops a rule that is not valid, that carries flagA or flagB, or that is horizontal and shorter
// than 80 units.
void LayAddRule(LayAnalyzer* analyser, int32_t id, int32_t valid, int32_t horizontal, int32_t xCentre,
                int32_t yCentre, int32_t thickness, int32_t length, int32_t flagA, int32_t flagB);
void LayAddArea(LayAnalyzer* analyser, int32_t id, int32_t top, int32_t left, int32_t right, int32_t bottom);
// Loads zone boxes alone: no styles, kinds, tables, rules or areas.
void LayLoadRegionZones(LayAnalyzer* analyser, ZoneAccessTable* table);
void LayStoreZones(LayAnalyzer* analyser, ZoneAccessTable* table, bool noOrder);
void LayStoreElement(LayAnalyzer* analyser, ZoneAccessTable* table, int32_t zoneId, LayTextElement* e,
                     bool noOrder);
void LayStoreZoneAttrs(LayAnalyzer* analyser, ZoneAccessTable* table, LayTextElement* e, int32_t zoneId);
void LayStoreTable(LayAnalyzer* analyser, ZoneAccessTable* table, int32_t zoneId);

}  // namespace tvk
