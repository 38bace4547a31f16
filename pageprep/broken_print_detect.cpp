// The broken-print test on the page image: it samples the inkiest one-inch
// tiles of the page and counts how many of them hold many fragments (pieces
// under 1/30 inch either way) that closing joins to other ink, as the pieces
// of broken strokes are joined; a fragment that stays alone when closed is a
// speck, not a piece of a stroke. A tile with large components (rules,
// pictures) or made mostly of fragments (noise, screens) stops the test.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "pageprep/broken_print.h"
#include "pageprep/ink_count.h"
#include "raster/morph.h"
#include "raster/rast_image.h"
#include "raster/raster_start.h"

namespace tvk {
namespace {

constexpr int32_t kTileGranule = 64;
constexpr int kMaxTiles = 10;
constexpr uint64_t kInkiestPercent = 20;
constexpr RastMargins kTileFrame{32, 32, 32, 32};
// A tile is broken when closing joins fragments making up more than a
// percentage of its components. From 251 dpi (closing by 5 x 5 and more)
// clean text stays under 10 (dots, punctuation) and thin print whose strokes
// broke reaches 15 to 33: the bar is 15. Below, where the 3 x 3 closing
// joins the dots and marks of clean text up to 19, the bar is 20.
constexpr int64_t kJoinedPercentFine = 15, kJoinedPercentCoarse = 20;
constexpr int32_t kFineDpi = 251;

struct Tile {
  int32_t x, y;
  uint64_t ink;
};

// A component's box and pixel count.
struct Component {
  int32_t left, top, right, bottom;
  int64_t pixels;
  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
};

int32_t RoundUp(int32_t v, int32_t g) { return (v + g - 1) / g * g; }

// A black run of a tile row and the run it is joined to (union-find).
struct Run {
  int32_t y, x0, x1;  // columns x0 .. x1
  size_t parent;
};

size_t Root(std::vector<Run>& runs, size_t i) {
  while (runs[i].parent != i) i = runs[i].parent = runs[runs[i].parent].parent;
  return i;
}

// The black runs of one row of a tile.
void RowRuns(const RastImage* tile, int32_t y, std::vector<Run>& runs) {
  const uint8_t* row = RastImageStart(tile, y);
  auto black = [&](int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
  for (int32_t x = 0; x < tile->width;) {
    if (!row[x >> 3] && (x & 7) == 0) {
      x += 8;
      continue;
    }
    if (!black(x)) {
      ++x;
      continue;
    }
    const int32_t x0 = x;
    while (x < tile->width && black(x)) ++x;
    runs.push_back({y, x0, x - 1, runs.size()});
  }
}

// The 8-connected components of a tile's image rows, from its runs: a run
// joins each run of the row above that it touches, diagonals included.
std::vector<Component> Components(const RastImage* tile) {
  std::vector<Run> runs;
  size_t above = 0, aboveEnd = 0;
  for (int32_t y = 0; y < tile->height; ++y) {
    const size_t first = runs.size();
    RowRuns(tile, y, runs);
    for (size_t i = first, j = above; i < runs.size(); ++i) {
      while (j < aboveEnd && runs[j].x1 < runs[i].x0 - 1) ++j;
      for (size_t k = j; k < aboveEnd && runs[k].x0 <= runs[i].x1 + 1; ++k) {
        const size_t a = Root(runs, i), b = Root(runs, k);
        if (a != b) runs[std::max(a, b)].parent = std::min(a, b);
      }
    }
    above = first, aboveEnd = runs.size();
  }
  std::vector<Component> out;
  std::vector<size_t> index(runs.size(), SIZE_MAX);
  for (size_t i = 0; i < runs.size(); ++i) {
    const size_t r = Root(runs, i);
    const Run& run = runs[i];
    if (index[r] == SIZE_MAX) {
      index[r] = out.size();
      out.push_back({run.x0, run.y, run.x1, run.y, 0});
    }
    Component& c = out[index[r]];
    c.left = std::min(c.left, run.x0), c.right = std::max(c.right, run.x1);
    c.top = std::min(c.top, run.y), c.bottom = std::max(c.bottom, run.y);
    c.pixels += run.x1 - run.x0 + 1;
  }
  return out;
}

uint64_t TileInk(const PrepPageImage& page, const Tile& t, int32_t tw, int32_t th) {
  uint64_t ink = 0;
  for (int32_t y = t.y; y < t.y + th; ++y) {
    const uint8_t* row = page.bits + static_cast<size_t>(y) * page.bytesPerRow;
    ink += InkCount(row + t.x / 8, static_cast<size_t>(tw / 8));
  }
  return ink;
}

Strel* ClosingElement(int32_t xDpi, int32_t yDpi) {
  const int32_t low = std::min(xDpi, yDpi);
  return StrelGetStd(low >= 351 ? 4 : low >= kFineDpi ? 3 : low >= 151 ? 1 : 0);
}

// The grid's start and tile count on one axis.
void GridAxis(int32_t size, int32_t tile, int32_t* start, int32_t* count) {
  *start = size > 3 * tile ? tile : kTileGranule;
  *count = std::max(0, (size - 2 * *start) / tile);
}

enum class TileVerdict { kStop, kWhole, kBroken };

// Components under 1/30 inch in both directions: the pieces broken strokes
// leave, dots and specks.
int64_t Fragments(const std::vector<Component>& cs, const PrepPageImage& page) {
  return std::count_if(cs.begin(), cs.end(), [&](const Component& c) {
    return c.Width() < page.xResolution / 30 && c.Height() < page.yResolution / 30;
  });
}

TileVerdict TileJudge(const PrepPageImage& page, const Tile& t, int32_t tw, int32_t th, Strel* element) {
  RastImage* tile = RastCreate(tw, th, kTileFrame);
  RastImage* closed = RastCreate(tw, th, kTileFrame);
  TileVerdict v = TileVerdict::kStop;
  if (tile && closed) {
    for (int32_t y = 0; y < th; ++y)
      std::memcpy(RastImageStart(tile, y),
                  page.bits + static_cast<size_t>(t.y + y) * page.bytesPerRow + t.x / 8,
                  static_cast<size_t>(tw / 8));
    const std::vector<Component> before = Components(tile);
    const bool large = std::any_of(before.begin(), before.end(), [&](const Component& c) {
      return c.Width() > page.xResolution / 4 || c.Height() > page.yResolution / 4;
    });
    const int64_t fragments = Fragments(before, page);
    // A tile of more fragments than anything else is noise or a screened
    // picture, not print.
    const bool print = 2 * fragments <= static_cast<int64_t>(before.size());
    if (!large && print && MorphClose(tile, closed, element) == 0) {
      const int64_t joined = fragments - Fragments(Components(closed), page);
      const int64_t bar = std::min(page.xResolution, page.yResolution) >= kFineDpi ? kJoinedPercentFine
                                                                                   : kJoinedPercentCoarse;
      v = 100 * joined > bar * static_cast<int64_t>(before.size()) ? TileVerdict::kBroken
                                                                   : TileVerdict::kWhole;
    }
  }
  RastFree(&tile);
  RastFree(&closed);
  return v;
}

}  // namespace

int BrokenPrintTest(const PrepPageImage& page) {
  const int32_t tw = RoundUp(page.xResolution, kTileGranule), th = RoundUp(page.yResolution, kTileGranule);
  int32_t x0 = 0, y0 = 0, nx = 0, ny = 0;
  GridAxis(page.width, tw, &x0, &nx);
  GridAxis(page.rows, th, &y0, &ny);
  if (nx * ny < 2) return 0;
  std::vector<Tile> tiles;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      Tile t{x0 + i * tw, y0 + j * th, 0};
      t.ink = TileInk(page, t, tw, th);
      tiles.push_back(t);
    }
  std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) { return a.ink > b.ink; });
  const auto inked = std::find_if(tiles.begin(), tiles.end(), [](const Tile& t) { return t.ink == 0; });
  tiles.resize(std::min<size_t>(kMaxTiles, static_cast<size_t>(inked - tiles.begin())));
  if (tiles.empty() || 100 * tiles[0].ink > kInkiestPercent * static_cast<uint64_t>(tw) * th) return 0;
  if (RasterElementsEnsure() != 0) return 0;
  Strel* element = ClosingElement(page.xResolution, page.yResolution);
  size_t broken = 0;
  for (const Tile& t : tiles) {
    const TileVerdict v = TileJudge(page, t, tw, th, element);
    if (v == TileVerdict::kStop) return 0;
    broken += v == TileVerdict::kBroken;
  }
  return 2 * broken > tiles.size() ? 1 : 0;
}

}  // namespace tvk
