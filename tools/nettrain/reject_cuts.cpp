// Reject samples of the network trainer: merged and partial glyph cuts.
#include "tools/nettrain/reject_cuts.h"

#include <algorithm>

namespace tvkglyph {

// The result is the box around both cuts, so a gap between them stays zero: a at left 10, 5 wide,
// and b at left 17, 4 wide, give left 10 and width 21 - 10 = 11. The merged cut keeps a's glyph
// index. The two member counts together must not exceed kMaxMembers, since b's shifted labels have
// to fit a byte; WriteRejects checks this before it calls.
GlyphCut MergedCut(const GlyphCut& a, const GlyphCut& b) {
  GlyphCut m;
  m.glyph = a.glyph;
  m.left = std::min(a.left, b.left);
  m.top = std::min(a.top, b.top);
  m.width = std::max(a.left + a.width, b.left + b.width) - m.left;
  m.height = std::max(a.top + a.height, b.top + b.height) - m.top;
  m.members = a.members + b.members;
  m.labels.assign(static_cast<size_t>(m.width) * m.height, 0);
  const auto paint = [&m](const GlyphCut& c, int offset) {
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (const uint8_t v = c.labels[static_cast<size_t>(y) * c.width + x])
          m.labels[static_cast<size_t>(y + c.top - m.top) * m.width + (x + c.left - m.left)] =
              static_cast<uint8_t>(v + offset);
  };
  paint(a, 0);
  // Painted second, so where the two boxes share an inked pixel b's label wins.
  paint(b, a.members);
  return m;
}

GlyphCut PartCut(const GlyphCut& c, int from, int to) {
  // The bounds start inverted, so any inked pixel replaces them and bottom stays -1 when the
  // columns hold no ink.
  int top = c.height, bottom = -1, left = to, right = from - 1;
  for (int y = 0; y < c.height; ++y)
    for (int x = from; x < to; ++x)
      if (c.labels[static_cast<size_t>(y) * c.width + x]) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  GlyphCut p;
  if (bottom < 0) return p;
  p.glyph = c.glyph;
  p.left = c.left + left;
  p.top = c.top + top;
  p.width = right - left + 1;
  p.height = bottom - top + 1;
  p.labels.assign(static_cast<size_t>(p.width) * p.height, 0);
  // Maps old label to new, 0 meaning not met yet. New numbers follow the order in which the scan
  // by rows meets the members. With 256 entries, every byte value is a valid index.
  uint8_t number[kMaxMembers + 1] = {};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (const uint8_t v = c.labels[static_cast<size_t>(y + top) * c.width + x + left]) {
        if (!number[v]) number[v] = static_cast<uint8_t>(++p.members);
        p.labels[static_cast<size_t>(y) * p.width + x] = number[v];
      }
  return p;
}

bool SplitsAMember(const GlyphCut& c, int at) {
  // A member over columns 2 to 6 cut at 4 gets bit 0 from columns 2 and 3 and bit 1 from 4 to 6,
  // which makes the 3 looked for below.
  std::vector<uint8_t> side(static_cast<size_t>(c.members) + 1, 0);  // bit 0 left of at, bit 1 from at on
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (const uint8_t v = c.labels[static_cast<size_t>(y) * c.width + x])
        if (v <= c.members) side[v] |= x < at ? 1 : 2;
  return std::find(side.begin(), side.end(), 3) != side.end();
}

}  // namespace tvkglyph
