// Section 't' reading (with its malformed forms), visit generations, the
// confidence formula, both classifier passes, the tree walk, finishing and
// the filtered classifier with its equivalence map.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/prop_tables.h"
#include "core/streams.h"
#include "lang/template_classify.h"
#include "section_builder.h"
#include "templates_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

// Shape byte: aspect class with the widest extra tolerance (7), so any
// glyph fits.
constexpr int kAnyShape = 0x70 | 8;

class TemplateClassifyTest : public TemplatesTest {
 protected:
  void TearDown() override {
    TemplateCandListClear(&list_);
    TemplatesTest::TearDown();
  }
  // Replaces the shape file's templates by the section's.
  int Load(const std::vector<uint8_t>& bytes) {
    TemplatesFree();
    MemoryStream s;
    s.Setup(const_cast<uint8_t*>(bytes.data()), bytes.size(), bytes.size(), 0);
    return TemplateSectionRead(&s.Callbacks());
  }
  // A chunk whose label image is a solid w x h block.
  Schunk* SolidChunk(int w, int h) {
    chunk_ = Schunk{};
    chunk_.box = Box{0, static_cast<int16_t>(h - 1), 0, static_cast<int16_t>(w - 1)};
    chunk_.image = Solid(w, h);
    return &chunk_;
  }
  std::string Codes() const {
    std::string s;
    for (const TemplateCand* c = list_.first; c; c = c->next) s += static_cast<char>(c->code & 0x1FF);
    return s;
  }

  TemplateCandList list_;
  Schunk chunk_{};
};

// Version 5, one entry of class c with the given nodes.
std::vector<uint8_t> OneClass(int c, const std::vector<std::tuple<int, uint8_t, int, int>>& nodes) {
  SectionBuilder b;
  b.U32(5).U32(1).U32(c).U8(0).U8(0).U16(static_cast<int>(nodes.size()));
  for (auto [code, fill, t, shape] : nodes) b.Node(code, fill, t, shape);
  return b.bytes;
}

TEST_F(TemplateClassifyTest, ReadsNodesAndGrids) {
  ASSERT_EQ(Load(OneClass(1, {{'a', 0xFF, 40, 0x35}, {'b', 0x0F, 50, 8}})), 0);
  const TemplateClass* c = TemplateClassGet(1);
  ASSERT_EQ(c->nodeCount, 2);
  EXPECT_EQ(c->nodes[0].glyph.code, 'a');
  EXPECT_EQ(c->nodes[1].glyph.bits[17], 0x0F);
  EXPECT_EQ(c->nodes[0].threshold, 40);
  EXPECT_EQ(c->nodes[0].shape, 0x35);
  EXPECT_EQ(c->visitGeneration, 255);
  EXPECT_EQ(ProtoGridGet().width, 12);
  ASSERT_NE(ProtoMatcherGet(), nullptr);

  SectionBuilder v6;
  v6.U32(6).U8(10).U8(10).U32(0);
  ASSERT_EQ(Load(v6.bytes), 0);
  EXPECT_EQ(ProtoGridGet().width, 10);
  EXPECT_EQ(ProtoGridGet().packedSize, 13);
}

TEST_F(TemplateClassifyTest, MalformedSectionsAreRefused) {
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
  };
  auto tree = [](auto addTree, int nodes) {
    SectionBuilder b;
    b.U32(5).U32(1).U32(0).U8(1).U8(0).U8(12).U8(12).U8(0).U16(1);
    addTree(b);
    b.U16(nodes);
    for (int i = 0; i < nodes; ++i) b.Node('a', 0, 10, 8);
    return b.bytes;
  };
  std::vector<Case> cases = {
      {"version 4", SectionBuilder().U32(4).U32(0).bytes},
      {"class id 3 has no row", SectionBuilder().U32(5).U32(1).U32(3).U8(0).U8(0).U16(0).bytes},
      {"class grid differs",
       SectionBuilder().U32(5).U32(1).U32(0).U8(1).U8(0).U8(10).U8(12).U8(0).U16(1).Leaf({}).U16(0).bytes},
      {"2001 prototypes",
       SectionBuilder().U32(5).U32(1).U32(0).U8(1).U8(0).U8(12).U8(12).U8(0).U16(2001).Leaf({}).U16(0).bytes},
      {"missing tree byte",
       SectionBuilder().U32(5).U32(1).U32(0).U8(1).U8(0).U8(12).U8(12).U8(0).U16(1).bytes},
      {"short node bitmap",
       [] {
         auto b = OneClass(0, {{'a', 1, 10, 8}});
         b.resize(b.size() - 5);
         return b;
       }()},
      {"missing shape byte",
       [] {
         auto b = OneClass(0, {{'a', 1, 10, 8}});
         b.pop_back();
         return b;
       }()},
      {"fewer entries than counted",
       [] {
         auto b = OneClass(0, {});
         b[7] = 2;
         return b;
       }()},
      {"leaf names node 1 of 1", tree(
                                     [](SectionBuilder& b) {
                                       b.Leaf({0, 1});
                                     },
                                     1)},
      {"tree deeper than 64", tree(
                                  [](SectionBuilder& b) {
                                    for (int i = 0; i < 70; ++i) b.Inner(0, 0);
                                  },
                                  1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), kErrSectionT) << c.why;
  // Rows read before a failure stay loaded.
  SectionBuilder b;
  b.U32(5).U32(2).U32(1).U8(0).U8(0).U16(1).Node('x', 0, 9, 8).U32(7);
  EXPECT_EQ(Load(b.bytes), kErrSectionT);
  EXPECT_EQ(TemplateClassGet(1)->nodeCount, 1);
}

