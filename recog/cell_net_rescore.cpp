// Network rescoring of template candidates. The winner is the output with
// the largest last-layer sum among the class codes the active set holds
// (code 2 rejects the chunk); the merge lifts the winner's and the
// runner-up's candidates to the network's scores, lowers the others, and
// adds the two where the candidates lack them.
#include "recog/cell_net_rescore.h"

#include <algorithm>

#include "core/memory.h"
#include "recog/cell_recognize.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

constexpr int kSmallChunkRows = 12;
constexpr int kRejectCode = 2;
constexpr int kMergeFloor = 200;      // below it the leader's confidence stands
constexpr int kUnrelatedFloor = 250;  // below it an unrelated winner is capped by the leader
constexpr int kLookalikeFloor = 300;  // below it a look-alike winner averages with the leader
constexpr int kRunnerUpLead = 300;
constexpr int kRunnerUpScore = 201;
constexpr int kAddedOffset = 300;

const TemplateCandList* g_tagged = nullptr;

bool Eligible(int code) {
  if (code == kRejectCode) return true;
  const uint8_t* present = CharPresenceTable();
  return present && code >= 0 && code < kCharCodes && present[code];
}

// The output of the largest sum among eligible codes other than `skip`
// (the first of equals), or -1.
int BestOutput(const NeuralNet& net, int skip) {
  const int32_t* sums = net.layers[net.layerCount - 1].sums;
  int best = -1;
  for (int i = 0; i < net.outputCount; ++i)
    if (i != skip && Eligible(net.classCodes[i]) && (best < 0 || sums[i] > sums[best])) best = i;
  return best;
}

// The chunk's features doubled into the network input buffer: false when
// no image or no features can be had.
bool FeatureInputs(Schunk* chunk, int32_t* input) {
  CharLabelImage* temporary = nullptr;
  const CharLabelImage* image = chunk->image;
  if (!image) {
    if (CharImgNew(&temporary, 1, 1) != 0 || CharImgRender(chunk, temporary) != 0) {
      CharImgFree(&temporary);
      return false;
    }
    image = temporary;
  }
  uint8_t features[kCharFeatureCount];
  const bool ok = CharFeatures(image, features) == 1;
  CharImgFree(&temporary);
  for (int i = 0; ok && i < kCharFeatureCount; ++i) input[i] = 2 * features[i];
  return ok;
}

// A candidate for code with the leader's variant bits, put in front.
bool AddInFront(TemplateCandList* list, int code, int confidence, uint16_t variantBits) {
  auto* c = static_cast<TemplateCand*>(MemCalloc(1, sizeof(TemplateCand)));
  if (!c) return false;
  c->code = static_cast<uint16_t>(code | variantBits);
  c->confidence = static_cast<uint16_t>(confidence);
  c->next = list->first;
  list->first = c;
  return true;
}

// Lifts one candidate to the network's score s (which then follows it).
void Lift(TemplateCand* c, int* s) {
  c->confidence = static_cast<uint16_t>(std::max<int>(c->confidence, *s));
  *s = c->confidence;
}

}  // namespace

bool CaseLookalike(int a, int b) {
  if ((a == 'o' && b == 'O') || (a == 'p' && b == 'P') || (a == 'P' && b == 'p') || (a == 'u' && b == 'U'))
    return true;
  return (a == '1' || a == 'I') && (b == '1' || b == 'I' || b == '|');
}

int CellNetMerge(TemplateCandList* list, int a, int32_t sumA, int b, int32_t sumB) {
  int sA = NetScoreMap(sumA), sB = NetScoreMap(sumB);
  const int k0 = list->first->code & kTemplateCodeMask;
  const int c0 = list->first->confidence;
  const uint16_t variantBits = static_cast<uint16_t>(list->first->code & ~kTemplateCodeMask);
  const bool lookalike = k0 != a && CaseLookalike(k0, a);
  if (c0 < kUnrelatedFloor && !lookalike) {
    sA = std::min(sA, c0);
    sB = 0;
  }
  if (c0 < kLookalikeFloor && lookalike) sA = (sA + c0) / 2;
  if (sA < kMergeFloor) return c0;
  g_tagged = list;
  bool metA = false, metB = false;
  for (TemplateCand* c = list->first; c; c = c->next) {
    const int k = c->code & kTemplateCodeMask;
    if (!metA && (k == a || CaseLookalike(k, a))) {
      Lift(c, &sA);
      metA = k == a;
    } else if (!metB && (k == b || CaseLookalike(k, b))) {
      Lift(c, &sB);
      metB = k == b;
    } else {
      c->confidence = static_cast<uint16_t>(std::min(c->confidence * 3 / 4, sA * 9 / 10));
    }
  }
  if (!metB && (k0 == b || (sA - sB < kRunnerUpLead && sB >= kRunnerUpScore)) &&
      AddInFront(list, b, sB, variantBits))
    CellConfOffsetSet(kAddedOffset);
  if (!metA && AddInFront(list, a, sA, variantBits)) CellConfOffsetSet(kAddedOffset);
  return sA;
}

int CellNetRescore(TemplateCandList* list, Schunk* chunk) {
  const int k = list->first->code & kTemplateCodeMask;
  const int c0 = list->first->confidence;
  const bool small = chunk->box.Height() < kSmallChunkRows;
  int firstMarked = 0;
  NeuralNet* net = NetForChar(k, small, &firstMarked);
  int32_t* input = NetTablesGet().netInput;
  if (!net || !input || !FeatureInputs(chunk, input) || NetForward(input, net, true) != 0) return -1;
  const int a = BestOutput(*net, -1);
  if (a < 0) return -1;
  if (net->classCodes[a] == kRejectCode) {
    TemplateCandListClear(list);
    return 0;
  }
  if (c0 < kMergeFloor) return c0;
  const int runnerUp = BestOutput(*net, a);
  const int b = runnerUp < 0 ? a : runnerUp;
  if (net->classCodes[b] == net->classCodes[a]) return -1;
  const int32_t* sums = net->layers[net->layerCount - 1].sums;
  return CellNetMerge(list, net->classCodes[a], sums[a], net->classCodes[b], sums[b]);
}

bool CellNetTagged(const TemplateCandList* list) { return list && list == g_tagged; }

void CellNetUntag() { g_tagged = nullptr; }

}  // namespace tvk
