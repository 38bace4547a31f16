// Template classification per glyph: the engine's two-pass TemplateClassify
// against a naive nearest-node scan (full distances with the pattern score
// counted cell by cell) over the same prepared glyphs and templates. The
// templates are trained at start-up from a few train-tier fonts; the
// glyphs are the character set in a dev font at 10 pt, 300 dpi.
#include <benchmark/benchmark.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "core/streams.h"
#include "lang/template_classify.h"
#include "tools/glyphgen/cp1252.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/sample_factory.h"
#include "tools/glyphgen/template_train.h"

namespace {

using namespace tvkglyph;

constexpr const char* kTrainFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf",
};
constexpr const char* kGlyphFont = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
constexpr int kCharactersPerPage = 3000;

struct TemplateBench {
  bool ready = false;
  std::vector<GlyphCut> cuts;
  std::vector<uint8_t> section;
};

TemplateBench& Setup() {
  static TemplateBench bench;
  if (bench.ready) return bench;
  std::string error;
  if (!EngineStart(DefaultShapeFile(), error)) return bench;
  EngineSetResolution(300, 300);
  std::mt19937 rng(5);
  std::vector<TrainSample> samples;
  for (const char* file : kTrainFonts) {
    FontFace face;
    if (!face.Open(file, error)) continue;
    for (double pt : {8.0, 10.0, 12.0}) {
      FactoryJob job{&face, CodesInFace(face, Cp1252PrintableCodes()), pt, 300, 2, true};
      RenderSamples(job, rng, [&](int code, const GlyphCut& cut) {
        PreparedGlyph g;
        if (PrepareGlyph(cut, false, g)) samples.push_back(TrainSample{code, g.small ? 1 : 0, g.aspect / 16, g.glyph});
      });
    }
  }
  bench.section = TemplateSectionBytes(TrainTemplates(samples, TrainConfig{}));
  tvk::TemplatesFree();
  tvk::MemoryStream stream;
  stream.Setup(bench.section.data(), bench.section.size(), bench.section.size(), 0);
  if (tvk::TemplateSectionRead(&stream.Callbacks()) != 0) return bench;
  FontFace face;
  if (!face.Open(kGlyphFont, error)) return bench;
  FactoryJob job{&face, CodesInFace(face, Cp1252PrintableCodes()), 10, 300, 1, false};
  RenderSamples(job, rng, [&](int, const GlyphCut& cut) { bench.cuts.push_back(cut); });
  bench.ready = !bench.cuts.empty();
  return bench;
}

void ReportPerPage(benchmark::State& state, size_t glyphs) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyphs));
  // Seconds per page of kCharactersPerPage glyphs.
  state.counters["page_seconds"] = benchmark::Counter(
      static_cast<double>(state.iterations() * glyphs) / kCharactersPerPage,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TemplateClassify(benchmark::State& state) {
  TemplateBench& b = Setup();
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
  TemplateBench& b = Setup();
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
            d += NaiveScore(static_cast<unsigned>((c->nodes[i].glyph.bits[2 * k] ^ g.glyph.bits[2 * k]) << 8 |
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
