// Feature vector of a character label image. The direction part works on a
// prepared copy (tiny images enlarged, extreme proportions padded) traced
// with a square-tracing turtle; the depth part on the input image, from the
// outer hulls of its left and right profiles. Floating-point precision
// (single versus double) follows the trained networks' expectations and is
// kept exactly as written.
#include "lang/char_features.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lang/glyph_area_scale.h"

namespace tvk {

namespace {

constexpr uint8_t kVisited = 254;
constexpr int kNoMove = 10;

// A traced contour.
struct FeatContour {
  std::vector<int16_t> x, y;
  int Count() const { return static_cast<int>(x.size()); }
};

// An owned label image that frees itself.
struct TempImage {
  CharLabelImage* image = nullptr;
  ~TempImage() { CharImgFree(&image); }
};

// ---- Preparation -----------------------------------------------------------

// Enlarges images under 3 pixels on a side and pads extreme proportions.
// Returns the image to trace: the input itself or one of the temporaries.
const CharLabelImage* FeatPrepare(const CharLabelImage* image, TempImage& enlarged, TempImage& padded) {
  const CharLabelImage* im = image;
  const int w = im->width, h = im->height;
  if (std::min(w, h) < 3) {
    int k = 2;
    while (std::min(k * w, k * h) < 3) ++k;
    GlyphScaleCtx* ctx = GlyphScaleContext();
    if (!ctx || CharImgNew(&enlarged.image, k * w, k * h) != 0) return nullptr;
    if (GlyphAreaScale(ctx, im, enlarged.image) != 1) return nullptr;
    im = enlarged.image;
  }
  const float r = static_cast<float>(im->width) / static_cast<float>(im->height);
  int nw = im->width, nh = im->height;
  if (r > 1000) nh = static_cast<int>(im->width * 1.25);
  else if (r < 0.0001f) nw = static_cast<int>(im->height * 0.8);
  else return im;
  if (CharImgNew(&padded.image, nw, nh) != 0) return nullptr;
  CharImgPaste(im, padded.image, (nw - im->width) / 2, (nh - im->height) / 2);
  return padded.image;
}

// ---- Contour tracing -------------------------------------------------------

// Lets a pixel below take the value of the pixel above it where the two
// rows meet only diagonally, so that 8-connected strokes trace as one.
void FeatBridgeDiagonals(std::vector<uint8_t>& px, int w, int h) {
  for (int y = 0; y + 1 < h; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * w;
    uint8_t* b = a + w;
    for (int x = 0; x < w; ++x) {
      if (!a[x] || b[x]) continue;
      const bool leftBridge = x > 0 && !a[x - 1] && b[x - 1];
      const bool rightBridge = x + 1 < w && !a[x + 1] && b[x + 1];
      if (leftBridge || rightBridge) b[x] = a[x];
    }
  }
}

// Follows the contour from (sx, sy): left turn on ink, right turn on
// background, marking visited ink.
void FeatContourFollow(std::vector<uint8_t>& px, int w, int h, int sx, int sy, int capacity, FeatContour& c) {
  static constexpr int kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};
  int x = sx, y = sy, dir = 0;
  const int64_t maxSteps = 4LL * capacity;
  for (int64_t step = 0; step < maxSteps; ++step) {
    uint8_t& p = px[static_cast<size_t>(y) * w + x];
    if (p) {
      const int n = c.Count();
      if (n == 0 || c.x[n - 1] != x || c.y[n - 1] != y) {
        c.x.push_back(static_cast<int16_t>(x));
        c.y.push_back(static_cast<int16_t>(y));
        if (c.Count() >= capacity) return;
      }
      p = kVisited;
      dir = (dir + 3) % 4;
    } else {
      dir = (dir + 1) % 4;
    }
    int nx = x + kDx[dir], ny = y + kDy[dir];
    while (nx < 0 || nx >= w || ny < 0 || ny >= h) {
      dir = (dir + 1) % 4;
      nx = x + kDx[dir];
      ny = y + kDy[dir];
    }
    x = nx;
    y = ny;
    if (x == sx && y == sy) {
      const int n = c.Count();
      if ((n == 1 && dir == 0) || (n > 1 && dir != 2)) return;
    }
  }
}

// Traces every contour of the image; false when more than 24 are long
// enough to keep or their points sum to 0.
bool FeatContoursTrace(const CharLabelImage* im, std::vector<FeatContour>& kept, int* total) {
  const int w = im->width, h = im->height;
  std::vector<uint8_t> px(im->pixels, im->pixels + static_cast<size_t>(w) * h);
  FeatBridgeDiagonals(px, w, h);
  const int capacity = std::max(w, 4) * std::max(h, 4);
  const int minPoints = std::max(5, (w + h) / 7);
  *total = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t p = px[static_cast<size_t>(y) * w + x];
      const uint8_t before = x ? px[static_cast<size_t>(y) * w + x - 1] : 0;
      if (!p || p == kVisited || before) continue;
      FeatContour c;
      FeatContourFollow(px, w, h, x, y, capacity, c);
      if (c.Count() <= minPoints) continue;
      if (static_cast<int>(kept.size()) == kFeatMaxContours) return false;
      *total += c.Count();
      kept.push_back(std::move(c));
    }
  }
  return *total > 0;
}

