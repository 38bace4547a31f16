// Engine state variables (variable 1 is the StateWord) and the API guard
// that every engine step calls first with its call id.
#pragma once

#include <cstdint>

namespace tvk {

// StateWord bits (state variable 1).
enum StateBits : uint32_t {
  kStReady = 0x1,
  kStPageOpen = 0x2,
  kStAbort = 0x4,
  kStOutputAbort = 0x8,
  kStImageDeclared = 0x10,
  kStAcquiring = 0x20,
  kStPreprocessed = 0x40,
  kStProducing = 0x80,
  kStImageSetup = 0x100,
  kStWriting = 0x200,
  kStRegionPrep = 0x400,
  kStLanguageLoaded = 0x800,
  kStTraceWait = 0x1000,
  kStWordExchange = 0x2000,
  kStImageAcquired = 0x10000,
  kStFormatted = 0x200000,
  kStFormatting = 0x400000,
  kStLayoutDone = 0x800000,
  kStFatal = 0x1000000,
  kStCharSetLoaded = 0x2000000,
};

inline constexpr const char* kVersionString = "TVK12.6b";

int StateVarsInit();
void StateVarsFree();
// Applies the variable's update mode; -101 for an id not in the table.
int StateVarSet(int id, int32_t value);
// The integer value; -9876 for an unknown id or the string variable 19.
int32_t StateVarGet(int id);
// Pointer to the version string (variable 19), null before StateVarsInit.
const char* StateVersionString();
// Sets the StateWord outright (engine start and stop only).
void StateWordReset(uint32_t word);
uint32_t StateWord();

// 0 when the step may run, -120 when the StateWord forbids it.
int ApiGuard(int callId);
// Raises a fatal error: fatal bit set, code kept in state variable 18.
void ErrorWait(int code);

}  // namespace tvk
