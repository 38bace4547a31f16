// The trainer's clustering keeps marks apart that differ mostly in shape
// on the grid: a few degraded stars and periods whose grids came out as a
// solid bar give no node that a hyphen's bar matches, while each code keeps
// the nodes of its own shape; a node that wins almost none of its own
// code's glyphs but more of another's is dropped; clusters below the
// member floor give no node.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lang/template_classify.h"
#include "lang/template_section.h"
#include "templates_fixture.h"
#include "tools/glyphgen/template_train.h"

namespace tvk {
namespace {

using TemplateTrainTest = TemplatesTest;

// A 12 x 12 grid from twelve rows of '#' and '.'.
GlyphRecord Grid(const std::vector<std::string>& rows) {
  GlyphRecord g{};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (rows[y][x] == '#') g.bits[(y * 12 + x) / 8] |= static_cast<uint8_t>(0x80 >> ((y * 12 + x) % 8));
  return g;
}

const std::vector<std::string> kBar(12, "############");
const std::vector<std::string> kStar = {".....##.....", ".....##.....", "##...##...##", ".###.##.###.",
                                        "...######...", ".....##.....", "....####....", "...##..##...",
                                        "..##....##..", ".##......##.", "............", "............"};
const std::vector<std::string> kDot = {"....####....", "..########..", ".##########.", ".##########.",
                                       "############", "############", "############", "############",
                                       ".##########.", ".##########.", "..########..", "....####...."};

TEST_F(TemplateTrainTest, DegradedMarksGiveNoNodeInTheHyphensGround) {
  std::mt19937 rng(3);
  std::vector<tvkglyph::TrainSample> samples;
  const auto add = [&](int code, const std::vector<std::string>& rows, int aspect, int count, int flips) {
    for (int i = 0; i < count; ++i) {
      tvkglyph::TrainSample s{code, 1, aspect, Grid(rows)};
      for (int f = 0; f < flips; ++f) s.glyph.bits[rng() % 18] ^= static_cast<uint8_t>(1 << (rng() % 8));
      s.glyph.code = static_cast<uint16_t>(code);
      samples.push_back(s);
    }
  };
  add('-', kBar, 15, 400, 0);
  add('*', kStar, 8, 300, 2);
  add('*', kBar, 15, 12, 0);
  add('.', kDot, 8, 300, 2);
  add('.', kBar, 15, 12, 0);
  const tvkglyph::TemplateSet set = tvkglyph::TrainTemplates(samples, tvkglyph::TrainConfig{});
  const GlyphRecord bar = Grid(kBar);
  int nearBar[256] = {}, nodes[256] = {};
  for (const TemplateNode& n : set.classes[1]) {
    const int code = n.glyph.code & kTemplateCodeMask;
    ++nodes[code];
    if (TemplateAspectFits(15, n.shape) && ProtoBlockDistance(&n.glyph, &bar) < n.threshold) ++nearBar[code];
  }
  EXPECT_GT(nearBar['-'], 0);
  EXPECT_EQ(nearBar['*'], 0);
  EXPECT_EQ(nearBar['.'], 0);
  EXPECT_GT(nodes['*'], 0);
  EXPECT_GT(nodes['.'], 0);
}

// Clusters smaller than the floor give no node while their code has a
// larger one; a code whose every cluster is small keeps its largest. The
// floor set for the glyph class leaves the small glyphs' class alone.
TEST_F(TemplateTrainTest, SmallClustersGiveNoNodeWhileTheirCodeKeepsOne) {
  std::vector<tvkglyph::TrainSample> samples;
  const auto add = [&](int code, int templateClass, const std::vector<std::string>& rows, int aspect,
                       int count) {
    for (int i = 0; i < count; ++i) {
      samples.push_back(tvkglyph::TrainSample{code, templateClass, aspect, Grid(rows)});
      samples.back().glyph.code = static_cast<uint16_t>(code);
    }
  };
  add('a', 0, kDot, 8, 40);
  add('a', 0, kStar, 8, 6);
  add('b', 0, kBar, 15, 5);
  add(',', 1, kDot, 8, 40);
  add(',', 1, kStar, 8, 6);
  const GlyphRecord dot = Grid(kDot);
  struct Case {
    int minMembers, nodesA, nodesB;
  } cases[] = {{3, 2, 1}, {10, 1, 1}, {50, 1, 1}};
  for (const Case& c : cases) {
    tvkglyph::TrainConfig config;
    config.minMembers[0] = c.minMembers;
    const tvkglyph::TemplateSet set = tvkglyph::TrainTemplates(samples, config);
    int nodes[256] = {}, nearDot = 0;
    for (const TemplateNode& n : set.classes[0]) {
      const int code = n.glyph.code & kTemplateCodeMask;
      ++nodes[code];
      nearDot += code == 'a' && ProtoBlockDistance(&n.glyph, &dot) == 0;
    }
    EXPECT_EQ(nodes['a'], c.nodesA) << c.minMembers;
    EXPECT_EQ(nodes['b'], c.nodesB) << c.minMembers;
    EXPECT_EQ(nearDot, 1) << c.minMembers;
    EXPECT_EQ(set.classes[1].size(), 2u) << c.minMembers;
  }
}

// Below the member floor, clusters of at least the cover floor's members
// are kept while the kept ones cover less than the cover share of their
// code's samples: a code spread over one cluster of 22 and two of 8 (38
// samples) keeps one node under the floor alone or at half cover, two at
// 60 % (22 of 38 is less), three at 80 % (30 of 38 is less), and one when
// the cover floor is above 8 or a node limit of 1 finds its one cluster
// above the floor enough (a limit of 2 does not).
TEST_F(TemplateTrainTest, CoverShareKeepsClustersOfAThinlySpreadCode) {
  const std::vector<std::string> kLeftHalf(12, "######......");
  std::vector<tvkglyph::TrainSample> samples;
  const auto add = [&](const std::vector<std::string>& rows, int count) {
    for (int i = 0; i < count; ++i) {
      samples.push_back(tvkglyph::TrainSample{'c', 0, 8, Grid(rows)});
      samples.back().glyph.code = 'c';
    }
  };
  add(kDot, 22);
  add(kStar, 8);
  add(kLeftHalf, 8);
  struct Case {
    double share;
    int coverMembers;
    size_t nodes;
    int coverNodes = 0;
  } cases[] = {{0, 5, 1}, {0.5, 5, 1}, {0.6, 5, 2}, {0.8, 5, 3}, {0.8, 9, 1}, {0.8, 5, 1, 1}, {0.8, 5, 3, 2}};
  for (const Case& c : cases) {
    tvkglyph::TrainConfig config;
    config.minMembers[0] = 22;
    config.coverShare = c.share;
    config.coverMembers = c.coverMembers;
    config.coverNodes = c.coverNodes;
    EXPECT_EQ(tvkglyph::TrainTemplates(samples, config).classes[0].size(), c.nodes)
        << c.share << " / " << c.coverMembers << " / " << c.coverNodes;
  }
}

// A code whose samples scatter (each a clean shape with sixteen cells
// flipped at random, so that no two lie within the join radius) keeps one
// lone sample as its node; clustered again at coarser radii until its
// clusters above the floor hold the spread share, its node is the majority
// of many, the clean shape itself. Too low a radius limit, or a share the
// first clustering already meets, changes nothing.
TEST_F(TemplateTrainTest, SpreadShareClustersAScatteredCodeCoarser) {
  std::mt19937 rng(5);
  const int kFlips = 16;
  std::vector<tvkglyph::TrainSample> samples;
  for (int i = 0; i < 60; ++i) {
    tvkglyph::TrainSample s{'e', 0, 8, Grid(kStar)};
    for (int f = 0; f < kFlips; ++f) s.glyph.bits[rng() % 18] ^= static_cast<uint8_t>(1 << (rng() % 8));
    s.glyph.code = 'e';
    samples.push_back(s);
  }
  const GlyphRecord star = Grid(kStar);
  struct Case {
    double share;
    int radius;
    bool clean;
  } cases[] = {{0, 40, false}, {0.01, 40, false}, {0.5, 12, false}, {0.5, 40, true}, {0.9, 40, true}};
  for (const Case& c : cases) {
    tvkglyph::TrainConfig config;
    config.minMembers[0] = 10;
    config.spreadShare = c.share;
    config.spreadRadius = c.radius;
    const std::vector<TemplateNode> nodes = tvkglyph::TrainTemplates(samples, config).classes[0];
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(ProtoBlockDistance(&nodes[0].glyph, &star) == 0, c.clean) << c.share << " / " << c.radius;
  }
}

// Nodes the cover keeps below the floor get their own foreign ratio and a
// threshold cap; the code's first node keeps the usual ones. Here 'c' has
// 22 dots and 8 stars, and 'd' 30 stars: the star node of 'c' is nearest to
// its 8 stars and to 30 of 'd', which the usual ratio of 4 allows and a
// cover ratio of 1 does not.
TEST_F(TemplateTrainTest, CoverNodesGetTheirOwnRatioAndThresholdCap) {
  std::vector<tvkglyph::TrainSample> samples;
  const auto add = [&](int code, const std::vector<std::string>& rows, int count) {
    for (int i = 0; i < count; ++i) {
      samples.push_back(tvkglyph::TrainSample{code, 0, 8, Grid(rows)});
      samples.back().glyph.code = static_cast<uint16_t>(code);
    }
  };
  add('c', kDot, 22);
  add('c', kStar, 8);
  add('d', kStar, 30);
  struct Case {
    double ratio;
    int cap;
    size_t nodes;       // of 'c'
    int starThreshold;  // of the star node of 'c', if kept
  } cases[] = {{0, 0, 2, 75}, {1, 0, 1, 0}, {0, 60, 2, 60}, {0, 90, 2, 75}};
  for (const Case& c : cases) {
    tvkglyph::TrainConfig config;
    config.minMembers[0] = 22;
    config.coverShare = 0.8;
    config.coverRatio = c.ratio;
    config.coverThreshold = c.cap;
    std::vector<TemplateNode> ofC;
    for (const TemplateNode& n : tvkglyph::TrainTemplates(samples, config).classes[0])
      if (n.glyph.code == 'c') ofC.push_back(n);
    ASSERT_EQ(ofC.size(), c.nodes) << c.ratio << " / " << c.cap;
    EXPECT_EQ(ofC[0].threshold, 75) << "the first node keeps its threshold";
    if (c.nodes == 2) {
      EXPECT_EQ(ofC[1].threshold, c.starThreshold) << c.cap;
    }
  }
}

// An aspect slack of one class leaves a glyph one class off its node
// unpenalized in finishing (bits 5..6 of the tolerance) and changes no
// node's fit for any glyph aspect, narrow, middle or wide.
TEST_F(TemplateTrainTest, AspectSlackFreesOneClassInFinishingAndKeepsTheFit) {
  std::vector<tvkglyph::TrainSample> samples;
  const auto add = [&](int code, const std::vector<std::string>& rows, int aspect) {
    for (int i = 0; i < 30; ++i) {
      samples.push_back(tvkglyph::TrainSample{code, 0, aspect, Grid(rows)});
      samples.back().glyph.code = static_cast<uint16_t>(code);
    }
  };
  add('l', kBar, 1);
  add('o', kDot, 8);
  add('-', kBar, 15);
  std::vector<TemplateNode> sets[2];
  for (const int slack : {0, 1}) {
    tvkglyph::TrainConfig config;
    config.aspectSlack = slack;
    sets[slack] = tvkglyph::TrainTemplates(samples, config).classes[0];
    ASSERT_EQ(sets[slack].size(), 3u);
    for (const TemplateNode& n : sets[slack]) EXPECT_EQ((n.shape >> 5) & 3, slack) << n.glyph.code;
  }
  for (size_t i = 0; i < sets[0].size(); ++i)
    for (int aspect = 0; aspect < kTemplateAspectClasses; ++aspect)
      EXPECT_EQ(TemplateAspectFits(aspect, sets[0][i].shape), TemplateAspectFits(aspect, sets[1][i].shape))
          << sets[0][i].glyph.code << " at aspect " << aspect;
}

// A doubt share lowers the threshold of a node of the listed codes until a
// look-alike code's glyph no longer scores as sure on it (the engine's own
// confidence of the glyph's distance), never below the doubt floor; off,
// for codes not listed, or against a code only the place on the line tells
// apart (a superscript), the node keeps the threshold it had. The first
// code's glyphs are dots, the second's dots with a wider top and bottom.
TEST_F(TemplateTrainTest, DoubtShareMakesALookAlikeDoubtfulOnTheListedNodes) {
  const std::vector<std::string> kWide = {"..########..", "..########..", ".##########.", ".##########.",
                                          "############", "############", "############", "############",
                                          ".##########.", ".##########.", "..########..", "..########.."};
  const GlyphRecord dot = Grid(kDot), wide = Grid(kWide);
  const int d = ProtoBlockDistance(&dot, &wide);
  ASSERT_GE(TemplateConfidence(d, 75, 0), kTemplateConfident) << "the premise: " << d << " scores as sure";
  constexpr int kSuperscriptOne = 0xB9;
  struct Case {
    int first, second;
    double share;
    const char* codes;
    int floor;
    bool firstSure, secondSure;  // the other code's glyph on the node of the first, of the second
  } cases[] = {{'0', 'O', 0, "", 30, true, true},
               {'0', 'O', 0.05, "", 30, false, false},
               {'0', 'O', 0.05, "0", 30, false, true},
               {'0', 'O', 0.05, "", 75, true, true},
               {'1', kSuperscriptOne, 0.05, "", 30, true, true}};
  for (const Case& c : cases) {
    std::vector<tvkglyph::TrainSample> samples;
    for (int i = 0; i < 40; ++i)
      for (const auto& [code, glyph] : {std::pair{c.first, dot}, std::pair{c.second, wide}}) {
        samples.push_back(tvkglyph::TrainSample{code, 0, 8, glyph});
        samples.back().glyph.code = static_cast<uint16_t>(code);
      }
    tvkglyph::TrainConfig config;
    config.doubtShare = c.share;
    config.doubtCodes = c.codes;
    config.doubtFloor = c.floor;
    const std::vector<TemplateNode> nodes = tvkglyph::TrainTemplates(samples, config).classes[0];
    ASSERT_EQ(nodes.size(), 2u);
    for (const TemplateNode& n : nodes) {
      const bool sure = TemplateConfidence(d, n.threshold, 0) >= kTemplateConfident;
      EXPECT_EQ(sure, n.glyph.code == c.first ? c.firstSure : c.secondSure)
          << c.first << " / " << c.share << " / " << c.codes << " / " << c.floor << " on " << n.glyph.code;
      EXPECT_GE(n.threshold, c.floor);
    }
  }
}

// The highest doubtful threshold of a distance is the turning point of the
// engine's confidence: at it the glyph scores below 700, one above it at
// 700 or more.
TEST(DoubtfulThreshold, IsWhereTheEnginesConfidenceTurnsSure) {
  for (const int d : {1, 2, 7, 12, 20, 29, 30, 45, 60}) {
    const int t = tvkglyph::HighestDoubtfulThreshold(d);
    EXPECT_LT(TemplateConfidence(d, t, 0), kTemplateConfident) << d;
    EXPECT_GE(TemplateConfidence(d, t + 1, 0), kTemplateConfident) << d;
  }
}

// The keep rule on a node's nearest wins (own code or twin, the most of one
// other code) at ratio 4: the ratio decides from three foreign wins on; a
// node with at most one win of its own goes once another code wins more.
TEST(ForeignNodeRule, KeepsOwnGroundAndDropsNodesOnOtherGround) {
  struct Case {
    int own, foreign;
    bool kept;
  } cases[] = {
      {0, 0, true}, {1, 1, true},  {1, 2, false}, {0, 1, false}, {2, 2, true},   {2, 3, true},
      {2, 8, true}, {2, 9, false}, {0, 3, false}, {5, 20, true}, {5, 21, false}, {40, 2, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tvkglyph::ForeignNodeKept(c.own, c.foreign, 4), c.kept)
        << c.own << " own, " << c.foreign << " foreign";
}

}  // namespace
}  // namespace tvk
