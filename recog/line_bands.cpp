// Bands, their size-class histograms and noise masks, and the filter.
#include "recog/line_bands.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/memory.h"
#include "pageprep/pageprep_services.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

// Compared with the pooled count of a band and its like-sized neighbours, not with the band's own
// count alone.
constexpr int kMinCellFragments = 16;

// Appends a band at the end of the zone. The zeroed memory makes it open and empty; on failure the
// zone is unchanged.
Band* BandNew(BandZone* z, int top, int bottom) {
  auto* b = static_cast<Band*>(MemCalloc(1, sizeof(Band)));
  if (!b) return nullptr;
  b->cells = static_cast<BandCell*>(MemCalloc(static_cast<size_t>(z->columns), sizeof(BandCell)));
  if (!b->cells) {
    MemFree(b);
    return nullptr;
  }
  b->top = static_cast<int16_t>(top);
  b->bottom = static_cast<int16_t>(bottom);
  b->index = static_cast<uint16_t>(z->last ? z->last->index + 1 : 1);
  b->previous = z->last;
  (z->last ? z->last->next : z->first) = b;
  z->last = b;
  return b;
}

int ColumnOf(const BandZone& z, int column) {
  // Positions outside the zone's box fall into the first or last column. With 300-pixel columns
  // from 100, position 750 gives 650 / 300 = 2.
  return std::clamp((column - z.box.left) / std::max(RecogLimitsGet().inchColumn, 1), 0, z.columns - 1);
}

bool OnBottomRow(const Band* b, const Fragment* f) { return f->box.bottom >= b->bottom; }

void BandHistogram(const BandZone& z, Band* b) {
  const int tallEnough = RecogLimitsGet().histogramHeight;
  long sum = 0;
  int n = 0;
  for (const Fragment* f = b->head; f; f = f->next)
    if (f->box.Height() > tallEnough && f->box.top > b->top) sum += f->box.Height(), ++n;
  // The mean height of the taller fragments that start below the band's first row; 0 when there
  // are none, which turns the splitting below off.
  const int a = n ? static_cast<int>(sum / n) : 0;
  for (const Fragment* f = b->head; f; f = f->next) {
    if (OnBottomRow(b, f)) continue;
    const int h = f->box.Height(), w = f->box.Width();
    int pieces = 1;
    uint32_t pixels = f->pixelCount;
    // A fragment of normal height but more than twice as wide counts as several joined pieces.
    // With a = 20, a 24 by 90 fragment of 900 pixels becomes 4 pieces of 200 pixels, class 6
    // instead of 8.
    if (a > 0 && h >= a && h <= 3 * a && w > 2 * a) {
      pieces = w / a;
      pixels = static_cast<uint32_t>(uint64_t{f->pixelCount} * a / w);
    }
    const int c = FragSizeClass(pixels);
    for (int col = ColumnOf(z, f->box.left); col <= ColumnOf(z, f->box.right); ++col) {
      BandCell& cell = b->cells[col];
      cell.counts[c] = static_cast<uint16_t>(std::min(cell.counts[c] + pieces, 65535));
      cell.pixels[c] += pixels * static_cast<uint32_t>(pieces);
    }
  }
  b->state = kBandHistogram;
}

// Bands whose heights differ by less than 30 % pool their counts.
bool AlikeHeight(const Band* a, const Band* b) {
  // An open band has no counts yet. The 30 % is of the taller band: heights 40 and 30 pool, 40 and
  // 28 do not.
  if (!b || b->state == kBandOpen) return false;
  const int ha = a->bottom - a->top + 1, hb = b->bottom - b->top + 1;
  return 10 * std::abs(ha - hb) < 3 * std::max(ha, hb);
}

// Sets the bits of the n lowest classes: n = 3 gives 7.
uint16_t LowClasses(int n) { return n <= 0 ? 0 : static_cast<uint16_t>((1u << n) - 1); }

void CellMask(BandCell& cell, const uint32_t counts[kSizeClasses], uint32_t total) {
  if (total < kMinCellFragments) {
    cell.suppressed = 1;
    return;
  }
  // Walks down from the largest class until more than a third of the fragments are covered; that
  // class is the peak.
  int c = kSizeClasses - 1;
  for (uint32_t running = 0; c > 0; --c) {
    running += counts[c];
    if (3 * running > total) break;
  }
  if (c < 3) {
    cell.suppressed = 1;
    return;
  }
  // The peak lies one class lower when that class holds more.
  if (counts[c - 1] > counts[c]) --c;
  // The step down can leave c at 2 here; LowClasses then gets a negative number and masks nothing.
  if (c < 5) {
    cell.mask = 10 * (counts[0] + counts[1] + counts[2]) >= 3 * total ? 0xF : LowClasses(c - 3);
    return;
  }
  if (16 * counts[c - 5] > total && 16 * counts[c - 4] > total) {
    cell.mask = LowClasses(c - 3);
    return;
  }
  uint32_t small = 0;
  // For c = 7 this sums classes 0 to 2. With a total of 1000 and a limit of 12, 13 such fragments
  // mask all three classes, while 12 mask only 0 and 1.
  for (int k = 0; k < c - 4; ++k) small += counts[k];
  const uint32_t limit = BrokenPrintMode() ? 9 : 12;
  cell.mask = 1000 * small > limit * total ? LowClasses(c - 4) : LowClasses(c - 5);
}

