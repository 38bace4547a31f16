// Alternative readings (see alt_readings.h). The dictionary entry behind
// a reading tells whether its glyph was learnt from one piece: a one-piece
// bar is a stem letter at the matcher's limit, a one-piece "fi" glyph met
// by a chunk of two pieces is rather "fi" than its parts.
#include "lang/alt_readings.h"

#include <algorithm>
#include <cstring>

#include "lang/lang_services.h"
#include "records/char_extra_bits.h"

namespace tvk {

namespace {

constexpr int kAltMargin = 60;
constexpr int kMaxConfidence = 1000;
constexpr int kCallerAlt = 1;
constexpr int kPartsMask = 1;
constexpr int kPartNameBytes = 5;
constexpr int kLowSingleQuote = 130;

bool Active(int code) {
  const uint8_t* active = CharActiveTable();
  return active && code > 0 && code < 256 && active[code];
}

// Member fragments of the dictionary entry behind g. The adaptive
// dictionary's entries do not record them yet; a reading without an entry
// counts as not having exactly one.
int EntryComponents(const Guess*) { return 0; }

int Raised(const Guess* g) { return std::min(g->confidence + 1, kMaxConfidence); }
int Width(const Schunk* k) { return k->box.Width(); }
int Height(const Schunk* k) { return k->box.Height(); }
int FirstLoops(const Schunk* k) {
  return k->firstComb && k->firstComb->fragment ? k->firstComb->fragment->loops : -1;
}

void AddStems(Schunk* k, const Guess* g, int confidence) {
  for (const char* t : {"l", "I", "1"}) AltAdd(k, g, t, confidence);
}

void AltStemAdd(Schunk* k, const Guess* g, int, int limit) {
  if (Width(k) >= Height(k) / 2 || k->memberCount != 1) return;
  AddStems(k, g, EntryComponents(g) == 1 ? limit : Raised(g));
}

void AltStemDotAdd(Schunk* k, const Guess* g, int c, int limit) {
  if (Width(k) < Height(k) / 2 && k->memberCount >= 2 && EntryComponents(g) == 1 && Active('i'))
    AltAdd(k, g, "i", Raised(g));
  else AddStems(k, g, AltConf(c, limit));
}

void AltFiveAdd(Schunk* k, const Guess* g, int c, int limit) {
  const int a = AltConf(c, limit);
  const int partner = a <= limit ? a / 2 : limit;
  if (!std::strcmp(g->text, "S")) AltAdd(k, g, "s", partner);
  else if (!std::strcmp(g->text, "s")) AltAdd(k, g, "S", partner);
  if (Guess* five = AltAdd(k, g, "5", a)) five->kind |= kGuessKindDropAtFinish;
}

void AltCommaAdd(Schunk* k, const Guess* g, int c, int) { AltAdd(k, g, ",", c - 1); }

void AltQuoteAdd(Schunk* k, const Guess* g, int c, int) {
  AltAdd(k, g, "'", c - 1);
  if (Active(kLowSingleQuote)) {
    const char low[2] = {static_cast<char>(kLowSingleQuote), 0};
    AltAdd(k, g, low, c - 1);
  }
}

// Ligatures read from a one-piece glyph on a chunk of several pieces
// ("fi", "ffi"), or the reverse ("fl", "ffl"), keep the raised confidence.
void LigatureAdd(Schunk* k, const Guess* g, const char* text, bool raised, int c, int limit) {
  AltAdd(k, g, text, raised ? Raised(g) : AltConf(c, limit));
}
bool OnePieceOverSeveral(const Schunk* k, const Guess* g) {
  return EntryComponents(g) == 1 && k->memberCount >= 2;
}
bool SeveralOverOnePiece(const Schunk* k, const Guess* g) {
  return EntryComponents(g) != 1 && k->memberCount == 1;
}
void AltFlAdd(Schunk* k, const Guess* g, int c, int l) {
  LigatureAdd(k, g, "fl", SeveralOverOnePiece(k, g), c, l);
}
void AltFiAdd(Schunk* k, const Guess* g, int c, int l) {
  LigatureAdd(k, g, "fi", OnePieceOverSeveral(k, g), c, l);
}
void AltFflAdd(Schunk* k, const Guess* g, int c, int l) {
  LigatureAdd(k, g, "ffl", SeveralOverOnePiece(k, g), c, l);
}
void AltFfiAdd(Schunk* k, const Guess* g, int c, int l) {
  LigatureAdd(k, g, "ffi", OnePieceOverSeveral(k, g), c, l);
}

void AltEAdd(Schunk* k, const Guess* g, int c, int limit) {
  if (FirstLoops(k) == 1) AltAdd(k, g, "e", std::min(limit, AltConf(c, limit)));
}

void AltCAdd(Schunk* k, const Guess* g, int c, int limit) {
  if (FirstLoops(k) != 0) return;
  for (const char* t : {"c", "C"}) AltAdd(k, g, t, std::min(limit, AltConf(c, limit)));
}

void AddCode(Schunk* k, const Guess* g, int code, int c, int limit) {
  if (k->memberCount <= 1) return;
  const char text[2] = {static_cast<char>(code), 0};
  AltAdd(k, g, text, AltConf(c, limit));
}
void AltCode232Add(Schunk* k, const Guess* g, int c, int l) { AddCode(k, g, 232, c, l); }
void AltCode237Add(Schunk* k, const Guess* g, int c, int l) { AddCode(k, g, 237, c, l); }

}  // namespace

const AltAdder AltGuessTable[kAltFamilies + 1] = {
    nullptr,  AltStemAdd, AltStemDotAdd, AltFiveAdd, AltCommaAdd, AltQuoteAdd,   AltFlAdd,
    AltFiAdd, AltFflAdd,  AltFfiAdd,     AltEAdd,    AltCAdd,     AltCode232Add, AltCode237Add};

int AltConf(int confidence, int limit) {
  const int a = std::max(confidence - kAltMargin, 0);
  return a >= limit ? a : (limit + a) / 2;
}

Guess* AltAdd(Schunk* chunk, const Guess* g, const char* text, int confidence) {
  if (text[0] && !text[1] && !Active(static_cast<unsigned char>(text[0]))) return nullptr;
  uint16_t sources = kSourceDictionary;
  for (const Guess* r = chunk->firstGuess; r; r = r->next)
    if (!std::strcmp(r->text, text) && r->attributes[0] == g->attributes[0] &&
        r->attributes[1] == g->attributes[1]) {
      sources = r->sources;
      break;
    }
  // g's fields are read before the list changes under it.
  void* entry = g->entry;
  const uint16_t match = g->matchValue;
  Guess* added = GuessAdd(chunk, text, g->attributes, confidence, kCallerAlt, sources);
  if (added && !added->entry && (added->sources & kSourceDictionary)) {
    added->entry = entry;
    added->matchValue = match;
  }
  return added;
}

Guess* AltPartAdd(Schunk* chunk, const Guess* g, const char* text, int confidence, int limit) {
  return AltAdd(chunk, g, text, AltConf(confidence, limit));
}

void AltGuessDispatch(Schunk* chunk, const Guess* g, int confidence, int limit) {
  const int family = CharLigatureIdGet(g->text);
  if (family > kAltNone && family <= kAltFamilies) AltGuessTable[family](chunk, g, confidence, limit);
  if (!GuessIsSingle(g)) return;
  const int code = static_cast<unsigned char>(g->text[0]);
  if (!CharExtraTest(code, kExtraHasParts)) return;
  char name[kPartNameBytes];
  int width = 0, counter = 0;
  while (CharPartsNext(code, kPartsMask, name, &width, &counter))
    AltPartAdd(chunk, g, name, confidence, limit);
}

}  // namespace tvk
