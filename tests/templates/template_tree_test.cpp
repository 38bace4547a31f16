// The trainer's prototype trees: written into section 't', read back by the
// engine's reader, every template node listed by some leaf, the tree within
// the prototype limit.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "core/streams.h"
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

}  // namespace
}  // namespace tvk
