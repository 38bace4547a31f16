// A lexicon: a byte-coded letter graph (a directed acyclic word graph) with
// several sub-dictionaries sharing one node area, as a section 'm' body
// holds it; its loader, the cursor that word checks walk it through, and
// the walking primitives. Every number of a body is big-endian; every walk
// is a few bounded byte reads with no allocation.
#pragma once

#include <cstdint>

#include "tvk/streams.h"

namespace tvk {

inline constexpr uint32_t kLexSegmentSize = 65536;
inline constexpr uint8_t kLexSegmentShift = 16;
inline constexpr int kLexHeaderShort = 72;
inline constexpr int kLexHeaderLong = 92;
inline constexpr int kLexSubRecordBytes = 32;
inline constexpr int kLexCodeRecordMin = 14;
inline constexpr uint8_t kLexAbsent = 255;       // code-table entry: not in the alphabet
inline constexpr int kLexEndMarkerLetter = 0;    // child letter of a word end
inline constexpr uint8_t kLexRefTwoByte = 2;     // reference form: {offset} in segment 0
inline constexpr uint8_t kLexExtendedJumps = 1;  // coding flag: jumps carry a trailer
inline constexpr uint8_t kLexTwoByteCodes = 2;   // coding flag: two-byte code-table entries

// The header fields the walker and loader consult (header order).
struct LexHeader {
  uint8_t refForm, shortBase, mediumBase, jumpBase, letterBase;
  uint16_t tableA, tableB, tableEnd, codeDirectory, subDirectory;
  uint16_t further10, further30, further56, further72, further74, extended80;
  uint8_t escapeLetter, headerLength, codingFlags, denseLetter, storedCount46, subCount, slotCount;
  uint32_t nodeLength;
};

// A code-table slot: each character's letter code and escape count.
struct LexCodeSlot {
  uint8_t letter[256];
  uint8_t escapes[256];
};

// One sub-dictionary: its root node address and its record's values
// (the flags re-coded 0x80, 0x40, 0x08, 0x20, 0x10).
struct LexSubDict {
  uint32_t root;
  uint8_t flags;
  uint8_t record[kLexSubRecordBytes];
};

struct LexiconBody {
  LexHeader header;
  const uint8_t* tableA;
  const uint8_t* tableB;
  LexSubDict* subDicts;
  uint8_t** segments;
  const uint8_t* further[5];  // words 10, 30, 56, 72, 74 (null when 0)
  uint8_t* tableArea;
  uint16_t headerLength;
  LexCodeSlot* slots;
  uint16_t storedCount;
  uint32_t nodeLength;  // the node area in use (word 68 after loading)
  uint32_t segmentSize;
  uint8_t segmentCount;  // segments the format allows (letter base - jump base)
  uint8_t segmentShift;
  uint8_t segmentsHeld;  // segments read from the file
};

struct LexPos {
  const LexiconBody* lexicon;
  const uint8_t* data;
  uint32_t segment;
  uint32_t offset;
};

struct LexCursor {
  LexiconBody* lexicon;
  LexPos root0;
  LexPos root1;
  LexPos savedRoot;
  uint16_t validated;
  uint16_t changed;
  uint16_t hasSecond;
};

// Reads one body; null when it is malformed or memory runs out (the
// stream then rests somewhere inside the body).
LexiconBody* LexiconFileLoad(const StreamCallbacks* in);
void LexiconFileFree(LexiconBody* body);

void LexCursorInit(LexCursor* cursor, LexiconBody* body);
// Positions the roots of sub-dictionaries 0 and 1: 1, or 0 when the
// lexicon has no walkable root. Later calls answer 1 at once.
int LexCursorValidate(LexCursor* cursor);
// A changed cursor gets its node area cut back and its root restored: 0.
int LexCursorReset(LexCursor* cursor);
// The root of sub-dictionary i: 1, or 0 when i is not below the count.
int LexCursorStart(LexPos* pos, int i, const LexiconBody* body);

// 1 with pos on the character's node when it continues the path; else 0
// and pos unchanged.
int LexStepChar(int character, LexPos* pos, const LexiconBody* body);
// 0 when no word ends at pos, else the sub-dictionaries holding the word
// as a bit set (negated when its marker lies beyond the file's node area).
int32_t LexWordEndFlags(const LexPos& pos, const LexiconBody* body);

// Walking primitives.
void LexPosSet(LexPos* pos, const LexiconBody* body, uint32_t address);
uint32_t LexPosAddr(const LexPos& pos);
void LexPosAdvance(LexPos* pos, uint32_t n);
uint8_t LexPosByte(const LexPos& pos);
uint16_t LexPosU16(const LexPos& pos);
// Letter code of a node byte (its two flag bits cleared), -1 for a reference.
int LexLetterOf(uint8_t byte, const LexiconBody* body);
inline bool LexIsWordEnd(uint8_t byte, const LexiconBody* body) {
  return byte >= body->header.letterBase && ((byte - body->header.letterBase) & 1);
}
inline bool LexHasSibling(uint8_t byte, const LexiconBody* body) {
  return byte >= body->header.letterBase && ((byte - body->header.letterBase) & 2);
}
// Resolves a reference or jump at pos (a letter leaves pos alone): false
// when it points outside the tables or the node area.
bool LexFollowRef(LexPos* pos);
// Searches the child list at pos for letter c: true with pos on it.
bool LexFindChild(int c, LexPos* pos);
// From a letter node to its next sibling: false on a malformed subtree.
bool LexSkipSubtree(LexPos* pos);
// Character -> letter code and escape count through slot 0: false when absent.
bool LexCharCode(int character, const LexiconBody* body, int* letter, int* escapes);

}  // namespace tvk
