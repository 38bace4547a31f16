// Reference lines of a word: where its cap line, x-height line, baseline
// and descender line lie, each as a band of page rows (larger is lower).
// Chunks contribute their tops and bottoms by the position classes of
// their readings; the bands are then settled into one or two levels,
// finished (missing lines supplied from the others) and given the row
// limits that the position checks (position_checks.h) hold readings to.
// This file holds the record and its arithmetic; the steps that walk a
// word's chunks feed it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "records/char_position_bits.h"
#include "tvk/types.h"

namespace tvk {

enum RefBandIndex : int {
  kBandTops = 0,
  kBandCap = 1,
  kBandX = 2,
  kBandBaseline = 3,
  kBandDescender = 4,
  kBandBottoms = 5,
  kBandLetterTops = 6,
  kRefBands = 7,
};

inline constexpr int16_t kRowNone = 32767;

struct RefBand {
  int16_t line, lowest, highest, upperLimit, lowerLimit, tolerance;
  int16_t largestHeight;  // the bottoms band keeps its smallest height here
  int16_t count;
  int16_t excluded;  // readings of this band's class are impossible
};

struct WordRefRecord {
  RefBand band[kRefBands];
};

// Confidence below which re-admitted readings are dropped, by pipeline mode.
inline constexpr int kRefThreshold[3] = {120, 100, 90};

// Every band fresh: no samples, limits open.
void RefRecordReset(WordRefRecord* record);

// Samples: a top row (and the chunk's height) into a top band; a bottom
// row into a bottom band (the bottoms band keeps the smallest height, the
// descender band the largest, the baseline band none).
void RefBandAddTop(RefBand* band, int row, int height);
void RefBandAddBottom(WordRefRecord* record, int index, int row, int height);

// The combined class of a reading of several characters from theirs: top
// class 1 when any character's is exactly 1, else the union; bottom the
// union, or 64 when any character's is exactly 64.
uint16_t PosClassCombine(const uint16_t* classes, int n);
// The position class of a reading's text (one to five characters), from
// the active character set.
uint16_t PosClassOfText(const char* text);

// Neighbour votes for a one-level word: the top (1 or 4) or bottom (32 or
// 64) class of a lexicon-confirmed neighbour's chunk lying within the
// word's band; 0 when no neighbour decides.
struct RefNeighbourVotes {
  int topClass, bottomClass;
};

// Settles the cap and x-height bands from the tops band (`usableClass` is
// the AND of the usable chunks' classes, t the level tolerance, `own` the
// own-word flag). True when a band was settled.
bool RefSettleTops(WordRefRecord* record, uint16_t usableClass, int t, bool own, int neighbourTop);
// The same for the baseline and descender bands from the bottoms band.
bool RefSettleBottoms(WordRefRecord* record, uint16_t usableClass, int t, bool own, int neighbourBottom);
// Centres every band with samples on its line and supplies missing lines;
// `exactBands` (kSettingImageMode is kImageModeLowResolution) keeps single-row bands as they are.
void RefFinish(WordRefRecord* record, bool exactBands);
// Row limits and tolerances of the four line bands.
void RefLimits(WordRefRecord* record);
// For a record borrowed from a neighbour `distance` columns away: limits
// widened by distance/200 rows each side, tolerances t -> t/4 + 2t.
void RefRecordWiden(WordRefRecord* record, int distance);

// Borrows a record from the nearest neighbour on the line whose own
// readings settle one: `boxes` are the line's words left to right, `self`
// the word's index; `build` builds a neighbour's record (own-word flag 0)
// and answers whether it settled. Neighbours an inch (`xDpi` columns) or
// more away are not tried. The borrowed record is widened by the distance
// between the two words' centres; false when none settles.
bool WordRefBorrow(const std::vector<Box>& boxes, int self, int xDpi,
                   const std::function<bool(int index, WordRefRecord* record)>& build, WordRefRecord* record);

// Settles, finishes and limits a record whose samples are in: true when
// both a top and a bottom band were settled.
bool RefRecordSettle(WordRefRecord* record, uint16_t usableClass, bool own, const RefNeighbourVotes& votes,
                     bool exactBands);

// ---- building a word's record from its chunks --------------------------------

struct Schunk;

// Letter statistics of a word: where its letters' tops and baseline lie on
// average, for telling raised or lowered marks.
struct WordLetterStatsRec {
  int32_t averageTop, averageBaseline, spread, fifth, wordTop, wordBottom;
  int16_t result;          // 2 with samples, 1 with a top only, 0 none
  int16_t previousMarked;  // the previous chunk of the build sat off-line
};

// What the build reads of the word and its line.
struct RefWordView {
  Schunk* chunks;
  int16_t top, bottom;  // the word's box rows
  int typicalHeight;    // the line's typical character height
  int heightMeasure;    // the line's height measure
  bool numeric;         // kPipeDigitsWord
  // The chunks of the previous and the next word when they are
  // lexicon-confirmed (else null): their votes settle a one-level word.
  const Schunk* neighbours[2];
};

WordLetterStatsRec WordLetterStats(const RefWordView& word);
// Clears the reading's off-line kinds and marks it (and the chunk) when a
// raisable character sits clearly above or below the word's letters.
struct Guess;
void RefMarkOffLine(WordLetterStatsRec* stats, uint16_t posClass, Schunk* chunk, Guess* reading);
// The votes of the word's confirmed neighbours for the record's tops and
// bottoms bands: the first chunk of the first neighbour whose best reading
// is one character of top class 1 or 4 (bottom class 32 or 64, no
// punctuation) with its top (bottom) inside the band's rows.
RefNeighbourVotes RefNeighbourVote(const RefWordView& word, const WordRefRecord& record);
// Builds the record from the word's chunks and settles it (a one-level
// word by its neighbours' votes); `own` is the own-word flag (cleared when
// some chunk with a reading is unusable or stacked). True when both a top
// and a bottom band were settled.
bool WordRefRecordBuild(const RefWordView& word, bool own, bool exactBands, WordRefRecord* record);

}  // namespace tvk
