// The character-set queries the template classifier asks: whether a code is
// active, its class flags, its case partner and its extra word. They answer
// from a table that the language data fill for the active set.
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr int kCharCodeCount = 277;  // codes 0..255 and ligatures 256..276

// Class flags of a character that the template classifier tests.
enum CharClassBits : uint32_t {
  kCharUpper = 0x800,
  kCharLower = 0x1000,
  kCharDigit = 0x2000,
  kCharLetterOrDigit = 0x3800,
};

struct CharQueryRow {
  bool active = false;
  uint32_t classFlags = 0;
  int32_t partner = 0;
  uint32_t extra = 0;
};

// Replaces the table (kCharCodeCount rows).
void CharQueryTableSet(const CharQueryRow* rows);
// True when the code is in the active presence table.
bool CharIsActive(int code);
// 1 when active and class flags & mask != 0.
int CharClassTest(int code, uint32_t mask);
// 1 when active and extra word & mask != 0.
int CharExtraTest(int code, uint32_t mask);
// The partner code when active, else 0.
int CharPartnerGet(int code);

}  // namespace tvk
