// The flags of a chunk (Schunk::flags): what segmentation, scoring and the
// word pipeline found or ask of it. Each bit has one name here; where a
// stage reads a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum ChunkFlagBits : uint32_t {
  // Re-recognised as a cell in scoring mode 0, 1 or 2; mask 7: in any mode.
  kChunkCellMode0 = 0x1,
  kChunkCellMode1 = 0x2,
  kChunkCellMode2 = 0x4,
  kChunkCellAnyMode = 0x7,
  // A cell whose left or right cut passes through ink (cut out of touching
  // characters); the adaptive dictionary and the grid matcher test the right.
  kChunkCutLeftInk = 0x8,
  kChunkCutRightInk = 0x10,
  // A cell the evaluator built in mode 1 or mode 2.
  kChunkEvalMode1 = 0x20,
  kChunkEvalMode2 = 0x40,
  // The word stream: the word leaves through the last pass.
  kChunkLastPass = 0x80,
  // Join the chunk with what follows it, or with the chunk before it.
  kChunkJoinNext = 0x200,
  kChunkJoinPrevious = 0x400,
  // Holds a fragment of kFragBlockKind14.
  kChunkKind14Member = 0x800,
  // Chunk scoring re-recognises the chunk unless the grid matcher gave it
  // a confidence.
  kChunkRecheck = 0x1000,
  // Word chunking in mode 1 re-scores the chunk. The word stream does not
  // count its characters as letters; line confidence takes it as doubtful;
  // the document producer gives it no baseline; the word finish check
  // marks a doubtful chunk with it, to be read again in later passes.
  kChunkRescoreMode1 = 0x2000,
  // The member fragments are stacked.
  kChunkStacked = 0x4000,
  // Chunk scoring re-recognises the chunk once, then clears the bit.
  kChunkRecognizeOnce = 0x8000,
  // In the list the evaluator chose; the reference-line step's own mark.
  kChunkEvalChosen = 0x10000,
  // The reference-line step's second mark.
  kChunkRefMarked = 0x20000,
  // The readings were checked against the word's reference rows.
  kChunkPositionChecked = 0x40000,
  // Chunk scoring skips the grid matcher and re-recognises the chunk.
  kChunkNoGridMatch = 0x80000,
  // The lexicon asks for the chunk to be recognised again.
  kChunkLexRecognize = 0x100000,
  // To be joined with a neighbour (with kChunkJoinNext or kChunkJoinPrevious).
  kChunkJoinWanted = 0x200000,
  // Chunk scoring re-recognises the chunk unless the run mode is broken print.
  kChunkDoubtful = 0x400000,
};

}  // namespace tvk
