// Readings of a chunk (records/chunk.h Guess) and the rules every recogniser
// adds them by: the list is kept in descending confidence; equal readings
// merge (a new source confirms: a + b - ab/1000; a known source repeats: the
// larger); every inserting operation first restores the order when a caller
// changed a confidence in place. Caller tags name the calling step and are
// not stored.
#pragma once

#include <cstdint>

#include "records/chunk.h"

namespace tvk {

// Creates the "guess" pool (engine start); 0.
int GuessPoolInit();
// An uninitialised reading record, null when the pool fails.
Guess* GuessNew();
// Clears every field; returns the guess.
Guess* GuessInit(Guess* guess);
void GuessFree(Guess* guess);

// Cursor over a chunk's readings: a null *cursor moves to the first.
Guess* GuessNext(const Schunk* chunk, Guess** cursor);
// Removes the guess from the list; answers its predecessor (null if first).
Guess* GuessUnlink(Schunk* chunk, Guess* guess);
// Unlinks the guess under the cursor and moves the cursor back, so that
// GuessNext yields the guess that followed it; the Remove form frees it.
Guess* GuessIterUnlink(Schunk* chunk, Guess** cursor);
void GuessIterRemove(Schunk* chunk, Guess** cursor);
void GuessFreeAll(Schunk* chunk);

void GuessSetConf(Guess* guess, int confidence, int callerTag, uint16_t sources);
// Copies the text, cut to its first five characters.
void GuessSetText(Guess* guess, const char* text);
void GuessSetChar(Guess* guess, int code);
int GuessIsSingle(const Guess* guess);
// Copies the two attribute bytes of guess into destination.
void GuessAttrCopy(Guess* destination, const Guess* guess);

// Adds a reading of kind 0 (attributes may be null). Answers the guess that
// carries it, or null when refused (a one-character code the active set
// lacks) or when memory fails.
Guess* GuessAdd(Schunk* chunk, const char* text, const uint8_t* attributes, int confidence, int callerTag,
                uint16_t sources);
// Adds a complete record; when it merges the record is freed. Answers the
// guess that carries the reading.
Guess* GuessAddExisting(Schunk* chunk, Guess* guess);
// Removes every reading that agrees with the given one, merges it into each
// and answers them as a chain (last found first), or null.
Guess* GuessFindEqual(Schunk* chunk, const char* text, const uint8_t* attributes, int confidence,
                      int callerTag, uint16_t sources, uint16_t kind);
void GuessCombine(Guess* guess, int callerTag, uint16_t sources, int confidence);
// Inserts a chain in confidence order (after equals); answers the last one.
Guess* GuessInsertSorted(Schunk* chunk, Guess* chain);
void GuessResort(Schunk* chunk);
// Stable selection sort by descending confidence.
void GuessSort(Schunk* chunk);
// Confidence 1000, flags ORed in, moved to the front.
void GuessPromote(Schunk* chunk, Guess* guess, int callerTag, uint16_t sources);
// Makes preferred win over rival (preferred null: adds the code's reading
// at the rival's confidence); the rival keeps 80 % of its own. Answers the
// chunk's best confidence.
int GuessPreferOver(Schunk* chunk, Guess* preferred, Guess* rival, int code, int callerTag);
void GuessRemoveKind(Schunk* chunk, uint16_t mask);
Guess* GuessFindText(const Schunk* chunk, const char* text);

// The best reading's confidence, 0 without readings.
int SchunkBestConf(const Schunk* chunk);
// The number of readings (at most limit are counted).
int GuessCount(const Schunk* chunk, int limit);

}  // namespace tvk
