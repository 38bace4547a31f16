// The status word of a fragment (Fragment::status): what the block cursor
// and the word steps found of it; a word's flags start as the OR of its
// fragments' words (records/word_flag_bits.h). Each bit has one name here;
// where a stage reads a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum FragStatusBits : uint16_t {
  kFragCutPiece = 0x1,
  // Set aside: kept out of rendered character images (the evaluator's
  // strays), and cut generation passes over it.
  kFragNotRendered = 0x2,
  // A member of a block component of kind 10.
  kFragBlockKind10 = 0x4,
  kFragFlushed = 0x8,
  kFragFourConnected = 0x10,
  // The block cursor found the component standing apart from its line.
  kFragSeparated = 0x20,
  // Large print.
  kFragLarge = 0x40,
  // A member of a block component of kind 14; its chunk takes
  // kChunkKind14Member.
  kFragBlockKind14 = 0x80,
  // A member of a dotted leader (set by DotLeaderFind).
  kFragDottedLeader = 0x100,
  kFragStatusRecord = 0x8000,
};

}  // namespace tvk
