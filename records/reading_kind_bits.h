// The kind bits of a reading (Guess::kind): what the steps that added or
// judged a reading mark on it. Readings whose kind bits 0x2 and 0x4 differ
// never merge; a merge clears 0x10 and 0x20. Each bit has one name here;
// where a stage reads a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum GuessKindBits : uint16_t {
  // The lexicon check: the reading is among the chunk's first readings it
  // searches.
  kGuessKindLexEligible = 0x1,
  // The reference rows found the reading standing too high or too low for
  // its character; the position checks pass such readings over and the
  // reference estimate takes none of them. The lexicon check gives both
  // bits to a reading it inserts (so that it merges with none), and reads
  // 0x2 alone as a trademark sign's text; the gap measures widen a gap
  // after a high reading.
  kGuessKindHigh = 0x2,
  kGuessKindLow = 0x4,
  kGuessKindOffLine = kGuessKindHigh | kGuessKindLow,
  // Fed to the glyph dictionary (the grid matcher does not propose it again
  // for its own entry); the dotless-i reading is added so marked; the word
  // stream stops the look-ahead at a word whose first reading has it.
  kGuessKindFedGlyph = 0x8,
  // The position checks lowered the reading; the lexicon check's rival
  // readings (a reading whose bit differs from the chosen one's is not its
  // equal).
  kGuessKindPenalised = 0x10,
  kGuessKindSpare20 = 0x20,
  kGuessKindClearedOnMerge = kGuessKindPenalised | kGuessKindSpare20,
  // Fed to the reference estimate.
  kGuessKindFedEstimate = 0x40,
  // Line splitting: a reading at which a raw line may be cut.
  kGuessKindSplitPoint = 0x80,
  // Dropped when the word is finished (an alternative added for the lexicon
  // only).
  kGuessKindDropAtFinish = 0x100,
  // The character fixes demoted the reading; the lexicon check marks its
  // wildcard readings so.
  kGuessKindDemoted = 0x200,
  // The lexicon check: a reading that may stand only in a capital-only
  // entry.
  kGuessKindCapitalOnly = 0x400,
  // Added from a filtered candidate list.
  kGuessKindFiltered = 0x800,
};

}  // namespace tvk
