// The bit-parallel distance against the pattern scores counted block by
// block, and the classifier's fast scans (distance rows, aspect lists)
// against its table scan on the committed templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "lang/charset.h"
#include "lang/glyph_scale.h"
#include "lang/lang_services.h"
#include "lang/template_classify.h"
#include "lang/template_distance.h"
#include "templates_fixture.h"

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
std::vector<CandKey> Classify(Schunk* chunk) {
  TemplateCandList list;
  TemplateClassify(&list, chunk, nullptr, 0);
  std::vector<CandKey> out;
  for (const TemplateCand* c = list.first; c; c = c->next)
    out.emplace_back(c->code, c->confidence, c->distance, c->classId, c->nodeNumber);
  TemplateCandListClear(&list);
  return out;
}

// Both walks: the committed trees, and the linear scan with the trees set
// aside.
TEST_F(TemplateFastScan, CandidatesEqualTheTableScan) {
  ASSERT_TRUE(PatternTableScoresBigEndian());
  for (const bool trees : {true, false}) {
    std::mt19937 rng(3);
    int withCandidates = 0;
    if (!trees) TreesAside(true);
    for (int trial = 0; trial < 60; ++trial) {
      Schunk chunk = RandomBlob(rng, 35);
      const std::vector<CandKey> fast = Classify(&chunk);
      std::pair<uint64_t*, uint16_t*> saved[kTemplateClasses];
      for (int k = 0; k < kTemplateClasses; ++k) {
        TemplateClass* c = TemplateClassGet(k);
        saved[k] = {c->rows, c->aspectNodes};
        c->rows = nullptr;
        c->aspectNodes = nullptr;
      }
      const std::vector<CandKey> table = Classify(&chunk);
      for (int k = 0; k < kTemplateClasses; ++k) {
        TemplateClassGet(k)->rows = saved[k].first;
        TemplateClassGet(k)->aspectNodes = saved[k].second;
      }
      ASSERT_EQ(fast, table) << chunk.box.right + 1 << " x " << chunk.box.bottom + 1
                             << (trees ? " (trees)" : " (linear)");
      withCandidates += !fast.empty();
    }
    if (!trees) TreesAside(false);
    EXPECT_GT(withCandidates, trees ? 5 : 10);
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

}  // namespace
}  // namespace tvk
