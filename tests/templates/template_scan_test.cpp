// The scan lists and their kernels against distances counted block by block
// from the pattern table, and the classifier on its fast scan against its
// plain table scan over rendered glyphs of the committed templates.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/prop_tables.h"
#include "lang/glyph_scale.h"
#include "lang/template_classify.h"
#include "lang/template_scan.h"
#include "templates_fixture.h"
#include "tools/glyphgen/cp1252.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/sample_factory.h"

namespace tvk {
namespace {

using TemplateScanTest = TemplatesTest;

int PatternDistance(const GlyphRecord& a, const GlyphRecord& b) {
  int d = 0;
  for (int k = 0; k < kTemplateRowBlocks; ++k)
    d += PatternScoreOf(static_cast<uint16_t>((a.bits[2 * k] ^ b.bits[2 * k]) << 8 |
                                              (a.bits[2 * k + 1] ^ b.bits[2 * k + 1])));
  return d;
}

using Hits = std::vector<std::pair<int, int>>;  // (node, distance)

Hits KernelHits(int (*kernel)(const TemplateScanList&, const uint16_t*, int, TemplateScanHit*),
                const TemplateScanList& list, const GlyphRecord& glyph, int base) {
  uint16_t blocks[kTemplateRowBlocks];
  TemplateScanGlyph(glyph, blocks);
  std::vector<TemplateScanHit> hits(static_cast<size_t>(TemplateScanHitCapacity(list)));
  const int n = kernel(list, blocks, base, hits.data());
  Hits out;
  for (int i = 0; i < n; ++i) out.emplace_back(hits[i].number, hits[i].distance);
  return out;
}

// Every class and aspect list; glyphs near a node of the list (a few cells
// flipped, so that there are hits) and random ones; the base thresholds of
// the classifier's modes.
TEST_F(TemplateScanTest, KernelsFindExactlyTheNodesWithinTheirLimits) {
  std::mt19937 rng(17);
  int hitCount = 0;
  for (int id = 0; id < kTemplateClasses; ++id) {
    const TemplateClass* c = TemplateClassGet(id);
    for (int aspect = 0; aspect < kTemplateAspectClasses; ++aspect) {
      const TemplateScanList list = TemplateScanListGet(id, aspect);
      ASSERT_EQ(list.count, c->nodeCount ? c->aspectCount[aspect] : 0);
      if (list.count == 0) continue;
      const uint16_t* numbers = c->aspectNodes + aspect * c->nodeCount;
      for (int trial = 0; trial < 6; ++trial) {
        GlyphRecord glyph = c->nodes[numbers[rng() % list.count]].glyph;
        for (int flip = 0; flip < static_cast<int>(rng() % 40); ++flip)
          glyph.bits[rng() % 18] ^= static_cast<uint8_t>(1 << (rng() % 8));
        if (trial == 5)
          for (uint8_t& b : glyph.bits) b = static_cast<uint8_t>(rng());
        for (const int base : {0, 8, 20}) {
          Hits want;
          for (int i = 0; i < list.count; ++i) {
            const TemplateNode& n = c->nodes[numbers[i]];
            const int d = PatternDistance(n.glyph, glyph);
            if (d < n.threshold + base) want.emplace_back(numbers[i], d);
          }
          hitCount += static_cast<int>(want.size());
          ASSERT_EQ(KernelHits(TemplateScanHitsPortable, list, glyph, base), want) << id << "/" << aspect;
          if (TemplateScanHasAvx2()) {
            ASSERT_EQ(KernelHits(TemplateScanHitsAvx2, list, glyph, base), want) << id << "/" << aspect;
          }
        }
      }
    }
  }
  EXPECT_GT(hitCount, 1000);
}

// A section loaded after the lists were built replaces them.
TEST_F(TemplateScanTest, ListsFollowEachLoad) {
  ASSERT_GT(TemplateScanListGet(0, 8).count, 16);
  TemplatesFree();
  EXPECT_EQ(TemplateScanListGet(0, 8).count, 0);
}

// Every candidate as (code, confidence, distance, class, node), and the
// acceptance floor.
using Outcome = std::pair<std::vector<std::tuple<int, int, int, int, int>>, int>;
Outcome Classify(Schunk* chunk, int mode) {
  TemplateCandList list;
  TemplateClassify(&list, chunk, nullptr, mode);
  Outcome out{{}, TemplateAcceptFloor()};
  for (const TemplateCand* c = list.first; c; c = c->next)
    out.first.emplace_back(c->code, c->confidence, c->distance, c->classId, c->nodeNumber);
  TemplateCandListClear(&list);
  return out;
}

// The character set of a dev font at small and text sizes, at 300 dpi and
// at 200 dpi (image mode 3 walks class 2 as well), in the plain and the
// full tables and the modes of both ends of the base thresholds.
TEST_F(TemplateScanTest, ClassificationOfRenderedGlyphsEqualsTheTableScan) {
  const char* font = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  tvkglyph::FontFace face;
  std::string error;
  if (!face.Open(font, error)) GTEST_SKIP() << error;
  const std::vector<int> codes = tvkglyph::CodesInFace(face, tvkglyph::Cp1252PrintableCodes());
  std::mt19937 rng(23);
  int compared = 0, withCandidates = 0;
  for (const int dpi : {300, 200}) {
    std::vector<tvkglyph::GlyphCut> cuts;
    for (const double points : {6.0, 10.0, 14.0}) {
      tvkglyph::FactoryJob job{&face, codes, points, dpi, 1, true};
      tvkglyph::RenderSamples(job, rng, [&](int, const tvkglyph::GlyphCut& cut) { cuts.push_back(cut); });
    }
    tvkglyph::EngineSetResolution(dpi, dpi);
    for (const tvkglyph::GlyphCut& cut : cuts) {
      Schunk* chunk = tvkglyph::ChunkFromCut(cut);
      for (const int full : {0, 1}) {
        SettingSet(kSettingFullRecognition, full);
        for (const int mode : {0, 5}) {
          const Outcome fast = Classify(chunk, mode);
          std::pair<uint64_t*, uint16_t*> saved[kTemplateClasses];
          for (int k = 0; k < kTemplateClasses; ++k) {
            TemplateClass* c = TemplateClassGet(k);
            saved[k] = {std::exchange(c->rows, nullptr), std::exchange(c->aspectNodes, nullptr)};
          }
          const Outcome table = Classify(chunk, mode);
          for (int k = 0; k < kTemplateClasses; ++k)
            std::tie(TemplateClassGet(k)->rows, TemplateClassGet(k)->aspectNodes) = saved[k];
          ASSERT_EQ(fast, table) << cut.width << " x " << cut.height << " at " << dpi << " dpi, mode "
                                 << mode;
          ++compared;
          withCandidates += !fast.first.empty();
        }
      }
      tvkglyph::ChunkFree(chunk);
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(withCandidates, compared / 2);
}

}  // namespace
}  // namespace tvk
