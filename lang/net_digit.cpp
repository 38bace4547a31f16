// The digit network's best output and the margins it must win by.
#include "lang/net_digit.h"

#include <algorithm>

#include "lang/charset.h"
#include "lang/lang_services.h"
#include "lang/net_chunk.h"
#include "lang/net_forward.h"
#include "records/char_extra_bits.h"
#include "records/guesses.h"

namespace tvk {

namespace {

// These limits are on the 0..1000 scale of NetScoreMap, whereas kMaxFirst and kAddedLead apply to
// reading confidences.
constexpr int kMinScore = 300;
constexpr int kMinLead = 200;
constexpr int kMinLeadOverSeven = 300;  // a first reading of '7' yields less easily
constexpr int kMaxFirst = 700;          // surer digits are left alone
constexpr int kAddedLead = 2;
constexpr int kCallerDigitNet = 0;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

NetDigitPick NetDigitBest(const NeuralNet& net) {
  NetDigitPick pick{0, 0, 0};
  const NetLayer& last = net.layers[net.layerCount - 1];
  for (int i = 0; i < net.outputCount; ++i) {
    const int score = NetScoreMap(last.sums[i]);
    // The strict comparison keeps the first of equal scores as the pick, while the later one
    // becomes runner-up. Scores 300, 650, 650 give index 1, best 650 and runner-up 650, a lead of
    // 0 that NetDigitDecides refuses.
    if (score > pick.best) {
      pick.runnerUp = pick.best;
      pick.best = score;
      pick.index = i;
    } else if (score > pick.runnerUp) {
      pick.runnerUp = score;
    }
  }
  return pick;
}

bool NetDigitDecides(const NeuralNet& net, const NetDigitPick& pick, int first) {
  const int code = net.classCodes[pick.index];
  const uint8_t* present = CharPresenceTable();
  // The range test must precede the table lookup, since class codes can lie beyond the presence
  // table.
  if (!present || code >= kCharCodes || !present[code] || code == first) return false;
  const int lead = pick.best - pick.runnerUp;
  // With best 720 and runner-up 460 the lead is 260: enough to replace a '3', not a '7'.
  return pick.best >= kMinScore && lead >= (first == '7' ? kMinLeadOverSeven : kMinLead);
}

int NetDigitApplies(const Schunk* chunk) {
  const Guess* first = chunk->firstGuess;
  if (!NetTablesGet().digit || !first || !GuessIsSingle(first) || !IsDigit(first->text[0]) ||
      first->confidence > kMaxFirst)
    return 0;
  // Only the first character is tested, so a longer reading that begins with such a character also
  // keeps the network away.
  for (const Guess* g = first->next; g; g = g->next)
    if (CharExtraTest(static_cast<uint8_t>(g->text[0]), kExtraNoDigitNet)) return 0;
  return 1;
}

int NetDigitRescore(Schunk* chunk) {
  const NetTables& t = NetTablesGet();
  Guess* first = chunk->firstGuess;
  // A missing image arrives as null and makes NetFeatureInputs answer false, so each failure in
  // this chain leaves the readings untouched. The limits checked by NetDigitApplies are not
  // repeated here.
  if (!t.digit || !t.netInput || !first || !NetFeatureInputs(NetChunkImage(chunk), t.netInput) ||
      NetForward(t.netInput, t.digit, true) != 0)
    return SchunkBestConf(chunk);
  const NetDigitPick pick = NetDigitBest(*t.digit);
  if (!NetDigitDecides(*t.digit, pick, static_cast<uint8_t>(first->text[0]))) return SchunkBestConf(chunk);
  const int code = t.digit->classCodes[pick.index];
  if (code > kLastByteCode) return SchunkBestConf(chunk);  // no one-byte reading
  // The network's score only decides; the new confidence comes from the old first reading. A first
  // reading at 640 gives 642, just enough to pass it.
  const int confidence = std::min(first->confidence + kAddedLead, kNetScoreMax);
  // The search can skip the first reading because NetDigitDecides has already refused a code equal
  // to its character.
  Guess* winner = first->next;
  while (winner && !(GuessIsSingle(winner) && static_cast<uint8_t>(winner->text[0]) == code))
    winner = winner->next;
  if (winner) {
    GuessSetConf(winner, confidence, kCallerDigitNet, kSourceNetwork);
  } else {
    const char text[2] = {static_cast<char>(code), 0};
    GuessAdd(chunk, text, first->attributes, confidence, kCallerDigitNet, kSourceNetwork);
  }
  // Confidences were changed in place or a reading was added, so the list order has to be renewed
  // before the chunk is handed back.
  GuessSort(chunk);
  return SchunkBestConf(chunk);
}

}  // namespace tvk
