// State variables, the API guard and the fatal state.
#include <random>

#include "core/errors.h"
#include "core/state_vars.h"
#include "core_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

// Exercises the state variables, the state word and ApiGuard with no engine started. The fixture
// sets up the variables on top of CoreTest. The guard tests write whole state words with
// StateWordReset and compare the answers with a reference table or with named cases. Variables and
// state word are shared by all callers, so a test that changes the word sets it back to 0 at its
// end.
class StateTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(StateVarsInit(), 0);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the version string lives in a memory pool, so it is released before
    // CoreTest is torn down.
    StateVarsFree();
    CoreTest::TearDown();
  }
};

TEST_F(StateTest, InitSetsVersionAndCodePathButNotReady) {
  ASSERT_NE(StateVersionString(), nullptr);
  EXPECT_STREQ(StateVersionString(), "TVK12.6b");
  EXPECT_EQ(MemPoolOf(StateVersionString()), kPoolPersistentVariable);
  EXPECT_EQ(StateVarGet(kStateRasterCodePath), 1);
  EXPECT_EQ(StateWord(), 0u);                // ready only once engine start has succeeded
  EXPECT_EQ(ApiGuard(kGuardEngineInit), 0);  // so a failed start can be retried
  // TearDown frees the variables again after this, so a second StateVarsFree has to be harmless.
  StateVarsFree();
  EXPECT_EQ(StateVersionString(), nullptr);
}

TEST_F(StateTest, UpdateModes) {
  struct Case {
    const char* name;
    int id;
    int32_t initial;  // assigned through a reset and an add or bits
    int32_t update;
    int32_t expected;
  };
  const Case cases[] = {
      {"bits: set", 1, 0x10, 0x3, 0x13},
      {"bits: clear one", 1, 0x13, -1, 0x12},
      {"bits: clear all", 1, 0x13, 0, 0},
      {"add", 2, 3, 4, 7},
      {"add: negative sum stores 0", 2, 3, -5, 0},
      {"add: 0 resets", 2, 3, 0, 0},
      {"add: no overflow", 29, INT32_MAX, 5, INT32_MAX},
      {"add: variable 31", 31, 10, -4, 6},
      {"maximum keeps the larger", 6, 9, 7, 9},
      {"maximum takes the larger", 6, 9, 12, 12},
      {"maximum: negative resets", 6, 9, -1, 0},
      {"assign", 9, 5, -1, -1},
      {"assign: 18", 18, 0, -130, -130},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left behind, for maximum variables too: "maximum: negative
    // resets" follows a case ending at 12 and could not start from 9 if writing 0 kept the larger
    // value.
    ASSERT_EQ(StateVarSet(c.id, 0), 0);
    // Variable 1 is the state word itself, so its start value is written whole. The update then
    // works on bits: 0x3 turns 0x10 into 0x13, and -1 takes bit 0x1 out of 0x13.
    if (c.id == 1) StateWordReset(static_cast<uint32_t>(c.initial));
    else ASSERT_EQ(StateVarSet(c.id, c.initial), 0);
    ASSERT_EQ(StateVarGet(c.id), c.initial) << c.name;
    EXPECT_EQ(StateVarSet(c.id, c.update), 0) << c.name;
    EXPECT_EQ(StateVarGet(c.id), c.expected) << c.name;
  }
  StateWordReset(0);
}

TEST_F(StateTest, UnknownIdsAndTheStringVariable) {
  // Writing an integer to the string variable reports success yet changes nothing, unlike an
  // unknown id, which is an error.
  EXPECT_EQ(StateVarSet(kStateVersion, 5), 0);
  EXPECT_STREQ(StateVersionString(), "TVK12.6b");
  EXPECT_EQ(StateVarGet(kStateVersion), kPropNoValue);
  // These ids lie below the range, in its gap at 25 to 27, and above 31. Reading one gives
  // kPropNoValue, the same answer as for the string variable.
  for (int id : {0, 25, 26, 27, 32, -2, 1000}) {
    EXPECT_EQ(StateVarSet(id, 1), kErrPropertyId) << id;
    EXPECT_EQ(StateVarGet(id), kPropNoValue) << id;
  }
}

