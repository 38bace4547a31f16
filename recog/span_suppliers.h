// The span suppliers: three interchangeable functions that turn the current
// page part into row spans, one at a time, for the page fragment stream
// (records/frag_stream.h). One reads runs packed as byte triples, one cuts
// the rows of a one-bit image into runs with three byte tables, one reads
// the runs of the selected zones through page preparation's strip reader.
#pragma once

#include <cstdint>

#include "core/strip_iter.h"
#include "pageprep/pageprep_services.h"
#include "records/span_part.h"

namespace tvk {

// Status of FragSourceSelect: nothing to recognise in the page part.
inline constexpr int kErrNoSpanSource = -230;
// The most spans the image extractor moves to its pending chain per fill.
inline constexpr int32_t kSpanExtractBatch = 2000;

// Packed triples: row, first and last column from three bytes at the
// cursor, zone 1.
int SpanSupplyPacked(RowSpan** span, uint16_t* zone, SpanPart* part);
// The one-bit image, cut into runs kSpanExtractBatch at a time.
int SpanSupplyBitmap(RowSpan** span, uint16_t* zone, SpanPart* part);
// The zones' runs through the strip reader.
int SpanSupplyZoneRuns(RowSpan** span, uint16_t* zone, SpanPart* part);

// Sets the extractor on the part's first row (reader state 2).
void SpanExtractInit(SpanPart* part);
// Fills span with the next black run of the part: 0, or -8 after the last
// row.
int SpanExtractNext(RowSpan* span, SpanPart* part);
// Moves up to kSpanExtractBatch runs off the free list into the pending
// chain: 0 when one moved; else -1 with an empty free list or -8 at the
// part's end (reader state 0).
int SpanExtractFill(SpanPart* part);

// Chooses the supplier for the part (image and iterator serve the zone
// reader) and the span zone id: 0, or kErrNoSpanSource when none fits.
int FragSourceSelect(SpanPart* part, const PrepPageImage* image, StripIter* iterator);
// The supplier chosen last (null before a choice or after a refusal).
SpanSupplier SpanSupplierChosen();
// Spans still waiting in the extractor's pending chain go back to the free
// list (before the per-page reset frees the span pool).
void SpanPendingFree();

}  // namespace tvk
