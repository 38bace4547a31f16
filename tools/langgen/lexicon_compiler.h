// The lexicon compiler: word lists in UTF-8 become case-folded code-page
// words with sub-dictionary classes, compiled into a minimal letter graph
// and written as a lexicon body (92-byte header, table area, node area)
// that the engine's loader and walker read; and the section 'm' bodies of
// the shape and language files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/langgen/attribute_table.h"
#include "tools/langgen/file_writer.h"

namespace tvk::langgen {

// Sub-dictionary bits of a word (bit k: sub-dictionary k). The engine reads
// bits 0x2 and 0x4 as a word that reads as a number and 0x8 as numbers, so
// a word list's class is never one of them.
inline constexpr uint32_t kLexCommon = 0x1;           // the language's main list
inline constexpr uint32_t kLexVariant = 0x40;         // only in a variant list (British, Brazilian forms)
inline constexpr uint32_t kLexCapital = 0x8000;       // only with a capital (names, acronyms)
inline constexpr uint32_t kLexExactForm = 0x1000000;  // inner capitals, exact form in the word list

// Case-folded code-page word -> its sub-dictionary bits.
using LexiconWords = std::map<std::string, uint32_t>;

// The code page's case folding: each code's lower-case form (itself when
// it has none) and capital, the right single quote as the apostrophe.
struct CaseFold {
  uint8_t fold[256];
  uint8_t upper[256];  // a lower-case letter's capital, 0 for none
  std::map<uint32_t, uint8_t> fromUnicode;
};
CaseFold CaseFoldBuild(const AttributeTable& table);
// A UTF-8 word in the code page; false when a character has no code.
bool Utf8ToCodePage(const std::string& utf8, const CaseFold& fold, std::string* out);

struct EnglishLexicon {
  LexiconWords words;
  std::vector<std::string> exactForms;  // the word-list block, sorted by unsigned bytes
  size_t dropped = 0;                   // lines with a character outside the code page
};
// One word per line, and the classes of the words first found in it.
struct WordList {
  const std::vector<std::string>* lines;
  uint32_t bits;
};
// The classes of the lists in order: a word takes the bits of the first
// list that holds it, with the capital and exact-form bits of its forms there.
EnglishLexicon LexiconBuild(const std::vector<WordList>& lists, const CaseFold& fold);
// Drops the words holding a dropped code (case-folded), then keeps the
// maxWords shortest ones (0: every word), so that a large list fits the
// lexicon format and the loaded-data budget.
void LexiconCap(size_t maxWords, const std::vector<uint8_t>& dropped, const CaseFold& fold,
                EnglishLexicon* lex);
// The classes of the American and British lists (one word per line).
EnglishLexicon EnglishLexiconBuild(const std::vector<std::string>& american,
                                   const std::vector<std::string>& british, const CaseFold& fold);
// The words again, each followed by a full stop and by a comma with the
// word's classes, so that a word read with its trailing stop is found.
LexiconWords WithTrailingStops(const LexiconWords& words);
// Roman numerals 1..3999, the shape file's lexicon.
LexiconWords RomanNumerals();

// One lexicon body; false with a message when the words do not fit the
// format (too many letters or segments).
bool LexiconBodyCompile(const LexiconWords& words, const CaseFold& fold, std::vector<uint8_t>* body,
                        std::string* error);

// Section 'm' of the shape file: {id 48, body}.
ByteWriter SectionMShape(const std::vector<uint8_t>& body);
// Section 'm' of a language file: {id language, body}, {id 12, body}, the word list.
ByteWriter SectionMLanguage(uint32_t language, const std::vector<uint8_t>& body,
                            const std::vector<uint8_t>& atSignBody, const std::vector<std::string>& wordList);

}  // namespace tvk::langgen
