// Pools of the document model and the formatting analysis, the gap record
// of a line (WhiteMarkup) and the page-level statics that the analysis and
// the writers share. The model's variable-size records come from
// "fa miscellaneous"; the fixed-size records from one pool each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk {

struct DocLine;
struct FzDesc;

// Fatal error codes of the formatting analysis' readers: a malformed
// layout description (or a descriptor asked for past its list), and a
// layout description of another version.
enum FaErrorCode : int {
  kFaFormatError = 16,
  kFaVersionError = 23,
};

inline constexpr int16_t kUnsetI16 = static_cast<int16_t>(65534);
inline constexpr uint16_t kUnsetU16 = 65534;
inline constexpr int32_t kUnsetI32 = -2;

// One gap between two words of a line, or a leader run ('h' and 'l').
struct WhiteMarkup {
  WhiteMarkup* next;
  WhiteMarkup* markedNext;  // link of the line's marked-gap list
  DocLine* line;
  uint16_t value;
  int32_t valueV;
  int16_t left, right;              // 65534 until set
  int16_t leaderLeft, leaderRight;  // 65534 without a leader
  int32_t position;                 // first character of the word after the gap
  uint8_t leader[2];                // leader[0] == 0: a plain gap
  uint16_t gapFlags;
  uint16_t valueW, wZero, vUnset;
  int16_t boxLeft, boxRight, boxTop, boxBottom;
  int32_t boxFoot;
  int16_t leaderBoxLeft, leaderBoxRight, leaderBoxTop, leaderBoxBottom;
};

// Page-level statics of the formatting analysis and the writers.
struct FaStatics {
  int16_t pvPrimFont;
  int16_t cfont;
  uint16_t bi;
  FzDesc* cfzBpvsp;
  FzDesc* biLmarg;
  FzDesc* biRmarg;
  FzDesc* mrnpnbiLmarg;
  FzDesc* mrnpnbiRmarg;
  int16_t pgwd, pght, pgTopMarg, pgBotMarg, pgLMarg, pgRMarg;
  const void* currentZone;
};

// Creates the seven pools (document-model start-up); 0, or -130 when the
// pool table is full.
int FaCreatePools();
// n zeroed bytes from "fa miscellaneous", null on failure; MemFree releases them.
void* FaAllocZero(size_t n);
// A zeroed element of its pool, or null; the frees return it.
WhiteMarkup* WhiteMarkupAlloc();
void WhiteMarkupFree(WhiteMarkup* item);
FzDesc* FzAlloc();
void FzPoolFree(FzDesc* d);
void* PpdAlloc();
void* TpdAlloc();
void* TpdColAlloc();
void* RelationPoolAlloc();
// The shared statics (zeroed by FaCreatePools).
FaStatics& FaPageStatics();

}  // namespace tvk
