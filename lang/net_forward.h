// Fixed-point evaluation of the shape file's networks: signed-byte weights
// times 32-bit inputs, one scale per layer, a tanh-shaped activation table,
// and the mapping of a last-layer sum to a confidence 0..1000. Loaded
// networks lie in the padded row layout and may go through the imaging
// library's matrix-vector product (its MMX path); the plain loop is the
// portable path and serves any row stride. Both give the same sums.
#pragma once

#include <array>
#include <cstdint>

#include "lang/neural_net.h"

namespace tvk {

inline constexpr int kNetActivationEntries = 512;
inline constexpr int kNetActivationMax = 499;
inline constexpr int kNetScoreMax = 1000;

// Entry i = trunc(502 tanh(3i / 512)), capped at 499; monotone.
const std::array<int16_t, kNetActivationEntries>& NetActivationTable();

// The activation of a scaled sum s: the table entry min(|s|, 511), signed
// like s, so every activation lies in -499..499.
int32_t NetActivation(int32_t s);

// sums[r] = row r of `rows` weight rows (stride bytes apart) times the
// first `columns` inputs, in wrapping 32-bit arithmetic.
void NetMatVecPlain(const int8_t* weights, int32_t stride, const int32_t* input, int32_t* sums, int32_t rows,
                    int32_t columns);

// One layer on `input` (inputCount entries): fills its sums and activations.
// allowMmx lets a padded layer go through the matrix-vector product's MMX
// path; inputs beyond 16 bits always take the plain loop, so the paths agree.
int NetLayerEval(const int32_t* input, NetLayer* layer, bool allowMmx);

// Every layer in turn, each on the previous layer's activations: 0, or -100
// when a layer's input count differs from the previous layer's output count.
int NetForward(const int32_t* input, NeuralNet* net, bool allowMmx);

// A last-layer sum as a confidence 0..1000 (piecewise linear, truncating).
int NetScoreMap(int32_t x);

}  // namespace tvk
