// Span suppliers. The image extractor keeps its position in the part (row
// cursor, bit position) and in module state (row index, the byte being cut),
// so one one-bit part is read at a time.
#include "recog/span_suppliers.h"

#include <algorithm>
#include <array>

#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/strip_reader.h"
#include "records/span_pool.h"

namespace tvk {
namespace {

constexpr int kTripleBytes = 3;
constexpr uint16_t kFirstZone = 1;

// Per byte value, black the set bits from the most significant one: zeros
// before the first one (8 for 0); bit index of the first run's last bit (8
// for 0); the byte without its first run.
struct ByteTables {
  std::array<uint8_t, 256> leadingWhite, runEnd, rest;
  ByteTables() {
    for (int b = 0; b < 256; ++b) {
      int i = 0;
      while (i < 8 && !(b & (0x80 >> i))) ++i;
      leadingWhite[b] = static_cast<uint8_t>(i);
      int end = i;
      while (end + 1 < 8 && (b & (0x80 >> (end + 1)))) ++end;
      runEnd[b] = static_cast<uint8_t>(b ? end : 8);
      int run = 0;
      for (int k = i; k <= end && k < 8; ++k) run |= 0x80 >> k;
      rest[b] = static_cast<uint8_t>(b & ~run);
    }
  }
};

const ByteTables& Tables() {
  static const ByteTables tables;
  return tables;
}

struct Extractor {
  int32_t rowIndex = 0, rows = 0, width = 0;
  uint8_t current = 0;  // what remains of the byte being cut
};

struct SupplierState {
  SpanSupplier chosen = nullptr;
  uint16_t zoneId = kFirstZone;
  RowSpan *pendingHead = nullptr, *pendingTail = nullptr;
  Extractor ex;
};
SupplierState g;

// Byte at bit position bit of the part's current row, bits at or beyond
// the width cleared.
uint8_t RowByte(const SpanPart* part, int32_t bit, int32_t width) {
  uint8_t b = part->cursor[bit / 8];
  const int32_t beyond = bit + 8 - width;
  if (beyond > 0) b = static_cast<uint8_t>(b & (0xFF << beyond));
  return b;
}

// Steps to the next row: false after the last one (current byte 0).
bool NextRow(SpanPart* part) {
  Extractor& e = g.ex;
  part->bitPosition = 0;
  ++e.rowIndex;
  if (e.rowIndex >= e.rows) {
    e.current = 0;
    return false;
  }
  part->cursor += part->bytesPerRow;
  e.current = e.width > 0 ? RowByte(part, 0, e.width) : 0;
  return true;
}

RowSpan* PendingTake() {
  RowSpan* s = g.pendingHead;
  RowSpan* next = RowSpanStep(s, nullptr);
  if (next) next->link ^= RowSpanAddr(s);
  g.pendingHead = next;
  if (!next) g.pendingTail = nullptr;
  s->link = 0;
  return s;
}

void PendingAppend(RowSpan* s) {
  s->link = 0;
  if (!g.pendingTail) {
    g.pendingHead = g.pendingTail = s;
    return;
  }
  g.pendingTail->link ^= RowSpanAddr(s);
  s->link = RowSpanAddr(g.pendingTail);
  g.pendingTail = s;
}

// The span zone id: region 1, or the first user zone when region 1 is of
// another kind.
uint16_t FirstUserZone() {
  if (RegionPropGet(kFirstZone, kRpKind) == kRegionKindUserZone) return kFirstZone;
  RegionIterReset(kRegionKindUserZone);
  const int slot = RegionIterNext(kRegionKindUserZone);
  RegionIterReset(kRegionKindUserZone);
  return slot > 0 ? static_cast<uint16_t>(slot) : kFirstZone;
}

}  // namespace

int SpanSupplyPacked(RowSpan** span, uint16_t* zone, SpanPart* part) {
  if (part->dataEnd - part->cursor < kTripleBytes) return part->moreParts ? kSpanPartEnd : kSpanInputEnd;
  RowSpan* s = RowSpanTake();
  if (!s) return kSpanFreeEmpty;
  s->row = part->cursor[0];
  s->first = part->cursor[1];
  s->last = part->cursor[2];
  part->cursor += kTripleBytes;
  *span = s;
  *zone = kFirstZone;
  return kSpanDelivered;
}

int SpanSupplyBitmap(RowSpan** span, uint16_t* zone, SpanPart* part) {
  *zone = g.zoneId;
  if (!g.pendingHead) {
    const int status = SpanExtractFill(part);
    if (status == kSpanPartEnd)
      return part->moreParts && !(StateWord() & kStImageAcquired) ? kSpanPartEnd : kSpanInputEnd;
    if (status != kSpanDelivered) return status;
  }
  *span = PendingTake();
  return kSpanDelivered;
}

int SpanSupplyZoneRuns(RowSpan** span, uint16_t* zone, SpanPart* part) {
  int id = 0;
  const int status = StripReadNext(span, &id);
  if (status == kSpanInputEnd) part->readerState = kSpanPartExhausted;
  if (status == kSpanDelivered) *zone = static_cast<uint16_t>(id);
  return status;
}

void SpanExtractInit(SpanPart* part) {
  Tables();
  SpanPendingFree();  // what an earlier part of the page left
  Extractor& e = g.ex;
  part->cursor = part->data;
  part->bitPosition = 0;
  part->readerState = kSpanPartReading;
  // The rows and width read stay inside the part's bytes.
  const int64_t bytes = part->dataEnd - part->data;
  e.rows = part->bytesPerRow > 0
               ? static_cast<int32_t>(std::min<int64_t>(std::max(part->rows, 0), bytes / part->bytesPerRow))
               : 0;
  e.width = std::clamp(part->width, 0, std::max(part->bytesPerRow, 0) * 8);
  e.rowIndex = 0;
  e.current = e.rows > 0 && e.width > 0 ? RowByte(part, 0, e.width) : 0;
}

int SpanExtractNext(RowSpan* span, SpanPart* part) {
  const ByteTables& t = Tables();
  Extractor& e = g.ex;
  if (e.rowIndex >= e.rows) return kSpanPartEnd;
  while (e.current == 0) {
    part->bitPosition += 8;
    if (part->bitPosition < e.width) e.current = RowByte(part, part->bitPosition, e.width);
    else if (!NextRow(part)) return kSpanPartEnd;
  }
  span->row = static_cast<int16_t>(part->yOrigin + e.rowIndex);
  span->first = static_cast<int16_t>(part->xOrigin + part->bitPosition + t.leadingWhite[e.current]);
  if (t.runEnd[e.current] != 7) {
    span->last = static_cast<int16_t>(part->xOrigin + part->bitPosition + t.runEnd[e.current]);
    e.current = t.rest[e.current];
    return kSpanDelivered;
  }
  // The run reaches the byte's last bit and may go on in the next bytes.
  for (;;) {
    const int32_t next = part->bitPosition + 8;
    if (next >= e.width) {
      span->last = static_cast<int16_t>(part->xOrigin + e.width - 1);
      NextRow(part);
      return kSpanDelivered;
    }
    const uint8_t b = RowByte(part, next, e.width);
    if (t.leadingWhite[b] != 0) {
      span->last = static_cast<int16_t>(part->xOrigin + part->bitPosition + 7);
      part->bitPosition = next;
      e.current = b;
      return kSpanDelivered;
    }
    part->bitPosition = next;
    if (t.runEnd[b] != 7) {
      span->last = static_cast<int16_t>(part->xOrigin + part->bitPosition + t.runEnd[b]);
      e.current = t.rest[b];
      return kSpanDelivered;
    }
  }
}

int SpanExtractFill(SpanPart* part) {
  int status = kSpanDelivered;
  int32_t moved = 0;
  while (moved < kSpanExtractBatch) {
    RowSpan* head = RowSpanFreeHead();
    if (!head) {
      status = kSpanFreeEmpty;
      break;
    }
    status = SpanExtractNext(head, part);
    if (status != kSpanDelivered) break;
    PendingAppend(RowSpanTake());
    ++moved;
  }
  if (moved > 0) return kSpanDelivered;
  if (status == kSpanPartEnd) part->readerState = kSpanPartExhausted;
  return status;
}

int FragSourceSelect(SpanPart* part, const PrepPageImage* image, StripIter* iterator) {
  g.chosen = nullptr;
  if (part->kind == kSpanPartPacked) {
    if (part->altSource == 0 && !part->zoneReader) g.chosen = SpanSupplyPacked;
  } else if (part->kind == kSpanPartBitmap && !part->zoneReader) {
    SpanExtractInit(part);
    g.chosen = SpanSupplyBitmap;
  } else if (part->kind == kSpanPartBitmap) {
    if (StripReadStart(image, iterator) == 0) {
      part->readerState = kSpanPartReading;
      g.chosen = SpanSupplyZoneRuns;
    }
  }
  if (!g.chosen) return kErrNoSpanSource;
  g.zoneId = FirstUserZone();
  return 0;
}

SpanSupplier SpanSupplierChosen() { return g.chosen; }

void SpanPendingFree() {
  if (g.pendingHead) RowSpanReleaseChain(g.pendingHead, g.pendingTail);
  g.pendingHead = g.pendingTail = nullptr;
}

}  // namespace tvk
