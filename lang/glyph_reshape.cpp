// Narrow-glyph normalisation and core crop.
#include "lang/glyph_reshape.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tvk {

namespace {

// Shared state: CharImgMiddleDensity writes it on each call, and CharImgCoreCandidate and
// CharImgCoreCrop read it straight afterwards, so calls from several threads would mix their
// densities.
double g_middleDensity;

// Rows whose longest run exceeds this are bars.
int BarRunLimit(int w) { return w / 2 - w / 16; }

}  // namespace

void CharImgNarrowNormalize(CharLabelImage* image) {
  const int w = image->width, h = image->height;
  std::vector<int> first(h, -1), longest(h, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = image->pixels + static_cast<size_t>(y) * w;
    int run = 0;
    for (int x = 0; x < w; ++x) {
      if (row[x]) {
        if (first[y] < 0) first[y] = x;
        longest[y] = std::max(longest[y], ++run);
      } else {
        run = 0;
      }
    }
  }
  // Slant from the first-ink columns of rows 10 apart.
  int c = 0, s = 0;
  // Pairs more than one column apart are ignored as shape rather than slant, so abs(s) never
  // exceeds c.
  for (int y = 0; y + 10 < h; ++y) {
    const int d = first[y] - first[y + 10];
    if (d >= -1 && d <= 1) {
      ++c;
      s += d;
    }
  }
  int rowsPerStep = h, shift = 0;
  if (s != 0) {
    // At least 11, because abs(s) <= c, so the division below cannot be by zero. With h = 50, c =
    // 40 and s = 20 this gives 22 rows per step and a shift of 2, accepted only from width 32 up.
    rowsPerStep = 11 * c / std::abs(s);
    shift = h / rowsPerStep;
    if (shift * 16 > w) {
      rowsPerStep = h;
      shift = 0;
    }
  }
  int bars = 0;
  for (int y = 0; y < h; ++y) bars += longest[y] > BarRunLimit(w);
  // Bars get special treatment only when they make up at most a third of the rows.
  if (!(bars > 0 && 3 * bars <= h)) bars = 0;
  // Each non-bar row adds h to the accumulator and each dropped row takes q off, so about 60 % of
  // all rows go and bars count towards the kept 40 %. With h = 60 and no bars, q is 100 and the
  // pattern is keep, drop, keep, drop, drop.
  const int q = (h - bars) * 100 / 60;

  const int outWidth = w - shift;
  // A positive s means the left edge moves left going down, so the window starts at the right and
  // steps left.
  int offset = s > 0 ? shift : 0;
  const int step = s > 0 ? -1 : 1;
  int kept = 0, a = h;
  for (int y = 0; y < h; ++y) {
    bool keep;
    if (bars > 0 && longest[y] > BarRunLimit(w)) {
      keep = true;
    } else {
      keep = a < q;
      if (!keep) a -= q;
      a += h;
    }
    if (keep) {
      const uint8_t* src = image->pixels + static_cast<size_t>(y) * w + offset;
      // Packing in place works because kept <= y and outWidth <= w: a write never reaches a row
      // still to be read.
      std::copy(src, src + outWidth, image->pixels + static_cast<size_t>(kept) * outWidth);
      ++kept;
    }
    // The clamp keeps offset + outWidth within w.
    if ((y + 1) % (rowsPerStep + 1) == 0) offset = std::clamp(offset + step, 0, shift);
  }
  image->width = static_cast<uint16_t>(outWidth);
  image->height = static_cast<uint16_t>(kept);
}

int CharImgMiddleDensity(const CharLabelImage* image) {
  const int w = image->width, h = image->height;
  // For h = 30 these are rows 4 to 25; below 7 rows nothing is trimmed.
  const int y0 = h / 7, y1 = h - h / 7;  // rows y0 .. y1 - 1
  const int area = (y1 - y0) * w;
  const int ink = area > 0 ? static_cast<int>(CharImgCountInk(image->pixels + static_cast<size_t>(y0) * w,
                                                              static_cast<size_t>(area)))
                           : 0;
  g_middleDensity = area > 0 ? static_cast<double>(ink) / area : 0.0;
  return area > 0 ? ink : 0;
}

