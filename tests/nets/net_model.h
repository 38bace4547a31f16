// Networks for the network tests: a plain description (weights as written
// to section 'n'), its bytes in the section's network format, random
// networks, and naive references of the engine's fixed-point pass, one in
// 64-bit integers and one in real arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/langgen/file_writer.h"

namespace tvk::nettest {

struct ModelLayer {
  int inputs = 0, outputs = 0;
  std::vector<int8_t> biases;   // outputs
  std::vector<int8_t> weights;  // outputs rows of inputs
  int scale = 0;
};

struct Model {
  std::vector<ModelLayer> layers;
  std::vector<uint16_t> codes;  // one per output of the last layer
};

// The network in the section's format, with two-byte class codes.
inline langgen::ByteWriter ModelBytes(const Model& m, int selector = 0) {
  langgen::ByteWriter w;
  w.U8(100);
  w.U8(static_cast<uint32_t>(m.layers.size()));
  w.U8(static_cast<uint32_t>(selector));
  for (size_t l = 0; l < m.layers.size(); ++l) {
    const ModelLayer& L = m.layers[l];
    w.U8(static_cast<uint32_t>(l));
    w.U8(static_cast<uint32_t>(L.inputs));
    w.U8(static_cast<uint32_t>(L.outputs));
    w.Bytes(L.biases.data(), L.biases.size());
    w.Bytes(L.weights.data(), L.weights.size());
    w.U16(static_cast<uint32_t>(L.scale));
  }
  for (uint16_t c : m.codes) w.U16(c);
  return w;
}

inline ModelLayer RandomLayer(std::mt19937& rng, int inputs, int outputs, int maxScale) {
  std::uniform_int_distribution<int> byte(-128, 127), scale(1, maxScale);
  ModelLayer L{inputs, outputs, {}, {}, scale(rng)};
  for (int o = 0; o < outputs; ++o) L.biases.push_back(static_cast<int8_t>(byte(rng)));
  for (int i = 0; i < inputs * outputs; ++i) L.weights.push_back(static_cast<int8_t>(byte(rng)));
  return L;
}

// One or two layers (hidden = 0: one), class codes 0..outputs-1.
inline Model RandomModel(std::mt19937& rng, int inputs, int hidden, int outputs, int maxScale) {
  Model m;
  if (hidden > 0) m.layers.push_back(RandomLayer(rng, inputs, hidden, maxScale));
  m.layers.push_back(RandomLayer(rng, hidden > 0 ? hidden : inputs, outputs, maxScale));
  for (int o = 0; o < outputs; ++o) m.codes.push_back(static_cast<uint16_t>(o));
  return m;
}

// Naive integer reference of one layer: scaled sums (32-bit wrapping, then
// / 6 toward zero, then floor of / 32768) and activations.
struct LayerResult {
  std::vector<int32_t> sums, activations;
};

inline int32_t ReferenceActivation(int32_t s) {
  const int64_t a = std::min<int64_t>(std::llabs(s), 511);
  const auto v = static_cast<int32_t>(std::min(499.0, std::trunc(502.0 * std::tanh(3.0 * a / 512.0))));
  return s < 0 ? -v : v;
}

inline LayerResult ReferenceLayer(const ModelLayer& L, const std::vector<int32_t>& in) {
  LayerResult r;
  for (int o = 0; o < L.outputs; ++o) {
    int64_t dot = 0;
    for (int i = 0; i < L.inputs; ++i) dot += int64_t{L.weights[o * L.inputs + i]} * in[i];
    const int64_t wide = (int64_t{L.biases[o]} * 512 + dot) * L.scale;
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(wide));
    const int32_t t = x / 6;  // toward zero
    const auto s = static_cast<int32_t>(std::floor(t / 32768.0));
    r.sums.push_back(s);
    r.activations.push_back(ReferenceActivation(s));
  }
  return r;
}

inline std::vector<LayerResult> ReferenceForward(const Model& m, std::vector<int32_t> in) {
  std::vector<LayerResult> out;
  for (const ModelLayer& L : m.layers) {
    out.push_back(ReferenceLayer(L, in));
    in = out.back().activations;
  }
  return out;
}

// The real-number layer the integer pass approximates: the exact scaled
// sum (bias x 512 + weights . input) x scale / 196608 and 502 tanh(3s / 512).
inline std::vector<double> RealSums(const ModelLayer& L, const std::vector<int32_t>& in) {
  std::vector<double> s;
  for (int o = 0; o < L.outputs; ++o) {
    double dot = 0;
    for (int i = 0; i < L.inputs; ++i) dot += static_cast<double>(L.weights[o * L.inputs + i]) * in[i];
    s.push_back((L.biases[o] * 512.0 + dot) * L.scale / 196608.0);
  }
  return s;
}

}  // namespace tvk::nettest
