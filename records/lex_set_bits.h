// The lexicon result word of a word (WordChunk::lexiconResult): the set of
// sub-dictionaries whose entry the found spelling is (a negative value
// names a user-word set instead). The language data decides what each
// sub-dictionary holds; these are the bits the steps interpret. Each bit has
// one name here; where a stage reads a bit its own way, the line says so.
#pragma once

#include <cstdint>

namespace tvk {

enum LexSetBits : uint32_t {
  // The language's common words; the character fixes read a word whose set
  // is exactly this one as an ordinary word.
  kSdCommon = 0x1,
  // One-character words; word splits read it as a piece that takes a
  // prefix.
  kSdOneChar = 0x2,
  // Words of exactly four letters.
  kSdExactly4 = 0x4,
  // Either of the two: the word reads as a number to the pipeline.
  kSdDoubt = kSdOneChar | kSdExactly4,
  // Numbers; a joined number word needs its previous word's set without it.
  // A set of exactly this bit with result flag kLrMixed asks to split the
  // word again.
  kSdDigits = 0x8,
  // Word splits count a piece with any of these as suffixed.
  kSdSuffixed = 0xF8,
  // One-letter words, which a join of a lone letter needs.
  kSdOneLetter = 0x20,
  kSdSpare40 = 0x40,
  // The main word list: a join refuses two words both found in it, and a
  // found word with it or kSdOneLetter is not split again.
  kSdMain = 0x80,
  kSdConfirmed = kSdMain | kSdOneLetter,
  // Abbreviations.
  kSdAbbreviation = 0x100,
  // Before a name, before a number; the comma rule reads them as a word
  // that takes a comma after it and one that takes a comma before it.
  kSdBeforeName = 0x1000,
  kSdBeforeNumber = 0x2000,
  // The sets a neighbour decides (kSdNeighbour), and those of them the
  // word's own capital decides.
  kSdNeighbourCase = 0x7C00,
  // Written only with a capital (a name, an acronym): the lexicon holds no
  // plain form of it.
  kSdCapital = 0x8000,
  // A form whose case the word must keep.
  kSdCaseForm = 0x10000,
  // A word after one of the first set, or before one of the second, loses
  // the not-allowed result flag (unless it reads as a number).
  kSdAllowsNext = 0x20000,
  kSdAllowsPrevious = 0x40000,
  // A rejected form: found, but not confirming the word; the dictionary
  // feed reads it in mode 2 as a confirmed form.
  kSdRejectedForm = 0x80000,
  // The comma rule's third word.
  kSdCommaThird = 0x100000,
  kSdNeighbour = kSdNeighbourCase | kSdCapital | kSdCommaThird,
  // Words that are never fed to the glyph dictionary.
  kSdNoFeed = 0x600000,
  // Without a language lexicon, a word of two or more core letters is
  // scored only when found in one of these.
  kSdScoredWithoutLanguage = kSdCommaThird | kSdSpare40 | kSdOneChar,
  // Only the exact spelling of the word list counts.
  kSdExactForm = 0x1000000,
};

}  // namespace tvk
