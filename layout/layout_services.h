// Services of the layout analysis that page preparation and the steps
// call: the bridge's four entry points, which load an analyser through a
// zone access table, run one of its run orders and write kinds, flags,
// columns, table cells and the reading order back through the same table.
// Lengths in 0.1 mm.
#pragma once

#include <cstdint>

#include "layout/zone_access_table.h"

namespace tvk {

class LayAnalyzer;

// Header and footer passes; writes whether the page is short (less than
// 85 mm of text) to *shortOut. No reading order is written.
void LayRunBasic(ZoneAccessTable* table, int32_t width, int32_t height, int16_t* shortOut, int16_t listPass,
                 int16_t frameMerge, int16_t groupHeadersFooters, int16_t mergeHeadersFooters,
                 int16_t clearHeadersFooters, int16_t keepKind8Apart);
// The main run with bands and reading order; over the caller's analyser
// when one is given (the caller keeps it), else over one of its own. With
// wantScore the column score goes to *scoreOut (when given).
void LayRunScored(ZoneAccessTable* table, int32_t width, int32_t height, int16_t mergeNeighbours,
                  int16_t frameMerge, int16_t clearHeadersFooters, int16_t groupFramesArg,
                  int16_t groupFramesIfWanted, int16_t skipOverlapTest, int16_t keepKind8Apart,
                  int16_t wantScore, int32_t* scoreOut, LayAnalyzer* analyser);
// The column run on an analyser LayRunScored has run, then a fresh main
// run over the same table.
void LayRunFull(ZoneAccessTable* table, int16_t useDocumentZones, int32_t width, int32_t height,
                int16_t listPass, int16_t frameMerge, int16_t groupHeadersFooters,
                int16_t mergeHeadersFooters, int16_t clearHeadersFooters, int16_t keepKind8Apart,
                int16_t mergeNeighbours, int16_t groupFramesArg, int16_t groupFramesIfWanted,
                int16_t skipOverlapTest, LayAnalyzer* analyser);
// Over the region registry after automatic zoning: small text zones near
// the page edges are recognised again and retyped when they hold no text.
void LayRunOnObjects();

// A new analyser for the page (the caller deletes it with LayAnalyzerFree),
// for callers that run LayRunScored and LayRunFull on one analyser.
LayAnalyzer* LayAnalyzerNew(int32_t width, int32_t height, ZoneAccessTable* table);
void LayAnalyzerFree(LayAnalyzer* analyser);

}  // namespace tvk
