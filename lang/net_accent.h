// The engine's built-in network, which tells three Cyrillic letters of code
// page 1251 (and their capitals) from the Latin-looking 'u' and 'n': 81
// ink densities of a 9 x 9 grid, 10 hidden units, 6 outputs. Its weights
// are static data of the engine, its rows unpadded (the plain loop).
#pragma once

#include <cstdint>

#include "lang/neural_net.h"
#include "records/chunk.h"

namespace tvk {

inline constexpr int kNetAccentInputs = 81;
inline constexpr int kNetAccentHidden = 10;
inline constexpr int kNetAccentOutputs = 6;
inline constexpr int kNetAccentHiddenScale = 502;
inline constexpr int kNetAccentOutputScale = 1552;
// The code each output stands for; output 5 is none of them.
inline constexpr uint16_t kNetAccentCodes[kNetAccentOutputs] = {232, 237, 239, 'u', 'n', 0};

// A two-layer network in the exact layout (rows of `inputs` bytes, no
// padding) with its activation and sum arrays; bias and weight arrays only
// with withWeights. 0, or -130 when memory runs out (nothing kept).
int NetBuild(int inputs, int hidden, int outputs, NeuralNet** out, bool withWeights);

// The built-in network and its 81-entry input array, built on first use
// over the static weights: 0, or -130 when memory runs out.
int NetAccentBuild(NeuralNet** net, int32_t** inputs);

// An output activation a (-499..499) as a confidence 0..998.
int NetAccentScore(int32_t a);

// Re-scores a chunk whose best reading is one of the Cyrillic letters 200,
// 205, 207, 232, 237, 239 by the built-in network, blending its scores into
// the single-character readings: 0, or -130 when memory runs out.
int NetAccentClassify(Schunk* chunk);

}  // namespace tvk
