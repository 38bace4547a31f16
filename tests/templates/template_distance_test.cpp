// The bit-parallel distance and the scan lists' kernels against the pattern
// scores counted block by block, and the classifier's fast scans (distance
// rows, aspect lists, scan lists) against its table scan on the committed
// templates, over random blobs and rendered glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/prop_tables.h"
#include "lang/charset.h"
#include "lang/glyph_scale.h"
#include "lang/lang_services.h"
#include "lang/template_classify.h"
#include "lang/template_distance.h"
#include "lang/template_scan.h"
#include "templates_fixture.h"
#include "tools/glyphgen/code_page.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/sample_factory.h"
#include "tools/glyphgen/template_train.h"

namespace tvk {
namespace {

GlyphRecord RandomGlyph(std::mt19937& rng, unsigned density) {
  GlyphRecord g{};
  for (int i = 0; i < 18; ++i)
    for (int b = 0; b < 8; ++b)
      if (rng() % 100 < density) g.bits[i] |= static_cast<uint8_t>(1 << b);
  return g;
}

int BlockwiseDistance(const GlyphRecord& a, const GlyphRecord& b) {
  int d = 0;
  for (int k = 0; k < kTemplateRowBlocks; ++k)
    d += PatternScoreOf(static_cast<uint16_t>((a.bits[2 * k] ^ b.bits[2 * k]) << 8 |
                                              (a.bits[2 * k + 1] ^ b.bits[2 * k + 1])));
  return d;
}

TEST(TemplateDistance, RowsGiveTheBlockwiseScoresAndStopOnlyAtTheLimit) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 5000; ++trial) {
    const GlyphRecord a = RandomGlyph(rng, rng() % 100), b = RandomGlyph(rng, rng() % 100);
    uint64_t ra[kTemplateRows], rb[kTemplateRows];
    TemplateRowsPack(a, ra);
    TemplateRowsPack(b, rb);
    const int want = BlockwiseDistance(a, b);
    ASSERT_EQ(TemplateRowsDistance(ra, rb, 1 << 30), want);
    const int limit = static_cast<int>(rng() % 300);
    const int got = TemplateRowsDistance(ra, rb, limit);
    if (want < limit) ASSERT_EQ(got, want);
    else ASSERT_GE(got, limit);
  }
}

class TemplateFastScan : public TemplatesTest {
 protected:
  // A random blob: a filled box of assorted size with holes (percent).
  Schunk RandomBlob(std::mt19937& rng, unsigned holes) {
    const int w = 2 + static_cast<int>(rng() % 40), h = 2 + static_cast<int>(rng() % 50);
    CharLabelImage* im = Solid(w, h);
    for (int i = 0; i < w * h; ++i)
      if (rng() % 100 < holes) im->pixels[i] = 0;
    Schunk chunk{};
    chunk.box = Box{0, static_cast<int16_t>(h - 1), 0, static_cast<int16_t>(w - 1)};
    chunk.image = im;
    return chunk;
  }
  // Reloads the committed nodes with a prototype tree over each class
  // (small leaves, so that the walks reach only part of a class).
  void LoadWithTrees() {
    tvkglyph::TemplateSet set;
    for (int k = 0; k < kTemplateClasses; ++k) {
      const TemplateClass* c = TemplateClassGet(k);
      set.classes[k].assign(c->nodes, c->nodes + c->nodeCount);
      tvkglyph::TreeConfig config;
      config.leafSize = 24;
      set.trees[k] = tvkglyph::BuildTemplateTree(set.classes[k], config);
    }
    ASSERT_FALSE(set.trees[0].nodes.empty());
    std::vector<uint8_t> bytes = tvkglyph::TemplateSectionBytes(set);
    TemplatesFree();
    MemoryStream s;
    s.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
    ASSERT_EQ(TemplateSectionRead(&s.Callbacks()), 0);
    ASSERT_NE(TemplateClassGet(0)->root, nullptr);
  }
  // Sets the classes' trees aside (linear scans) or puts them back.
  void TreesAside(bool aside) {
    for (int k = 0; k < kTemplateClasses; ++k) {
      if (aside) roots_[k] = TemplateClassGet(k)->root;
      TemplateClassGet(k)->root = aside ? nullptr : roots_[k];
    }
  }

