// Network rescoring in cell recognition: the merge of the network's winner
// and runner-up into the template candidates (floors, case look-alikes,
// added candidates), and the rescoring of rendered glyphs through the
// shipped networks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "lang/char_features.h"
#include "lang/lang_data.h"
#include "recog/cell_net_rescore.h"
#include "tests/lang/lang_fixture.h"
#include "tests/nets/net_model.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/sample_factory.h"

namespace tvk::nettest {
namespace {

using Cands = std::vector<std::pair<int, int>>;  // code, confidence, best first

TemplateCandList ListOf(const Cands& cands) {
  TemplateCandList list{};
  TemplateCand** tail = &list.first;
  for (auto [code, conf] : cands) {
    auto* c = static_cast<TemplateCand*>(MemCalloc(1, sizeof(TemplateCand)));
    c->code = static_cast<uint16_t>(code);
    c->confidence = static_cast<uint16_t>(conf);
    *tail = c;
    tail = &c->next;
  }
  return list;
}

Cands Contents(const TemplateCandList& list) {
  Cands out;
  for (const TemplateCand* c = list.first; c; c = c->next) out.push_back({c->code, c->confidence});
  return out;
}

// A main network of the width the section needs (not used here).
Model ConfModelStub() { return {{{61, 1, {0}, std::vector<int8_t>(61), 1}}, {0}}; }

TEST(CaseLookalike, Pairs) {
  for (auto [a, b] :
       {std::pair{'o', 'O'}, {'p', 'P'}, {'P', 'p'}, {'u', 'U'}, {'1', 'I'}, {'I', '|'}, {'1', '1'}})
    EXPECT_TRUE(CaseLookalike(a, b)) << a << b;
  for (auto [a, b] : {std::pair{'O', 'o'}, {'U', 'u'}, {'|', 'I'}, {'l', 'I'}, {'c', 'e'}})
    EXPECT_FALSE(CaseLookalike(a, b)) << a << b;
}

class CellNetMergeTest : public langtest::LangTest {};

// Sums of known scores: -1000 -> 0, 90 -> 300, 270 -> 500, 450 -> 700,
// 2000 -> 1000.
TEST_F(CellNetMergeTest, Cases) {
  struct Case {
    const char* why;
    Cands in;
    int a, sumA, b, sumB;
    int result;
    Cands out;
  } cases[] = {
      {"the winner is the leader: lifted to its score",
       {{'e', 500}, {'c', 400}},
       'e',
       450,
       'c',
       90,
       700,
       {{'e', 700}, {'c', 400}}},
      {"another winner goes in front, the leader falls",
       {{'c', 600}},
       'e',
       450,
       'o',
       -1000,
       700,
       {{'e', 700}, {'c', 450}}},
      {"a runner-up close behind is added too",
       {{'c', 600}},
       'e',
       450,
       'o',
       270,
       700,
       {{'e', 700}, {'o', 500}, {'c', 450}}},
      {"below 250 an unrelated winner is capped by the leader",
       {{'c', 240}},
       'e',
       2000,
       'o',
       450,
       240,
       {{'e', 240}, {'c', 180}}},
      {"below 300 a case look-alike averages with the leader; the exact winner is added",
       {{'o', 280}},
       'O',
       450,
       'c',
       -1000,
       490,
       {{'O', 490}, {'o', 490}}},
      {"a weak winner leaves the candidates", {{'c', 500}}, 'e', -1000, 'o', -1000, 500, {{'c', 500}}},
      {"the leader as runner-up is kept at its own",
       {{'c', 600}},
       'e',
       2000,
       'c',
       90,
       1000,
       {{'e', 1000}, {'c', 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TemplateCandList list = ListOf(c.in);
    EXPECT_EQ(CellNetMerge(&list, c.a, c.sumA, c.b, c.sumB), c.result);
    EXPECT_EQ(Contents(list), c.out);
    EXPECT_EQ(CellNetTagged(&list), c.result != c.in[0].second || c.out != c.in);
    TemplateCandListClear(&list);
    CellNetUntag();
  }
}

// The engine on the shipped shape file at 300 dpi, and a train font to render.
void StartWithFace(tvkglyph::FontFace& face) {
  std::string error;
  ASSERT_TRUE(tvkglyph::EngineStart(tvkglyph::DefaultShapeFile(), error)) << error;
  tvkglyph::EngineSetResolution(300, 300);
  ASSERT_TRUE(face.Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) << error;
}

// Glyphs of a train font through the templates and the shipped networks:
// every rescoring answers a confidence or leaves the candidates, and few
// right leaders are lost.
TEST(CellNetRescoreTest, RenderedGlyphsThroughTheShippedNetworks) {
  tvkglyph::FontFace face;
  ASSERT_NO_FATAL_FAILURE(StartWithFace(face));
  std::vector<int> codes;
  for (char c : std::string("aceonursl1I|O0.,;:'-")) codes.push_back(static_cast<uint8_t>(c));
  int rescored = 0, fixed = 0, broken = 0;
  std::mt19937 rng(5);
  for (double pt : {6.0, 8.0, 10.0}) {
    tvkglyph::FactoryJob job{&face, codes, pt, 300, 2, true};
    tvkglyph::RenderSamples(job, rng, [&](int code, const tvkglyph::GlyphCut& cut) {
      Schunk* chunk = tvkglyph::ChunkFromCut(cut);
      TemplateCandList list;
      TemplateClassify(&list, chunk, nullptr, 0);
      if (list.first) {
        const int before = list.first->code & kTemplateCodeMask;
        const int r = CellNetRescore(&list, chunk);
        EXPECT_GE(r, -1);
        EXPECT_LE(r, 1000);
        if (r >= 0) ++rescored;
        if (list.first) {
          const int after = list.first->code & kTemplateCodeMask;
          fixed += before != code && after == code;
          broken += before == code && after != code;
        }
      }
      TemplateCandListClear(&list);
      CellNetUntag();
      tvkglyph::ChunkFree(chunk);
    });
  }
  EXPECT_GT(rescored, 0);
  EXPECT_LE(broken, rescored / 20) << rescored << " rescored, " << fixed << " fixed";
  tvkglyph::EngineStop();
}

// A per-character network for 'c' whose second output is the reject code
// 2: the output of the larger bias wins (all weights 0). A refusing winner
// empties the candidates and answers 0; otherwise 'c' is rescored.
TEST(CellNetRescoreTest, ARejectingWinnerEmptiesTheCandidates) {
  tvkglyph::FontFace face;
  ASSERT_NO_FATAL_FAILURE(StartWithFace(face));
  Schunk* chunk = nullptr;
  std::mt19937 rng(5);
  tvkglyph::RenderSamples({&face, {'c'}, 12, 300, 1, false}, rng, [&](int, const tvkglyph::GlyphCut& cut) {
    if (!chunk) chunk = tvkglyph::ChunkFromCut(cut);
  });
  ASSERT_NE(chunk, nullptr);
  struct Case {
    int8_t biasC, biasReject;
    bool refused;
  } cases[] = {{-100, 100, true}, {100, -100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    Model net{
        {{kCharFeatureCount, 2, {c.biasC, c.biasReject}, std::vector<int8_t>(2 * kCharFeatureCount), 300}},
        {0x8000 | 'c', 2}};
    langgen::ByteWriter w;
    w.U16(1);
    w.U32(0);
    w.U16(0);  // no class-map network
    w.U16(1);  // one per-character network
    w.Append(ModelBytes(ConfModelStub()));
    w.Append(ModelBytes(ConfModelStub()));
    w.U8(0);
    w.Append(ModelBytes(net));
    NetsFree();
    ASSERT_EQ(langtest::LoadBytes(NetSectionRead, w.bytes()), 0);
    TemplateCandList list = ListOf({{'c', 500}, {'e', 400}});
    const int r = CellNetRescore(&list, chunk);
    if (c.refused) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(list.first, nullptr);
    } else {
      EXPECT_GT(r, 0);
      ASSERT_NE(list.first, nullptr);
      EXPECT_EQ(list.first->code & kTemplateCodeMask, 'c');
    }
    TemplateCandListClear(&list);
    CellNetUntag();
  }
  tvkglyph::ChunkFree(chunk);
  tvkglyph::EngineStop();
}

}  // namespace
}  // namespace tvk::nettest
