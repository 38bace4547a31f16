// The per-character font measure (stroke tracking, head and foot widths,
// edge and centre slopes) on a serifed stem of 100 rows, the most a
// character is measured at, against copying the same runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "recog/font_measure.h"

namespace tvk::bench {
namespace {

CharRuns SerifedStem() {
  CharRuns r;
  for (int y = 0; y < 100; ++y) {
    const bool serif = y < 8 || y >= 92;
    const int16_t first = serif ? 10 : 30, end = serif ? 70 : 48;
    r.runs.push_back({first, end, static_cast<int16_t>(y), static_cast<int16_t>(end - first), 0});
  }
  r.rows = 100;
  r.width = 60;
  return r;
}

void MeasureTarvisk(benchmark::State& state) {
  CharRuns runs = SerifedStem();
  for (auto _ : state) {
    FontHistograms h{};
    CharShapeMeasure(runs, 100, 70, h, 0, 0x3F);
    benchmark::DoNotOptimize(h);
  }
}

void MeasureCopy(benchmark::State& state) {
  const CharRuns runs = SerifedStem();
  std::vector<CharRun> copy(runs.runs.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), runs.runs.data(), runs.runs.size() * sizeof(CharRun));
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(MeasureTarvisk)->Name("FontCharMeasure100rows/tarvisk");
BENCHMARK(MeasureCopy)->Name("FontCharMeasure100rows/memcpy");

}  // namespace
}  // namespace tvk::bench
