// Position checks of readings against a word's settled reference record
// (ref_lines.h): a reading whose character should reach the cap line but
// stops at x-height, or should descend but does not, loses confidence in
// proportion to the miss against the band's tolerance; an excluded band
// makes the reading impossible. Penalised readings are taken out and
// re-admitted (ReadmitConfidence) at a confidence the chunk can justify.
#pragma once

#include <cstdint>

#include "recog/ref_lines.h"
#include "records/guesses.h"

namespace tvk {

struct Schunk;

// What the rules need to know of one reading on its chunk.
struct ReadingFacts {
  uint16_t posClass;  // position class, mask 253
  uint16_t shape;     // the character's shape attribute word
  int top, bottom;    // the chunk's rows (top as ChunkTopRow gives it)
  int confidence;
  bool upperCase;        // a capital letter (kClassUpper)
  bool underscore;       // the reading is "_"
  bool narrowChunk;      // narrower than w - w/4 of the line's typical width
  bool capsOnlyWord;     // kPipeRecognize: the cap rule spares capitals
  bool exactBands;       // kSettingImageMode is kImageModeLowResolution
  bool heightCheck;      // the word went through the lexicon unconfirmed
  bool previousOffLine;  // the previous chunk carried the off-line mark
  bool offLineMark;      // the reading has a kGuessKindOffLine bit
  bool bulletPenalty;    // a bullet on a later chunk or in a close word
};

struct PositionVerdict {
  int confidence;
  bool penalised;  // the reading gets kGuessKindPenalised
};

// The miss penalty: confidence - confidence * d / t while d < t, else 0.
int PositionPenalty(int confidence, int miss, int tolerance);

// Applies every rule to one reading and answers its new confidence.
PositionVerdict ReadingPosRules(const ReadingFacts& facts, const WordRefRecord& record);

// The rules that need only the word's tops and bottoms bands: a top below
// x-height (class 8) against the x-height line, a raised bottom (class
// 128) against the baseline band.
PositionVerdict ReadingPosRulesPartial(const ReadingFacts& facts, const WordRefRecord& record);

// Re-admission of a removed reading: the confidence it returns with, or -1
// when it is freed. `templateScore` is the grid score of its template (-1
// without one), `bestConfidence` the chunk's current best (-1 when the
// chunk has no reading left).
struct ReadmitFacts {
  int confidence;
  bool gridSource;         // kSourceGridSure
  bool singlePunctuation;  // one character of kClassPunctuation
  bool offLineMark;        // a kGuessKindOffLine bit
  int templateScore;
  int bestConfidence;
};
int ReadmitConfidence(const ReadmitFacts& facts, int threshold);

// A typed underscore on the word's lines: a flat bar (at least three times
// as wide as tall, no taller than a quarter of the x-height, at least half
// of it wide) whose top lies no higher than an eighth of the x-height above
// the baseline and whose bottom no deeper than the x-height below it. The
// classifiers cannot part it from a dash; only its place can.
bool UnderscoreBar(const Box& box, const WordRefRecord& record);
// How many times wider than tall a bar is at least to be an underscore.
inline constexpr int kUnderscoreBarMinAspect = 3;
// The reading is one dash ("-", en or em dash).
bool DashReading(const Guess* reading);
// On an underscore's bar the chunk's first dash reading becomes "_" at its
// confidence; answers whether one did.
bool UnderscoreFromDash(Schunk* chunk, const WordRefRecord& record);

}  // namespace tvk

namespace tvk {

struct Schunk;

// Chunk flags the checks read and write.
enum RefChunkFlagBits : uint32_t {
  kRefChunkStacked = 0x4000,
  kRefChunkRecognise = 0x8000,  // left without readings: read again
  kRefChunkOffLine = 0x10000,   // a reading sits off the word's lines
  kRefChunkCompared = 0x20000,
  kRefChunkUpperDropped = 0x400000,
};

// What the checks need of the word beside its record.
struct PosCheckWord {
  const WordRefRecord* record;
  int threshold;         // by pipeline mode, kRefThreshold
  int typicalWidth;      // the line's typical character width
  bool capsOnlyWord;     // kPipeRecognize
  bool exactBands;       // kSettingImageMode is kImageModeLowResolution
  bool heightCheck;      // lexicon step done, not confirmed
  bool closeToPrevious;  // the previous word ends less than 5/4 w before it
};

// The top row a reading is judged by: the chunk's top, or for a stacked
// chunk read as a letter with shape bit 1 the top of its letter part.
int ChunkTopRow(const Schunk* chunk, int code);
// Compares every reading of the chunks from `first` to the end of the
// word with the record; penalised readings are removed and re-admitted.
void ReadingPosCheck(Schunk* first, const PosCheckWord& word);
// The partial checks for a word whose lines are not settled: only on a
// word taller than the line's typical height less an eighth and 1, on a
// line of more than one word, with samples in the tops and bottoms bands.
void ReadingPosCheckPartial(Schunk* chunks, int wordHeight, int typicalHeight, int lineWords,
                            const PosCheckWord& word);
// Puts removed readings (a chain) back into the chunk or frees them.
void ReadingsReadmit(Guess* removed, Schunk* chunk, int threshold);

}  // namespace tvk
