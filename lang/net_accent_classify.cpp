// The built-in network's classifier: a chunk read as one of the Cyrillic
// letters it knows is re-scored from the 9 x 9 density grid of its
// deslanted label image, and the letter the network sees is added when no
// reading has it.
#include <cstdint>

#include "lang/char_net_inputs.h"
#include "lang/net_accent.h"
#include "lang/net_forward.h"
#include "records/guesses.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int kAnswerU = 3;  // output of 'u'
constexpr int kAnswerN = 4;  // output of 'n'
constexpr int kAnswerNone = 5;
constexpr int kLowerBit = 0x20;  // a capital's code plus this is its small letter
constexpr int kCapitalPenalty = 15;
constexpr int kCallerAccentNet = 0;

int SingleCode(const Guess* g) { return GuessIsSingle(g) ? static_cast<uint8_t>(g->text[0]) : -1; }

// The output that scores a character: the small letter's and its capital's
// own, output 5 for every other character.
int OutputFor(int code) {
  for (int i = 0; i < kAnswerU; ++i)
    if (code == kNetAccentCodes[i] || code == kNetAccentCodes[i] - kLowerBit) return i;
  return kAnswerNone;
}

bool NetAccentCandidate(int code) { return code >= 0 && OutputFor(code) != kAnswerNone; }

int FirstMaximum(const int32_t* a, int n) {
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (a[i] > a[best]) best = i;
  return best;
}

// The 81 density inputs of the chunk's deslanted label image: false when
// the image cannot be made.
bool AccentInputs(Schunk* chunk, int32_t* inputs) {
  CharLabelImage* image = nullptr;
  const bool ok =
      CharImgNew(&image, 1, 1) == 0 && CharImgRender(chunk, image) == 0 && CharImgDeslant(image) == 0;
  if (ok) NetAccentInputs(image, inputs);
  CharImgFree(&image);
  return ok;
}

// Confidence c blended with the network's score of activation a; capitals
// lose a little more.
int NetAccentBlend(int c, int32_t a, int code) {
  const int blended = (c + NetAccentScore(a)) >> 1;
  if (code & kLowerBit) return blended;
  return blended <= kCapitalPenalty ? 0 : blended - kCapitalPenalty;
}

// Rebuilds the list by moving the weakest reading (the first of equals) to
// the front again and again: descending, equals in reverse of their order.
void ReverseSelectionOrder(Schunk* chunk) {
  Guess* fresh = nullptr;
  while (Guess* rest = chunk->firstGuess) {
    Guess** weakest = &chunk->firstGuess;
    for (Guess** link = &rest->next; *link; link = &(*link)->next)
      if ((*link)->confidence < (*weakest)->confidence) weakest = link;
    Guess* g = *weakest;
    *weakest = g->next;
    g->next = fresh;
    fresh = g;
  }
  chunk->firstGuess = fresh;
}

}  // namespace

int NetAccentClassify(Schunk* chunk) {
  NeuralNet* net = nullptr;
  int32_t* inputs = nullptr;
  if (NetAccentBuild(&net, &inputs) != 0) return kErrNoMemory;
  const Guess* first = chunk->firstGuess;
  const int firstCode = first ? SingleCode(first) : -1;
  if (!NetAccentCandidate(firstCode) || !AccentInputs(chunk, inputs) || NetForward(inputs, net, false) != 0)
    return 0;
  const int winner = FirstMaximum(net->output, kNetAccentOutputs);
  const int winCode = kNetAccentCodes[winner];
  if (winner == kAnswerU || winner == kAnswerN || winCode == (firstCode | kLowerBit)) return 0;
  const uint8_t attributes[2] = {first->attributes[0], first->attributes[1]};
  int walked = 0, singles = 0, added = 0;
  bool matched = false;
  for (Guess* g = chunk->firstGuess; g; g = g->next, ++walked) {
    const int code = SingleCode(g);
    if (code < 0) continue;
    ++singles;
    GuessSetConf(g, NetAccentBlend(g->confidence, net->output[OutputFor(code)], code), kCallerAccentNet,
                 kSourceNetwork);
    matched |= code == winCode || code == winCode - kLowerBit;
  }
  if (!matched && winner != kAnswerNone) {
    const int score = NetAccentScore(net->output[winner]);
    const char small[2] = {static_cast<char>(winCode), 0};
    const char capital[2] = {static_cast<char>(winCode - kLowerBit), 0};
    added += GuessAdd(chunk, small, attributes, score, kCallerAccentNet, kSourceTemplate | kSourceNetwork) !=
             nullptr;
    added += GuessAdd(chunk, capital, attributes, score <= kCapitalPenalty ? 0 : score - kCapitalPenalty,
                      kCallerAccentNet, kSourceTemplate | kSourceNetwork) != nullptr;
  }
  if (walked + added >= 2 && (singles > 0 || added > 0)) ReverseSelectionOrder(chunk);
  return 0;
}

}  // namespace tvk