TEST_F(StateTest, ShapeSetMatches) {
  // With 0 stored, 1252 still matches; a stored 1250 rejects it.
  StateVarSet(kStateShapeCodePage, 0);
  EXPECT_TRUE(ShapeSetMatches(1252));
  StateVarSet(kStateShapeCodePage, 1250);
  EXPECT_TRUE(ShapeSetMatches(1250));
  EXPECT_FALSE(ShapeSetMatches(1252));
  StateVarSet(kStateShapeCodePage, 0);
}

// Guard rows as a reference: {call id, forbidden, required}.
struct RefRow {
  int id;
  uint32_t forbidden, required;
};
// Id 46 has no row, so the ids 1 to 63 give 62 rows.
constexpr RefRow kRef[] = {
    {1, 0x10000C0, 0xFFFFFF},
    {2, 0x10000C0, 0xFFFFFF},
    {3, 0x1000000, 0xFFFFFF},
    {4, 0x1000000, 0x10},
    {5, 0x0, 0x2},
    {6, 0x1000000, 0x40},
    {7, 0x10007E0, 0x2},
    {8, 0x10007A0, 0x2},
    {9, 0x10007A0, 0x10000},
    {10, 0x1000000, 0x1000},
    {11, 0x10007A0, 0x2},
    {12, 0x10007A0, 0x2},
    {13, 0x1000010, 0x2},
    {14, 0x1000000, 0x10000},
    {15, 0x0, 0xFFFFFF},
    {16, 0x1000000, 0x2},
    {17, 0x1000000, 0x2},
    {18, 0x0, 0xFFFFFF},
    {19, 0x1000000, 0x10000},
    {20, 0x10007A0, 0x2},
    {21, 0x1000000, 0x2000},
    {22, 0x1000000, 0x10000},
    {23, 0x1000280, 0x2},
    {24, 0x0, 0x1},
    {25, 0x1000000, 0x2},
    {26, 0x1000000, 0x2},
    {27, 0x1000000, 0x2},
    {28, 0x1000000, 0xFFFFFF},
    {29, 0x10007A0, 0x2},
    {30, 0x10002C0, 0x2},
    {31, 0x1000000, 0x10},
    {32, 0x10007A0, 0x2},
    {33, 0x1000000, 0x2},
    {34, 0x10007A0, 0x2},
    {35, 0x1000000, 0x2},
    {36, 0x10007A0, 0x10000},
    {37, 0x1000000, 0x2},
    {38, 0x1000080, 0x40},
    {39, 0x1000080, 0x10040},
    {40, 0x1000000, 0x10000},
    {41, 0x1000000, 0xFFFFFF},
    {42, 0x10007B0, 0x2},
    {43, 0x1000000, 0x2},
    {44, 0x10000C0, 0x2},
    {45, 0x1000000, 0x2},
    {47, 0x10000C0, 0xFFFFFF},
    {48, 0x10000C0, 0xFFFFFF},
    {49, 0x10007A0, 0x2},
    {50, 0x1000000, 0x2},
    {51, 0x10000C0, 0xFFFFFF},
    {52, 0x1000000, 0xFFFFFF},
    {53, 0x1000001, 0x0},
    {54, 0x1000000, 0x1},
    {55, 0x10007A0, 0x10000},
    {56, 0x10007A0, 0x10000},
    {57, 0x10007A0, 0x10000},
    {58, 0x1FFFFFF, 0x0},
    {59, 0x10000C0, 0xFFFFFF},
    {60, 0x10000C0, 0xFFFFFF},
    {61, 0x10000C0, 0xFFFFFF},
    {62, 0x10000C0, 0xFFFFFF},
    {63, 0x1000000, 0x0},
};

// One forbidden bit is enough to refuse, while the required bits must all be present; 0 and
// 0xFFFFFF both stand for no requirement. Row 39 allows 0x10052, which holds all of 0x10040, but
// refuses 0x100D2 because of 0x80.
bool RefAllows(const RefRow& r, uint32_t word) {
  if (word & r.forbidden) return false;
  return r.required == 0 || r.required == 0xFFFFFF || (word & r.required) == r.required;
}

