// The networks' forward pass (padded layout, matrix product's MMX path) on
// a feature network of 91 inputs, 32 hidden units and 18 outputs, against
// a naive reference of the same fixed-point arithmetic: 64-bit dot
// products over unpadded rows and tanh computed per output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "lang/net_forward.h"

namespace {

// Times two evaluations of one random two-layer network. Build draws the layers from a fixed seed
// and stores them twice, as plain vectors for NaiveOutput and as zero-padded blocks for
// NetForward, so both benchmarks work on equal weights and on equal inputs from Features. Set-up
// stays outside the timed loops.
constexpr int kInputs = 91, kHidden = 32, kOutputs = 18;

struct BenchLayer {
  int inputs, outputs;
  std::vector<int8_t> biases, weights;  // unpadded rows
  int scale;
};

// Owns the padded storage of a NeuralNet built from the layers.
struct BenchNet {
  std::vector<BenchLayer> layers;
  tvk::NeuralNet net{};
  // Freed by the destructor, so pass a BenchNet by reference: a copy would free the same blocks
  // again.
  std::vector<void*> blocks;
  ~BenchNet() {
    for (void* b : blocks) std::free(b);
  }
  template <typename T>
  T* Block(size_t n) {
    // aligned_alloc needs a size that is a multiple of the alignment.
    const size_t bytes = (n * sizeof(T) + 7) / 8 * 8;
    void* p = std::aligned_alloc(8, bytes);
    std::memset(p, 0, bytes);
    blocks.push_back(p);
    return static_cast<T*>(p);
  }
};

void Build(BenchNet& b) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> byte(-128, 127);
  for (auto [in, out, scale] : {std::tuple{kInputs, kHidden, 400}, std::tuple{kHidden, kOutputs, 900}}) {
    BenchLayer L{in, out, {}, {}, scale};
    for (int i = 0; i < out; ++i) L.biases.push_back(static_cast<int8_t>(byte(rng)));
    for (int i = 0; i < in * out; ++i) L.weights.push_back(static_cast<int8_t>(byte(rng)));
    b.layers.push_back(L);
  }
  b.net.layerCount = 2;
  b.net.inputCount = kInputs;
  b.net.outputCount = kOutputs;
  for (size_t l = 0; l < b.layers.size(); ++l) {
    const BenchLayer& L = b.layers[l];
    tvk::NetLayer& n = b.net.layers[l];
    n.inputCount = L.inputs;
    n.outputCount = L.outputs;
    // 91 inputs give a stride of 96, while 32 stay 32. The added columns remain zero and add
    // nothing to a dot product.
    n.rowStride = (L.inputs + 7) / 8 * 8;
    n.padded = true;
    n.scale = L.scale;
    // The 18 outputs take 24 slots, so the last six rows are zero.
    const size_t outs = (L.outputs + 7) / 8 * 8;
    n.activations = b.Block<int32_t>(outs);
    n.sums = b.Block<int32_t>(outs);
    n.biases = b.Block<int8_t>(outs);
    n.weights = b.Block<int8_t>(outs * n.rowStride);
    std::memcpy(n.biases, L.biases.data(), L.outputs);
    for (int r = 0; r < L.outputs; ++r)
      std::memcpy(n.weights + r * n.rowStride, L.weights.data() + r * L.inputs, L.inputs);
  }
  // Points into a block of the second layer and is valid only while b lives.
  b.net.output = b.net.layers[1].activations;
}

std::vector<int32_t> Features() {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> v(0, 510);
  // 91 inputs padded to the first layer's stride of 96; NaiveOutput reads only the first 91.
  std::vector<int32_t> x(96);
  for (int32_t& e : x) e = v(rng);
  return x;
}

int32_t NaiveOutput(const std::vector<BenchLayer>& layers, std::vector<int32_t> in) {
  for (const BenchLayer& L : layers) {
    std::vector<int32_t> out(L.outputs);
    for (int o = 0; o < L.outputs; ++o) {
      int64_t dot = 0;
      for (int i = 0; i < L.inputs; ++i) dot += int64_t{L.weights[o * L.inputs + i]} * in[i];
      // Keeps the low 32 bits. The first layer can reach (65536 + 91 * 128 * 510) * 400 =
      // 2402406400 in magnitude, beyond int32_t, and then wraps.
      const auto x = static_cast<int32_t>(static_cast<uint32_t>((L.biases[o] * 512 + dot) * L.scale));
      // Division by 6 truncates towards zero, but the floor rounds down: x = 6 gives 0, while x =
      // -6 gives -1 and ends as output -2.
      const auto s = static_cast<int32_t>(std::floor((x / 6) / 32768.0));
      // At the cap of 511 the curve gives 499, so outputs stay within -499 to 499.
      const double a = std::min(std::abs(s), 511);
      const int32_t v = static_cast<int32_t>(std::min(499.0, std::trunc(502.0 * std::tanh(3.0 * a / 512.0))));
      out[o] = s < 0 ? -v : v;
    }
    in = out;
  }
  return in[0];
}

void BM_NetForward(benchmark::State& state) {
  BenchNet b;
  Build(b);
  const std::vector<int32_t> x = Features();
  for (auto _ : state) {
    tvk::NetForward(x.data(), &b.net, true);
    benchmark::DoNotOptimize(b.net.output[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetForward)->Name("net_forward_91x32x18/tarvisk");

void BM_NetForwardNaive(benchmark::State& state) {
  BenchNet b;
  Build(b);
  const std::vector<int32_t> x = Features();
  for (auto _ : state) benchmark::DoNotOptimize(NaiveOutput(b.layers, x));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetForwardNaive)->Name("net_forward_91x32x18/naive");

}  // namespace