void BandMasks(const BandZone& z, Band* b) {
  const Band* previous = AlikeHeight(b, b->previous) ? b->previous : nullptr;
  const Band* next = AlikeHeight(b, b->next) ? b->next : nullptr;
  for (int col = 0; col < z.columns; ++col) {
    uint32_t counts[kSizeClasses] = {};
    uint32_t total = 0;
    for (const Band* o : {static_cast<const Band*>(b), previous, next}) {
      if (!o) continue;
      for (int c = 0; c < kSizeClasses; ++c)
        counts[c] += o->cells[col].counts[c], total += o->cells[col].counts[c];
    }
    BandCell& cell = b->cells[col];
    cell.suppressed = 0;
    cell.mask = 0;
    CellMask(cell, counts, total);
  }
  b->state = kBandMasks;
}

}  // namespace

// 0 to 3 pixels give class 0, 200 give 6.
int FragSizeClass(uint32_t pixels) { return std::clamp(static_cast<int>(std::bit_width(pixels)) - 2, 0, 10); }

bool BandZoneStart(BandZone* z, int zone, const Box& box, bool inverted) {
  // Walks the old list, so a zone must be zeroed before its first start.
  BandsFree(z);
  const int x = std::max(RecogLimitsGet().inchColumn, 1);
  z->zone = zone;
  z->box = box;
  z->inverted = inverted;
  // A remainder of at least half a column gets its own column, a smaller one joins the last: with
  // x = 300, width 1000 gives 3 columns and 1060 gives 4.
  z->columns = std::max((box.right - box.left + 1 - x / 2) / x, 0) + 1;
  z->lowestBottom = box.top - 1;
  z->gap = 0;
  z->gapRow = -1;
  z->flushRow = box.top;
  return BandNew(z, box.top, box.bottom) != nullptr;
}

int BandSplitCheck(BandZone* z, const Fragment* f, int* row) {
  const RecogLimits& l = RecogLimitsGet();
  *row = 0;
  const int gap = f->box.top - z->lowestBottom - 1;
  z->lowestBottom = std::max<int>(z->lowestBottom, f->box.bottom);
  if (gap <= 0) return 0;
  // With the lowest bottom at 99 and a top at 110 the gap is 10 rows and the cut row 104.
  const int middle = f->box.top - 1 - gap / 2;
  if (gap > z->gap || 2 * gap > z->box.bottom - z->box.top) z->gap = gap, z->gapRow = middle;
  Band* b = z->last;
  if (z->gapRow < b->top + l.bandMinBelowTop || z->gapRow > b->bottom - l.bandMinAboveBottom) return 0;
  if (z->gapRow < z->flushRow + l.flushStep) return 0;
  const int cut = z->gapRow;
  // The new band takes over the old bottom, so it is made before that is shortened; if it fails,
  // the last band stays whole.
  if (!BandNew(z, cut, b->bottom)) return 0;
  b->bottom = static_cast<int16_t>(cut - 1);
  z->gap = 0;
  z->gapRow = -1;
  z->flushRow = cut;
  *row = cut;
  return 1;
}

void BandAddFragment(BandZone* z, Fragment* f) {
  Band* b = z->first;
  if (f->zoneId == z->zone)
    while (b->next && b->bottom < f->box.bottom) b = b->next;
  f->next = nullptr;
  (b->tail ? b->tail->next : b->head) = f;
  b->tail = f;
}

int BandsFlush(BandZone* z, int row, int32_t status) {
  // All histograms come before the first mask, so a band can pool with the next one closed in the
  // same flush.
  for (Band* b = z->first; b; b = b->next)
    if (b->state == kBandOpen && b->bottom <= row) BandHistogram(*z, b);
  int built = 0;
  for (Band* b = z->first; b; b = b->next)
    if (b->state == kBandHistogram) {
      BandMasks(*z, b);
      built = 1;
    }
  if (z->last) z->last->status = status;
  return built;
}

void BandFilter(BandZone* z) {
  for (Band* b = z->first; b; b = b->next) {
    if (b->state != kBandMasks) continue;
    Fragment** at = &b->head;
    // The tail is rebuilt from the fragments that stay, since the old one may be freed.
    b->tail = nullptr;
    while (Fragment* f = *at) {
      const BandCell& cell = b->cells[ColumnOf(*z, (f->box.left + f->box.right) / 2)];
      // Fragments of another zone and those on the band's bottom row are kept whatever the cell
      // says; the histogram left the latter out too.
      const bool noise = f->zoneId == z->zone && !OnBottomRow(b, f) &&
                         (cell.suppressed || (cell.mask >> FragSizeClass(f->pixelCount) & 1));
      if (noise) {
        *at = f->next;
        FragmentFree(f);
        continue;
      }
      b->tail = f;
      at = &f->next;
    }
  }
}

Band* BandFirstWithFragments(const BandZone& z) {
  for (Band* b = z.first; b; b = b->next)
    if (b->head) return b;
  return nullptr;
}

void BandsFree(BandZone* z) {
  while (Band* b = z->first) {
    z->first = b->next;
    FragmentChainFree(b->head);
    MemFree(b->cells);
    MemFree(b);
  }
  // The loop leaves first null, so only last still has to be cleared.
  z->last = nullptr;
}

}  // namespace tvk
