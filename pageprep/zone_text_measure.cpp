// Row projection of a zone: inked rows make runs, one per text line.
#include "pageprep/zone_text_measure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "core/regions.h"
#include "pageprep/prep_state.h"

namespace tvk {

namespace {

// The row's bytes first..last as one big-endian word (at most eight).
uint64_t BigEndianBits(const uint8_t* row, int32_t first, int32_t last) {
  uint64_t w = 0;
  for (int32_t b = first; b <= last; ++b) w = w << 8 | row[b];
  return w << (8 * (7 - (last - first)));
}

// The row's black pixels in columns left..right, whole words counted at
// once.
int32_t RowInk(const uint8_t* row, int32_t left, int32_t right) {
  const int32_t first = left >> 3, last = right >> 3;
  const auto head = static_cast<uint8_t>(0xFFu >> (left & 7));
  const auto tail = static_cast<uint8_t>(0xFFu << (7 - (right & 7)));
  if (first == last) return std::popcount(static_cast<uint8_t>(row[first] & head & tail));
  int32_t n = std::popcount(static_cast<uint8_t>(row[first] & head)) +
              std::popcount(static_cast<uint8_t>(row[last] & tail));
  int32_t b = first + 1;
  for (; b + 8 <= last; b += 8) {
    uint64_t w;
    std::memcpy(&w, row + b, sizeof w);
    n += std::popcount(w);
  }
  for (; b < last; ++b) n += std::popcount(row[b]);
  return n;
}

// Adds the lengths of the row's black runs inside columns left..right to
// the tally (runs of 63 or more on 63), a word of 64 columns at a time.
void AddRowRuns(const uint8_t* row, int32_t left, int32_t right, std::array<int32_t, 64>& strokes) {
  const int32_t first = left >> 3, last = right >> 3;
  int32_t run = 0;
  auto end = [&] {
    if (run > 0) ++strokes[static_cast<size_t>(std::min<int32_t>(run, 63))];
    run = 0;
  };
  for (int32_t b = first; b <= last; b += 8) {
    const int32_t chunkLast = std::min(b + 7, last);
    uint64_t w = BigEndianBits(row, b, chunkLast);
    // Columns outside left..right read as white: they end a run as the
    // box's edges do.
    if (b == first) w &= ~uint64_t{0} >> (left & 7);
    if (chunkLast == last) w &= ~uint64_t{0} << (8 * (b + 7 - last) + 7 - (right & 7));
    int32_t bits = 64;
    while (bits > 0) {
      if (w >> 63) {
        const int32_t ones = std::countl_one(w);
        run += ones;
        if (ones >= bits) break;
        w <<= ones, bits -= ones;
      } else {
        end();
        if (w == 0) break;
        const int32_t zeros = std::countl_zero(w);
        w <<= zeros, bits -= zeros;
      }
    }
  }
  end();
}

// A row run: its height and its ink.
struct InkRun {
  int32_t height;
  int64_t ink;
};

// The height of the run that holds the middle of the ink, runs taken by
// height: specks above or below a line weigh their few pixels, not a vote
// each, so a one-line zone with dust keeps its line's height.
int32_t InkMedianHeight(std::vector<InkRun> runs) {
  std::sort(runs.begin(), runs.end(), [](const InkRun& a, const InkRun& b) { return a.height < b.height; });
  int64_t total = 0;
  for (const InkRun& r : runs) total += r.ink;
  int64_t seen = 0;
  for (const InkRun& r : runs)
    if ((seen += r.ink) * 2 >= total) return r.height;
  return runs.back().height;
}

}  // namespace

bool ZoneTextMeasure(const PrepPageImage& page, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     ZoneTextMeasures* out) {
  if (!page.bits || page.inParts) return false;
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, page.width - 1), bottom = std::min(bottom, page.rows - 1);
  if (left > right || top > bottom) return false;
  std::vector<InkRun> runs;
  std::array<int32_t, 64> strokes{};
  int32_t start = -1;
  int64_t ink = 0;
  for (int32_t y = top; y <= bottom + 1; ++y) {
    int32_t rowInk = 0;
    if (y <= bottom) {
      const uint8_t* row = page.bits + static_cast<size_t>(y) * static_cast<size_t>(page.bytesPerRow);
      rowInk = RowInk(row, left, right);
      // The runs of every eighth inked row sample the stroke.
      if (rowInk > 0 && (y & 7) == 0) AddRowRuns(row, left, right, strokes);
    }
    if (rowInk > 0 && start < 0) start = y;
    ink += rowInk;
    if (rowInk == 0 && start >= 0) runs.push_back({y - start, ink}), start = -1, ink = 0;
  }
  if (runs.empty()) return false;
  const int32_t height = InkMedianHeight(runs);
  int32_t lines = 0;
  for (const InkRun& r : runs)
    if (3 * r.height >= height) ++lines;
  out->lineHeight = height;
  out->lines = std::max(lines, 1);
  out->stroke = static_cast<int32_t>(std::max_element(strokes.begin() + 1, strokes.end()) - strokes.begin());
  return true;
}

bool ZoneRegionTextStats(int region, int32_t values[5]) {
  PointList outline{};
  if (region < 1 || RegionPropsGet(region, 0, nullptr, &outline) != region) return false;
  ZoneTextMeasures m{};
  if (!ZoneTextMeasure(PrepPage(), outline.box.left, outline.box.top, outline.box.right, outline.box.bottom,
                       &m))
    return false;
  values[0] = m.lineHeight, values[1] = m.lines, values[2] = m.stroke, values[3] = 0, values[4] = 0;
  return true;
}

}  // namespace tvk
