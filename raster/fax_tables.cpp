// The T.4 and T.6 code lists and the decoder's lookup tables built from them
// at compile time. A code list entry that collides with another (a list that
// is not prefix-free) stops the build.
#include "raster/fax_tables.h"

namespace tvk {

// Runs 0..63.
constexpr FaxCode kFaxWhiteTerminating[64] = {
    {0b00110101, 8}, {0b000111, 6},   {0b0111, 4},     {0b1000, 4},     {0b1011, 4},     {0b1100, 4},
    {0b1110, 4},     {0b1111, 4},     {0b10011, 5},    {0b10100, 5},    {0b00111, 5},    {0b01000, 5},
    {0b001000, 6},   {0b000011, 6},   {0b110100, 6},   {0b110101, 6},   {0b101010, 6},   {0b101011, 6},
    {0b0100111, 7},  {0b0001100, 7},  {0b0001000, 7},  {0b0010111, 7},  {0b0000011, 7},  {0b0000100, 7},
    {0b0101000, 7},  {0b0101011, 7},  {0b0010011, 7},  {0b0100100, 7},  {0b0011000, 7},  {0b00000010, 8},
    {0b00000011, 8}, {0b00011010, 8}, {0b00011011, 8}, {0b00010010, 8}, {0b00010011, 8}, {0b00010100, 8},
    {0b00010101, 8}, {0b00010110, 8}, {0b00010111, 8}, {0b00101000, 8}, {0b00101001, 8}, {0b00101010, 8},
    {0b00101011, 8}, {0b00101100, 8}, {0b00101101, 8}, {0b00000100, 8}, {0b00000101, 8}, {0b00001010, 8},
    {0b00001011, 8}, {0b01010010, 8}, {0b01010011, 8}, {0b01010100, 8}, {0b01010101, 8}, {0b00100100, 8},
    {0b00100101, 8}, {0b01011000, 8}, {0b01011001, 8}, {0b01011010, 8}, {0b01011011, 8}, {0b01001010, 8},
    {0b01001011, 8}, {0b00110010, 8}, {0b00110011, 8}, {0b00110100, 8},
};

// Runs 0..63.
constexpr FaxCode kFaxBlackTerminating[64] = {
    {0b0000110111, 10},
    {0b010, 3},
    {0b11, 2},
    {0b10, 2},
    {0b011, 3},
    {0b0011, 4},
    {0b0010, 4},
    {0b00011, 5},
    {0b000101, 6},
    {0b000100, 6},
    {0b0000100, 7},
    {0b0000101, 7},
    {0b0000111, 7},
    {0b00000100, 8},
    {0b00000111, 8},
    {0b000011000, 9},
    {0b0000010111, 10},
    {0b0000011000, 10},
    {0b0000001000, 10},
    {0b00001100111, 11},
    {0b00001101000, 11},
    {0b00001101100, 11},
    {0b00000110111, 11},
    {0b00000101000, 11},
    {0b00000010111, 11},
    {0b00000011000, 11},
    {0b000011001010, 12},
    {0b000011001011, 12},
    {0b000011001100, 12},
    {0b000011001101, 12},
    {0b000001101000, 12},
    {0b000001101001, 12},
    {0b000001101010, 12},
    {0b000001101011, 12},
    {0b000011010010, 12},
    {0b000011010011, 12},
    {0b000011010100, 12},
    {0b000011010101, 12},
    {0b000011010110, 12},
    {0b000011010111, 12},
    {0b000001101100, 12},
    {0b000001101101, 12},
    {0b000011011010, 12},
    {0b000011011011, 12},
    {0b000001010100, 12},
    {0b000001010101, 12},
    {0b000001010110, 12},
    {0b000001010111, 12},
    {0b000001100100, 12},
    {0b000001100101, 12},
    {0b000001010010, 12},
    {0b000001010011, 12},
    {0b000000100100, 12},
    {0b000000110111, 12},
    {0b000000111000, 12},
    {0b000000100111, 12},
    {0b000000101000, 12},
    {0b000001011000, 12},
    {0b000001011001, 12},
    {0b000000101011, 12},
    {0b000000101100, 12},
    {0b000001011010, 12},
    {0b000001100110, 12},
    {0b000001100111, 12},
};

// Runs 64..1728.
constexpr FaxCode kFaxWhiteMakeUp[27] = {
    {0b11011, 5},     {0b10010, 5},     {0b010111, 6},    {0b0110111, 7},   {0b00110110, 8},
    {0b00110111, 8},  {0b01100100, 8},  {0b01100101, 8},  {0b01101000, 8},  {0b01100111, 8},
    {0b011001100, 9}, {0b011001101, 9}, {0b011010010, 9}, {0b011010011, 9}, {0b011010100, 9},
    {0b011010101, 9}, {0b011010110, 9}, {0b011010111, 9}, {0b011011000, 9}, {0b011011001, 9},
    {0b011011010, 9}, {0b011011011, 9}, {0b010011000, 9}, {0b010011001, 9}, {0b010011010, 9},
    {0b011000, 6},    {0b010011011, 9},
};

// Runs 64..1728.
constexpr FaxCode kFaxBlackMakeUp[27] = {
    {0b0000001111, 10},    {0b000011001000, 12},  {0b000011001001, 12},  {0b000001011011, 12},
    {0b000000110011, 12},  {0b000000110100, 12},  {0b000000110101, 12},  {0b0000001101100, 13},
    {0b0000001101101, 13}, {0b0000001001010, 13}, {0b0000001001011, 13}, {0b0000001001100, 13},
    {0b0000001001101, 13}, {0b0000001110010, 13}, {0b0000001110011, 13}, {0b0000001110100, 13},
    {0b0000001110101, 13}, {0b0000001110110, 13}, {0b0000001110111, 13}, {0b0000001010010, 13},
    {0b0000001010011, 13}, {0b0000001010100, 13}, {0b0000001010101, 13}, {0b0000001011010, 13},
    {0b0000001011011, 13}, {0b0000001100100, 13}, {0b0000001100101, 13},
};

// Runs 1792..2560, both colours.
constexpr FaxCode kFaxExtendedMakeUp[13] = {
    {0b00000001000, 11},  {0b00000001100, 11},  {0b00000001101, 11},  {0b000000010010, 12},
    {0b000000010011, 12}, {0b000000010100, 12}, {0b000000010101, 12}, {0b000000010110, 12},
    {0b000000010111, 12}, {0b000000011100, 12}, {0b000000011101, 12}, {0b000000011110, 12},
    {0b000000011111, 12},
};
namespace {

// Enters one code word into a lookup, spreading it over every index whose
// leading bits it is.
constexpr void EnterCode(FaxRunLookup& t, int& secondLevels, FaxCode c, uint16_t value, uint8_t kind) {
  // An 8-bit index starts with a short code whatever follows it, so the code fills every such
  // index: white 0111 takes 0x70 to 0x7F.
  if (c.length <= 8) {
    int spread = 8 - c.length;
    for (int i = 0; i < (1 << spread); ++i) {
      FaxLookup& e = t.first[(c.bits << spread) | i];
      // A throw reached during constant evaluation is a compile error, so a collision cannot get
      // into the built tables. It also fires when a longer code has already turned this entry into
      // a second-level link.
      if (e.kind != kFaxInvalid) throw "code lists are not prefix-free";
      e = {value, c.length, kind};
    }
    return;
  }
  // Codes of 9 to 13 bits split after the eighth bit: black 0000110111 has head 0x0D and rest 2,
  // its low bits 11 landing on second-level indexes 24 to 31.
  int rest = c.length - 8;
  FaxLookup& head = t.first[c.bits >> rest];
  // The first long code with these leading 8 bits takes the next free second-level table; later
  // ones with the same head share it.
  if (head.kind == kFaxInvalid) {
    if (secondLevels == kFaxSecondLevelTables) throw "too many second-level tables";
    head = {static_cast<uint16_t>(secondLevels++), 8, kFaxSecondLevel};
  }
  if (head.kind != kFaxSecondLevel) throw "code lists are not prefix-free";
  // rest is at most 5, as no code exceeds 13 bits; a longer one would make the shift negative.
  int spread = 5 - rest;
  int low = c.bits & ((1 << rest) - 1);
  for (int i = 0; i < (1 << spread); ++i) {
    FaxLookup& e = t.second[head.value][(low << spread) | i];
    if (e.kind != kFaxInvalid) throw "code lists are not prefix-free";
    // length is that of the whole code word, including the 8 bits of the first level, so entries
    // of both levels count alike.
    e = {value, c.length, kind};
  }
}

constexpr FaxRunLookup BuildRunLookup(const FaxCode (&terminating)[64], const FaxCode (&makeUp)[27]) {
  // Zeroed entries have kind kFaxInvalid, which both marks bit patterns of no code and lets
  // EnterCode see that an entry is free.
  FaxRunLookup t{};
  int secondLevels = 0;
  for (int run = 0; run < 64; ++run) EnterCode(t, secondLevels, terminating[run], run, kFaxTerminating);
  // Entry 0 gives 64 and entry 26 gives 1728; the shared list carries on from 1792 to 2560.
  for (int i = 0; i < 27; ++i) EnterCode(t, secondLevels, makeUp[i], 64 * (i + 1), kFaxMakeUp);
  for (int i = 0; i < 13; ++i) EnterCode(t, secondLevels, kFaxExtendedMakeUp[i], 1792 + 64 * i, kFaxMakeUp);
  // EOL has 8 leading zeros, so it lies in the second-level table under head 0, at indexes 2 and
  // 3; indexes 0 and 1, more zeros, stay invalid.
  EnterCode(t, secondLevels, kFaxEol, 0, kFaxEolCode);
  return t;
}

// Works like the short-code case of EnterCode but without a collision test, so the codes passed in
// must not be prefixes of one another.
constexpr void EnterMode(FaxModeTable& m, uint8_t bits, uint8_t length, uint8_t mode, int8_t delta) {
  // Code 011 with length 3 leaves 4 free bits and fills indexes 48 to 63.
  int spread = 7 - length;
  for (int i = 0; i < (1 << spread); ++i) m.entry[(bits << spread) | i] = {mode, length, delta};
}

// The nine codes fill indexes 2 to 127. Only 0 and 1, six or more leading zeros, keep the zeroed
// mode kFaxModeInvalid.
constexpr FaxModeTable BuildModes() {
  FaxModeTable m{};
  EnterMode(m, 0b1, 1, kFaxModeVertical, 0);
  // delta is a1 - b1: 011 places the change one pixel right of b1, the same pairing as
  // kVertical[4] in the strip coder.
  EnterMode(m, 0b011, 3, kFaxModeVertical, 1);
  EnterMode(m, 0b010, 3, kFaxModeVertical, -1);
  EnterMode(m, 0b001, 3, kFaxModeHorizontal, 0);
  EnterMode(m, 0b0001, 4, kFaxModePass, 0);
  EnterMode(m, 0b000011, 6, kFaxModeVertical, 2);
  EnterMode(m, 0b000010, 6, kFaxModeVertical, -2);
  EnterMode(m, 0b0000011, 7, kFaxModeVertical, 3);
  EnterMode(m, 0b0000010, 7, kFaxModeVertical, -3);
  return m;
}

}  // namespace

// The colours need separate tables because their codes overlap: black 11 is run 2, yet white 1100,
// run 5, starts with it. The builders read the lists during compilation, so the lists have to be
// defined above.
constexpr FaxRunLookup kFaxWhiteLookup = BuildRunLookup(kFaxWhiteTerminating, kFaxWhiteMakeUp);
constexpr FaxRunLookup kFaxBlackLookup = BuildRunLookup(kFaxBlackTerminating, kFaxBlackMakeUp);
constexpr FaxModeTable kFaxModes = BuildModes();

}  // namespace tvk
