// Word records over the committed language data for the verification and
// word-fix tests: the data loaded and the page's lexicons current, words
// built from readings, and their texts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/regions.h"
#include "lang/lang_services.h"
#include "lang/lexicon_data.h"
#include "recog/chunks.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "tests/lang/lang_fixture.h"

namespace tvk::lextest {

using langtest::DataFile;
using langtest::LoadBytes;

// One chunk's readings, best first: {text, confidence}.
using Readings = std::vector<std::pair<std::string, int>>;

class LexWordTest : public langtest::LangTest {
 protected:
  // The committed data (the language file too when asked), the page's
  // languages English, its lexicons current.
  void LoadData(bool language) {
    LoadFiles(DataFile("latin1.shp"), language ? DataFile("english.lng") : langtest::Bytes{});
  }
  // These shape and language files (none when empty), language 1.
  void LoadFiles(const langtest::Bytes& shape, const langtest::Bytes& language) {
    ASSERT_EQ(LoadBytes(CharSetTableLoad, DataFile("CharSetTable.chr")), 0);
    ASSERT_GT(LoadBytes(ShpFileLoad, shape), 0);
    if (!language.empty()) {
      ASSERT_EQ(LoadBytes(LngFileLoad, language), 1);
    }
    const int32_t english = 1;
    const LangSetRecord records[] = {
        {kLangSetCombination, static_cast<uint32_t>(LangComboRegister(1, &english))}};
    const PropRecord page{kRpLanguageSet, LangSetCreate(1, records, kLexModeLanguages), 0, nullptr};
    ASSERT_EQ(RegionAdd(kRegionPage, 1, &page, nullptr), 0);
    LangCurrentReset();
    LangUseWordRegion(kRegionPage, Box{0, 40, 0, 200});
    ASSERT_NE(LexSetCurrent(), nullptr);
  }
  void TearDown() override {
    for (WordChunk* w : words_) WordFree(w);
    LangTest::TearDown();
  }
  // A word of chunks with these readings, freed with the test.
  WordChunk* Word(const std::vector<Readings>& chunks) {
    WordChunk* word = WordNew();
    EXPECT_NE(word, nullptr);
    words_.push_back(word);
    Schunk** tail = &word->chunks;
    for (const Readings& readings : chunks) {
      Schunk* chunk = SchunkInit(SchunkNew());
      for (const auto& [text, conf] : readings) GuessAdd(chunk, text.c_str(), nullptr, conf, 0, 1);
      *tail = chunk;
      tail = &chunk->next;
    }
    return word;
  }
  std::vector<WordChunk*> words_;
};

inline std::string Best(const WordChunk* word) {
  std::string s;
  for (const Schunk* c = word->chunks; c; c = c->next) s += c->firstGuess ? c->firstGuess->text : "_";
  return s;
}

// Every reading of every chunk, in list order, with its confidence and kind.
inline std::string Dump(const WordChunk* word) {
  std::string s;
  for (const Schunk* c = word->chunks; c; c = c->next) {
    for (const Guess* g = c->firstGuess; g; g = g->next)
      s += std::string(g->text) + ":" + std::to_string(g->confidence) + "/" + std::to_string(g->kind) + " ";
    s += "| ";
  }
  return s;
}

}  // namespace tvk::lextest
