// The forward pass of the fixed-point networks. A layer's scaled sum is
// ((bias x 512 + weights . input) x scale / 6) >> 15 in 32-bit arithmetic;
// the activation is a table lookup. The MMX path is the imaging library's
// signed-byte matrix product, which narrows inputs to 16 bits: a layer
// whose inputs do not all fit takes the plain loop instead, which makes the
// two paths give identical results on every input.
#include "lang/net_forward.h"

#include <algorithm>
#include <cmath>

#include "tvk/defines.h"
#include "tvk/ipslib.h"

namespace tvk {

namespace {

constexpr double kActivationGain = 502.0;
constexpr double kActivationSlope = 3.0 / 512.0;
constexpr int32_t kBiasShift = 512;
constexpr int32_t kScaleDivisor = 6;
constexpr int kScaleShift = 15;
constexpr int32_t kInput16Min = -32768;
constexpr int32_t kInput16Max = 32767;

// The context of the matrix product's MMX path: no allocation, MMX on
// where the processor has it.
IpsContext* NetIpsContext() {
  static IpsContext ctx = [] {
    IpsContext c{};
    IpsContextInit(&c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, 0, 0, 0, nullptr, nullptr, sizeof(c));
    return c;
  }();
  return &ctx;
}

bool FitsSixteenBits(const int32_t* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (v[i] < kInput16Min || v[i] > kInput16Max) return false;
  return true;
}

// ((bias x 512 + sum) x scale) with 32-bit wrapping, then / 6 toward zero
// and an arithmetic shift right by 15 (toward minus infinity).
int32_t ScaledSum(int8_t bias, int32_t sum, int32_t scale) {
  const int64_t wide = (int64_t{bias} * kBiasShift + sum) * scale;
  const auto x = static_cast<int32_t>(static_cast<uint32_t>(wide));
  return (x / kScaleDivisor) >> kScaleShift;
}

}  // namespace

const std::array<int16_t, kNetActivationEntries>& NetActivationTable() {
  static const auto table = [] {
    std::array<int16_t, kNetActivationEntries> t{};
    for (int i = 0; i < kNetActivationEntries; ++i) {
      const double v = std::trunc(kActivationGain * std::tanh(kActivationSlope * i));
      t[i] = static_cast<int16_t>(std::min(v, double{kNetActivationMax}));
    }
    return t;
  }();
  return table;
}

int32_t NetActivation(int32_t s) {
  const auto& t = NetActivationTable();
  constexpr int32_t last = kNetActivationEntries - 1;
  if (s >= 0) return t[std::min(s, last)];
  return s < -last ? -t[last] : -t[-s];
}

void NetMatVecPlain(const int8_t* weights, int32_t stride, const int32_t* input, int32_t* sums, int32_t rows,
                    int32_t columns) {
  for (int32_t r = 0; r < rows; ++r) {
    const int8_t* row = weights + static_cast<size_t>(r) * stride;
    uint32_t sum = 0;  // two's-complement wrapping
    for (int32_t c = 0; c < columns; ++c) sum += static_cast<uint32_t>(int64_t{row[c]} * input[c]);
    sums[r] = static_cast<int32_t>(sum);
  }
}

int NetLayerEval(const int32_t* input, NetLayer* layer, bool allowMmx) {
  const int32_t rows = layer->outputCount, columns = layer->inputCount;
  const bool mmx = allowMmx && layer->padded && FitsSixteenBits(input, columns) &&
                   IpsMatVecS8(NetIpsContext(), layer->weights, input, layer->sums, rows, columns) == kIpsOk;
  if (!mmx) NetMatVecPlain(layer->weights, layer->rowStride, input, layer->sums, rows, columns);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t s = ScaledSum(layer->biases[i], layer->sums[i], layer->scale);
    layer->sums[i] = s;
    layer->activations[i] = NetActivation(s);
  }
  return 0;
}

int NetForward(const int32_t* input, NeuralNet* net, bool allowMmx) {
  NetLayerEval(input, &net->layers[0], allowMmx);
  for (int l = 1; l < net->layerCount; ++l) {
    NetLayer& layer = net->layers[l];
    const NetLayer& previous = net->layers[l - 1];
    if (layer.inputCount != previous.outputCount) return kErrInvalidArgument;
    NetLayerEval(previous.activations, &layer, allowMmx);
  }
  return 0;
}

int NetScoreMap(int32_t x) {
  if (x <= -1000) return 0;
  if (x < 0) return 200 + 200 * x / 1000;
  if (x <= 450) return 200 + 500 * x / 450;
  if (x < 2000) return 700 + 300 * x / 2000;
  return kNetScoreMax;
}

}  // namespace tvk
