// Position scores of the group network. Positions are the columns of a
// group row (1 acute, 2 grave, 4 circumflex, 6 dot, 9 caron, ...); where
// the active set leaves a position unflagged, its score goes to the
// position that reads the same mark.
#include "lang/net_group.h"

#include <algorithm>

#include "lang/lang_services.h"
#include "lang/net_forward.h"

namespace tvk {

namespace {

constexpr int kPosAcute = 1, kPosGrave = 2, kPos3 = 3, kPosCircumflex = 4, kPosDot = 6,
              kPosCaron = 9, kPos12 = 12, kPos13 = 13, kPos15 = 15;
constexpr int kLastPosition = 15;

void Raise(uint16_t* score, int to, int from) { score[to] = std::max(score[to], score[from]); }

bool PlainIPresent() {
  const uint8_t* present = CharPresenceTable();
  return present && present['i'] && !CharIsForeignLatin('i');
}

}  // namespace

void NetGroupScores(const NeuralNet& net, uint16_t* score) {
  std::fill(score, score + kNetGroupPositions, uint16_t{0});
  const NetLayer& last = net.layers[net.layerCount - 1];
  for (int i = 0; i < net.outputCount; ++i)
    if (net.classCodes[i] < kNetGroupPositions)
      score[net.classCodes[i]] = static_cast<uint16_t>(NetScoreMap(last.sums[i]));
}

void NetGroupScoreMerge(uint16_t* score, const uint8_t* flags, int group) {
  if (flags[kPos13]) {
    if (!(group == kGroupOfI && PlainIPresent())) Raise(score, kPos13, kPosDot);
    Raise(score, kPos13, kPosAcute);
  } else {
    Raise(score, kPosDot, kPos13);
  }
  if (!flags[kPosGrave]) Raise(score, kPos15, kPosGrave);
  if (flags[kPos3]) score[kPos3] = score[kPosCircumflex];
  if (!flags[kPosCaron]) Raise(score, kPos12, kPosCaron);
}

int NetGroupBestPosition(uint16_t* score, const uint8_t* flags, int group, int* best) {
  int p = 0;
  *best = score[0];
  for (int q = 1; q <= kLastPosition; ++q)
    if (flags[q] && score[q] > *best) {
      *best = score[q];
      p = q;
    }
  if (group == kGroupOfI && p == kPos12) {
    p = kPosDot;
    score[kPosDot] = score[kPos12];
  }
  return p;
}

}  // namespace tvk
