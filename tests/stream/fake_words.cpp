// A scripted double of word reading for the stream's unit tests: words and
// raw lines (the real records) on the plain heap, a queue of raw lines
// behind WordNext, chunks with given readings, position classes by letter,
// and a chunking step that only marks the word chunked.
#include "tests/stream/fake_words.h"

#include <cstring>
#include <deque>

#include "core/memory.h"
#include "core/regions.h"
#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/spacing_stats.h"
#include "recog/text_classes.h"
#include "recog/word_chunking.h"
#include "recog/words.h"
#include "records/fragments.h"
#include "records/guesses.h"

namespace tvk {

namespace {

// Holds lines none of whose words has been handed out. WordNext pops a line when it starts on it,
// and from then on the rest of that line is reached only through g_current.
std::deque<TextLine*> g_queue;
// The next word to hand out; null makes WordNext start on the next queued line.
WordChunk* g_current = nullptr;
int g_status = kLineSourceEnd;
int g_maxBottom = 0;
int g_liveWords = 0;

// strchr also matches the terminating zero, so c must not be 0; the class loops below stop before
// it.
bool IsCap(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("bdfhklt", c); }
bool IsDesc(char c) { return strchr("gjpqy", c) != nullptr; }

}  // namespace

// The braces zero the record, so a new word has null links and WordFree can take it before it
// joins a line.
WordChunk* WordNew() {
  ++g_liveWords;
  return new WordChunk{};
}

// Moves the line's ends before the word's own links are cleared. When the word was the line's only
// one, both ends become null, which is what stops the loop in LineFree. The word keeps its line
// pointer.
void WordUnlink(WordChunk* word) {
  if (TextLine* line = word->line) {
    if (line->firstWord == word) line->firstWord = word->next;
    if (line->lastWord == word) line->lastWord = word->previous;
  }
  if (word->previous) word->previous->next = word->next;
  if (word->next) word->next->previous = word->previous;
  word->next = word->previous = nullptr;
}

void WordChunksFree(WordChunk* word) {
  while (Schunk* c = word->chunks) {
    word->chunks = c->next;
    SchunkFree(c);
  }
}

void WordFree(WordChunk* word) {
  if (!word) return;
  // A word can sit in two lists at once, the buffer's and its line's, and must leave both before
  // it is deleted.
  if (word->bufferPrevious) word->bufferPrevious->bufferNext = word->bufferNext;
  if (word->bufferNext) word->bufferNext->bufferPrevious = word->bufferPrevious;
  WordUnlink(word);
  FragmentChainFree(word->fragments);
  WordChunksFree(word);
  // Keeps WordNext from following a deleted word.
  if (g_current == word) g_current = nullptr;
  --g_liveWords;
  delete word;
}

TextLine* LineNewForWord(WordChunk* word) {
  auto* line = new TextLine{};
  line->firstWord = line->lastWord = word;
  line->zoneId = word->zoneId;
  line->box = word->box;
  word->line = line;
  return line;
}

// Relies on WordFree unlinking the word: firstWord advances each round only if the word's line
// pointer names this line.
void LineFree(TextLine* line) {
  if (!line) return;
  while (line->firstWord) WordFree(line->firstWord);
  delete line;
}

int WordNext(WordChunk** word, void*) {
  *word = nullptr;
  if (!g_current) {
    if (g_queue.empty()) return g_status;
    TextLine* line = g_queue.front();
    g_queue.pop_front();
    g_current = line->firstWord;
  }
  WordChunk* w = g_current;
  // Advances before the caller gets the word, because the caller may unlink it, which clears next,
  // or free it.
  g_current = w->next;
  g_maxBottom = std::max<int>(g_maxBottom, w->box.bottom);
  if (w->zoneId) RegionFlagsSet(w->zoneId, 0x4000);
  *word = w;
  return 0;
}

// Answers 1 while a word of the zone that starts above `row` is still to be handed out, in the
// rest of the current line or in the queue. The comparison is strict: a word with top 100 does not
// count for row 100.
int WordZonePending(uint16_t zone, int row) {
  for (const WordChunk* w = g_current; w; w = w->next)
    if (w->zoneId == zone && w->box.top < row) return 1;
  for (const TextLine* q : g_queue)
    for (const WordChunk* w = q->firstWord; w; w = w->next)
      if (w->zoneId == zone && w->box.top < row) return 1;
  return 0;
}

int WordMaxBottom() { return g_maxBottom; }

// Takes over the chain, which must not be null: WordFree releases it with the word. The result is
// a line of one word with a single "x" chunk, queued behind the lines already waiting.
int LineBuildFromMeasures(Fragment* chain, int, const LineMeasures*) {
  WordChunk* w = WordNew();
  w->fragments = chain;
  w->zoneId = chain->zoneId;
  w->box = kEmptyBox;
  for (const Fragment* f = chain; f; f = f->next) BoxUnion(&w->box, f->box);
  Schunk* c = new Schunk{};
  c->box = w->box;
  Guess* r = new Guess{};
  r->confidence = 700;
  strcpy(r->text, "x");
  c->firstGuess = r;
  w->chunks = c;
  TextLine* line = LineNewForWord(w);
  g_queue.push_back(line);
  return 0;
}

void SchunkFree(Schunk* chunk) {
  GuessFreeAll(chunk);
  delete chunk;
}
void SchunkTemplateFree(Schunk* chunk) { chunk->gridTemplate = nullptr; }
void CombFree(Comb* comb) { delete comb; }
void SchunkSetGuessList(Schunk* chunk, Guess* first) { chunk->firstGuess = first; }
int SchunkBestConf(const Schunk* chunk) { return chunk->firstGuess ? chunk->firstGuess->confidence : 0; }
void GuessFree(Guess* guess) { delete guess; }
// Answers the reading before the removed one, so null means either that the first was removed or
// that the guess was not in the list. The removed reading is not freed.
Guess* GuessUnlink(Schunk* chunk, Guess* guess) {
  Guess* previous = nullptr;
  for (Guess** link = &chunk->firstGuess; *link; previous = *link, link = &(*link)->next) {
    if (*link == guess) {
      *link = guess->next;
      guess->next = nullptr;
      return previous;
    }
  }
  return nullptr;
}
// Replaces the confidence but adds to the sources already set.
void GuessSetConf(Guess* guess, int confidence, int, uint16_t sources) {
  guess->confidence = static_cast<uint16_t>(confidence);
  guess->sources |= sources;
}
void GuessSetChar(Guess* guess, int code) {
  std::memset(guess->text, 0, kGuessTextBytes);
  guess->text[0] = static_cast<char>(code);
}
void GuessAttrCopy(Guess* destination, const Guess* guess) {
  destination->attributes[0] = guess->attributes[0];
  destination->attributes[1] = guess->attributes[1];
}
void GuessFreeAll(Schunk* chunk) {
  while (Guess* r = chunk->firstGuess) {
    chunk->firstGuess = r->next;
    delete r;
  }
}

// One capital or tall letter decides the whole text: "xb" and "bx" both answer kPosTopCap. Empty
// text answers kPosTopBelowX.
int TextTopClass(const char* text) {
  int c = kPosTopBelowX;
  for (; *text; ++text) c = IsCap(*text) ? kPosTopCap : (c == kPosTopCap ? kPosTopCap : kPosTopX);
  return c;
}
// A descender anywhere wins in the same way, so "pa" stays kPosBottomDescender; empty text answers
// kPosBottomRaised.
int TextBottomClass(const char* text) {
  int c = kPosBottomRaised;
  for (; *text; ++text)
    c = IsDesc(*text) ? kPosBottomDescender : (c == kPosBottomDescender ? c : kPosBottomBaseline);
  return c;
}

int g_chunkMode = -1;
void ChunkWord(WordChunk** slot, int mode) {
  g_chunkMode = mode;
  (*slot)->pipelineFlags |= kPipeChunked;
}
void SpacingStats(WordChunk*, WordChunk*, SpacingRec*) {}
// The reference-line rows settle every word on its bottom row, except a
// word starting with '~', which settles only in the last mode (where its
// neighbour's lines would be borrowed).
int g_refMode = -1;
void WordRefLines(WordChunk** slot, int mode) {
  if (!*slot) return;
  // Recorded before the '~' test, so LastRefLinesMode also reports a step that settled nothing.
  g_refMode = mode;
  const Schunk* first = (*slot)->chunks;
  if (first && first->firstGuess && first->firstGuess->text[0] == '~' && mode != 2) return;
  (*slot)->pipelineFlags |= 0x4;
  (*slot)->baseline = (*slot)->box.bottom;
}

// ---- Script

namespace fakewords {

// Frees only lines still queued; one that WordNext has started on is left to whoever took its
// words. The live word count and the last modes are not reset.
void Reset() {
  while (!g_queue.empty()) {
    LineFree(g_queue.front());
    g_queue.pop_front();
  }
  g_current = nullptr;
  g_status = kLineSourceEnd;
  g_maxBottom = 0;
}

// An empty word list queues nothing and answers null.
TextLine* QueueLine(int zone, int top, int bottom, const std::vector<std::pair<int, std::string>>& words,
                    int confidence) {
  TextLine* line = nullptr;
  for (const auto& [left, text] : words) {
    WordChunk* w = WordNew();
    w->zoneId = static_cast<uint16_t>(zone);
    // Letters stand 12 columns apart and are 9 wide: "ab" at left 100 gives a word of 100 to 122
    // with chunks at 100 to 109 and 112 to 121. The word box spans the full rows whatever its
    // letters.
    w->box = {static_cast<int16_t>(top), static_cast<int16_t>(bottom), static_cast<int16_t>(left),
              static_cast<int16_t>(left + 12 * static_cast<int>(text.size()) - 2)};
    Schunk** tail = &w->chunks;
    for (size_t i = 0; i < text.size(); ++i) {
      Schunk* c = new Schunk{};
      const int l = left + 12 * static_cast<int>(i);
      const bool cap = IsCap(text[i]), desc = IsDesc(text[i]);
      // For rows 100 to 140, 'x' covers 113 to 130, 'H' starts at 100 and 'p' ends at 140.
      c->box = {static_cast<int16_t>(cap ? top : top + (bottom - top) / 3),
                static_cast<int16_t>(desc ? bottom : bottom - (bottom - top) / 4), static_cast<int16_t>(l),
                static_cast<int16_t>(l + 9)};
      Guess* r = new Guess{};
      r->confidence = static_cast<uint16_t>(confidence);
      r->text[0] = text[i];
      c->firstGuess = r;
      *tail = c;
      tail = &c->next;
    }
    if (!line) {
      line = LineNewForWord(w);
    } else {
      w->line = line;
      w->previous = line->lastWord;
      line->lastWord->next = w;
      line->lastWord = w;
      BoxUnion(&line->box, w->box);
    }
  }
  if (line) g_queue.push_back(line);
  return line;
}

void EndWith(int status) { g_status = status; }
int LiveWords() { return g_liveWords; }
int LastChunkMode() { return g_chunkMode; }
int LastRefLinesMode() { return g_refMode; }

}  // namespace fakewords
}  // namespace tvk