 private:
  ProtoTreeNode* roots_[kTemplateClasses] = {};
};

// Every candidate of both passes as (code, confidence, distance, class, node).
using CandKey = std::tuple<int, int, int, int, int>;
std::vector<CandKey> Classify(Schunk* chunk, int mode = 0, const WordChunk* word = nullptr) {
  TemplateCandList list;
  TemplateClassify(&list, chunk, word, mode);
  std::vector<CandKey> out;
  for (const TemplateCand* c = list.first; c; c = c->next)
    out.emplace_back(c->code, c->confidence, c->distance, c->classId, c->nodeNumber);
  TemplateCandListClear(&list);
  return out;
}
// The same with the classes' scan forms and aspect lists set aside: the
// plain table scan over every node.
std::vector<CandKey> ClassifyByTable(Schunk* chunk, int mode = 0, const WordChunk* word = nullptr) {
  std::pair<TemplateScanForm*, uint16_t*> saved[kTemplateClasses];
  for (int k = 0; k < kTemplateClasses; ++k) {
    TemplateClass* c = TemplateClassGet(k);
    saved[k] = {std::exchange(c->scan, nullptr), std::exchange(c->aspectNodes, nullptr)};
  }
  std::vector<CandKey> out = Classify(chunk, mode, word);
  for (int k = 0; k < kTemplateClasses; ++k)
    std::tie(TemplateClassGet(k)->scan, TemplateClassGet(k)->aspectNodes) = saved[k];
  return out;
}

// Both walks: trees over the committed nodes, and the linear scan with the
// trees set aside.
TEST_F(TemplateFastScan, CandidatesEqualTheTableScan) {
  ASSERT_TRUE(PatternTableScoresBigEndian());
  LoadWithTrees();
  for (const bool trees : {true, false}) {
    std::mt19937 rng(3);
    int withCandidates = 0;
    if (!trees) TreesAside(true);
    for (int trial = 0; trial < 120; ++trial) {
      Schunk chunk = RandomBlob(rng, 35);
      const std::vector<CandKey> fast = Classify(&chunk);
      const std::vector<CandKey> table = ClassifyByTable(&chunk);
      ASSERT_EQ(fast, table) << chunk.box.right + 1 << " x " << chunk.box.bottom + 1
                             << (trees ? " (trees)" : " (linear)");
      withCandidates += !fast.empty();
    }
    if (!trees) TreesAside(false);
    EXPECT_GT(withCandidates, trees ? 2 : 10);
  }
}

// The first pass as the classifier's rules state it, over every node of the
// class the glyph walks, with the list kept literally: candidates added at
// its head, aspect penalties, sorting by repeated selection of the
// smallest, the small-glyph rule and the removal of repeated codes and of
// confidences under half the first one's. (code, confidence, node) each.
std::vector<std::tuple<int, int, int>> NaivePassOne(Schunk* chunk) {
  ProtoMatcher* m = ProtoMatcherGet();
  if (ProtoPrepareChunk(m, chunk, false) != 1) return {};
  const GlyphRecord glyph = *m->packed;
  const int aspect = m->aspect / 16, width = chunk->box.right - chunk->box.left + 1,
            height = chunk->box.bottom - chunk->box.top + 1;
  const TemplateClass* cls = TemplateClassGet(m->small ? 1 : 0);
  ProtoReleaseGlyph(m);
  struct Cand {
    int code, confidence, node;
    const TemplateNode* n;
  };
  std::vector<Cand> list;
  for (int i = 0; i < cls->nodeCount; ++i) {
    const TemplateNode& n = cls->nodes[i];
    const int code = n.glyph.code & kTemplateCodeMask;
    if (code >= kCharCodes || !CharActiveTable()[code] || !TemplateAspectFits(aspect, n.shape)) continue;
    if (code == '-' && width < 5) continue;
    const int d = BlockwiseDistance(n.glyph, glyph);
    if (d < n.threshold) list.insert(list.begin(), Cand{code, TemplateConfidence(d, n.threshold, 0), i, &n});
  }
  const std::vector<int> penalty = {1000, 885, 840, 790, 745, 560, 500, 400};
  if (list.size() >= 2) {
    int g = 16;
    for (const Cand& c : list) g = std::min(g, std::abs(aspect - (c.n->shape & 15)));
    for (Cand& c : list) {
      const int D = std::abs(aspect - (c.n->shape & 15)), t = std::max(g, (c.n->shape >> 5) & 3);
      if (D > t) c.confidence = c.confidence * penalty[std::min(D - t, 7)] / 1000;
    }
  }
  std::vector<Cand> sorted;
  while (!list.empty()) {
    size_t smallest = 0;
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i].confidence < list[smallest].confidence) smallest = i;
    sorted.insert(sorted.begin(), list[smallest]);
    list.erase(list.begin() + static_cast<long>(smallest));
  }
  std::vector<std::tuple<int, int, int>> out;
  for (const Cand& c : sorted) {
    if (height < 6 &&
        (CharClassTest(c.code, kClassLetter | kClassDigit) || (height < 4 && c.code != '.' && c.code != '-')))
      continue;
    bool repeated = false;
    for (const auto& [code, confidence, node] : out) repeated = repeated || code == c.code;
    if (!out.empty() && (repeated || c.confidence < std::get<1>(out[0]) / 2)) continue;
    out.emplace_back(c.code, c.confidence, c.node);
  }
  return out;
}

