// Reference-line estimates: where the baseline, x-height line, cap line and
// descender line of a piece of text lie, each a list of measured rows along
// the text (ordered by column), with a common slope, plus a fifth list of
// the gaps between confirmed words. Estimates are built from single chunks,
// merged into words and lines, and queried at any column. Records come from
// the "estimate" and "estentry" pools; allocation failures answer null.
//
// Slope: columns per row of rise, 32767 for flat. A slope of quality 0 is
// never applied; lists 0 to 3 are slope-corrected, the gap list never.
#pragma once

#include <cstdint>

#include "tvk/types.h"

namespace tvk {

struct Guess;
struct Schunk;
struct WordChunk;

enum EstimateListId : int {
  kEstBaseline = 0,
  kEstXHeight = 1,
  kEstCap = 2,
  kEstDescender = 3,
  kEstGaps = 4,
  kEstLists = 5,
};

inline constexpr int32_t kSlopeFlat = 32767;

enum SlopeQuality : uint16_t { kSlopeNone = 0, kSlopeProvisional = 2, kSlopeReliable = 4 };

struct EstEntry {
  EstEntry* next;  // ordered by column
  int32_t ySum;    // sum of the merged measurements
  int16_t y;       // their mean; in the gap list the gap width
  int16_t left, right;
  uint16_t weight;  // 4 from confidence 800, 3 from 600, else 2; 1 box-only
  uint16_t count;
};

struct Estimate {
  Box box;
  EstEntry* lists[kEstLists];
  int16_t characters, multiCharacters, narrowCharacters, narrowSum;
  uint32_t confidenceSum;
  int32_t sumDx, sumDy;
  int32_t slope;
  uint16_t quality;
  uint16_t samples;
};

// Creates "estimate" and "estentry" (engine start); 0.
int EstimateCreatePools();
// A new estimate: empty lists and box, flat slope of quality 0.
Estimate* EstimateNew();
// Frees every entry of the five lists, then the record. Null is ignored.
void EstimateFree(Estimate* estimate);
EstEntry* EstEntryNew();
void EstEntryFree(EstEntry* entry);
// Per page: span 4x, steep 4y/x, near 3x/10 from the recognition resolution.
void EstimateSetThresholds();

// y corrected by the slope across dx columns (rounded to nearest); y itself
// while the slope quality is 0.
int EstimateSlopeAdjust(const Estimate* estimate, int dx, int y);
inline int EstimateLineAt(const Estimate* e, int dx, int y) { return EstimateSlopeAdjust(e, dx, y); }
// The entry of the list that best answers for the column (null for empty).
EstEntry* EstimateBestEntry(EstEntry* list, int column);
// The list's row at the column (0 and weight 0 for an empty list); the
// weight is at most 2 outside the entry's columns.
int EstimateQueryAt(int list, const Estimate* estimate, int column, int* weight);
// Text height from the first entries (baseline to cap line), else from the
// box; 0 when nothing gives one.
int EstimateHeight(const Estimate* estimate);
// Entries of all five lists.
int EstimateEntryCount(const Estimate* estimate);

// Whether entry b continues entry a of list k of the estimate.
bool EntryFits(const Estimate* estimate, const EstEntry* a, const EstEntry* b, int k);
void EntryMerge(Estimate* estimate, EstEntry* a, const EstEntry* b, int k);
// One baseline slope sample between two entries (only over half an inch).
void EstimateBaselineSlope(Estimate* estimate, const EstEntry* a, const EstEntry* b);
void EstimateFitSlope(Estimate* estimate);
void EstimateCollapse(Estimate* estimate);
// Drops first entries that contradict the baseline entry.
void EstimateClean(Estimate* estimate);

// The estimate of one chunk's readings: 1 when made (*out then owned by
// the caller), 0 when the chunk gives none.
int EstimateFromChunk(const Schunk* chunk, Estimate** out);
// Adds one chunk's measurements; propagates a risen slope to the zone.
void EstimateAddChunk(WordChunk* word, const Schunk* chunk, Estimate* estimate);
// The estimate for the word placed at the column: 1 with *out (owned by the
// caller), 0 only when memory fails.
int EstimateFromWord(Estimate** out, WordChunk* word, int column);
// Cap line at the word's top and descender line at its bottom, weight 1.
Estimate* EstimateFromBox(const Box& box);
// A copy of the estimate holding one entry per list, made for the column.
Estimate* EstimateCopyAt(const Estimate* estimate, int column);
// Character statistics of one reading of the chunk.
void EstimateCharStats(const Schunk* chunk, const Guess* reading, Estimate* estimate);
// The gap entry between two lexicon-confirmed neighbours of a line: true
// with *entry filled when the gap is plausible and final.
bool EstimateWordGap(EstEntry* entry, const WordChunk* left, const WordChunk* right,
                     const Estimate* estimate);
// Adds the word's gaps towards both neighbours to the gap list.
void EstimateAddWordGaps(const WordChunk* word, Estimate* estimate);
// A slope sample along a leader word (first chunk to the word's end).
void EstimateLeaderSlope(WordChunk* word, Estimate* estimate);
// Collapses the estimate and gives its slope to the zone's lines whose
// estimate is missing or provisional.
void EstimatePropagate(Estimate* estimate, WordChunk* word);

}  // namespace tvk