// ---- Direction histogram ---------------------------------------------------

struct CellCursor {
  int column = 0, row = 0;
};

// Cell boundaries {0, trunc(n / 3), trunc(2n / 3)} from a single-precision third.
void CellBounds(int n, int* bounds) {
  const float third = static_cast<float>(n) / 3.0f;
  bounds[0] = 0;
  bounds[1] = static_cast<int>(third * 1.0f);
  bounds[2] = static_cast<int>(third * 2.0f);
}

int CellOf(const int* bounds, int v) {
  int c = 0;
  for (int i = 1; i < 3; ++i)
    if (bounds[i] <= v) c = i;
  return c;
}

// Sign class 0 (negative), 1 (zero), 2 (positive) of a step difference.
int SignClass(int d) { return d < 0 ? 0 : (d == 0 ? 1 : 2); }
// The class a closing step without direction uses: 2 or more right or
// down, below 1 left or up, 1 neither.
int RawClass(int d) { return d >= 2 ? 2 : (d < 1 ? 0 : 1); }

// Moves the cell along a step of classes (tx, ty) starting at (x, y).
void CellFollow(CellCursor& cell, const int* cb, const int* rb, int tx, int ty, int x, int y) {
  if (tx == 2 && cell.column < 2 && x >= cb[cell.column + 1]) ++cell.column;
  else if (tx == 0 && cell.column > 0 && x < cb[cell.column]) --cell.column;
  if (ty == 2 && cell.row < 2 && y >= rb[cell.row + 1]) ++cell.row;
  else if (ty == 0 && cell.row > 0 && y < rb[cell.row]) --cell.row;
}

// Adds one to a byte counter, which saturates at 255.
void CountDirection(uint8_t* counters, const CellCursor& cell, int code) {
  if (code >= 8) return;
  uint8_t& c = counters[(cell.row * 3 + cell.column) * 8 + code];
  if (c < 255) ++c;
}

// A closing step's direction code: none when it spans more than 2 pixels.
int ClosingCode(int dx, int dy) {
  return std::abs(dx) > 2 || std::abs(dy) > 2 ? kNoMove : FeatDirectionCode(dx, dy);
}

