// The built-in network's records and static weights. The weights shipped
// here are inert: every weight is 0 and only the bias of the 'u' output is
// positive, so the network answers 'u' for every glyph, the answer on which
// the classifier leaves a chunk's readings as they are. The classifier runs
// only on shape sets of code page 1251, which the project's data does not
// include; trained weights replace these once it does.
#include "lang/net_accent.h"

#include "core/memory.h"
#include "lang/lang_data.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int kAnswerU = 3;  // output of 'u'

constexpr int8_t kHiddenBiases[kNetAccentHidden] = {};
constexpr int8_t kHiddenWeights[kNetAccentHidden * kNetAccentInputs] = {};
constexpr int8_t kOutputBiases[kNetAccentOutputs] = {0, 0, 0, 1, 0, 0};
constexpr int8_t kOutputWeights[kNetAccentOutputs * kNetAccentHidden] = {};
static_assert(kOutputBiases[kAnswerU] > 0);

struct AccentState {
  NeuralNet* net;
  int32_t* inputs;
  bool built;
};
AccentState g_accent;

bool LayerAlloc(NetLayer& l, int inputs, int outputs, bool withWeights) {
  l.inputCount = inputs;
  l.outputCount = outputs;
  l.rowStride = inputs;
  l.padded = false;
  l.activations = static_cast<int32_t*>(LangCalloc(outputs * sizeof(int32_t)));
  l.sums = static_cast<int32_t*>(LangCalloc(outputs * sizeof(int32_t)));
  if (withWeights) {
    l.biases = static_cast<int8_t*>(LangCalloc(outputs));
    l.weights = static_cast<int8_t*>(LangCalloc(static_cast<size_t>(outputs) * inputs));
  }
  return l.activations && l.sums && (!withWeights || (l.biases && l.weights));
}

}  // namespace

int NetBuild(int inputs, int hidden, int outputs, NeuralNet** out, bool withWeights) {
  auto* net = static_cast<NeuralNet*>(LangCalloc(sizeof(NeuralNet)));
  if (!net) return kErrNoMemory;
  net->layerCount = 2;
  net->inputCount = inputs;
  net->outputCount = outputs;
  if (!LayerAlloc(net->layers[0], inputs, hidden, withWeights) ||
      !LayerAlloc(net->layers[1], hidden, outputs, withWeights)) {
    NetFree(net);
    return kErrNoMemory;
  }
  net->output = net->layers[1].activations;
  *out = net;
  return 0;
}

int NetAccentBuild(NeuralNet** net, int32_t** inputs) {
  if (!g_accent.built) {
    AccentState s{};
    if (NetBuild(kNetAccentInputs, kNetAccentHidden, kNetAccentOutputs, &s.net, false) != 0)
      return kErrNoMemory;
    s.inputs = static_cast<int32_t*>(LangCalloc(kNetAccentInputs * sizeof(int32_t)));
    if (!s.inputs) {
      NetFree(s.net);
      return kErrNoMemory;
    }
    // The static rows are never written through these pointers.
    NetLayer& hidden = s.net->layers[0];
    NetLayer& output = s.net->layers[1];
    hidden.biases = const_cast<int8_t*>(kHiddenBiases);
    hidden.weights = const_cast<int8_t*>(kHiddenWeights);
    hidden.scale = kNetAccentHiddenScale;
    output.biases = const_cast<int8_t*>(kOutputBiases);
    output.weights = const_cast<int8_t*>(kOutputWeights);
    output.scale = kNetAccentOutputScale;
    s.built = true;
    g_accent = s;
  }
  *net = g_accent.net;
  *inputs = g_accent.inputs;
  return 0;
}

int NetAccentScore(int32_t a) {
  if (a < 0) return (5 * a + 2500) * 50 / 500;
  return 250 + 750 * a / 500;
}

void NetAccentFree() {
  // The static arrays are detached, not freed.
  if (g_accent.net)
    for (NetLayer& l : g_accent.net->layers) l.biases = l.weights = nullptr;
  NetFree(g_accent.net);
  MemFree(g_accent.inputs);
  g_accent = AccentState{};
}

}  // namespace tvk
