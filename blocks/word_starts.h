// The last pass of the gap finder over each finished line: components that
// overlap horizontally are grouped, each group gets a shape kind, the gaps
// between groups give a word-space threshold, the groups after a wide gap
// are marked as word starts, and the positions where a new segment begins
// (a word start, or the far side of a vertical ruling line in a separated
// region) are recorded in the line's lineMarks and extraMarks.
//
// Role codes (bits 4 to 6 of a component's flags) and the shape kinds
// (bits 0 to 3, set only on a group head whose kind is still 0) of this pass.
// After it, a component's shift holds the right edge of its group in place
// of the deskew shift.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/block_set.h"

namespace tvk {

enum WordRole : int32_t {
  kRoleShortContinues = 1,  // continues the word; its group is short (kind 6)
  kRoleHeadContinues = 2,   // group head that continues the current word
  kRoleWordStart = 4,       // group head that starts a word
  kRoleGroupMember = 5,     // member of the group of the preceding head
};
enum GroupKind : int32_t {
  kGroupShort = 6,       // below a third of the line's extent
  kGroupTallNarrow = 7,  // at least four times taller than wide
  kGroupTall = 8,        // taller than wide
  kGroupWide = 9,        // more than twice wider than tall
};

// Counters of the gaps between groups, -4 .. 94 columns, and the largest
// gap counted (-4 when none).
struct GapCounts {
  static constexpr int32_t kLowest = -4, kHighest = 94;
  int32_t counts[kHighest - kLowest + 1] = {};
  int32_t maxGap = kLowest;
  int32_t& At(int32_t gap) { return counts[gap - kLowest]; }
  int32_t At(int32_t gap) const { return counts[gap - kLowest]; }
};

using LineNode = SpanList::Items::iterator;

// Whether [lo1, hi1] and [lo2, hi2] share at least half of the shorter one.
bool OverlapHalf(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2);
// The kind of a group of h rows and w columns, written only while c's kind
// is 0; third is a third of the line's extent.
void SetShapeKind(SpanObject* c, int32_t h, int32_t w, int32_t third);
// Makes *node the head of the group of the components after it that
// overlap it by half; returns the first component that did not join.
LineNode GroupFrom(LineNode node, LineNode end, int32_t third);
// Roles, shape kinds and group right edges (shift) of the line.
void GroupTouching(Block* block);
// The first node after node whose component is a group head, or end.
LineNode NextGroupHead(LineNode node, LineNode end);
// White columns between a's group and b, less one for each tall narrow one.
int32_t GroupGap(const SpanObject& a, const SpanObject& b);
void GapHistogram(Block* block, GapCounts* gaps);
// Halfway between the usual gap between letters and between words.
int32_t WordGapThreshold(const GapCounts& gaps);
// The first head and every head after a gap wider than the threshold
// start words; the other short heads continue theirs (role 1).
void FindWordStarts(Block* block);
// Bit 7 on the components past an odd number of the vertical ruling lines
// at xs (sorted centre columns); the first component is never marked.
void MarkRuleParity(Block* block, const std::vector<int>& xs);
// lineMarks at every change of bit 7 and every word start, extraMarks at
// the word starts that are not such changes.
void BuildSegmentMarks(Block* block);

}  // namespace tvk
