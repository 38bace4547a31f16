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

// ---- Path cuts through wide chunks: a dynamic programme over a band of
// image columns finds the cheapest top-to-bottom paths, where crossing ink
// costs much and squeezing between close strokes is rewarded.

// Per band column the cut mark of the column profiles: > 0 preferred,
// kCutMarkDiscouraged, kCutMarkForbidden, 0 neutral.
inline constexpr int kCutMarkDiscouraged = -1;
inline constexpr int kCutMarkForbidden = -2;

// Dynamic-programme state over one band: costs and drifts of the previous
// and current rows, the move taken at every band pixel (-1, 0, +1: the
// predecessor's column offset) and per-column flags (kDpStartUsed,
// kDpCovered).
struct DpState {
  int first = 0, width = 0, rows = 0, margin = 0;
  std::vector<int> cost, previousCost, drift, previousDrift;
  std::vector<int8_t> moves;
  std::vector<uint8_t> flags;
};
enum DpColumnBits : uint8_t { kDpStartUsed = 1, kDpCovered = 2 };

// Per column of a band of the label image: the first and last ink rows
// and the ink count, -1 where the column has no ink; smoothed.
struct ColumnProfiles {
  std::vector<int> top, bottom, ink;
};
ColumnProfiles ColumnProfilesOf(const CharLabelImage& image, int from, int to);
// Window 3: each value of 0 or more becomes the rounded mean of the
// positive values around it (0 when there are none).
void ProfileSmooth(std::vector<int>* profile);
// p[x - 3] - 2p[x] + p[x + 3] where the profile turns at x and is known
// over the window of 7; 0 elsewhere.
std::vector<int> ProfileCurvature(const std::vector<int>& profile);
// Cut marks of the band from..to of a chunk's box: preferred columns
// where ink, bottom and top all curve towards a junction (the strongest
// of each run, none near the band's ends or in a chunk taller than wide),
// discouraged columns where a profile curves the other way (unless the
// text is slanted, or beside a step of the top down to a lower letter).
std::vector<int> CutColumnsMark(const EvalCtx& ctx, int from, int to, const Box& box);

// The number (from 1) of the lowest image row with ink in columns
// from..to; 1 when there is none.
int LastInkRow(const CharLabelImage& image, int from, int to);
// The highest cost a path over rows rows may have (factor 0.35 for cut
// generation), by the print classes and stroke width.
int PathCostLimit(int rows, const EvalCtx& ctx, double factor);
// Runs the programme over image columns first..last (the margin columns at
// both ends are never chosen) and the top rows rows; marks holds one cut
// mark per band column. False when the band is too narrow.
bool DpRun(const EvalCtx& ctx, int first, int last, int rows, int margin, int half,
           const std::vector<int>& marks, DpState* state);
// The cheapest remaining path: its cost and one band column per counted
// row. Columns within exclusion of its end become covered. False when no
// column is left.
bool PathBest(DpState* state, int exclusion, int* cost, std::vector<int>* path);

// Measures a cut: ink and crossings along its path and the white corridor
// around it (searched up to reach columns either side); word edges keep
// their column.
void CutMeasure(SegCut* cut, int reach, const EvalCtx& ctx);
// Sorts count cuts from first by column and merges neighbours that pass
// through the same ink with no ink between them (the stronger stays).
// Answers the new count.
int CutsSortMerge(int first, int count, EvalCtx* ctx);
// Path cuts through one wide chunk (page box), appended to the context's
// cuts while the capacity allows; half is half the widest single
// character, and the columns of the last insideCount cuts are not cut
// again. Answers the number added, -1 when memory fails.
int CutsInChunk(const Box& box, int half, int insideCount, EvalCtx* ctx);
// Cuts between the large fragments of a chunk of at most three that stand
// side by side and each read plausibly alone; answers the number added.
int CutsInsideChunk(const Schunk& chunk, EvalCtx* ctx);
// Fills the context's cut array: word edges, chunk boundaries and path
// cuts through wide doubtful chunks, measured, sorted and merged. True when
// any inner cut exists. The context needs its label image.
bool CutGenerate(EvalCtx* ctx);

}  // namespace tvk