TEST_F(TemplateFastScan, FirstPassEqualsTheNaiveClassifier) {
  TreesAside(true);
  std::mt19937 rng(5);
  int withCandidates = 0;
  for (int trial = 0; trial < 80; ++trial) {
    Schunk chunk = RandomBlob(rng, 30);
    TemplateCandList list;
    TemplateClassifyInLine(&list, &chunk, nullptr, 0);
    std::vector<std::tuple<int, int, int>> engine;
    for (const TemplateCand* c = list.first; c; c = c->next)
      engine.emplace_back(c->code & kTemplateCodeMask, c->confidence, c->nodeNumber);
    TemplateCandListClear(&list);
    ASSERT_EQ(engine, NaivePassOne(&chunk)) << chunk.box.right + 1 << " x " << chunk.box.bottom + 1;
    withCandidates += engine.size() > 1;
  }
  TreesAside(false);
  EXPECT_GT(withCandidates, 10);
}

using Hits = std::vector<std::pair<int, int>>;  // (node, distance)

Hits KernelHits(int (*kernel)(const TemplateScanList&, const uint16_t*, const TemplateScanLimits&,
                              TemplateScanHit*),
                const TemplateScanList& list, const GlyphRecord& glyph, const TemplateScanLimits& limits) {
  uint16_t blocks[kTemplateRowBlocks];
  TemplateScanGlyph(glyph, blocks);
  std::vector<TemplateScanHit> hits(static_cast<size_t>(TemplateScanHitCapacity(list)));
  const int n = kernel(list, blocks, limits, hits.data());
  Hits out;
  for (int i = 0; i < n; ++i) out.emplace_back(hits[i].number, hits[i].distance);
  return out;
}

// Every class; glyphs near one of its nodes (a few cells flipped, so that
// there are hits) and random ones; the base thresholds of the classifier's
// modes, every glyph aspect class, and distance caps from none to below
// every threshold for the nodes whose aspect is not near the glyph's.
TEST_F(TemplateFastScan, KernelsFindExactlyTheNodesWithinTheirLimits) {
  std::mt19937 rng(17);
  int hitCount = 0, cappedOut = 0;
  for (int id = 0; id < kTemplateClasses; ++id) {
    const TemplateClass* c = TemplateClassGet(id);
    const TemplateScanList list = TemplateScanListGet(id);
    ASSERT_EQ(list.count, c->nodeCount);
    for (int trial = 0; trial < 60 && list.count > 0; ++trial) {
      GlyphRecord glyph = c->nodes[rng() % list.count].glyph;
      for (int flip = 0; flip < static_cast<int>(rng() % 40); ++flip)
        glyph.bits[rng() % 18] ^= static_cast<uint8_t>(1 << (rng() % 8));
      if (trial % 10 == 9)
        for (uint8_t& b : glyph.bits) b = static_cast<uint8_t>(rng());
      for (const int base : {0, 8, 20}) {
        TemplateScanLimits limits;
        limits.base = base;
        limits.aspect = static_cast<int>(rng() % kTemplateAspectClasses);
        if (trial % 3 != 0) {
          limits.near = static_cast<int>(rng() % 4);
          limits.cap = static_cast<int>(rng() % 90);
        }
        Hits want;
        for (int i = 0; i < list.count; ++i) {
          const TemplateNode& node = c->nodes[i];
          const int d = BlockwiseDistance(node.glyph, glyph);
          const bool near = std::abs(limits.aspect - (node.shape & kNodeAspectMask)) < limits.near;
          if (!TemplateAspectFits(limits.aspect, node.shape) || d >= node.threshold + base) continue;
          if (near || d < limits.cap) want.emplace_back(i, d);
          else ++cappedOut;
        }
        hitCount += static_cast<int>(want.size());
        ASSERT_EQ(KernelHits(TemplateScanHitsPortable, list, glyph, limits), want) << id;
        if (TemplateScanHasAvx2()) {
          ASSERT_EQ(KernelHits(TemplateScanHitsAvx2, list, glyph, limits), want) << id;
        }
      }
    }
  }
  EXPECT_GT(hitCount, 1000);
  EXPECT_GT(cappedOut, 1000);
}