TEST_F(TemplateClassifyTest, RandomAndTruncatedSectionsNeverReadPastTheirData) {
  SectionBuilder good;
  good.U32(5).U32(2).U32(0).U8(1).U8(0).U8(12).U8(12).U8(0).U16(3);
  good.Inner(100, -50).Leaf({0}).Inner(3, 7).Leaf({1}).Leaf({0, 1});
  good.U16(2).Node('a', 0xF0, 30, 8).Node('b', 0x0F, 30, 8);
  good.U32(2).U8(0).U8(0).U16(1).Node('.', 0xFF, 20, 15);
  ASSERT_EQ(Load(good.bytes), 0);
  for (size_t n = 0; n < good.bytes.size(); ++n) {
    const std::vector<uint8_t> cut(good.bytes.begin(), good.bytes.begin() + n);
    const int rc = Load(cut);
    ASSERT_TRUE(rc == kErrSectionT || rc == 0) << n;
  }
  std::mt19937 rng(1);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<uint8_t> bytes = good.bytes;
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    if (trial % 3 == 0) bytes.resize(rng() % bytes.size());
    if (trial % 7 == 0) {
      bytes.resize(rng() % 200);
      for (uint8_t& v : bytes) v = static_cast<uint8_t>(rng());
    }
    const int rc = Load(bytes);
    ASSERT_TRUE(rc == 0 || rc == kErrSectionT || rc == kErrNoMemory) << trial;
    // Whatever loaded classifies without fault.
    TemplateClassify(&list_, SolidChunk(10, 20), nullptr, 0);
    TemplateCandListClear(&list_);
  }
}

TEST_F(TemplateClassifyTest, TheTwoHundredFiftySixthWalkClearsTheMarks) {
  ASSERT_EQ(Load(OneClass(0, {{'a', 0, 10, 8}})), 0);
  TemplateClass* c = TemplateClassGet(0);
  c->visitGeneration = 0;
  c->visitMarks[0] = 200;
  for (int walk = 1; walk < 256; ++walk) TemplateVisitNext(c);
  EXPECT_EQ(c->visitGeneration, 255);
  EXPECT_EQ(c->visitMarks[0], 200);
  TemplateVisitNext(c);
  EXPECT_EQ(c->visitGeneration, 1);
  EXPECT_EQ(c->visitMarks[0], 0);
}

TEST_F(TemplateClassifyTest, ConfidenceFollowsDistanceAndThreshold) {
  struct Case {
    int d, t, c, conf;
  };
  for (Case k : {Case{0, 40, 8, 1000},
                 {40, 40, 8, 240},
                 {20, 40, 8, 620},
                 {41, 40, 8, 227},
                 {60, 40, 8, 0},
                 {0, 0, 0, 240}})
    EXPECT_EQ(TemplateConfidence(k.d, k.t, k.c), k.conf) << k.d << "/" << k.t;
  // Every threshold a node byte holds and every distance below it, against
  // the quotient by division.
  for (int t = 1; t < 256; ++t)
    for (int d = 0; d < t; ++d) ASSERT_EQ(TemplateConfidence(d, t, 8), 1000 - d * 760 / t) << d << "/" << t;
}

