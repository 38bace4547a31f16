// The module asks the host about each word the engine raises the exchange
// bit for. Words are numbered for the host by the record's word: a new word
// asked about gets the next number.
#include "module/host_words.h"

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "host/tvkhost.h"
#include "recog/word_exchange.h"

namespace tvk {

namespace {

struct HostWordsState {
  const WordChunk* last = nullptr;
  int32_t number = 0;
} g;

}  // namespace

void HostWordsStart() {
  SettingSet(kSettingRecognition, HostWordVerifies() ? 1 : 0);
  g = HostWordsState{};
}

void HostWordsAnswer() {
  WordExchangeRecord* rec = WordExchangeArea();
  if (!rec || !(StateWord() & kStWordExchange)) return;
  if (rec->word != g.last) {
    g.last = rec->word;
    ++g.number;
  }
  int32_t second = 0;
  rec->result = HostWordVerify(g.number, rec->codes, rec->count, rec->answer, kExchangeAnswerWords, &second);
  rec->answer[kExchangeAnswerWords - 1] = 0;
  rec->second = second;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStWordExchange));
}

}  // namespace tvk
