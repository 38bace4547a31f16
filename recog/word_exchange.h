// The host word exchange: with host verification on (kSettingRecognition),
// a finished word whose reading is doubtful is handed to the host instead
// of going straight out. The engine writes the word's characters, with its
// neighbours' and the range in question marked, into the exchange record,
// raises kStWordExchange and sends progress event 2 until the host has
// answered and cleared the bit; the host's result code steers which range
// is asked next, its characters replace the range. When the host is done
// the word waits in the pending slot, and leaves, its confirmed text
// aligned onto its chunks, when the next word is handed over or the
// stream ends.
#pragma once

#include <cstdint>

#include "tvk/word_exchange.h"

namespace tvk {

struct Schunk;
struct TextLine;
struct WordChunk;
struct WordTextEntry;

// Request codes that fit the record (the rest of its request block up to
// the answer area); the block's capacity word says 512.
inline constexpr int kRequestCodesMax = 499;
inline constexpr int32_t kRequestCapacity = 512;

// The exchange record the engine owns for its life. The host reads the
// request and writes answer, result and second, then clears
// kStWordExchange.
struct WordExchangeRecord {
  const WordChunk* word;  // asked about
  const Schunk* first;    // first chunk of the range in question
  const Schunk* last;     // its last chunk; null for a range to the word's end
  int32_t capacity;       // kRequestCapacity
  int32_t count;          // request codes written
  uint32_t codes[kRequestCodesMax];
  int32_t requestBytes;  // 4 x count + 8
  // Characters in the low byte, ended by a zero word.
  uint32_t answer[kExchangeAnswerWords];
  const WordTextEntry* table;  // the word's current text table
  int32_t tableLength;
  int32_t result;  // ExchangeResult
  int32_t second;
};

// The record (set by WordAlignInit).
WordExchangeRecord* WordExchangeArea();

// Engine start: the record is set up, the pending slot and the drain
// request emptied.
void WordAlignInit();
// Empties the pending slot; with freeWord set the pending word is freed too.
void WordAlignDrop(int freeWord);
WordChunk* WordAlignPending();
int WordAlignIsPending(const WordChunk* word);
// True when the pending word belongs to the line: the line must stay.
bool WordAlignHoldsLine(const TextLine* line);
// The pending word, its confirmed text aligned onto it and put back into
// its line, or null when none is pending; the slot is then empty.
WordChunk* WordAlignTake();
// The host's request that the pending word be finished before another is
// taken; cleared when the pending word is asked again and per page.
void WordHostDrainRequestSet(int32_t request);
int32_t WordHostDrainRequested();
// While a word is pending: asks the host about it again from its chunks,
// as long as the host answers kExchangeRestart.
void WordHostDrain();
// Hands *word to the host. *word then holds the word to go on with: the
// one pending before (aligned), or null when none was; a word the host
// asked to restart while verification went off, or that has no text table
// (over 100 chunks), stays in *word. 0, or -1 for a word without chunks.
int WordHostSubmit(WordChunk** word);

}  // namespace tvk
