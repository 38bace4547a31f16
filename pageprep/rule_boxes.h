// The page's ruling-line boxes found on its rule masks: one array of
// vertical and one of horizontal rules, in page pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

// One rule: for a horizontal rule y0 = y1 is its row, for a vertical rule
// x0 = x1 its column (inclusive ends).
struct RuleBox {
  RuleBox* link;  // the next box of the same array, null after the last
  int16_t x0, y0, x1, y1;
  int16_t thickness;
  int16_t reserved;  // the second width of a double or dotted rule, 0 as found
  uint16_t flags;
};
// The box is crossed by a ruling-line segment found during recognition.
inline constexpr uint16_t kRuleBoxCrossed = 0x1000;
// The rule is dotted or dashed (drawn with its second width).
inline constexpr uint16_t kRuleBoxDotted = 0x200;

// Frees the array of that orientation and allocates n records chained by
// their links, none filled: 0 (also for n = 0, no array), -1 when memory
// fails.
int RuleBoxesAllocV(int n);
int RuleBoxesAllocH(int n);
void RuleBoxesFreeV();
void RuleBoxesFreeH();
// Both arrays, horizontal then vertical.
void RuleBoxesFree();
// The next record of the array: -1 when it is missing or full, else 0.
int RuleBoxAddH(int x0, int x1, int y, int thickness);
int RuleBoxAddV(int y0, int y1, int x, int thickness);
RuleBox* RuleBoxFirstV();
RuleBox* RuleBoxFirstH();
// The capacity of the vertical array; the filled counts of both.
int RuleBoxCountV();
int RuleBoxFilledV();
int RuleBoxFilledH();
// Turns the filled records of both arrays by a half turn of a width x
// height page.
void RuleBoxesRotate180(int width, int height);
// Marks the first horizontal box each crossing horizontal segment crosses.
void RuleBoxesMarkCrossed(int yResolution);
// The sorted centre columns of the vertical rules crossing row (a + b) / 2.
void RuleVerticalXsInBand(std::vector<int>& out, int a, int b);

}  // namespace tvk