TEST_F(TemplateClassifyTest, ExactMatchIsConfidentInTheFirstPass) {
  // A solid glyph scales to an all-ink grid: distance 0 to the 0xFF node.
  ASSERT_EQ(Load(OneClass(0, {{'a', 0x00, 40, kAnyShape}, {'H', 0xFF, 40, kAnyShape}})), 0);
  EXPECT_EQ(TemplateClassify(&list_, SolidChunk(20, 30), nullptr, 0), 1000);
  EXPECT_EQ(Codes(), "H");
  EXPECT_EQ(list_.slant, 22);
  EXPECT_EQ(TemplateAcceptFloor(), 250) << "not big: best / 4";
}

TEST_F(TemplateClassifyTest, EqualConfidencesEndInReverseListOrder) {
  // Candidates join at the list head, so the scan leaves 'c', 'a', 'b' for
  // nodes b, a, c; the sort by repeated selection of the smallest turns
  // equal confidences around.
  ASSERT_EQ(
      Load(OneClass(0, {{'b', 0xFF, 40, kAnyShape}, {'a', 0xFF, 40, kAnyShape}, {'c', 0xFF, 40, kAnyShape}})),
      0);
  TemplateClassify(&list_, SolidChunk(20, 30), nullptr, 0);
  EXPECT_EQ(Codes(), "bac");
}

TEST_F(TemplateClassifyTest, SecondPassAddsLoweredCandidatesAndFinishesTheWholeList) {
  // Each node differs from the all-ink grid in one block 0x0F0F (8 cells,
  // 6 horizontal pairs): distance 14, first-pass confidence 557 < 700. The
  // solid glyph's core is solid too, so pass 2 finds both again at 497.
  // 'o' (aspect class 13 against the glyph's 8) loses 16 % in every
  // finishing: the pass-1 'o' twice (557 -> 467 -> 392), the pass-2 'o'
  // once (497 -> 417), which therefore survives the duplicate removal.
  auto node = [](SectionBuilder& b, int code, int block, int shape) {
    b.U16(code);
    for (int i = 0; i < 18; ++i) b.U8(i / 2 == block ? 0x0F : 0xFF);
    b.U8(24).U8(shape);
  };
  SectionBuilder b;
  b.U32(5).U32(1).U32(0).U8(0).U8(0).U16(2);
  node(b, 'e', 4, 0x70 | 8);
  node(b, 'o', 0, 0x70 | 13);
  ASSERT_EQ(Load(b.bytes), 0);
  EXPECT_EQ(TemplateClassify(&list_, SolidChunk(30, 30), nullptr, 0), 557);
  EXPECT_EQ(Codes(), "eo");
  EXPECT_EQ(list_.first->confidence, 557);
  EXPECT_EQ(list_.first->next->confidence, (557 - 60) * 840 / 1000);

  // Two equal first-pass candidates change places in the second finishing
  // (equal confidences end in reverse list order); the list still ends
  // after them.
  SectionBuilder tie;
  tie.U32(5).U32(1).U32(0).U8(0).U8(0).U16(2);
  node(tie, 'e', 4, 0x70 | 8);
  node(tie, 'o', 0, 0x70 | 8);
  ASSERT_EQ(Load(tie.bytes), 0);
  TemplateCandListClear(&list_);
  EXPECT_EQ(TemplateClassify(&list_, SolidChunk(30, 30), nullptr, 0), 557);
  ASSERT_NE(list_.first->next, nullptr);
  EXPECT_EQ(list_.first->next->next, nullptr);
  EXPECT_EQ(Codes(), "oe");
}

TEST_F(TemplateClassifyTest, AWeakCandidateStillSetsTheSmallestAspectDifference) {
  // Glyph 20 x 30, aspect class 5. 'H' matches exactly (1000) from aspect
  // class 7; 'e' differs in one block (distance 14, threshold 16: 335) at
  // class 5, so the smallest difference is 0 and 'H' loses 16 % (840);
  // 'e', under half of that, is dropped, and 'H' alone is left penalized.
  SectionBuilder b;
  b.U32(5).U32(1).U32(0).U8(0).U8(0).U16(2);
  b.Node('H', 0xFF, 40, 7);
  b.U16('e');
  for (int i = 0; i < 18; ++i) b.U8(i / 2 == 4 ? 0x0F : 0xFF);
  b.U8(16).U8(5);
  ASSERT_EQ(Load(b.bytes), 0);
  EXPECT_EQ(TemplateClassify(&list_, SolidChunk(20, 30), nullptr, 0), 840);
  EXPECT_EQ(Codes(), "H");
}

