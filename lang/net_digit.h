// The digit network's decision: after a forward pass on a digit chunk's
// features, the best-scoring output replaces the first reading only when
// it is clearly ahead.
#pragma once

#include "lang/neural_net.h"
#include "records/chunk.h"

namespace tvk {

struct NetDigitPick {
  int index;     // the best output (the first among equals; 0 when none scores)
  int best;      // its NetScoreMap score
  int runnerUp;  // the best score of the other outputs
};

NetDigitPick NetDigitBest(const NeuralNet& net);

// Whether the pick's class code replaces a first reading of character
// `first`: the code is present and differs, scores 300 or more and leads
// the runner-up by 200 (300 when the first reading is '7').
bool NetDigitDecides(const NeuralNet& net, const NetDigitPick& pick, int first);

// Whether the digit network re-scores the chunk: it is loaded, the best
// reading is one digit at 700 or less, and no later reading begins with a
// character of kExtraNoDigitNet.
int NetDigitApplies(const Schunk* chunk);
// Runs the digit network on the chunk's label image; when its pick
// decides, that code's reading (added when missing) takes the best
// confidence plus 2. Answers the chunk's best confidence.
int NetDigitRescore(Schunk* chunk);

}  // namespace tvk
