// The trainer's prototype trees: written into section 't', read back by the
// engine's reader, every template node listed by some leaf, the tree within
// the prototype limit; leaves augmented by routed samples let the engine's
// tree walk rate every sample's own code as the linear scan does.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "core/streams.h"
#include "lang/template_classify.h"
#include "lang/template_section.h"
#include "templates_fixture.h"
#include "tools/glyphgen/template_train.h"

namespace tvk {
namespace {

using TemplateTreeTest = TemplatesTest;

void CollectLeaves(const ProtoTreeNode* n, std::set<int>& listed, int& count) {
  if (!n) return;
  ++count;
  if (n->kind & kProtoLeaf) {
    for (int i = 0; i < n->count; ++i) listed.insert(n->nodes[i]);
    return;
  }
  CollectLeaves(n->first, listed, count);
  CollectLeaves(n->second, listed, count);
}

TEST_F(TemplateTreeTest, TreesReadBackAndListEveryNode) {
  // Noisy copies of a few random shapes, as clustering leaves them.
  std::mt19937 rng(7);
  tvkglyph::TemplateSet set;
  std::vector<GlyphRecord> shapes(12);
  for (GlyphRecord& s : shapes)
    for (int i = 0; i < 18; ++i) s.bits[i] = static_cast<uint8_t>(rng());
  for (int k = 0; k < 600; ++k) {
    TemplateNode n{};
    n.glyph = shapes[k % shapes.size()];
    n.glyph.code = static_cast<uint16_t>('a' + k % shapes.size());
    for (int flip = 0; flip < 6; ++flip) n.glyph.bits[rng() % 18] ^= static_cast<uint8_t>(1 << (rng() % 8));
    n.threshold = 80;
    set.classes[0].push_back(n);
  }
  tvkglyph::TreeConfig config;
  config.leafSize = 32;
  set.trees[0] = tvkglyph::BuildTemplateTree(set.classes[0], config);
  ASSERT_GT(set.trees[0].nodes.size(), 3u);
  std::vector<uint8_t> bytes = tvkglyph::TemplateSectionBytes(set);
  TemplatesFree();
  MemoryStream s;
  s.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
  ASSERT_EQ(TemplateSectionRead(&s.Callbacks()), 0);
  const TemplateClass* c = TemplateClassGet(0);
  ASSERT_NE(c->root, nullptr);
  EXPECT_EQ(c->nodeCount, 600);
  std::set<int> listed;
  int count = 0;
  CollectLeaves(c->root, listed, count);
  EXPECT_EQ(count, c->protoCount);
  EXPECT_LE(count, kTemplateMaxPrototypes);
  EXPECT_EQ(listed.size(), 600u);
}

// Noisy copies of a few random shapes: nodes as clustering leaves them and
// samples a little noisier, each of the code of its shape; every glyph is a
// 12 x 12 grid (aspect class 8).
struct NoisyShapes {
  std::vector<TemplateNode> nodes;
  std::vector<tvkglyph::TreeSample> samples;

  NoisyShapes(int shapeCount, int nodeCount, int sampleCount) {
    std::mt19937 rng(11);
    std::vector<GlyphRecord> shapes(shapeCount);
    for (GlyphRecord& s : shapes)
      for (int i = 0; i < 18; ++i) s.bits[i] = static_cast<uint8_t>(rng());
    auto noisy = [&](int k, int flips) {
      GlyphRecord g = shapes[k % shapeCount];
      g.code = static_cast<uint16_t>('a' + k % shapeCount);
      for (int f = 0; f < flips; ++f) g.bits[rng() % 18] ^= static_cast<uint8_t>(1 << (rng() % 8));
      return g;
    };
    for (int k = 0; k < nodeCount; ++k) nodes.push_back(TemplateNode{noisy(k, 8), 90, 8, 0});
    for (int k = 0; k < sampleCount; ++k) {
      const GlyphRecord g = noisy(k, 12);
      samples.push_back(tvkglyph::TreeSample{g.code, 8, g});
    }
  }
};

class TreeWalkTest : public TemplateTreeTest {
 protected:
  void TearDown() override {
    TemplateCandListClear(&list_);
    TemplateTreeTest::TearDown();
  }
  void Load(const tvkglyph::TemplateSet& set) {
    std::vector<uint8_t> bytes = tvkglyph::TemplateSectionBytes(set);
    TemplatesFree();
    MemoryStream s;
    s.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
    ASSERT_EQ(TemplateSectionRead(&s.Callbacks()), 0);
  }
  // Pass 1 of the classifier on the sample's grid image: the confidence
  // it gives the sample's own code (0 when not listed).
  int OwnConfidence(const tvkglyph::TreeSample& sample) {
    CharLabelImage* im = NewImage(12, 12);
    ProtoUnpackToImage(&sample.glyph, im);
    Schunk chunk{};
    chunk.box = Box{0, 11, 0, 11};
    chunk.image = im;
    TemplateCandListClear(&list_);
    TemplateClassifyInLine(&list_, &chunk, nullptr, 0);
    for (const TemplateCand* c = list_.first; c; c = c->next)
      if ((c->code & kTemplateCodeMask) == sample.code) return c->confidence;
    return 0;
  }
  // Samples whose own code the walk rates below the linear scan.
  int Misses(const tvkglyph::TemplateSet& set, const std::vector<int>& linear,
             const std::vector<tvkglyph::TreeSample>& samples) {
    Load(set);
    int misses = 0;
    for (size_t i = 0; i < samples.size(); ++i) misses += OwnConfidence(samples[i]) < linear[i];
    return misses;
  }
  TemplateCandList list_;
};

TEST_F(TreeWalkTest, AugmentedLeavesRateEverySamplesCodeAsTheLinearScanDoes) {
  NoisyShapes data(12, 400, 600);
  tvkglyph::TemplateSet set;
  set.classes[0] = data.nodes;
  Load(set);
  std::vector<int> linear;
  for (const auto& s : data.samples) linear.push_back(OwnConfidence(s));
  ASSERT_GT(*std::max_element(linear.begin(), linear.end()), 0);

  // Small leaves split without overlap: the walk misses some best nodes.
  tvkglyph::TreeConfig config;
  config.leafSize = 4;
  config.margin = 0;
  set.trees[0] = tvkglyph::BuildTemplateTree(set.classes[0], config);
  EXPECT_GT(Misses(set, linear, data.samples), 0);

  EXPECT_GT(tvkglyph::AugmentTreeLeaves(set.trees[0], set.classes[0], data.samples), 0);
  EXPECT_EQ(Misses(set, linear, data.samples), 0);
  // Routing again adds nothing: every sample now reaches its node.
  EXPECT_EQ(tvkglyph::AugmentTreeLeaves(set.trees[0], set.classes[0], data.samples), 0);
}

}  // namespace
}  // namespace tvk
