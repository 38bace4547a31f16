// What the column code measures of a text element: its text lines (first
// and last baseline, pitch, flush edges) and its nearest neighbour on each
// side; and the geometric tests built on them. Lengths in 0.1 mm.
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

class LayElement;
class LayTextElement;
class LayElementStore;
class LayBandColumn;
struct ZoneAccessTable;

// Flush-edge codes of an element's lines.
enum LayFlushCode : int32_t { kLayNotFlush = 0, kLayFlushUndecided = 1, kLayFlush = 2 };

// The pitch field's value for irregular line spacing.
inline constexpr int32_t kLayIrregularPitch = 1;

struct LayLineGeometry {
  bool geometryValid = false;  // the measurement succeeded
  bool measured = false;       // the measurement was attempted
  int32_t firstBaseline = -1, lastBaseline = -1;
  int32_t measuredPitch = -1;
  int32_t rightAlignCode = kLayFlushUndecided, leftAlignCode = kLayFlushUndecided;
  LayElement *above = nullptr, *below = nullptr, *left = nullptr, *right = nullptr;
  bool neighboursValid = false;
};

// The overlap length of two intervals given by their ends in either order.
int32_t IntervalOverlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1);
int32_t HOverlapLength(const LayElement& a, const LayElement& b);
int32_t VOverlapLength(const LayElement& a, const LayElement& b);
// The weighted median (weights may be null): of two, the heavier (the
// second on a tie) with weights, the first without; position -2 for none.
float WeightedMedian(const std::vector<float>& values, const std::vector<float>* weights, int* positionOut);

// Measures the element's text lines from its zone's lines; false when they
// cannot be had (or an earlier attempt failed, or, without force, when
// they were measured already).
bool MeasureTextLines(LayTextElement& e, const ZoneAccessTable* table, bool force);
// The nearest element on each side among the store's areas, text and rules.
void FindNeighbours(LayTextElement& e, const LayElementStore& store);
void ResetNeighbours(LayTextElement& e);

float LinePitch(LayTextElement& e, const ZoneAccessTable* table, bool measure, bool* measuredOut);
float PitchDeviation(LayTextElement& e, float reference, const ZoneAccessTable* table, bool measure);
bool SamePitch(LayTextElement& a, LayTextElement& b, float tolerance, const ZoneAccessTable* table,
               bool measure);

bool VOverlaps(const LayElement& a, const LayElement& b);
bool HOverlaps(const LayElement& a, const LayElement& b);
bool BoxesOverlap(const LayElement& a, const LayElement& b);
bool StackedInColumn(const LayElement& a, const LayElement& b);
bool EdgesAligned(const LayElement& a, const LayElement& b, float tl, float tr);
bool CentredIn(const LayElement& a, const LayElement& b, float tol);
bool OverlapExceeds(const LayElement& a, const LayElement& b, float p);
bool IdInList(const LayTextElement* x, const std::vector<LayTextElement*>& list);
bool ChainAligned(const LayTextElement& a, const LayTextElement& b, const std::vector<LayTextElement*>& list,
                  float tl, float tr, const LayBandColumn* cell);
bool BelongsTogether(LayTextElement& a, LayTextElement* b, int32_t kind, int32_t minLines, float tol, float p,
                     const std::vector<LayTextElement*>& list, bool chain, const LayBandColumn& cell);
bool SameLinePieces(LayBandColumn& cell, LayTextElement& a, LayTextElement& b);
// No text element of the store (other than those of the cell, of the
// except cell, the except element and what overlaps those) covers more
// than tol of the box's height and of its width.
bool BoxIsFree(const LayBandColumn* cell, int32_t left, int32_t right, int32_t top, int32_t bottom, float tol,
               const LayBandColumn* exceptCell, const LayElement* exceptElement);
bool Conflict(LayBandColumn& cell, LayTextElement& a, LayTextElement& b);
// Narrow and touching a side of a page of width w.
bool IsEdgeElement(const LayElement& e, int32_t w);
// Overlapping vertically by more than p of the taller height, with line
// counts within q and widths within r of each other (ratios).
bool ElementsAlike(const LayTextElement& a, const LayTextElement& b, float p, float q, float r);

}  // namespace tvk
