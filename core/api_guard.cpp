// The API guard table and its check against the StateWord.
#include "core/api_guard.h"

#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Has to be tested for by value before the bits are compared; taken as a mask it would demand 24
// set bits at once.
constexpr uint32_t kNoRequirement = 0xFFFFFF;

// Rows are not in id order (35 stands before 34) and id 46 has none, so a row is found by its
// callId, not by its index. The row count must match kApiGuardRows: a row too few would leave a
// zeroed one that lets id 0 run.
constexpr ApiGuardRow kGuardTable[kApiGuardRows] = {
    {1, 0x10000C0, kNoRequirement},
    {2, 0x10000C0, kNoRequirement},
    {3, 0x1000000, kNoRequirement},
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
    {15, 0x0, kNoRequirement},
    {16, 0x1000000, 0x2},
    {17, 0x1000000, 0x2},
    {18, 0x0, kNoRequirement},
    {19, 0x1000000, 0x10000},
    {20, 0x10007A0, 0x2},
    {21, 0x1000000, 0x2000},
    {22, 0x1000000, 0x10000},
    {23, 0x1000280, 0x2},
    {24, 0x0, 0x1},
    {25, 0x1000000, 0x2},
    {26, 0x1000000, 0x2},
    {27, 0x1000000, 0x2},
    {28, 0x1000000, kNoRequirement},
    {29, 0x10007A0, 0x2},
    {30, 0x10002C0, 0x2},
    {31, 0x1000000, 0x10},
    {32, 0x10007A0, 0x2},
    {33, 0x1000000, 0x2},
    {35, 0x1000000, 0x2},
    {34, 0x10007A0, 0x2},
    {37, 0x1000000, 0x2},
    {36, 0x10007A0, 0x10000},
    {38, 0x1000080, 0x40},
    {39, 0x1000080, 0x10040},
    {41, 0x1000000, kNoRequirement},
    {40, 0x1000000, 0x10000},
    {42, 0x10007B0, 0x2},
    {44, 0x10000C0, 0x2},
    {43, 0x1000000, 0x2},
    {45, 0x1000000, 0x2},
    {47, 0x10000C0, kNoRequirement},
    {48, 0x10000C0, kNoRequirement},
    {49, 0x10007A0, 0x2},
    {50, 0x1000000, 0x2},
    {51, 0x10000C0, kNoRequirement},
    {52, 0x1000000, kNoRequirement},
    {53, 0x1000001, 0x0},
    {54, 0x1000000, 0x1},
    {55, 0x10007A0, 0x10000},
    {56, 0x10007A0, 0x10000},
    {57, 0x10007A0, 0x10000},
    {58, 0x1FFFFFF, 0x0},
    {59, 0x10000C0, kNoRequirement},
    {60, 0x10000C0, kNoRequirement},
    {61, 0x10000C0, kNoRequirement},
    {62, 0x10000C0, kNoRequirement},
    {63, 0x1000000, 0x0},
};

}  // namespace

int ApiGuardFind(int callId) {
  for (int i = 0; i < kApiGuardRows; ++i)
    if (kGuardTable[i].callId == callId) return i;
  return -1;
}

int ApiGuard(int callId) {
  const int i = ApiGuardFind(callId);
  // An id without a row is refused, so a new step needs its row before it can run.
  if (i < 0) return kErrState;
  const ApiGuardRow& row = kGuardTable[i];
  const uint32_t word = StateWord();
  // One shared bit is enough to refuse, and this comes before the requirement: for id 4, word
  // 0x1000010 has the required 0x10 but fails on 0x1000000.
  if (word & row.forbidden) return kErrState;
  // All required bits must be set together: id 39 needs 0x10040, so a word with only 0x40 is
  // refused.
  if (row.required == 0 || row.required == kNoRequirement || (word & row.required) == row.required)
    return kOk;
  return kErrState;
}

}  // namespace tvk
