// The pipeline flags of a word (WordChunk::pipelineFlags): which steps of
// the word pipeline are done and what they found. Each bit has one name
// here; where a stage reads a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum WordPipeBits : uint32_t {
  // Chunked: the chunking row is done (cleared to chunk the word again).
  kPipeChunked = 0x1,
  // The lexicon check is done.
  kPipeLexChecked = 0x2,
  // The reference lines are settled.
  kPipeRefSettled = 0x4,
  // The font step is done (the word has a font id).
  kPipeFont = 0x8,
  // The split-and-join step is done.
  kPipeSplitJoin = 0x10,
  // Chunking: the chunking evaluator is not run on the word.
  kPipeNoEvaluator = 0x20,
  // The half-turn test is done.
  kPipeTurnTested = 0x40,
  // The lexicon found the word; the pipeline then runs the reference-line
  // step a second time, and clearing it has the lexicon look again.
  kPipeLexFound = 0x80,
  // Cut from a line and not yet released to the pipeline.
  kPipeUnreleased = 0x100,
  // The word reads as digits.
  kPipeDigitsWord = 0x200,
  // The lexicon accepted the word with doubt.
  kPipeAmbiguous = 0x400,
  // Chunking: the last chunking ran in mode 0. The finish gate: the word
  // keeps its doubt.
  kPipeLastMode0 = 0x800,
  // Final: no step runs on the word again.
  kPipeFinal = 0x1000,
  // A split is held back (the lexicon doubts the word).
  kPipeHeld = 0x2000,
  // Lexicon and joins: the word continues into the next word (the two are
  // looked up as one). Chunking: wide characters are allowed. Line
  // assembly and the document producer: a drop capital. The stream: the
  // word runs again only when a chunk lacks readings. The finish gate: the
  // word's readings feed no estimate.
  kPipeContinues = 0x4000,
  // Lexicon and joins: the word continues the previous word. The document
  // producer: a drop capital reaching below its line. The stream: the word
  // does not run again.
  kPipeContinued = 0x8000,
  // The finish gate: the word does not teach the adaptive dictionary.
  kPipeNoFeed = 0x10000,
  // Splits: the word is not split. The finish gate: the word is held back
  // and the lexicon looks again.
  kPipeNoSplit = 0x20000,
  // Chunking: the word is not chunked.
  kPipeNoChunking = 0x40000,
  // Chunking: the chunks are recognised. The reference-line step: the word
  // reads in capitals only. A verified copy: the lexicon rejected the form.
  kPipeRecognize = 0x80000,
  // The script is the word's own (not taken from its neighbours).
  kPipeOwnScript = 0x100000,
  // The script is Latin.
  kPipeLatin = 0x200000,
};

// The lexicon's verdict on digits: found, as a word of digits.
inline constexpr uint32_t kPipeDigitsFound = kPipeLexFound | kPipeDigitsWord;

}  // namespace tvk