TEST_F(TemplateClassifyTest, TinyGlyphsKeepOnlyPeriodsAndHyphens) {
  ASSERT_EQ(Load(OneClass(1, {{'a', 0xFF, 40, kAnyShape},
                              {'.', 0xFF, 40, kAnyShape},
                              {'-', 0xFF, 40, kAnyShape},
                              {',', 0xFF, 40, kAnyShape}})),
            0);
  TemplateClassify(&list_, SolidChunk(12, 3), nullptr, 0);
  std::string codes = Codes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, "-.");
  // 5 rows: only letters and digits go.
  TemplateCandListClear(&list_);
  TemplateClassify(&list_, SolidChunk(12, 5), nullptr, 0);
  codes = Codes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, ",-.");
}

TEST_F(TemplateClassifyTest, AspectOutsideTheToleranceDoesNotFit) {
  // Glyph 20 x 30: aspect byte 85, class 5. Tolerance 5 - bit 7.
  ASSERT_EQ(
      Load(OneClass(
          0, {{'a', 0xFF, 40, 0}, {'b', 0xFF, 40, 10}, {'c', 0xFF, 40, 11}, {'d', 0xFF, 40, 0x80 | 10}})),
      0);
  TemplateClassify(&list_, SolidChunk(20, 30), nullptr, 0);
  std::string codes = Codes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, "ab");
}

TEST_F(TemplateClassifyTest, TreeWalkComparesOnlyTheLeavesItReaches) {
  // Root: cell map all 127 gives d = 0 and x = b = 300 > 255: p = 1024,
  // so only the first child (leaf of node 0) is expanded.
  SectionBuilder b;
  b.U32(5).U32(1).U32(0).U8(1).U8(0).U8(12).U8(12).U8(0).U16(2);
  b.Inner(127, 300).Leaf({0}).Leaf({1});
  b.U16(2).Node('a', 0xFF, 40, kAnyShape).Node('b', 0xFF, 40, kAnyShape);
  ASSERT_EQ(Load(b.bytes), 0);
  TemplateClassify(&list_, SolidChunk(20, 30), nullptr, 0);
  EXPECT_EQ(Codes(), "a");
  // Mode 6 disables the tree: both nodes are compared.
  TemplateCandListClear(&list_);
  TemplateClassify(&list_, SolidChunk(20, 30), nullptr, 6);
  std::string codes = Codes();
  EXPECT_EQ(codes.size(), 2u);
}

TEST_F(TemplateClassifyTest, EquivalenceMapIsRebuiltForEachLoad) {
  ASSERT_EQ(Load(OneClass(0, {{'a', 0xFF, 40, kAnyShape}})), 0);
  EXPECT_EQ(TemplateEquivGet('a'), 'a');
  TemplatesFree();
  ASSERT_EQ(Load(OneClass(0, {{'b', 0xFF, 40, kAnyShape}})), 0);
  EXPECT_EQ(TemplateEquivGet('a'), 0);
  EXPECT_EQ(TemplateEquivGet('b'), 'b');
}

TEST_F(TemplateClassifyTest, FilteredClassificationKeepsAcceptedCodes) {
  ASSERT_EQ(
      Load(OneClass(0, {{'a', 0xFF, 40, kAnyShape}, {'b', 0xFF, 30, kAnyShape}, {'c', 0xFE, 40, kAnyShape}})),
      0);
  const uint16_t wanted[] = {'b', 'c'};
  TemplateFilter filter{0, wanted, 2};
  const int best = TemplateClassifyChunk(&list_, SolidChunk(20, 30), nullptr, 5, &filter, false);
  EXPECT_EQ(Codes(), "bc");
  EXPECT_EQ(best, 1000);
  // Reuse: the same glyph, a filter of everything.
  TemplateCandListClear(&list_);
  TemplateClassifyChunk(&list_, nullptr, nullptr, 5, nullptr, true);
  EXPECT_EQ(Codes(), "abc");
  // c is 9 blocks with one cell off each: 9 * 1 + 9 pairs lost... of tmax 40.
  const TemplateCand* c = list_.first->next->next;
  EXPECT_EQ(c->confidence, TemplateConfidence(c->distance, 40, 80));
}

}  // namespace
}  // namespace tvk
