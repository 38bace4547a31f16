// The lexicon body loader and the cursor: header, table area, node
// segments, code-table slots and sub-dictionary descriptors. Every offset
// the header or a table entry gives is checked against the table area,
// every root against the node area, and the segments against what the
// letter base allows, so a malformed body is refused rather than walked.
#include <cstring>

#include "core/memory.h"
#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "lang/lexicon.h"

namespace tvk {

namespace {

constexpr int kCodeRecordLast = 1, kCodeRecordSlot = 3, kCodeRecordFirst = 5, kCodeRecordCount = 6,
              kCodeRecordEntries = 8;
constexpr int kSubRecordFlags = 7, kSubRecordRoot = 9, kSubRecordFlags2 = 19;
constexpr int kSlotCountByte = 82;
constexpr int kLastCharacter = 255;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void HeaderDecode(const uint8_t* h, bool extended, LexHeader* out) {
  out->refForm = h[5];
  out->shortBase = h[6];
  out->mediumBase = h[7];
  out->jumpBase = h[8];
  out->letterBase = h[9];
  out->further10 = Be16(h + 10);
  out->tableA = Be16(h + 12);
  out->tableB = Be16(h + 14);
  out->tableEnd = Be16(h + 18);
  out->codeDirectory = Be16(h + 20);
  out->escapeLetter = h[23];
  out->further30 = Be16(h + 30);
  out->headerLength = h[32];
  out->codingFlags = h[34];
  out->denseLetter = h[35];
  out->subDirectory = Be16(h + 42);
  out->storedCount46 = h[46];
  out->subCount = h[47];
  out->further56 = Be16(h + 56);
  out->nodeLength = Be32(h + 68);
  if (extended) {
    out->further72 = Be16(h + 72);
    out->further74 = Be16(h + 74);
    out->extended80 = Be16(h + 80);
    out->slotCount = h[kSlotCountByte];
  } else {
    out->slotCount = 1;  // the short header has no slot count: one slot
  }
}

// The table-area bytes [offset, offset + n) of the body, or null when they
// do not lie inside the table area.
const uint8_t* TableAt(const LexiconBody* b, uint32_t offset, uint32_t n) {
  const uint32_t start = b->headerLength, end = b->header.tableEnd;
  // Offsets count from the start of the body, header included, while tableArea begins after the
  // header, hence the subtraction below. The length is compared with end - offset because offset +
  // n could wrap. With start 100 and end 500, offset 480 passes for 20 bytes and fails for 21.
  if (offset < start || offset > end || n > end - offset) return nullptr;
  return b->tableArea + (offset - start);
}

// Reads up to n bytes into buffer: false when nothing at all arrives.
bool ReadSome(const StreamCallbacks* in, uint8_t* buffer, size_t n) {
  size_t have = 0;
  while (have < n) {
    const int got = in->read(buffer + have, 1, n - have, in->handle);
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  return have > 0;
}

bool NodeAreaRead(const StreamCallbacks* in, LexiconBody* b) {
  const uint32_t length = b->header.nodeLength;
  if (length == 0) return false;
  // Rounds up so that a partial last segment counts: two and a half segments of data give three,
  // and the last one is allocated and read at half size.
  const uint32_t segments = (length + kLexSegmentSize - 1) >> kLexSegmentShift;
  if (segments > b->segmentCount) return false;
  b->segments = static_cast<uint8_t**>(LangCalloc(sizeof(uint8_t*) * b->segmentCount));
  if (!b->segments) return false;
  for (uint32_t s = 0; s < segments; ++s) {
    const uint32_t size = s + 1 < segments ? kLexSegmentSize : length - s * kLexSegmentSize;
    b->segments[s] = static_cast<uint8_t*>(LangCalloc(size));
    if (!b->segments[s]) return false;
    b->segmentsHeld = static_cast<uint8_t>(s + 1);
    if (!ReadSome(in, b->segments[s], size)) return false;
  }
  return true;
}

// A node byte from shortBase up to mediumBase picks an entry of table A by itself; one from
// mediumBase up to jumpBase picks a block of 256 in table B, and the byte after it picks within
// the block. With bases 10, 20 and 22, A holds 10 entries and B 512. A table without entries may
// have a meaningless offset, so its null pointer is accepted.
bool ReferenceTablesSet(LexiconBody* b) {
  const LexHeader& h = b->header;
  const uint32_t entry = h.refForm == kLexRefTwoByte ? 2 : 3;
  const uint32_t shortCount = h.mediumBase - h.shortBase;
  const uint32_t mediumCount = static_cast<uint32_t>(h.jumpBase - h.mediumBase) * 256;
  b->tableA = TableAt(b, h.tableA, shortCount * entry);
  b->tableB = TableAt(b, h.tableB, mediumCount * entry);
  return (shortCount == 0 || b->tableA) && (mediumCount == 0 || b->tableB);
}

// These tables are optional: a zero offset, or one outside the table area, leaves a null pointer
// instead of refusing the body.
void FurtherTablesSet(LexiconBody* b) {
  const LexHeader& h = b->header;
  const uint16_t offsets[5] = {h.further10, h.further30, h.further56, h.further72, h.further74};
  const bool used[5] = {true, true, true, (h.codingFlags & kLexExtendedJumps) != 0,
                        (h.codingFlags & kLexExtendedJumps) != 0};
  for (int i = 0; i < 5; ++i)
    b->further[i] = used[i] && offsets[i] != 0 ? TableAt(b, offsets[i], 1) : nullptr;
}

// One directory record into its slot; false when it points outside the tables.
bool CodeRecordRead(LexiconBody* b, const uint8_t* r) {
  const int slot = r[kCodeRecordSlot];
  // A record for a slot beyond the header's count is skipped rather than refused, which keeps the
  // index into the slots in range.
  if (slot >= b->header.slotCount) return true;
  const int first = r[kCodeRecordFirst];
  const uint32_t count = Be16(r + kCodeRecordCount);
  const uint32_t width = b->header.codingFlags & kLexTwoByteCodes ? 2 : 1;
  const uint8_t* entries = TableAt(b, Be16(r + kCodeRecordEntries), count * width);
  if (!entries) return false;
  // A zero last character means that the range follows from the count: first 65 with 26 entries
  // ends at 90. The cap at 255 bounds the character index, and the count test in the loop bounds
  // the entry index when the record names a larger last character.
  int last = r[kCodeRecordLast] != 0 ? r[kCodeRecordLast] : first + static_cast<int>(count) - 1;
  if (last > kLastCharacter) last = kLastCharacter;
  LexCodeSlot& s = b->slots[slot];
  for (int c = first; c <= last && static_cast<uint32_t>(c - first) < count; ++c) {
    const uint8_t* e = entries + (c - first) * width;
    if (width == 2) {
      s.letter[c] = e[0];
      s.escapes[c] = e[1];
    } else {
      // One-byte codes pack two values: the upper six bits are the letter, a multiple of 4 just as
      // LexLetterOf returns it, and the low two bits are the escape count. 0x46 gives letter 0x44
      // with 2 escapes. The absent mark is tested on the whole byte first, so that it is not split
      // the same way.
      s.letter[c] = e[0] == kLexAbsent ? kLexAbsent : static_cast<uint8_t>(e[0] & 0xFC);
      s.escapes[c] = e[0] == kLexAbsent ? 0 : static_cast<uint8_t>(e[0] & 3);
    }
  }
  return true;
}

// Builds the slots from the directory; slot 0 must be filled by a record.
bool CodeSlotsBuild(LexiconBody* b) {
  const LexHeader& h = b->header;
  if (h.codeDirectory == 0 || h.slotCount == 0) return false;
  b->slots = static_cast<LexCodeSlot*>(LangAlloc(sizeof(LexCodeSlot) * h.slotCount));
  if (!b->slots) return false;
  std::memset(b->slots, kLexAbsent, sizeof(LexCodeSlot) * h.slotCount);
  // The record size is the first byte of the first record and serves as the stride for the rest,
  // so records may be longer than the fields read here but not shorter than kLexCodeRecordMin.
  const uint8_t* size = TableAt(b, h.codeDirectory, 1);
  if (!size || *size < kLexCodeRecordMin) return false;
  bool slot0 = false;
  for (uint32_t i = 0; i < h.slotCount; ++i) {
    const uint8_t* r = TableAt(b, h.codeDirectory + uint32_t{*size} * i, kLexCodeRecordMin);
    if (!r || !CodeRecordRead(b, r)) return false;
    slot0 = slot0 || r[kCodeRecordSlot] == 0;
  }
  return slot0;
}

// Gathers bits from two record bytes into one. A first byte of 0x2C gives 0x80, 0x40 and 0x08, so
// 0xC8, and bit 0x02 of the second byte adds 0x10 for 0xD8. Bits not named here are dropped.
uint8_t FlagsRecode(const uint8_t* r) {
  const uint8_t f = r[kSubRecordFlags];
  return static_cast<uint8_t>((f & 0x08 ? 0x80 : 0) | (f & 0x04 ? 0x40 : 0) | (f & 0x20 ? 0x08 : 0) |
                              (f & 0x10 ? 0x20 : 0) | (r[kSubRecordFlags2] & 0x02 ? 0x10 : 0));
}

bool SubDictsBuild(LexiconBody* b) {
  const LexHeader& h = b->header;
  if (h.subCount == 0) return true;
  const uint8_t* directory = TableAt(b, h.subDirectory, uint32_t{h.subCount} * 2);
  b->subDicts = static_cast<LexSubDict*>(LangCalloc(sizeof(LexSubDict) * h.subCount));
  if (!directory || !b->subDicts) return false;
  for (int i = 0; i < h.subCount; ++i) {
    const uint8_t* r = TableAt(b, Be16(directory + 2 * i), kLexSubRecordBytes);
    if (!r) return false;
    LexSubDict& d = b->subDicts[i];
    std::memcpy(d.record, r, kLexSubRecordBytes);
    d.root = uint32_t{r[kSubRecordRoot]} << kLexSegmentShift | Be16(r + kSubRecordRoot + 1);
    d.flags = FlagsRecode(r);
    if (d.root >= h.nodeLength) return false;
  }
  return true;
}

bool BodyRead(const StreamCallbacks* in, LexiconBody* b) {
  uint8_t head[kLexHeaderLong] = {};
  if (!LangReadBytes(in, head, kLexHeaderShort)) return false;
  // Byte 32 holds the header's own length, so the short part has to be read before it is known
  // whether a longer part follows. The exact comparison after decoding refuses lengths between or
  // beyond the two forms.
  const bool extended = head[32] > kLexHeaderShort;
  if (extended && !LangReadBytes(in, head + kLexHeaderShort, kLexHeaderLong - kLexHeaderShort)) return false;
  HeaderDecode(head, extended, &b->header);
  const LexHeader& h = b->header;
  if (h.headerLength != (extended ? kLexHeaderLong : kLexHeaderShort)) return false;
  // Ascending bases divide the byte values into node kinds and keep the differences taken from
  // them non-negative; a reversed pair would become a huge unsigned entry count in
  // ReferenceTablesSet.
  if (!(h.shortBase <= h.mediumBase && h.mediumBase <= h.jumpBase && h.jumpBase <= h.letterBase))
    return false;
  b->headerLength = h.headerLength;
  b->storedCount = h.storedCount46 != 0 ? h.storedCount46 : h.extended80;
  b->nodeLength = h.nodeLength;
  b->segmentSize = kLexSegmentSize;
  b->segmentCount = static_cast<uint8_t>(h.letterBase - h.jumpBase);
  b->segmentShift = kLexSegmentShift;
  if (h.tableEnd <= h.headerLength) return false;  // an empty table area reads nothing
  const uint32_t tableBytes = h.tableEnd - h.headerLength;
  b->tableArea = static_cast<uint8_t*>(LangCalloc(tableBytes));
  if (!b->tableArea || !ReadSome(in, b->tableArea, tableBytes)) return false;
  if (!NodeAreaRead(in, b) || !ReferenceTablesSet(b)) return false;
  FurtherTablesSet(b);
  return CodeSlotsBuild(b) && SubDictsBuild(b);
}

}  // namespace

LexiconBody* LexiconFileLoad(const StreamCallbacks* in) {
  auto* body = static_cast<LexiconBody*>(LangCalloc(sizeof(LexiconBody)));
  if (!body) return nullptr;
  // BodyRead may stop at any stage. What it has built by then hangs from body, so one
  // LexiconFileFree call releases a partial load.
  if (!BodyRead(in, body)) {
    LexiconFileFree(body);
    return nullptr;
  }
  return body;
}

void LexiconFileFree(LexiconBody* body) {
  if (!body) return;
  if (body->segments)
    for (int s = 0; s < body->segmentCount; ++s) MemFree(body->segments[s]);
  MemFree(body->segments);
  MemFree(body->slots);
  MemFree(body->subDicts);
  MemFree(body->tableArea);
  MemFree(body);
}

void LexCursorInit(LexCursor* cursor, LexiconBody* body) {
  *cursor = LexCursor{};
  cursor->lexicon = body;
}

// The first sub-dictionary is required and the second optional, with hasSecond telling whether
// root1 was set. The first root is saved so that LexCursorReset can put it back, and a cursor
// already validated returns early with its positions untouched.
int LexCursorValidate(LexCursor* cursor) {
  if (cursor->validated) return 1;
  const LexiconBody* b = cursor->lexicon;
  if (!b || !LexCursorStart(&cursor->root0, 0, b)) return 0;
  cursor->hasSecond = static_cast<uint16_t>(LexCursorStart(&cursor->root1, 1, b));
  cursor->savedRoot = cursor->root0;
  cursor->validated = 1;
  return 1;
}

// Acts only when changed is set. The node length lives in the body, so restoring it shows to other
// cursors on the same lexicon, whereas the root belongs to this cursor alone.
int LexCursorReset(LexCursor* cursor) {
  if (!cursor->changed || !cursor->lexicon) return 0;
  cursor->lexicon->nodeLength = cursor->lexicon->header.nodeLength;
  cursor->root0 = cursor->savedRoot;
  cursor->changed = 0;
  return 0;
}

int LexCursorStart(LexPos* pos, int i, const LexiconBody* body) {
  if (i < 0 || i >= body->header.subCount) return 0;
  LexPosSet(pos, body, body->subDicts[i].root);
  return 1;
}

}  // namespace tvk