TEST_F(StateTest, GuardAgreesWithTheReferenceOverASweepOfStateWords) {
  // Breaks the build when the guard's row count changes and this table does not follow.
  static_assert(std::size(kRef) == kApiGuardRows);
  std::vector<uint32_t> words = {0,         kStReady,  kStPageOpen, kStFatal, kStReady | kStFatal,
                                 0x1000002, 0x12,      0x10012,     0x10052,  0x100D2,
                                 0x1FFFFFF, 0x2000802, 0xFFFFFFFF};
  // The fixed seed gives the same words on every run, so a failure can be repeated.
  std::mt19937 rng(99);
  for (int i = 0; i < 2000; ++i) {
    // Sparse random words over the used bits.
    uint32_t w = 0;
    // Draws may hit the same bit twice, so a word has one to four bits. Denser words would more
    // often carry a forbidden bit and test the allowing side less.
    for (int k = 0; k < 4; ++k) w |= 1u << (rng() % 26);
    words.push_back(w & 0x3FFFFFF);
  }
  for (uint32_t w : words) {
    StateWordReset(w);
    for (const RefRow& r : kRef)
      ASSERT_EQ(ApiGuard(r.id), RefAllows(r, w) ? 0 : kErrState)
          << "id " << r.id << " word 0x" << std::hex << w;
  }
  StateWordReset(kStReady);
  // An id without a row is refused, not let through: 46 is the gap in the table, the others lie
  // outside it.
  for (int id : {0, 46, 64, -1}) EXPECT_EQ(ApiGuard(id), kErrState) << id;
  StateWordReset(0);
}

TEST_F(StateTest, GuardCasesOfTheEngineSteps) {
  struct Case {
    const char* name;
    uint32_t word;
    int callId;
    bool allowed;
  };
  // Page open and engine stop with a page open fail for want of bit 0x1, which rows 54 and 24
  // require; neither row forbids an open page. The two closes after preprocessing differ because
  // row 7 forbids 0x40 and row 8 does not.
  const Case cases[] = {
      {"page open when ready", kStReady, 54, true},
      {"page close when ready", kStReady, 8, false},
      {"page close with a page open", kStPageOpen, 8, true},
      {"page open with a page open", kStPageOpen, 54, false},
      {"writing while fatal", 0x1000002, 16, false},
      {"engine stop while fatal", kStFatal | kStReady, 24, true},
      {"engine stop with a page open", kStPageOpen, 24, false},
      {"start twice", kStReady, 53, false},
      {"image set-up before acquisition", kStPageOpen | kStImageDeclared, 36, false},
      {"image set-up after acquisition", kStPageOpen | kStImageAcquired, 36, true},
      {"document close after preprocessing", kStPageOpen | kStPreprocessed, 7, false},
      {"page close after preprocessing", kStPageOpen | kStPreprocessed, 8, true},
  };
  for (const Case& c : cases) {
    StateWordReset(c.word);
    EXPECT_EQ(ApiGuard(c.callId), c.allowed ? 0 : kErrState) << c.name;
  }
  StateWordReset(0);
}

TEST_F(StateTest, FatalErrorStopsGuardedStepsButNotEngineStop) {
  StateWordReset(kStReady);
  RaiseError(kSevInform, 13);
  RaiseError(kSevWarning, 13);
  EXPECT_EQ(StateWord(), kStReady);
  EXPECT_EQ(StateVarGet(kStateFatalError), 0);

  // The fatal bit is added and the ready bit stays. Engine stop needs that ready bit, so losing it
  // here would block the shutdown as well.
  RaiseError(kSevFatal, 13);
  EXPECT_EQ(StateVarGet(kStateFatalError), 13);
  EXPECT_EQ(StateWord(), kStReady | kStFatal);
  EXPECT_EQ(ApiGuard(kGuardPageOpen), kErrState);
  EXPECT_EQ(ApiGuard(kGuardEngineQuit), 0);
  // Every row but those of 5, 15, 18 and 24 forbids the fatal bit.
  for (const RefRow& r : kRef) {
    const bool fatalAllowed = r.id == 5 || r.id == 15 || r.id == 18 || r.id == 24;
    // Meets each row's requirement so that only the fatal bit can cause a refusal. 0xFFFFFF must
    // become 0: taken as bits, it would also trip other forbidden bits, such as 0xC0 in row 1.
    StateWordReset(kStFatal | (r.required == 0xFFFFFF ? 0 : r.required));
    EXPECT_EQ(ApiGuard(r.id) == 0, fatalAllowed) << r.id;
  }
  StateWordReset(0);
  // The word was cleared just before, so the fatal bit checked next can only come from ErrorWait.
  ErrorWait(kErrNoMemory);
  EXPECT_EQ(StateWord(), kStFatal);
  EXPECT_EQ(StateVarGet(kStateFatalError), kErrNoMemory);
  StateWordReset(0);
}

}  // namespace
}  // namespace tvk
