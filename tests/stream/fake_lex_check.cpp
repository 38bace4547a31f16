// Test-only stand-in of the lexicon step for the stream tests, whose
// readings are the plain-heap doubles of fake_words.cpp: it marks the word
// verified (0x2), and the release fixes change nothing. Removed together
// with fake_words.cpp.
#include "lang/lang_services.h"
#include "records/chunk.h"

namespace tvk {

void LexCheckWord(WordChunk** word, int) {
  if (*word) (*word)->pipelineFlags |= 0x2;
}

void WordLexFixes(WordChunk*) {}
int WordForeignMarkFix(WordChunk*) { return 0; }
int WordGreekAccentJoin(WordChunk*) { return 0; }
int WordLoneDigitShape(WordChunk*) { return 0; }

}  // namespace tvk