// The distances the tree walk reads from the scan form: every node of every
// class, near and random glyphs, limits from 0 past every distance.
TEST_F(TemplateFastScan, NodeDistancesOfTheScanFormAreTheBlockwiseScores) {
  std::mt19937 rng(23);
  for (int id = 0; id < kTemplateClasses; ++id) {
    const TemplateClass* c = TemplateClassGet(id);
    const TemplateScanList list = TemplateScanListGet(id);
    ASSERT_EQ(list.count, c->nodeCount);
    for (int trial = 0; trial < 20 && list.count > 0; ++trial) {
      GlyphRecord glyph = trial % 2 ? RandomGlyph(rng, rng() % 60) : c->nodes[rng() % list.count].glyph;
      glyph.bits[rng() % 18] ^= static_cast<uint8_t>(1 << (rng() % 8));
      uint64_t rows[kTemplateRows];
      TemplateRowsPack(glyph, rows);
      for (int i = 0; i < list.count; ++i) {
        const int want = BlockwiseDistance(c->nodes[i].glyph, glyph);
        const int limit = static_cast<int>(rng() % 200);
        const int got = TemplateScanNodeDistance(list, i, rows, limit);
        if (want < limit) ASSERT_EQ(got, want) << id << " " << i;
        else ASSERT_GE(got, limit) << id << " " << i;
        ASSERT_EQ(TemplateScanNodeDistance(list, i, rows, 1 << 30), want) << id << " " << i;
      }
    }
  }
}

// A group's list, and a run of groups' list, finds exactly the whole
// list's hits in those groups, and the nearest group's center is no farther
// than any other group's.
TEST_F(TemplateFastScan, GroupsAndTheNearestCenter) {
  const TemplateScanList list = TemplateScanListGet(0);
  const TemplateClass* c = TemplateClassGet(0);
  ASSERT_NE(list.centers, nullptr);
  const int groups = (list.count + kTemplateScanLanes - 1) / kTemplateScanLanes;
  ASSERT_EQ(list.centers->count, groups);
  std::mt19937 rng(29);
  for (int trial = 0; trial < 40; ++trial) {
    const GlyphRecord& glyph = c->nodes[rng() % list.count].glyph;
    const int g = static_cast<int>(rng() % groups);
    TemplateScanLimits all;
    all.base = 255;
    all.aspect = static_cast<int>(rng() % kTemplateAspectClasses);
    Hits want;
    for (const auto& [node, distance] : KernelHits(TemplateScanHitsPortable, list, glyph, all))
      if (node / kTemplateScanLanes == g) want.emplace_back(node - g * kTemplateScanLanes, distance);
    ASSERT_EQ(KernelHits(TemplateScanHitsPortable, TemplateScanGroup(list, g), glyph, all), want);
    // A run of groups, cut short at the list's end.
    Hits run;
    for (const auto& [node, distance] : KernelHits(TemplateScanHitsPortable, list, glyph, all))
      if (node / kTemplateScanLanes >= g && node / kTemplateScanLanes < g + 3)
        run.emplace_back(node - g * kTemplateScanLanes, distance);
    ASSERT_EQ(KernelHits(TemplateScanHitsPortable, TemplateScanGroup(list, g, 3), glyph, all), run);
    if (TemplateScanHasAvx2()) {
      ASSERT_EQ(KernelHits(TemplateScanHitsAvx2, TemplateScanGroup(list, g, 3), glyph, all), run);
    }
    all.aspect = 0;
    uint16_t blocks[kTemplateRowBlocks];
    TemplateScanGlyph(glyph, blocks);
    const int nearest = TemplateScanNearestGroup(list, blocks);
    ASSERT_GE(nearest, 0);
    const Hits centers = KernelHits(TemplateScanHitsPortable, *list.centers, glyph, all);
    ASSERT_EQ(static_cast<int>(centers.size()), groups);
    for (const auto& [group, distance] : centers) ASSERT_LE(centers[nearest].second, distance) << group;
    // The first of equals.
    for (int group = 0; group < nearest; ++group) ASSERT_LT(centers[nearest].second, centers[group].second);
  }
}

