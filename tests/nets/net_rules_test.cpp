// The group network's position scores (merging of positions the active set
// does not flag, choice of the best position) and the digit network's
// best output with the margins it must win by.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lang/lang_data.h"
#include "lang/lang_services.h"
#include "lang/net_digit.h"
#include "lang/net_group.h"
#include "tests/lang/lang_fixture.h"

namespace tvk::nettest {
namespace {

using Scores = std::array<uint16_t, kNetGroupPositions>;
using Flags = std::array<uint8_t, 16>;

// Each listed position becomes 1 and the others stay 0. Positions must lie in 0..15, because the
// array has 16 entries and the index is not checked, although score arrays reach position 17.
Flags FlagsOf(std::initializer_list<int> set) {
  Flags f{};
  for (int p : set) f[p] = 1;
  return f;
}

// A one-layer network whose last-layer sums are given (no forward pass).
struct FakeNet {
  std::vector<int32_t> sums;
  std::vector<uint16_t> codes;
  NeuralNet net{};
  // The network borrows the storage of the two vectors, so they must not be resized and the object
  // must stay in place: a copy would still point into the original's vectors. The other network
  // fields stay zero.
  FakeNet(std::vector<int32_t> s, std::vector<uint16_t> c) : sums(std::move(s)), codes(std::move(c)) {
    net.layerCount = 1;
    net.outputCount = static_cast<int>(sums.size());
    net.layers[0].outputCount = net.outputCount;
    net.layers[0].sums = sums.data();
    net.classCodes = codes.data();
  }
};

// Sums of known scores: -1000 -> 0, 0 -> 200, 90 -> 300, 270 -> 500,
// 450 -> 700, 2000 -> 1000.
TEST(NetGroupScores, EachOutputScoresItsPosition) {
  FakeNet f({450, 90, 2000}, {6, 1, 17});
  Scores s;
  // Filling with a nonzero value first makes the clearing visible: without it position 0 would
  // still read 9.
  s.fill(9);
  NetGroupScores(f.net, s.data());
  EXPECT_EQ(s[6], 700);
  EXPECT_EQ(s[1], 300);
  EXPECT_EQ(s[17], 1000);
  EXPECT_EQ(s[0], 0) << "unscored positions are cleared";
}

// The merge cases need the character tables of a loaded language file, hence the fixture; the
// tests on plain score arrays do without it.
class NetGroupMerge : public langtest::LangTest {};

TEST_F(NetGroupMerge, MergeRules) {
  ASSERT_EQ(langtest::LoadBytes(ShpFileLoad, langtest::DataFile("latin1.shp")), 1252);
  ASSERT_NE(CharPresenceTable(), nullptr);
  ASSERT_TRUE(CharPresenceTable()['i'] && !CharIsForeignLatin('i'));
  // A merge into a position keeps the higher score: with 13 unflagged, 6 goes from 100 to 500
  // while 13 keeps its own 500. Flagged 3 is different, since its 800 is overwritten by the lower
  // 200 of position 4. In the group of i the 400 at position 6 is ignored, so 13 rises only to the
  // 300 of position 1.
  struct Case {
    const char* why;
    Flags flags;
    int group;
    std::vector<std::pair<int, int>> in, expect;  // position, score
  } cases[] = {
      {"13 flagged takes the dot and the acute",
       FlagsOf({13, 2, 9}),
       'e',
       {{13, 100}, {6, 400}, {1, 300}},
       {{13, 400}, {6, 400}}},
      {"13 flagged in the group of a plain i takes only the acute",
       FlagsOf({13, 2, 9}),
       kGroupOfI,
       {{13, 100}, {6, 400}, {1, 300}},
       {{13, 300}}},
      {"13 unflagged goes to the dot", FlagsOf({2, 9}), 'e', {{13, 500}, {6, 100}}, {{6, 500}, {13, 500}}},
      {"an unflagged grave goes to 15", FlagsOf({13, 9}), 'e', {{2, 600}, {15, 100}}, {{15, 600}}},
      {"a flagged grave stays", FlagsOf({13, 2, 9}), 'e', {{2, 600}, {15, 100}}, {{15, 100}}},
      {"flagged 3 copies the circumflex", FlagsOf({13, 2, 3, 9}), 'e', {{3, 800}, {4, 200}}, {{3, 200}}},
      {"an unflagged caron goes to 12", FlagsOf({13, 2}), 'e', {{9, 650}, {12, 10}}, {{12, 650}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Positions a case does not list start at 0, and the merge then works in place on this array.
    Scores s{};
    for (auto [p, v] : c.in) s[p] = static_cast<uint16_t>(v);
    NetGroupScoreMerge(s.data(), c.flags.data(), c.group);
    for (auto [p, v] : c.expect) EXPECT_EQ(s[p], v) << "position " << p;
  }
}

TEST(NetGroupBest, FirstFlaggedStrictlyBetterPosition) {
  // Position 0 competes without being flagged: its 500 beats the flagged 400 at position 1.
  struct Case {
    const char* why;
    Flags flags;
    int group;
    std::vector<std::pair<int, int>> in;
    int position, best;
  } cases[] = {
      {"the best flagged position",
       FlagsOf({1, 4, 6}),
       'e',
       {{0, 100}, {1, 300}, {4, 500}, {6, 400}},
       4,
       500},
      {"an unflagged position is passed over", FlagsOf({1, 6}), 'e', {{1, 300}, {4, 900}, {6, 400}}, 6, 400},
      {"equals keep the first", FlagsOf({1, 6}), 'e', {{1, 400}, {6, 400}}, 1, 400},
      {"nothing above position 0", FlagsOf({1, 6}), 'e', {{0, 500}, {1, 400}}, 0, 500},
      {"12 answers as the dot in the group of i", FlagsOf({6, 12}), kGroupOfI, {{6, 200}, {12, 700}}, 6, 700},
      {"12 stays 12 elsewhere", FlagsOf({6, 12}), 'e', {{6, 200}, {12, 700}}, 12, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Scores s{};
    for (auto [p, v] : c.in) s[p] = static_cast<uint16_t>(v);
    int best = -1;
    EXPECT_EQ(NetGroupBestPosition(s.data(), c.flags.data(), c.group, &best), c.position);
    EXPECT_EQ(best, c.best);
    // This matters when 12 answers as 6: position 6 came in with 200 and must leave with the 700
    // found at 12, so the call also writes to the scores.
    EXPECT_EQ(s[c.position], c.best) << "the chosen position carries the best score";
  }
}

TEST(NetDigitBest, FirstMaximumAndRunnerUp) {
  // The sums score 300, 700, 700 and 500. A tie for the best makes the runner-up equal to it,
  // which leaves a lead of 0.
  FakeNet f({90, 450, 450, 270}, {'0', '1', '2', '3'});
  const NetDigitPick p = NetDigitBest(f.net);
  EXPECT_EQ(p.index, 1) << "the first of equal outputs";
  EXPECT_EQ(p.best, 700);
  EXPECT_EQ(p.runnerUp, 700);
  FakeNet none({-1000, -2000}, {'0', '1'});
  EXPECT_EQ(NetDigitBest(none.net).index, 0) << "no output scores above 0";
}

class NetDigitRule : public langtest::LangTest {};

TEST_F(NetDigitRule, MarginsAndPresence) {
  ASSERT_EQ(langtest::LoadBytes(ShpFileLoad, langtest::DataFile("latin1.shp")), 1252);
  ASSERT_NE(CharPresenceTable(), nullptr);
  FakeNet f({0}, {'1'});
  // The lead is best minus runner-up: 500 - 301 = 199 fails where 200 passes. When the first
  // reading is '7' the bar is higher, so 700 - 450 = 250 fails and 700 - 400 = 300 passes.
  struct Case {
    const char* why;
    uint16_t code;
    int best, runnerUp, first;
    bool decides;
  } cases[] = {
      {"a clear lead", '1', 700, 500, '4', true},      {"a lead of exactly 200", '1', 500, 300, '4', true},
      {"a lead below 200", '1', 500, 301, '4', false}, {"a score below 300", '1', 299, 0, '4', false},
      {"the same character", '4', 900, 0, '4', false}, {"a '7' needs 300", '1', 700, 450, '7', false},
      {"a '7' with 300", '1', 700, 400, '7', true},    {"a code outside the table", 300, 900, 0, '4', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The network reads its class codes from this vector, so the assignment changes the character
    // that output 0 stands for without building a new network.
    f.codes[0] = c.code;
    EXPECT_EQ(NetDigitDecides(f.net, {0, c.best, c.runnerUp}, c.first), c.decides);
  }
}

}  // namespace
}  // namespace tvk::nettest
