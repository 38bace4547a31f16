// Candidate cuts of a word for the chunking evaluator: the word edges and
// the boundaries between neighbouring chunks, straight across a gap or bent
// along the facing edges of touching chunks; and the per-row ink edges of a
// chunk that the bent paths follow.
#pragma once

#include <vector>

#include "recog/chunk_evaluator.h"

namespace tvk {

// Strength of a word edge cut.
inline constexpr int kCutEdgeStrength = 1000;
// Base strength of a chunk boundary before its clearance is added.
inline constexpr int kCutBoundaryBase = 850;

// Per row of the chunk's box, the leftmost (rightmost) ink column of its
// member fragments (page columns clamped into the box), -1 for an empty
// row; fragments with status bit 2 are skipped.
std::vector<int> ChunkLeftProfile(const Schunk& chunk);
std::vector<int> ChunkRightProfile(const Schunk& chunk);

// A word edge cut at the image column: strength 1000, no path, source chunk
// 0 at column 0, else -1.
SegCut CutBoundary(int column);

// The cut between neighbouring chunks L and R (modes 0..2). A gap gives a
// straight path in its middle, touching or overlapping chunks a path bent
// along their facing edges; the strength is 850 plus up to 100 for the
// clearance, plus 50 when either side reads above 700. False, with nothing
// allocated, when mode 2 refuses the pair (R reaching in under L) or memory
// fails. The path is owned by the cut.
bool CutBetween(const Schunk& left, const Schunk& right, SegCut* out, int mode, const EvalCtx& ctx);

}  // namespace tvk