void FeatDirections(const std::vector<FeatContour>& contours, int w, int h, uint8_t* counters) {
  int cb[3], rb[3];
  CellBounds(w, cb);
  CellBounds(h, rb);
  for (const FeatContour& c : contours) {
    const int n = c.Count();
    if (n < 2) continue;
    const int s = n >= 3 ? 2 : 1;
    CellCursor cell{CellOf(cb, c.x[0]), CellOf(rb, c.y[0])};
    for (int i = 0; i < n - s; ++i) {
      const int dx = c.x[i + s] - c.x[i], dy = c.y[i + s] - c.y[i];
      CountDirection(counters, cell, FeatDirectionCode(dx, dy));
      CellFollow(cell, cb, rb, SignClass(dx), SignClass(dy), c.x[i], c.y[i]);
    }
    const int i = n - s;
    const int dx = c.x[0] - c.x[i], dy = c.y[0] - c.y[i];
    const int code = ClosingCode(dx, dy);
    CountDirection(counters, cell, code);
    if (s == 2) {
      if (code == kNoMove) CellFollow(cell, cb, rb, RawClass(dx), RawClass(dy), c.x[i], c.y[i]);
      else CellFollow(cell, cb, rb, SignClass(dx), SignClass(dy), c.x[i], c.y[i]);
      CountDirection(counters, cell, ClosingCode(c.x[1] - c.x[n - 1], c.y[1] - c.y[n - 1]));
    }
  }
}

// Bytes 0..72 from the prepared image; false when tracing fails.
bool FeatDirectionPart(const CharLabelImage* image, uint8_t* features) {
  TempImage enlarged, padded;
  const CharLabelImage* im = FeatPrepare(image, enlarged, padded);
  if (!im) return false;
  std::vector<FeatContour> contours;
  int total = 0;
  if (!FeatContoursTrace(im, contours, &total)) return false;
  uint8_t counters[kFeatDirectionBytes] = {};
  FeatDirections(contours, im->width, im->height, counters);
  const int m = *std::max_element(counters, counters + kFeatDirectionBytes);
  if (m > 0) {
    const float scale = 255.0f / static_cast<float>(m);
    for (int i = 0; i < kFeatDirectionBytes; ++i)
      features[i] = static_cast<uint8_t>(static_cast<float>(counters[i]) * scale);
  }
  const float v = static_cast<float>(total) / static_cast<float>(2 * im->height);
  features[kFeatLengthByte] = v < 5.0f ? static_cast<uint8_t>((255 / 5.0) * v + 0.5) : 255;
  return true;
}

// ---- Concavity depths ------------------------------------------------------

struct Profiles {
  int w = 0, h = 0;
  const uint8_t* px = nullptr;
  std::vector<int> left, right;
  std::vector<float> leftSlope, rightSlope;
  bool Ink(int x, int y) const { return px[static_cast<size_t>(y) * w + x] != 0; }
};

// Extends the rows between the first and the last row touching an edge.
void FillEdgeRun(std::vector<int>& profile, int edge) {
  const auto first = std::find(profile.begin(), profile.end(), edge);
  if (first == profile.end()) return;
  const auto last = std::find(profile.rbegin(), profile.rend(), edge).base();
  std::fill(first, last, edge);
}

// Replaces profile rows from i to end (stepping by dir) by the outer hull:
// the next vertex is the row of largest slope, the rows between are
// interpolated. slopeOut gets the per-row change in walking direction.
void HullSegment(std::vector<int>& profile, std::vector<float>& slopeOut, int i, int end, int dir, int w,
                 bool negate) {
  while (i != end) {
    float best = static_cast<float>(-w);
    int vertex = i + dir;
    for (int j = i + dir; j != end + dir; j += dir) {
      const double slope = static_cast<double>(profile[j] - profile[i]) / (j - i);
      if (slope > best) {
        best = static_cast<float>(slope);
        vertex = j;
      }
    }
    // The change per row in walking direction: +slope downwards on the
    // right, -slope upwards on the left.
    const float perRow = negate ? -best : best;
    double v = profile[i];
    for (int k = i; k != vertex; k += dir) {
      slopeOut[k] = perRow;
      if (k != i) profile[k] = static_cast<int>(std::trunc(v + 0.5));
      v += perRow;
    }
    i = vertex;
  }
}

