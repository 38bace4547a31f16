// Template classification per glyph: the engine's two-pass TemplateClassify
// against the same classifier over its plain table scan (pattern table
// lookups per block, every node of the class) and against a naive
// nearest-node scan (full distances with the pattern score counted cell by
// cell); and the scan kernel with AVX2 against its portable form. The
// glyphs are the character set in a dev font at 10 pt, 300 dpi, the
// templates those of the committed latin1.shp, or of the shape file that
// TVK_BENCH_SHAPE names (to time candidate templates).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lang/lang_data.h"
#include "lang/template_classify.h"
#include "lang/template_scan.h"
#include "tools/glyphgen/code_page.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/sample_factory.h"

namespace {

using namespace tvkglyph;

constexpr const char* kGlyphFont = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
constexpr int kCharactersPerPage = 3000;
constexpr const char* kProse = TVK_SOURCE_DIR "/tools/eval/prose.txt";

// The engine with the committed shape file and the glyphs to classify,
// for the length of one benchmark.
struct TemplateBench {
  bool ready = false;
  std::vector<GlyphCut> cuts;
  std::vector<int> codes;  // the code of each cut

  TemplateBench() {
    std::string error;
    const char* shape = std::getenv("TVK_BENCH_SHAPE");
    if (!EngineStart(shape && *shape ? shape : DefaultShapeFile(), error)) return;
    EngineSetResolution(300, 300);
    std::mt19937 rng(5);
    FontFace face;
    if (!face.Open(kGlyphFont, error)) return;
    FactoryJob job{&face, CodesInFace(face, PrintableCodes()), 10, 300, 1, false};
    RenderSamples(job, rng, [&](int code, const GlyphCut& cut) {
      cuts.push_back(cut);
      codes.push_back(code);
    });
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

// The code page 1252 code of a Unicode code point, -1 when it has none.
int Cp1252Code(uint32_t point) {
  for (int c = 0; c < 256; ++c)
    if (CodeToUnicode(c) == point) return c;
  return -1;
}

// The glyphs of a page: the characters of the evaluation prose up to
// kCharactersPerPage (spaces and characters without a glyph left out), each
// as its rendered cut.
std::vector<const GlyphCut*> ProsePage(const TemplateBench& b) {
  std::vector<const GlyphCut*> byCode(256, nullptr);
  for (size_t i = 0; i < b.cuts.size(); ++i)
    if (b.codes[i] >= 0 && b.codes[i] < 256) byCode[b.codes[i]] = &b.cuts[i];
  std::vector<const GlyphCut*> page;
  std::ifstream in(kProse);
  for (std::string line; page.size() < kCharactersPerPage && std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    for (size_t i = 0; i < line.size() && page.size() < kCharactersPerPage;) {
      // UTF-8: a lead byte and its continuation bytes.
      const auto lead = static_cast<unsigned char>(line[i]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      uint32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (int k = 1; k < length && i + k < line.size(); ++k)
        point = point << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
      i += length;
      const int code = Cp1252Code(point);
      if (code > 0 && byCode[code]) page.push_back(byCode[code]);
    }
  }
  return page;
}

// Both passes over every glyph; with tableScan the classes' scan forms,
// aspect lists and prototype trees are set aside, as for a pattern table
// that does not score big-endian blocks and classes without trees, so
// that every node is compared through the table.
template <bool kTableScan, bool kProsePage = false>
void BM_TemplateClassify(benchmark::State& state) {
  TemplateBench b;
  if (!b.ready) {
    state.SkipWithError("fonts or templates missing");
    return;
  }
  std::vector<tvk::Schunk*> chunks;
  if (kProsePage) {
    for (const GlyphCut* cut : ProsePage(b)) chunks.push_back(ChunkFromCut(*cut));
    if (chunks.empty()) {
      state.SkipWithError("the evaluation prose is missing");
      return;
    }
  } else {
    for (const GlyphCut& cut : b.cuts) chunks.push_back(ChunkFromCut(cut));
  }
  tvk::TemplateScanForm* scans[tvk::kTemplateClasses];
  uint16_t* aspectNodes[tvk::kTemplateClasses];
  tvk::ProtoTreeNode* roots[tvk::kTemplateClasses];
  for (int k = 0; k < tvk::kTemplateClasses && kTableScan; ++k) {
    tvk::TemplateClass* c = tvk::TemplateClassGet(k);
    scans[k] = std::exchange(c->scan, nullptr);
    aspectNodes[k] = std::exchange(c->aspectNodes, nullptr);
    roots[k] = std::exchange(c->root, nullptr);
  }
  for (auto _ : state) {
    for (tvk::Schunk* chunk : chunks) {
      tvk::TemplateCandList list;
      benchmark::DoNotOptimize(tvk::TemplateClassify(&list, chunk, nullptr, 0));
      tvk::TemplateCandListClear(&list);
    }
  }
  for (int k = 0; k < tvk::kTemplateClasses && kTableScan; ++k) {
    tvk::TemplateClassGet(k)->scan = scans[k];
    tvk::TemplateClassGet(k)->aspectNodes = aspectNodes[k];
    tvk::TemplateClassGet(k)->root = roots[k];
  }
  ReportPerPage(state, chunks.size());
  for (tvk::Schunk* chunk : chunks) ChunkFree(chunk);
}
BENCHMARK(BM_TemplateClassify<false>)->Name("template_classify/tarvisk")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemplateClassify<true>)->Name("template_classify/table_scan")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemplateClassify<false, true>)->Name("template_page/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateClassify<true, true>)->Name("template_page/table_scan")->Unit(benchmark::kMillisecond);

// The first-pass scans of the glyphs: class 0 (1 for small glyphs), with
// the base threshold of mode 1 in the full tables, no distance cap.
template <int (*Kernel)(const tvk::TemplateScanList&, const uint16_t*, const tvk::TemplateScanLimits&,
                        tvk::TemplateScanHit*)>
void BM_TemplateScanKernel(benchmark::State& state) {
  TemplateBench b;
  if (!b.ready) {
    state.SkipWithError("fonts or templates missing");
    return;
  }
  if (Kernel == tvk::TemplateScanHitsAvx2 && !tvk::TemplateScanHasAvx2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  struct Scan {
    tvk::TemplateScanList list;
    uint16_t blocks[tvk::kTemplateRowBlocks];
    tvk::TemplateScanLimits limits;
  };
  constexpr int kBase = 8;
  std::vector<Scan> scans;
  size_t capacity = 0;
  for (const GlyphCut& cut : b.cuts) {
    PreparedGlyph g;
    if (!PrepareGlyph(cut, false, g)) continue;
    Scan s{tvk::TemplateScanListGet(g.small ? 1 : 0), {}, {}};
    s.limits.base = kBase;
    s.limits.aspect = g.aspect / 16;
    tvk::TemplateScanGlyph(g.glyph, s.blocks);
    capacity = std::max(capacity, static_cast<size_t>(tvk::TemplateScanHitCapacity(s.list)));
    scans.push_back(s);
  }
  std::vector<tvk::TemplateScanHit> hits(capacity);
  for (auto _ : state)
    for (const Scan& s : scans) benchmark::DoNotOptimize(Kernel(s.list, s.blocks, s.limits, hits.data()));
  ReportPerPage(state, scans.size());
  size_t nodes = 0;
  for (const Scan& s : scans) nodes += static_cast<size_t>(s.list.count);
  state.counters["nodes_per_scan"] = static_cast<double>(nodes) / static_cast<double>(scans.size());
}
BENCHMARK(BM_TemplateScanKernel<tvk::TemplateScanHitsAvx2>)
    ->Name("template_scan/tarvisk")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemplateScanKernel<tvk::TemplateScanHitsPortable>)
    ->Name("template_scan/portable")
    ->Unit(benchmark::kMicrosecond);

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
