// Walking a lexicon's node area: positions, the node coding (letters,
// short and medium references through tables A and B, jumps), child
// search with dense lists, subtree skips, the character step with escapes
// and the word-end test. Addresses outside the node area read as byte 0,
// and every loop is bounded by the node area or the sibling limit, so a
// malformed body ends a path rather than a walk running away.
#include "lang/lexicon.h"

namespace tvk {

namespace {

// A child list holds at most one node per letter code; more means a loop.
constexpr int kMaxSiblings = 256;
constexpr int kJumpBytes = 3;

uint32_t Address(uint32_t segment, uint32_t offset) { return segment << kLexSegmentShift | offset; }

// Takes entry index of a reference table: false outside the node area.
bool RefEntry(LexPos* pos, const uint8_t* table, uint32_t index) {
  const LexiconBody* b = pos->lexicon;
  uint32_t target;
  if (b->header.refForm == kLexRefTwoByte) {
    target = uint32_t{table[2 * index]} << 8 | table[2 * index + 1];
  } else {
    const uint8_t* e = table + 3 * index;
    target = Address(e[0], uint32_t{e[1]} << 8 | e[2]);
  }
  if (target >= b->header.nodeLength) return false;
  LexPosSet(pos, b, target);
  return true;
}

// The bytes a reference or jump takes, with the trailer of extended jumps.
uint32_t RefBytes(const LexPos& pos) {
  const LexHeader& h = pos.lexicon->header;
  const uint8_t byte = LexPosByte(pos);
  if (byte < h.mediumBase) return 1;
  if (byte < h.jumpBase) return 2;
  if (!(h.codingFlags & kLexExtendedJumps)) return kJumpBytes;
  LexPos trailer = pos;
  LexPosAdvance(&trailer, kJumpBytes);
  if (LexPosByte(trailer) != 0) return kJumpBytes + 1;
  LexPosAdvance(&trailer, 1);
  return LexPosByte(trailer) != 0 ? kJumpBytes + 3 : kJumpBytes + 5;
}

}  // namespace

void LexPosSet(LexPos* pos, const LexiconBody* body, uint32_t address) {
  pos->lexicon = body;
  pos->segment = address >> kLexSegmentShift;
  pos->offset = address & (kLexSegmentSize - 1);
  pos->data = pos->segment < body->segmentsHeld ? body->segments[pos->segment] : nullptr;
}

uint32_t LexPosAddr(const LexPos& pos) { return Address(pos.segment, pos.offset); }

void LexPosAdvance(LexPos* pos, uint32_t n) {
  pos->offset += n;
  if (pos->offset < kLexSegmentSize) return;
  LexPosSet(pos, pos->lexicon, Address(pos->segment, 0) + pos->offset);
}

uint8_t LexPosByte(const LexPos& pos) {
  if (!pos.data || LexPosAddr(pos) >= pos.lexicon->header.nodeLength) return 0;
  return pos.data[pos.offset];
}

uint16_t LexPosU16(const LexPos& pos) {
  LexPos next = pos;
  LexPosAdvance(&next, 1);
  return static_cast<uint16_t>(LexPosByte(pos) << 8 | LexPosByte(next));
}

int LexLetterOf(uint8_t byte, const LexiconBody* body) {
  if (byte < body->header.letterBase) return -1;
  return (byte - body->header.letterBase) & ~3;
}

bool LexFollowRef(LexPos* pos) {
  const LexiconBody* b = pos->lexicon;
  const LexHeader& h = b->header;
  const uint8_t byte = LexPosByte(*pos);
  if (byte >= h.letterBase) return true;
  LexPos next = *pos;
  LexPosAdvance(&next, 1);
  if (byte >= h.jumpBase) {
    const uint32_t segment = byte - h.jumpBase;
    const uint32_t target = Address(segment, LexPosU16(next));
    if (segment >= b->segmentsHeld || target >= h.nodeLength) return false;
    LexPosSet(pos, b, target);
    return true;
  }
  if (byte >= h.mediumBase)
    return RefEntry(pos, b->tableB, static_cast<uint32_t>(byte - h.mediumBase) * 256 + LexPosByte(next));
  if (byte < h.shortBase) return false;
  return RefEntry(pos, b->tableA, byte - h.shortBase);
}

bool LexFindChild(int c, LexPos* pos) {
  const LexiconBody* b = pos->lexicon;
  LexPos p = *pos;
  for (int sibling = 0; sibling < kMaxSiblings; ++sibling) {
    const uint8_t byte = LexPosByte(p);
    const int letter = LexLetterOf(byte, b);
    if (letter == c) {
      *pos = p;
      return true;
    }
    if (letter >= 0 && letter == b->header.denseLetter) {
      LexPosAdvance(&p, 1);
      if (!LexFollowRef(&p)) return false;
      LexPosAdvance(&p, static_cast<uint32_t>(c));
      if (LexLetterOf(LexPosByte(p), b) != c) return false;
      *pos = p;
      return true;
    }
    if (!LexHasSibling(byte, b) || !LexSkipSubtree(&p)) return false;
  }
  return false;
}

bool LexSkipSubtree(LexPos* pos) {
  const LexiconBody* b = pos->lexicon;
  LexPos p = *pos;
  uint32_t pending = 1;
  LexPosAdvance(&p, 1);
  while (pending > 0) {
    if (LexPosAddr(p) >= b->header.nodeLength) return false;
    const uint8_t byte = LexPosByte(p);
    if (byte >= b->header.letterBase) {
      if (LexHasSibling(byte, b)) ++pending;
      LexPosAdvance(&p, 1);
    } else {
      --pending;
      LexPosAdvance(&p, RefBytes(p));
    }
  }
  if (!LexFollowRef(&p)) return false;
  *pos = p;
  return true;
}

bool LexCharCode(int character, const LexiconBody* body, int* letter, int* escapes) {
  if (character < 0 || character > 255) return false;
  const LexCodeSlot& slot = body->slots[0];
  if (slot.letter[character] == kLexAbsent) return false;
  *letter = slot.letter[character];
  *escapes = slot.escapes[character];
  return true;
}

int LexStepChar(int character, LexPos* pos, const LexiconBody* body) {
  LexPos p = *pos;
  LexPosAdvance(&p, 1);
  int letter = 0, escapes = 0;
  if (LexPosByte(p) == 0 || !LexCharCode(character, body, &letter, &escapes)) return 0;
  for (int round = 0; round <= escapes; ++round) {
    if (!LexFollowRef(&p)) return 0;
    const bool escape = round < escapes;
    if (!LexFindChild(escape ? body->header.escapeLetter : letter, &p)) return 0;
    if (escape) LexPosAdvance(&p, 1);
  }
  *pos = p;
  return 1;
}

int32_t LexWordEndFlags(const LexPos& pos, const LexiconBody* body) {
  if (!LexIsWordEnd(LexPosByte(pos), body)) return 0;
  LexPos p = pos;
  LexPosAdvance(&p, 1);
  if (!LexFollowRef(&p) || !LexFindChild(kLexEndMarkerLetter, &p)) return 0;
  LexPosAdvance(&p, 1);
  if (!LexFollowRef(&p)) return 0;
  uint32_t set = 0;
  for (int sibling = 0; sibling < kMaxSiblings; ++sibling) {
    const uint8_t byte = LexPosByte(p);
    const int letter = LexLetterOf(byte, body);
    if (letter < 0) break;
    set |= 1u << ((letter / 4) % 32);
    if (!LexHasSibling(byte, body) || !LexSkipSubtree(&p)) break;
  }
  if (LexPosAddr(p) <= body->header.nodeLength) return static_cast<int32_t>(set);
  return static_cast<int32_t>(0u - set);
}

}  // namespace tvk
