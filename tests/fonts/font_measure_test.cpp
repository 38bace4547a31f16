// The pixel measures of one character, on drawn runs: stroke and edge
// slopes of upright and slanted bars, head and foot widths of a serifed
// and a plain stem and the verdicts they give, the line fit against a
// naive least-squares reference, and the scale shift by chunk height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "recog/font_measure.h"

namespace tvk {
namespace {

// Runs of a drawing: one [first, end) span a row, rows from 0.
CharRuns Drawn(const std::vector<std::pair<int, int>>& rows) {
  CharRuns r;
  for (size_t i = 0; i < rows.size(); ++i)
    r.runs.push_back({static_cast<int16_t>(rows[i].first), static_cast<int16_t>(rows[i].second),
                      static_cast<int16_t>(i), static_cast<int16_t>(rows[i].second - rows[i].first), 0});
  r.rows = static_cast<int32_t>(rows.size());
  r.width = 20;
  return r;
}

// A bar 5 wide and 30 rows high whose left edge moves shift columns to the
// left every 3 rows going down (0: upright).
CharRuns Bar(int shift) {
  std::vector<std::pair<int, int>> rows;
  for (int y = 0; y < 30; ++y) rows.push_back({20 - shift * (y / 3), 25 - shift * (y / 3)});
  return Drawn(rows);
}

// A stem with a head and a foot 15 wide (serifs), or without.
CharRuns Stem(bool serifs) {
  std::vector<std::pair<int, int>> rows;
  for (int y = 0; y < 30; ++y)
    rows.push_back(serifs && (y < 3 || y >= 27) ? std::pair{5, 20} : std::pair{10, 15});
  return Drawn(rows);
}

struct Histograms {
  FontHistograms h{};
};

constexpr int kCap = 30, kX = 21;

TEST(FontCharMeasure, StrokeEdgeAndCentreSlopesTellUprightFromSlanted) {
  const struct {
    const char* name;
    int shift, stroke, edges, centre;  // expected SlantHistogramTest of histograms 0, 1, 6
  } cases[] = {{"an upright bar", 0, 0, 0, 0}, {"a bar leaning a third of a column a row", 1, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Histograms s;
    CharRuns runs = Bar(c.shift);
    CharShapeMeasure(runs, kCap, kX, s.h, 0, 0x3F);  // strokes are tracked for heads and feet
    EXPECT_EQ(SlantHistogramTest(s.h[0]), c.stroke);
    EXPECT_EQ(SlantHistogramTest(s.h[1]), c.edges);
    EXPECT_EQ(SlantHistogramTest(s.h[6]), c.centre);
    EXPECT_EQ(
        SlantVerdict(SlantHistogramTest(s.h[0]), SlantHistogramTest(s.h[1]), SlantHistogramTest(s.h[6])),
        c.stroke);
  }
}

TEST(FontCharMeasure, HeadAndFootWidthsGiveTheSerifVerdict) {
  const struct {
    const char* name;
    bool serifs;
    int width, verdict;
  } cases[] = {{"serifs three times the stem", true, 15, 1}, {"a plain stem", false, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Histograms s;
    CharRuns runs = Stem(c.serifs);
    CharShapeMeasure(runs, kCap, kX, s.h, 0, 0x10 | 0x20);
    EXPECT_EQ(s.h[2][c.width], 1u) << "head";
    EXPECT_EQ(s.h[3][c.width], 1u) << "foot";
    EXPECT_EQ(SerifVerdict(s.h, 5 * 1024, 0), c.verdict) << "stem 5 pixels thick";
  }
  Histograms none;
  EXPECT_EQ(SerifVerdict(none.h, 0, 0), -1) << "no stroke thickness";
  EXPECT_EQ(SerifVerdict(none.h, 5 * 1024, 0), -1) << "nothing measured";
}

TEST(FontCharMeasure, PiecesOutsideTheCapHeightRangeAndCrowdedRowsAreNotMeasured) {
  Histograms s;
  CharRuns shortBar = Bar(0);
  EXPECT_EQ(shortBar.rows, 30);
  CharShapeMeasure(shortBar, 61, 40, s.h, 0, 0x1 | 0x10 | 0x20) /* shorter than half the cap height */;
  CharShapeMeasure(shortBar, 25, 18, s.h, 0, 0x1 | 0x10 | 0x20) /* 1.2 times the cap height */;
  for (const auto& h : s.h)
    for (uint32_t v : h) EXPECT_EQ(v, 0u);
  CharRuns crowded;
  for (int i = 0; i < 100; ++i)
    crowded.runs.push_back({static_cast<int16_t>(3 * i), static_cast<int16_t>(3 * i + 1), 0, 1, 0});
  crowded.rows = 1;
  std::vector<CharStroke> strokes;
  EXPECT_EQ(CharStrokesTrack(crowded, strokes), -1) << "100 runs in a row";
}

TEST(FontCharMeasure, StrokesTrackAForkIntoTwoStrokesBelowOne) {
  std::vector<std::pair<int, int>> rows(10, {10, 16});
  CharRuns runs = Drawn(rows);
  for (int y = 10; y < 20; ++y) {  // two legs under the stem
    runs.runs.push_back({8, 11, static_cast<int16_t>(y), 3, 0});
    runs.runs.push_back({15, 18, static_cast<int16_t>(y), 3, 0});
  }
  runs.rows = 20;
  std::vector<CharStroke> strokes;
  ASSERT_EQ(CharStrokesTrack(runs, strokes), 3);
  EXPECT_EQ(strokes[0].runCount, 10);
  EXPECT_EQ(strokes[0].downCount, 2);
  EXPECT_EQ(strokes[1].upCount, 1);
  EXPECT_EQ(strokes[1].up[0], 0);
  EXPECT_EQ(strokes[2].runCount, 10);
  EXPECT_EQ(strokes[0].width, 6);
}

// Naive least squares in floating point, centred on the middle index.
LineFit ReferenceFit(const std::vector<int32_t>& v) {
  const int m = static_cast<int>(v.size()), j = m / 2;
  double sxy = 0, sxx = 0, mean = 0;
  for (int i = 0; i < m; ++i) mean += v[i];
  mean /= m;
  for (int i = 0; i < m; ++i) {
    sxy += (i - j) * (v[i] - mean);
    sxx += double(i - j) * (i - j);
  }
  const double slope = sxy / sxx;
  double dev = 0;
  for (int i = 0; i < m; ++i) dev += std::fabs(mean + slope * (i - j) - v[i]);
  return {static_cast<int32_t>(slope * 1024), static_cast<int32_t>(mean * 1024),
          static_cast<int32_t>(dev / m * 1024)};
}

TEST(FontCharMeasure, OddLineFitAgreesWithNaiveLeastSquares) {
  const std::vector<std::vector<int32_t>> cases = {
      {4, 4, 4, 4, 4}, {0, 1, 2, 3, 4, 5, 6}, {10, 9, 9, 8, 7, 7, 6, 5, 5}, {3, 8, 2, 9, 1}};
  for (const auto& v : cases) {
    const LineFit f = OddLineFit(v.data(), static_cast<int>(v.size())), r = ReferenceFit(v);
    EXPECT_NEAR(f.slope, r.slope, 2);
    EXPECT_NEAR(f.mean, r.mean, 2);
    EXPECT_NEAR(f.deviation, r.deviation, 4);
  }
  const int32_t one = 7;
  EXPECT_EQ(OddLineFit(&one, 1).slope, 9999) << "no slope through one point";
}

TEST(FontCharMeasure, ScaleShiftKeepsCharactersNearOneHundredRows) {
  const struct { int h, k; } cases[] = {{1, 0}, {100, 0}, {101, 1}, {250, 2}, {1600, 4}, {1700, 8}};
  for (const auto& c : cases) EXPECT_EQ(FontScaleShift(c.h), c.k) << c.h;
}

}  // namespace
}  // namespace tvk
