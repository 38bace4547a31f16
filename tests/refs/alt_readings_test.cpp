// Alternative readings with the committed English data active: the derived
// confidences, the family adders' conditions on the chunk (shape, pieces,
// loops) and the merging with readings already present.
#include <gtest/gtest.h>

#include "lang/alt_readings.h"
#include "tests/refs/english_fixture.h"
#include "tests/refs/test_chunks.h"

namespace tvk {
namespace {

using testing_chunks::TestChunk;
using Readings = std::vector<std::string>;

constexpr int kLimit = 400;

using AltReadings = EnglishActive;

TEST(AltConf, BelowTheLimitHalfwayUpToIt) {
  // 700 - 60 = 640 is still above the limit and is kept as it is.
  EXPECT_EQ(AltConf(700, kLimit), 640);
  EXPECT_EQ(AltConf(420, kLimit), 380);  // (400 + 360) / 2
  EXPECT_EQ(AltConf(30, kLimit), 200);   // c - 60 stops at 0
}

TEST_F(AltReadings, NarrowBarGetsTheOtherStems) {
  // The arguments are width, height, pieces and loops.
  TestChunk bar(4, 30, 1, 0);
  Guess* l = bar.Add("l", 700);
  AltGuessDispatch(&bar.chunk, l, 700, kLimit);
  // Without a one-piece dictionary entry the stems come at the reading's
  // confidence + 1; "l" itself rises to it.
  EXPECT_EQ(bar.Readings(), (Readings{"l:701", "I:701", "1:701"}));
  TestChunk wide(20, 30, 1, 0);
  AltGuessDispatch(&wide.chunk, wide.Add("l", 700), 700, kLimit);
  EXPECT_EQ(wide.Readings(), (Readings{"l:700"})) << "a chunk half as wide as tall is no bar";
}

TEST_F(AltReadings, LoopsDecideBetweenCAndE) {
  struct Case {
    const char* why;
    const char* read;
    int loops;
    Readings want;
  } cases[] = {
      {"c on a one-loop glyph may be e", "c", 1, {"c:700", "e:400"}},
      {"c without a loop stays alone", "c", 0, {"c:700"}},
      {"e without a loop may be c or C", "e", 0, {"e:700", "c:400", "C:400"}},
      {"e with two loops stays alone", "e", 2, {"e:700"}},
  };
  // The shape is the same in each case, so only the reading and the loop count decide. A reading
  // added here comes in at the limit, 400, not at 700 - 60.
  for (const Case& c : cases) {
    TestChunk k(14, 14, 1, c.loops);
    AltGuessDispatch(&k.chunk, k.Add(c.read, 700), 700, kLimit);
    EXPECT_EQ(k.Readings(), c.want) << c.why;
  }
}

TEST_F(AltReadings, FiveAndTheCasePartner) {
  TestChunk k(14, 20, 1, 0);
  // The digit gets the derived 700 - 60 = 640, while the other case gets just the limit.
  AltGuessDispatch(&k.chunk, k.Add("S", 700), 700, kLimit);
  EXPECT_EQ(k.Readings(), (Readings{"S:700", "5:640", "s:400"}));
  // The digit is expected second in the list, right behind the S it was derived from.
  const Guess* five = k.chunk.firstGuess->next;
  EXPECT_TRUE(five->kind & 0x100) << "the digit is dropped at the finish unless chosen";
  TestChunk weak(14, 20, 1, 0);
  // 420 - 60 = 360 is below the limit, so the digit gets (400 + 360) / 2 = 380 and the partner
  // half of that, 190.
  AltGuessDispatch(&weak.chunk, weak.Add("s", 420), 420, kLimit);
  EXPECT_EQ(weak.Readings(), (Readings{"s:420", "5:380", "S:190"})) << "partner at A / 2 below the limit";
}

TEST_F(AltReadings, AnEqualReadingRisesInsteadOfDoubling) {
  TestChunk k(6, 10, 1, 0);
  // The comma is already there at 300. It has to rise to 699, one below the apostrophe, and no
  // second comma may appear.
  k.Add(",", 300, 16);
  Guess* q = k.Add("'", 700);
  AltGuessDispatch(&k.chunk, q, 700, kLimit);
  EXPECT_EQ(k.Readings(), (Readings{"':700", ",:699"}));
}

TEST_F(AltReadings, CodesTheSetLacksAreNotAdded) {
  TestChunk k(6, 10, 1, 0);
  const Guess* g = k.Add("'", 700);
  // A refused code gives a null result and must leave the list of readings unchanged, even at a
  // confidence above the limit.
  EXPECT_EQ(AltAdd(&k.chunk, g, "\x7f", 500), nullptr);
  EXPECT_EQ(k.Readings(), (Readings{"':700"}));
}

}  // namespace
}  // namespace tvk