void FeatHullRight(Profiles& p) {
  const int h = p.h, edge = p.w - 1;
  const auto first = std::find(p.right.begin(), p.right.end(), edge);
  if (first == p.right.end()) {
    HullSegment(p.right, p.rightSlope, 0, h - 1, 1, p.w, false);
    return;
  }
  const int f = static_cast<int>(first - p.right.begin());
  const int l =
      static_cast<int>(std::find(p.right.rbegin(), p.right.rend(), edge).base() - p.right.begin()) - 1;
  HullSegment(p.right, p.rightSlope, 0, f, 1, p.w, false);
  HullSegment(p.right, p.rightSlope, l, h - 1, 1, p.w, false);
}

void FeatHullLeft(Profiles& p) {
  const int h = p.h;
  const auto first = std::find(p.left.begin(), p.left.end(), 0);
  if (first == p.left.end()) {
    HullSegment(p.left, p.leftSlope, h - 1, 0, -1, p.w, true);
    return;
  }
  const int f = static_cast<int>(first - p.left.begin());
  const int l = static_cast<int>(std::find(p.left.rbegin(), p.left.rend(), 0).base() - p.left.begin()) - 1;
  HullSegment(p.left, p.leftSlope, h - 1, l, -1, p.w, true);
  HullSegment(p.left, p.leftSlope, f, 0, -1, p.w, true);
}

// Depth of n samples along (a, b) from (x0, y0), measured along the inward
// normal (-b / n, a / n); appended to out.
void FeatDepthSample(const Profiles& p, double x0, double y0, double a, double b, int n,
                     std::vector<int>& out) {
  const double nx = -b / n, ny = a / n;
  for (int k = 0; k < n; ++k) {
    const double sx = x0 + k * a / n, sy = y0 + k * b / n;
    const int px = static_cast<int>(sx), py = static_cast<int>(sy);
    if (py >= 0 && py < p.h && px >= 0 && px < p.w && p.Ink(px, py)) {
      out.push_back(0);
      continue;
    }
    int steps = 0, lastX = px, lastY = py, depth = 0;
    double qx = sx, qy = sy;
    for (;;) {
      qx += nx;
      qy += ny;
      ++steps;
      const int cx = static_cast<int>(qx), cy = static_cast<int>(qy);
      if (cx == lastX && cy == lastY) continue;
      lastX = cx;
      lastY = cy;
      if (cy < 0 || cy >= p.h) {
        depth = steps / 2;
        break;
      }
      if (cx >= 0 && cx < p.w && p.Ink(cx, cy)) {
        depth = steps;
        break;
      }
      if (cx <= p.left[cy] || cx >= p.right[cy]) {
        depth = steps / 2;
        break;
      }
    }
    out.push_back(depth);
  }
}

// One hull row: a single depth-0 sample when the hull pixel is ink and the
// step is 1, else n samples.
void HullRowSamples(const Profiles& p, int column, int y, float slope, int dy, int n, std::vector<int>& out) {
  n = std::max(n, 1);
  if (n == 1 && column >= 0 && column < p.w && p.Ink(column, y)) {
    out.push_back(0);
    return;
  }
  FeatDepthSample(p, column, y, slope, dy, n, out);
}

// The top or bottom row between the hulls.
void EdgeRowSamples(const Profiles& p, int y, int fromX, int n, int dirX, std::vector<int>& out) {
  const int rightEnd = p.right[y];
  const bool endBlank = rightEnd >= 0 && rightEnd < p.w && !p.Ink(rightEnd, y);
  if (n > 1 || (n == 1 && endBlank)) FeatDepthSample(p, fromX, y, dirX * n, 0, n, out);
}

