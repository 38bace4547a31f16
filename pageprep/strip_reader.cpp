// The zone walker and the strip reader over it.
#include "pageprep/strip_reader.h"

#include <algorithm>
#include <cstring>

#include "core/lifetime_pools.h"
#include "core/regions.h"
#include "pageprep/lifetime_scope.h"
#include "records/span_pool.h"

namespace tvk {
namespace {

constexpr int kNoZone = -1;
constexpr int32_t kWalkerReady = 0, kWalkerNoRuns = -2, kWalkerNotStarted = -3;
constexpr int kReading = 2, kIdle = 0;
constexpr int kSpanNone = -1, kZonesDone = -6, kNoPart = -12;
constexpr int32_t kInverted = 1;

struct StripReader {
  ZoneWalker walker{};
  Run* buffer = nullptr;  // runs of one page row
  int32_t capacity = 0;
  int32_t count = 0, cursor = 0;
  int32_t pageRow = 0;
  int32_t subRow = 0;
  bool inverted = false;
  const uint8_t* base = nullptr;
  int32_t bytesPerRow = 0, width = 0, rows = 0;
  int state = kIdle;
} g;

void WalkerClear(ZoneWalker* w) {
  ZoneImgReaderReset(w);
  *w = ZoneWalker{};
  w->zone = kNoZone;
  w->state = kWalkerNotStarted;
}

// Takes the region's run list; false when it has none or no runs.
bool WalkerTake(ZoneWalker* w, int handle) {
  LifetimeScope recog(kLifeRecog);
  bool owned = false;
  int shift = 0;
  RunList* runs = RegionRunList(handle, &owned, &shift);
  if (!runs) return false;
  if (runs->runCount < 1) {
    if (owned) RunListFree(runs), PPFree(runs);
    return false;
  }
  w->runs = runs, w->owned = owned, w->shift = shift;
  w->zone = handle;
  w->rowIndex = -1;
  w->rowFirst = w->runCursor = w->runsInRow = 0;
  w->state = kWalkerReady;
  return true;
}

bool BitSet(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The first pixel from x to x1 whose bit is (or, with want false, is not)
// set; x1 + 1 when there is none. Eight bytes at a time where the row
// holds them.
int32_t NextPixel(const uint8_t* row, int32_t x, int32_t x1, bool want) {
  while (x <= x1) {
    const int32_t byte = x >> 3;
    if (byte + 8 <= g.bytesPerRow) {
      uint64_t w;
      std::memcpy(&w, row + byte, sizeof w);
      w = __builtin_bswap64(w);
      if (!want) w = ~w;
      w <<= x & 7;
      if (w) return std::min(x + __builtin_clzll(w), x1 + 1);
      x = (byte + 8) * 8;
      continue;
    }
    if (BitSet(row, x) == want) return x;
    ++x;
  }
  return x1 + 1;
}

// Stores the runs of the reader's colour in pixels x0 .. x1 of the row,
// at most limit in all.
void ScanRange(const uint8_t* row, int32_t x0, int32_t x1, int32_t limit) {
  const bool colour = !g.inverted;
  for (int32_t x = NextPixel(row, x0, x1, colour); x <= x1 && g.count < limit;) {
    const int32_t end = NextPixel(row, x, x1, !colour) - 1;
    g.buffer[g.count++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(end)};
    x = NextPixel(row, end + 1, x1, colour);
  }
}

// The zone runs of the current map row, merged where they overlap or touch
// so that one page row never yields more runs than the buffer holds.
int32_t MergedZoneRuns(Run* out, int32_t room) {
  int32_t n = 0, first = 0, last = 0;
  ZoneImgReaderStripRelease(&g.walker);
  while (n < room && ZoneImgReaderRelease(&g.walker, &first, &last) == 0)
    out[n++] = {static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
  return RunsMergeSorted(out, n);
}

// Fills the buffer with the runs of the next page row that has some; the
// number of runs, 0 at the end of the zones.
int32_t StripZoneRowsFetch() {
  ZoneWalker& w = g.walker;
  if (w.state == kWalkerNoRuns || w.state == kWalkerNotStarted) return 0;
  g.count = g.cursor = 0;
  while (g.count == 0) {
    if (w.rowIndex < 0 || g.subRow >= (1 << w.shift)) {
      if (ZoneImgReaderRows(&w) == 0) return 0;
      g.subRow = 0;
      g.inverted = RegionPropGet(w.zone, kRpInversion) == kInverted;
    }
    const int32_t row = (w.mapRow << w.shift) + g.subRow++;
    if (row < 0 || row >= g.rows) continue;
    // Zone runs go to the back half of the buffer, page runs to the front.
    Run* zoneRuns = g.buffer + g.capacity / 2;
    const int32_t n = MergedZoneRuns(zoneRuns, g.capacity - g.capacity / 2);
    const uint8_t* pixels = g.base + static_cast<ptrdiff_t>(row) * g.bytesPerRow;
    for (int32_t i = 0; i < n; ++i)
      ScanRange(pixels, zoneRuns[i].start, std::min<int32_t>(zoneRuns[i].end, g.width - 1), g.capacity / 2);
    g.pageRow = row;
  }
  return g.count;
}

}  // namespace

void ZoneImgReaderReset(ZoneWalker* w) {
  if (w->runs && w->owned) {
    LifetimeScope recog(kLifeRecog);
    RunListFree(w->runs);
    PPFree(w->runs);
  }
  w->runs = nullptr;
  w->owned = false;
}

int ZoneImgReaderNextZone(ZoneWalker* w) {
  ZoneImgReaderReset(w);
  w->zone = kNoZone;
  while (w->fetch) {
    int handle = 0;
    w->fetch(w->argument, &handle);
    if (handle == 0) break;
    if (handle < 1 || handle > kRegionMaxApiSlot) return w->state = -1;
    if (WalkerTake(w, handle)) return 0;
  }
  return w->state = kWalkerNoRuns;
}

int ZoneImgReaderStart(ZoneWalker* w, int (*fetch)(void*, int*), void* argument) {
  WalkerClear(w);
  w->fetch = fetch;
  w->argument = argument;
  return ZoneImgReaderNextZone(w) == 0 ? 0 : -1;
}

int ZoneImgReaderSelect(ZoneWalker* w, int handle) {
  WalkerClear(w);
  if (handle < 1 || handle > kRegionMaxApiSlot || !WalkerTake(w, handle)) return -1;
  return 0;
}

int ZoneImgReaderRows(ZoneWalker* w) {
  while (w->state == kWalkerReady && w->runs) {
    const RunList& list = *w->runs;
    while (++w->rowIndex < list.rowCount) {
      const int32_t first = list.rowStarts[w->rowIndex], next = list.rowStarts[w->rowIndex + 1];
      if (next > first) {
        w->rowFirst = w->runCursor = first;
        w->runsInRow = next - first;
        w->mapRow = list.firstRow + w->rowIndex;
        return w->runsInRow;
      }
    }
    if (ZoneImgReaderNextZone(w) != 0) break;
  }
  w->runsInRow = 0;
  return 0;
}

int ZoneImgReaderRelease(ZoneWalker* w, int32_t* first, int32_t* last) {
  if (!w->runs || w->runCursor >= w->rowFirst + w->runsInRow) return -1;
  const Run& r = w->runs->runs[w->runCursor++];
  *first = r.start;
  *last = r.end;
  return 0;
}

void ZoneImgReaderStripRelease(ZoneWalker* w) { w->runCursor = w->rowFirst; }

void StripBufferAlloc(int n) {
  StripBufferFree();
  const int32_t entries = (std::max(n, 1) + 1) / 2;
  // Page runs and the merged zone runs of one row share the buffer: twice
  // the entries, so that neither half can overflow.
  LifetimeScope acquisition(kLifeAcq);
  g.buffer = static_cast<Run*>(PPAlloc(sizeof(Run) * static_cast<size_t>(2 * entries)));
  g.capacity = g.buffer ? 2 * entries : 0;
}

void StripBufferFree() {
  if (g.buffer) {
    LifetimeScope acquisition(kLifeAcq);
    PPFree(g.buffer);
  }
  g.buffer = nullptr;
  g.capacity = g.count = g.cursor = 0;
}

int StripReadStart(const PrepPageImage* part, StripIter* iterator) {
  if (!part || !part->bits) return kNoPart;
  if (g.capacity < 2 * ((std::max(part->width, part->rows) + 1) / 2))
    StripBufferAlloc(std::max(part->width, part->rows));
  RegionPrepRun();
  g.base = part->bits;
  g.bytesPerRow = part->bytesPerRow;
  g.width = std::min(part->width, part->bytesPerRow * 8);
  g.rows = part->rows;
  g.count = g.cursor = g.subRow = 0;
  if (!g.buffer || !iterator || ZoneImgReaderStart(&g.walker, iterator->fetch, iterator->argument) != 0)
    g.walker.state = kWalkerNoRuns;
  g.state = kReading;
  return 0;
}

int StripReadNext(RowSpan** span, int* zone) {
  if (g.cursor >= g.count && StripZoneRowsFetch() == 0) {
    g.state = kIdle;
    ZoneImgReaderReset(&g.walker);
    return kZonesDone;
  }
  RowSpan* s = RowSpanTake();
  if (!s) return kSpanNone;
  const Run& r = g.buffer[g.cursor++];
  s->row = static_cast<int16_t>(g.pageRow);
  s->first = static_cast<int16_t>(r.start);
  s->last = static_cast<int16_t>(r.end);
  *span = s;
  *zone = g.walker.zone;
  return 0;
}

int StripReadState() { return g.state; }

}  // namespace tvk
