// The page's ruling-line segments: the horizontal and the vertical list
// that line tests and the block decomposition fill, with collinear pieces
// joined as they are inserted.
#pragma once

#include <cstdint>

namespace tvk {

struct Fragment;

// One ruling-line segment: its ends (x1, y1) and (x2, y2) (x1 <= x2 for a
// horizontal segment, y1 <= y2 for a vertical one once joined), the
// thickness of one stroke, the gap between the strokes of a double or
// triple line (0 for a single line), the flags of the fragment it came from
// (kRuleCrossing, kRuleTriple; kRuleNotText and kRuleUsed of recognition),
// its orientation (0 horizontal, 1 vertical) and zone id.
struct RuleSegment {
  RuleSegment* next;
  int16_t x1, y1, x2, y2;
  int16_t thickness;
  int16_t gap;
  uint16_t flags;
  int16_t orientation;
  int16_t zoneId;
};
inline constexpr uint16_t kRuleNotText = 2;
inline constexpr uint16_t kRuleTriple = 0x200;
inline constexpr uint16_t kRuleUsed = 0x1000;
// The fragment crossed a text line: its segment marks the ruling boxes.
inline constexpr uint16_t kRuleCrossing = 0x1000;

// The width across the line of all its strokes and gaps.
int RuleSegmentWidth(const RuleSegment& segment);

// Frees both lists and takes the join tolerances (resolution / 40) and the
// short-piece limit (y resolution / 90) from recognition's resolution.
void RulesSetThresholds();
void RuleSegmentsFree();
int RuleSegmentCountH();
int RuleSegmentCountV();
// The heads of the two lists (null for none); walk on by next.
RuleSegment* RuleSegmentFirstH();
RuleSegment* RuleSegmentFirstV();
// The tolerances in force: x and y resolution / 40, y resolution / 90.
int RuleToleranceX();
int RuleToleranceY();
int RuleShortPieceLimit();

// Inserts a segment made with the engine allocator into the list of its
// orientation, joining the segments it continues or lies along; the list
// owns it from then on.
void RuleSegmentInsert(RuleSegment* segment);
// A new zeroed segment record; null when memory fails.
RuleSegment* RuleSegmentNew();
// Unlinks and frees one segment of the list of its orientation.
void RuleSegmentRemove(RuleSegment* segment);
// A segment from a fragment already judged a line (orientation 0
// horizontal, 1 vertical), inserted; the caller keeps and frees the fragment.
void RuleSegmentAdd(const Fragment* fragment, int orientation);

}  // namespace tvk