// Each load builds the lists with the classes; freeing the templates
// empties them.
TEST_F(TemplateFastScan, ListsFollowEachLoad) {
  ASSERT_GT(TemplateScanListGet(0).count, 16);
  TemplatesFree();
  EXPECT_EQ(TemplateScanListGet(0).count, 0);
}

// The character set of a dev font at small and text sizes, at 300 dpi and
// at 200 dpi (image mode 3 walks class 2 as well), in the plain and the
// full tables and the modes of both ends of the base thresholds; without a
// word, and in words on a fixed-pitch line (whose smallest aspect
// difference is at least 3 in finishing) and on a line of small text
// (whose small glyphs walk all three classes).
TEST_F(TemplateFastScan, ClassificationOfRenderedGlyphsEqualsTheTableScan) {
  const char* font = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  tvkglyph::FontFace face;
  std::string error;
  if (!face.Open(font, error)) GTEST_SKIP() << error;
  const std::vector<int> codes = tvkglyph::CodesInFace(face, tvkglyph::PrintableCodes());
  std::mt19937 rng(23);
  int compared = 0, withCandidates = 0;
  // The committed classes (linear scans), then trees over their nodes.
  for (const bool trees : {false, true}) {
    if (trees) LoadWithTrees();
    for (const int dpi : {300, 200}) {
      std::vector<tvkglyph::GlyphCut> cuts;
      for (const double points : {6.0, 10.0, 14.0}) {
        tvkglyph::FactoryJob job{&face, codes, points, dpi, 1, true};
        tvkglyph::RenderSamples(job, rng, [&](int, const tvkglyph::GlyphCut& cut) { cuts.push_back(cut); });
      }
      tvkglyph::EngineSetResolution(dpi, dpi);
      TextLine fixedPitch{}, smallText{};
      fixedPitch.spacing.height = 40;
      fixedPitch.spacing.width = 30;
      fixedPitch.spacing.pitchKind = fixedPitch.spacing.pitchMeasured = kPitchFixed;
      smallText.spacing.height = 10;
      smallText.spacing.width = 8;
      WordChunk inFixedPitch{}, inSmallText{};
      inFixedPitch.line = &fixedPitch;
      inSmallText.line = &smallText;
      for (const tvkglyph::GlyphCut& cut : cuts) {
        Schunk* chunk = tvkglyph::ChunkFromCut(cut);
        for (const WordChunk* word :
             std::initializer_list<const WordChunk*>{nullptr, &inFixedPitch, &inSmallText}) {
          for (const int full : {0, 1}) {
            SettingSet(kSettingFullRecognition, full);
            for (const int mode : {0, 5}) {
              const std::vector<CandKey> fast = Classify(chunk, mode, word);
              const int fastFloor = TemplateAcceptFloor();
              const std::vector<CandKey> table = ClassifyByTable(chunk, mode, word);
              ASSERT_EQ(fast, table) << cut.width << " x " << cut.height << " at " << dpi << " dpi, mode "
                                     << mode
                                     << (word ? word == &inFixedPitch ? ", fixed pitch" : ", small text" : "")
                                     << (trees ? ", trees" : "");
              ASSERT_EQ(fastFloor, TemplateAcceptFloor());
              ++compared;
              withCandidates += !fast.empty();
            }
          }
        }
        tvkglyph::ChunkFree(chunk);
      }
    }
  }
  EXPECT_GT(compared, 2000);
  EXPECT_GT(withCandidates, compared / 2);
}

}  // namespace
}  // namespace tvk
