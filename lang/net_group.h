// The group network's position scores: after a forward pass on the accent
// part's features, each output scores the group-row position named by its
// class code; positions the active set does not tell apart are merged and
// the best position chosen.
#pragma once

#include <cstdint>

#include "lang/neural_net.h"
#include "records/chunk.h"

namespace tvk {

inline constexpr int kGroupOfI = 'i';  // the group id of 'i' and its forms

// score[class code i] = NetScoreMap(last-layer sum i); kNetGroupPositions
// entries, unscored positions 0. Class codes are below kNetGroupPositions
// (the reader refuses others).
void NetGroupScores(const NeuralNet& net, uint16_t* score);

// Folds the scores of positions that the active set's position flags (16
// entries) merge into the positions that stand for them; group is the
// chunk's group id.
void NetGroupScoreMerge(uint16_t* score, const uint8_t* flags, int group);

// The first flagged position of 1..15 scoring above all before it (score[0]
// at position 0 first), its score in *best. In the group of 'i' position 12
// answers as position 6 and gives it its score.
int NetGroupBestPosition(uint16_t* score, const uint8_t* flags, int group, int* best);

// Whether the group network re-scores the chunk: it is loaded, the active
// set has group members, and the first counted reading of a group with
// another usable member lies within 300 of the best reading.
int NetGroupApplies(const Schunk* chunk);
// Re-scores the members of the chunk's accent group from its accent part
// and adds the best position's member when no reading matched; answers the
// chunk's best confidence (the readings unchanged when nothing applies).
int NetGroupRescore(Schunk* chunk);

}  // namespace tvk