double CharImgLastMiddleDensity() { return g_middleDensity; }

namespace {

// Structuring-element size along one axis of length n.
int CoreReach(int n, double density) {
  // Length 23 gives 2, 24 gives 3 and 60 gives 6; a density of 0.85 adds 2 more.
  int r = n / 6 < 4 ? 2 : (n / 6) / 2 + 1;
  if (density > 0.7) ++r;
  if (density > 0.8) ++r;
  return r;
}

}  // namespace

bool CharImgCoreCandidate(const CharLabelImage* image) {
  const int w = image->width, h = image->height;
  // A glyph rejected here leaves the stored density of an earlier call in place.
  if (w < 12 || w > 100 || h < 12 || h > 100 || h > 4 * w || w > 4 * h) return false;
  CharImgMiddleDensity(image);
  return g_middleDensity > 0.6;
}

int CharImgCoreCrop(CharLabelImage* image) {
  if (!CharImgCoreCandidate(image)) return 0;
  const int w = image->width, h = image->height;
  const double density = g_middleDensity;
  const int rx = CoreReach(w, density), ry = CoreReach(h, density);
  const int hx = rx / 2, hy = ry / 2, r2 = std::max(hx * hx, hy * hy);
  struct Offset {
    int dx, dy;
  };
  std::vector<Offset> disc;
  // An even reach leans left and up: reach 2 spans -1..0. With both reaches 2 the disc has 3
  // offsets, with both 3 it is a plus of 5.
  for (int dy = -hy; dy < ry - hy; ++dy)
    for (int dx = -hx; dx < rx - hx; ++dx)
      if (dx * dx + dy * dy <= r2) disc.push_back({dx, dy});

  const uint8_t* px = image->pixels;
  // The core goes to its own buffer because later pixels still test their original neighbours, and
  // a return of 0 must leave the image unchanged.
  std::vector<uint8_t> core(static_cast<size_t>(w) * h, 0);
  std::vector<int> rowCount(h, 0), columnCount(w, 0);
  int ink = 0, corePixels = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!px[y * w + x]) continue;
      ++ink;
      bool inside = true;
      for (const Offset& o : disc) {
        const int u = x + o.dx, v = y + o.dy;
        // Positions outside the image count as blank, so ink at the border is stripped too.
        if (u < 0 || u >= w || v < 0 || v >= h || !px[v * w + u]) {
          inside = false;
          break;
        }
      }
      if (!inside) continue;
      core[y * w + x] = px[y * w + x];
      ++corePixels;
      ++rowCount[y];
      ++columnCount[x];
    }
  }
  if (ink == 0 || static_cast<double>(corePixels) / ink < 0.333) return 0;
  auto firstOver = [](const std::vector<int>& v) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] > 2) return static_cast<int>(i);
    return -1;
  };
  auto lastOver = [](const std::vector<int>& v) {
    for (size_t i = v.size(); i-- > 0;)
      if (v[i] > 2) return static_cast<int>(i);
    return -1;
  };
  const int y0 = firstOver(rowCount), y1 = lastOver(rowCount);
  const int x0 = firstOver(columnCount), x1 = lastOver(columnCount);
  if (y0 < 0 || x0 < 0) return 0;
  const int nw = x1 - x0 + 1, nh = y1 - y0 + 1;
  for (int y = 0; y < nh; ++y)
    std::copy(core.begin() + (y + y0) * w + x0, core.begin() + (y + y0) * w + x0 + nw,
              image->pixels + static_cast<size_t>(y) * nw);
  image->width = static_cast<uint16_t>(nw);
  image->height = static_cast<uint16_t>(nh);
  return 1;
}

}  // namespace tvk
