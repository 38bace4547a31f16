// The bit-parallel distance against the pattern scores counted block by
// block, and the classifier's fast scans (distance rows, aspect lists)
// against its table scan on the committed templates.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "lang/glyph_scale.h"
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
    d += PatternScoreOf(static_cast<uint16_t>((a.bits[2 * k] ^ b.bits[2 * k]) << 8 | (a.bits[2 * k + 1] ^ b.bits[2 * k + 1])));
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

using TemplateFastScan = TemplatesTest;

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

TEST_F(TemplateFastScan, CandidatesEqualTheTableScan) {
  ASSERT_TRUE(PatternTableScoresBigEndian());
  std::mt19937 rng(3);
  int withCandidates = 0;
  for (int trial = 0; trial < 60; ++trial) {
    // Random blobs: a filled box with holes, of assorted sizes.
    const int w = 2 + static_cast<int>(rng() % 40), h = 2 + static_cast<int>(rng() % 50);
    CharLabelImage* im = Solid(w, h);
    for (int i = 0; i < w * h; ++i)
      if (rng() % 100 < 35) im->pixels[i] = 0;
    Schunk chunk{};
    chunk.box = Box{0, static_cast<int16_t>(h - 1), 0, static_cast<int16_t>(w - 1)};
    chunk.image = im;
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
    ASSERT_EQ(fast, table) << w << " x " << h;
    withCandidates += !fast.empty();
  }
  EXPECT_GT(withCandidates, 10);
}

}  // namespace
}  // namespace tvk
