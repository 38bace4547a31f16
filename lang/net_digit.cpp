// The digit network's best output and the margins it must win by.
#include "lang/net_digit.h"

#include "lang/charset.h"
#include "lang/lang_services.h"
#include "lang/net_forward.h"

namespace tvk {

namespace {

constexpr int kMinScore = 300;
constexpr int kMinLead = 200;
constexpr int kMinLeadOverSeven = 300;  // a first reading of '7' yields less easily

}  // namespace

NetDigitPick NetDigitBest(const NeuralNet& net) {
  NetDigitPick pick{0, 0, 0};
  const NetLayer& last = net.layers[net.layerCount - 1];
  for (int i = 0; i < net.outputCount; ++i) {
    const int score = NetScoreMap(last.sums[i]);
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
  if (!present || code >= kCharCodes || !present[code] || code == first) return false;
  const int lead = pick.best - pick.runnerUp;
  return pick.best >= kMinScore && lead >= (first == '7' ? kMinLeadOverSeven : kMinLead);
}

}  // namespace tvk