void FeatDepthWalk(const Profiles& p, int rightStart, int leftStart, std::vector<int>& a,
                   std::vector<int>& b) {
  const int H = p.h;
  for (int y = rightStart; y <= H - 2; ++y)
    HullRowSamples(p, p.right[y], y, p.rightSlope[y], 1, std::abs(p.right[y] - p.right[y + 1]), a);
  EdgeRowSamples(p, H - 1, p.right[H - 1], p.right[H - 1] - p.left[H - 1], -1, a);
  for (int y = H - 1; y >= leftStart + 1; --y)
    HullRowSamples(p, p.left[y], y, p.leftSlope[y], -1, std::abs(p.left[y] - p.left[y - 1]), a);
  for (int y = leftStart; y >= 1; --y)
    HullRowSamples(p, p.left[y], y, p.leftSlope[y], -1, std::abs(p.left[y] - p.left[y - 1]), b);
  EdgeRowSamples(p, 0, p.left[0], p.right[0] - p.left[0], 1, b);
  for (int y = 0; y <= rightStart - 1 && y + 1 < H; ++y)
    HullRowSamples(p, p.right[y], y, p.rightSlope[y], 1, std::abs(p.right[y] - p.right[y + 1]), b);
}

void FeatDepthBinning(const std::vector<int>& samples, int firstBin, double* bins) {
  if (samples.empty()) return;
  const float step = static_cast<float>(9.0 / static_cast<double>(samples.size()));
  double pos = 0;
  for (int depth : samples) {
    bins[firstBin + std::min(static_cast<int>(pos), 8)] += depth;
    pos += step;
  }
}

void FeatDepthPart(const CharLabelImage* im, uint8_t* features) {
  Profiles p;
  p.w = im->width;
  p.h = im->height;
  p.px = im->pixels;
  const int W = p.w, H = p.h;
  if (W == 0 || H == 0) return;
  p.left.assign(H, W - 1);
  p.right.assign(H, 0);
  p.leftSlope.assign(H, 0.0f);
  p.rightSlope.assign(H, 0.0f);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x)
      if (p.Ink(x, y)) {
        p.left[y] = std::min(p.left[y], x);
        p.right[y] = x;
      }
  }
  FillEdgeRun(p.right, W - 1);
  FillEdgeRun(p.left, 0);
  FeatHullRight(p);
  FeatHullLeft(p);

  int rightStart = 0, leftStart = H - 1;
  double best = H;
  for (int y = 0; y < H / 3; ++y) {
    const double d = std::sqrt(std::pow(0.75 * (W - p.right[y] - 1), 2) + static_cast<double>(y) * y);
    if (d < best) {
      best = d;
      rightStart = y;
    }
  }
  best = H;
  for (int y = H - 1; y >= 0; --y) {
    const double d = std::sqrt(std::pow(0.5 * p.left[y], 2) + std::pow(H - 1 - y, 2.0));
    if (d < best) {
      best = d;
      leftStart = y;
    }
  }
  std::vector<int> halfA, halfB;
  FeatDepthWalk(p, rightStart, leftStart, halfA, halfB);
  double bins[kFeatDepthBins] = {};
  FeatDepthBinning(halfA, 0, bins);
  FeatDepthBinning(halfB, 9, bins);
  const size_t count = halfA.size() + halfB.size();
  if (count > 0) {
    const double scale =
        18.0 / (0.5 * std::sqrt(static_cast<double>(H) * H + static_cast<double>(W) * W + 0.00001) * count);
    for (double& v : bins) v *= scale;
  }
  for (int i = 0; i < kFeatDepthBins; ++i)
    features[kFeatDepthFirst + i] = bins[i] < 1.0 ? static_cast<uint8_t>(255 * bins[i] + 0.5) : 255;
}

}  // namespace

int FeatDirectionCode(int dx, int dy) {
  static constexpr int kCodes[9] = {3, 2, 1, 4, kNoMove, 0, 5, 6, 7};
  return kCodes[3 * SignClass(dy) + SignClass(dx)];
}

int CharFeatures(const CharLabelImage* image, uint8_t* features) {
  std::memset(features, 0, kCharFeatureCount);
  if (!FeatDirectionPart(image, features)) return 0;
  FeatDepthPart(image, features);
  return 1;
}

}  // namespace tvk
