// Template classification per glyph: the engine's two-pass TemplateClassify
// against a naive nearest-node scan (full distances with the pattern score
// counted cell by cell) over the same prepared glyphs and the templates of
// the committed latin1.shp; the glyphs are the character set in a dev font
// at 10 pt, 300 dpi.
#include <benchmark/benchmark.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "lang/lang_data.h"
#include "lang/template_classify.h"
#include "tools/glyphgen/cp1252.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/sample_factory.h"

namespace {

using namespace tvkglyph;

constexpr const char* kGlyphFont = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
constexpr int kCharactersPerPage = 3000;

// The engine with the committed shape file and the glyphs to classify,
// for the length of one benchmark.
struct TemplateBench {
  bool ready = false;
  std::vector<GlyphCut> cuts;

  TemplateBench() {
    std::string error;
    if (!EngineStart(DefaultShapeFile(), error)) return;
    EngineSetResolution(300, 300);
    std::mt19937 rng(5);
    FontFace face;
    if (!face.Open(kGlyphFont, error)) return;
    FactoryJob job{&face, CodesInFace(face, Cp1252PrintableCodes()), 10, 300, 1, false};
    RenderSamples(job, rng, [&](int, const GlyphCut& cut) { cuts.push_back(cut); });
    ready = !cuts.empty() && tvk::TemplateNodeCount(0) > 0;
  }
  ~TemplateBench() { EngineStop(); }
};

void ReportPerPage(benchmark::State& state, size_t glyphs) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyphs));
  // Seconds per page of kCharactersPerPage glyphs.
  state.counters["page_seconds"] =
      benchmark::Counter(static_cast<double>(state.iterations() * glyphs) / kCharactersPerPage,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TemplateClassify(benchmark::State& state) {
  TemplateBench b;
  if (!b.ready) {
    state.SkipWithError("fonts or templates missing");
    return;
  }
  std::vector<tvk::Schunk*> chunks;
  for (const GlyphCut& cut : b.cuts) chunks.push_back(ChunkFromCut(cut));
  for (auto _ : state) {
    for (tvk::Schunk* chunk : chunks) {
      tvk::TemplateCandList list;
      benchmark::DoNotOptimize(tvk::TemplateClassify(&list, chunk, nullptr, 0));
      tvk::TemplateCandListClear(&list);
    }
  }
  ReportPerPage(state, chunks.size());
  for (tvk::Schunk* chunk : chunks) ChunkFree(chunk);
}
BENCHMARK(BM_TemplateClassify)->Name("template_classify/tarvisk")->Unit(benchmark::kMicrosecond);

// The score of a 4 x 4 block counted from its cells.
int NaiveScore(unsigned v) {
  return std::popcount(v) + std::popcount(v & (v << 4) & 0xFFFF) + std::popcount(v & ((v & 0x7777) << 1));
}

void BM_NaiveScan(benchmark::State& state) {
  TemplateBench b;
  if (!b.ready) {
    state.SkipWithError("fonts or templates missing");
    return;
  }
  for (auto _ : state) {
    for (const GlyphCut& cut : b.cuts) {
      PreparedGlyph g;
      if (!PrepareGlyph(cut, false, g)) continue;
      int best = 1 << 30, bestCode = 0;
      for (int id = 0; id < tvk::kTemplateClasses; ++id) {
        const tvk::TemplateClass* c = tvk::TemplateClassGet(id);
        for (int i = 0; i < c->nodeCount; ++i) {
          int d = 0;
          for (int k = 0; k < 9; ++k)
            d += NaiveScore(
                static_cast<unsigned>((c->nodes[i].glyph.bits[2 * k] ^ g.glyph.bits[2 * k]) << 8 |
                                      (c->nodes[i].glyph.bits[2 * k + 1] ^ g.glyph.bits[2 * k + 1])));
          if (d < best) {
            best = d;
            bestCode = c->nodes[i].glyph.code;
          }
        }
      }
      benchmark::DoNotOptimize(bestCode);
    }
  }
  ReportPerPage(state, b.cuts.size());
}
BENCHMARK(BM_NaiveScan)->Name("template_classify/naive_scan")->Unit(benchmark::kMicrosecond);

}  // namespace
