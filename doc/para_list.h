// The paragraph list of a zone: one node per paragraph start, each with
// candidate readings that grow line by line. After every line a weighted
// vote over the paragraph tests breaks the candidate, continues it, or,
// when uncertain, forks it into one copy that breaks and one that goes on.
#pragma once

#include "doc/para_nodes.h"

namespace tvk {

inline constexpr int16_t kVoteNoBreak = -3;
inline constexpr int16_t kVoteBreak = -4;

// -3 below 200, the sum itself below 500, -4 from 500 on.
int ParaVoteClass(int sum);
void ParaListBuild(DocZone* zone);
void ParaCandStep(ParaCand* cand);
void ParaCandExtend(ParaCand* cand);
// A copy inserted after cand, extended by a line when one follows; null
// when memory fails.
ParaCand* ParaCandFork(ParaCand* cand);
void ParaCandClose(ParaCand* cand);
void ParaEvidenceVote(ParaCand* cand);
// 1 justified, 2 ragged, 65534 undecided.
int ParaGuessJrule(const ParaCand* cand);
// The candidate's vote for its own rule.
int ParaCandVote(const ParaCand* cand);
// Vote 1 when the rule (or, undecided, mode) is 1, else vote 2.
int ParaCandVoteForMode(const ParaCand* cand, int mode);
// The candidate's last line.
inline DocLine* CandLast(const ParaCand* cand) { return cand->current; }

}  // namespace tvk
