// The lexicon pass over the recognised characters: each word is looked up
// in the host's lexicon (soft hyphens dropped, then as hyphens; hyphenated
// words also by their parts) and the characters of found words are marked.
#pragma once

#include <cstdint>
#include <vector>

#include "host/tvkhost.h"
#include "module/tarvisk.h"

namespace tvk {

void LexiconPass(HostLexicon lexicon, std::vector<HostCharRecord>& records);
// True when the word (n UTF-16 units) or its parts around hyphens are in the
// lexicon; results[k] receives each unit's lexicon result, -1 when none.
bool LexiconCheckWord(HostLexicon lexicon, const uint16_t* word, int n, int32_t* results);
bool LexiconCheckHyphenated(HostLexicon lexicon, const uint16_t* word, int n, int32_t* results);
// The lexicon result of a zero-terminated word, -1 when not found.
int32_t HostLexiconLookup(HostLexicon lexicon, const uint16_t* word);

}  // namespace tvk
