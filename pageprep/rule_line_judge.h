// The judgement of the ruling-line test: whether a fragment's ink lies along
// a straight thin line of an orientation, with the fit, the side it was
// fitted to and the line's thickness.
#pragma once

#include <vector>

#include "pageprep/rule_fit.h"

namespace tvk {

struct Fragment;
struct RuleSegment;

// Recognition's limits the judgement reads.
struct RuleJudgeLimits {
  int widthDivisor;    // a line's size word may be at most its width / this
  int shortLineLimit;  // height above which a tall fragment gets a second fit
};

struct RuleJudgement {
  int thickness;  // 0: not a line
  int pass;       // 0 fitted to the largest extremes, 1 to the smallest
  RuleFit fit;
  int origin;  // page coordinate of position 0 along the line
  std::vector<RuleExtreme> extremes;
};

// The extremes across the line (orientation 0: ink rows per column, 1: ink
// columns per row) of the fragment's spans whose coordinate across lies in
// from .. to, one entry per position of its box along the line.
void RuleExtremesFromFragment(const Fragment& fragment, int orientation, int from, int to,
                              std::vector<RuleExtreme>& out);
// Judges the fragment as a line of the orientation within the tolerance
// across it (the page's x tolerance for vertical, y for horizontal lines).
RuleJudgement RuleLineJudge(const Fragment& fragment, int orientation, int tolerance,
                            const RuleJudgeLimits& limits);
// Whether a line lies too near the page's edge to be kept: within a quarter
// inch of the bottom (horizontal) or of the left or right edge (vertical).
bool RuleNearPageEdge(const Fragment& fragment, int orientation, int pageWidth, int pageHeight,
                      int xResolution);
// A new segment along the accepted line from its first to its last
// position, its ends across the line at the middle of the nearest positions
// of about the line's thickness; flags and zone from the fragment. Null when
// memory fails; the caller inserts it.
RuleSegment* RuleSegmentFromJudgement(const Fragment& fragment, int orientation,
                                      const RuleJudgement& judgement);
// For every position the extremes of the nearest position whose thickness
// is within one of the line's (the later one on a tie): the band the line
// covers there.
std::vector<RuleExtreme> RuleBandRanges(const RuleJudgement& judgement);

}  // namespace tvk
