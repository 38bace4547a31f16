// The code tables of the CCITT fax codings (ITU-T T.4 one- and
// two-dimensional, T.6): white and black run-length codes, the extended
// make-up codes both colours share, the two-dimensional mode codes, and the
// lookup tables the fax line decoder reads them through. The lookups are
// built from the code lists at compile time, which also proves the lists
// prefix-free.
#pragma once

#include <cstdint>

namespace tvk {

// One code word: its bits, right-aligned, and their count.
struct FaxCode {
  uint16_t bits;
  uint8_t length;
};

// Terminating codes for runs 0..63, indexed by the run.
extern const FaxCode kFaxWhiteTerminating[64];
extern const FaxCode kFaxBlackTerminating[64];
// Make-up codes for runs 64, 128, ..., 1728, indexed by run / 64 - 1.
extern const FaxCode kFaxWhiteMakeUp[27];
extern const FaxCode kFaxBlackMakeUp[27];
// Make-up codes of both colours for runs 1792, 1856, ..., 2560.
extern const FaxCode kFaxExtendedMakeUp[13];
// EOL: eleven zeros and a one.
inline constexpr FaxCode kFaxEol = {0x001, 12};

// What a looked-up code word is.
enum FaxCodeKind : uint8_t {
  kFaxInvalid = 0,  // no code word starts with these bits
  kFaxTerminating,  // value = run 0..63
  kFaxMakeUp,       // value = run 64..2560
  kFaxSecondLevel,  // value = index of the second-level table
  kFaxEolCode,
};

struct FaxLookup {
  uint16_t value;
  uint8_t length;  // bits of the code word
  uint8_t kind;    // FaxCodeKind
};

// Run-length lookup: the first level is indexed by the next 8 input bits;
// codes longer than 8 bits continue in a second-level table indexed by the
// 5 bits after those (no run code is longer than 13 bits).
inline constexpr int kFaxSecondLevelTables = 24;
struct FaxRunLookup {
  FaxLookup first[256];
  FaxLookup second[kFaxSecondLevelTables][32];
};

extern const FaxRunLookup kFaxWhiteLookup;
extern const FaxRunLookup kFaxBlackLookup;

// Two-dimensional coding modes.
enum FaxMode : uint8_t {
  kFaxModeInvalid = 0,  // extensions, EOL and zeros: none may appear inside a line
  kFaxModePass,
  kFaxModeHorizontal,
  kFaxModeVertical,  // a1 = b1 + delta
};

struct FaxModeLookup {
  uint8_t mode;  // FaxMode
  uint8_t length;
  int8_t delta;  // vertical offset -3..3
};

// Indexed by the next 7 input bits (the longest mode code has 7).
struct FaxModeTable {
  FaxModeLookup entry[128];
};
extern const FaxModeTable kFaxModes;

}  // namespace tvk
