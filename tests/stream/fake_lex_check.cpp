// Test-only stand-in of the lexicon step for the stream tests, whose word
// records are the stand-in ones of fake_words.cpp: it marks the word
// verified (0x2). Removed together with fake_words.cpp.
#include "recog/words.h"
// after the stand-in records
#include "lang/lang_services.h"

namespace tvk {

void LexCheckWord(WordChunk** word, int) {
  if (*word) (*word)->pipelineFlags |= 0x2;
}

}  // namespace tvk
