// Run profiles: byte-table decoding of rows and byte columns into run-length
// arrays, gap-joined run histograms and longest runs per row or column.
#include "raster/run_prof.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/lifetime_pools.h"
#include "raster/rast_status.h"

namespace tvk {
namespace {

// The runs of one byte from its most significant bit on.
struct ByteRuns {
  // Colours of the first and last pixel, and the number of runs; the lengths in use add up to 8.
  // Byte 0x1C (00011100) has first 0, last 0, count 3 and lengths 3, 3, 2.
  uint8_t first, last, count;
  uint8_t lengths[8];
};

constexpr std::array<ByteRuns, 256> MakeByteRuns() {
  std::array<ByteRuns, 256> table{};
  for (int v = 0; v < 256; ++v) {
    ByteRuns& r = table[v];
    r.first = static_cast<uint8_t>(v >> 7);
    // Matches neither colour, so the top bit opens the first run and count is at least 1 when
    // lengths is indexed.
    int colour = -1;
    for (int bit = 7; bit >= 0; --bit) {
      const int c = (v >> bit) & 1;
      if (c != colour) ++r.count, colour = c;
      ++r.lengths[r.count - 1];
    }
    r.last = static_cast<uint8_t>(v & 1);
  }
  return table;
}
constexpr std::array<ByteRuns, 256> kByteRuns = MakeByteRuns();

// Set bit positions (1 = least significant) of each byte, ended by 0.
constexpr std::array<std::array<uint8_t, 9>, 256> MakeTransitions() {
  // Nine entries leave room for the closing 0 even for 0xFF; byte 0x05 gives 1, 3, 0. The zero
  // fill supplies the terminator.
  std::array<std::array<uint8_t, 9>, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int n = 0;
    for (int k = 1; k <= 8; ++k)
      if (v & (1 << (k - 1))) table[v][n++] = static_cast<uint8_t>(k);
  }
  return table;
}
constexpr std::array<std::array<uint8_t, 9>, 256> kTransitions = MakeTransitions();

// The decoders index pixels byte by byte, so images in word order are refused.
bool Usable(const RastImage* image) { return image && image->bits && !image->wordOrder; }

// Null stands for bad limits as well as for failed allocation, and callers cannot tell them apart.
RunProfHists* AllocHists(const int32_t* limits, int32_t n, uint32_t bins) {
  if (!limits || n < 1 || n > kRunProfMaxHists) return nullptr;
  for (int32_t i = 0; i < n; ++i)
    if (limits[i] < 0) return nullptr;
  auto* result = static_cast<RunProfHists*>(PPAlloc(sizeof(RunProfHists)));
  if (!result) return nullptr;
  // One block holds all n histograms back to back, so hists[0] is also the address RunProfFree
  // must release.
  const size_t bytes = sizeof(uint32_t) * bins * static_cast<size_t>(n);
  auto* block = static_cast<uint32_t*>(PPAlloc(bytes));
  if (!block) {
    PPFree(result);
    return nullptr;
  }
  std::memset(block, 0, bytes);
  *result = {static_cast<uint32_t>(n), bins, {}};
  for (int32_t i = 0; i < n; ++i) result->hists[i] = block + static_cast<size_t>(i) * bins;
  return result;
}

}  // namespace

// This and the next three have nothing to set up or release: both byte tables are compile-time
// constants.
void RunProfInit() {}
void RunProfQuit() {}
int RunProfByteTablesInit() { return 0; }
int RunProfTransTablesInit() { return 0; }

// A count and 8 * bytes + 1 lengths.
uint16_t* RunProfRowAlloc(int32_t bytes) {
  // The worst case alternates from a black first pixel: an empty white run, 8 * bytes runs of one
  // pixel, and the count in front.
  return static_cast<uint16_t*>(PPAlloc(sizeof(uint16_t) * (8 * static_cast<size_t>(bytes) + 2)));
}

// Each column: a count and rows + 1 lengths.
uint16_t* RunProfColsAlloc(int32_t rows, uint16_t* columns[8]) {
  const size_t each = static_cast<size_t>(rows) + 2;
  auto* block = static_cast<uint16_t*>(PPAlloc(sizeof(uint16_t) * 8 * each));
  // All eight pointers lead into one block, so freeing the returned pointer releases them
  // together; on failure they are null.
  for (int k = 0; k < 8; ++k) columns[k] = block ? block + k * each : nullptr;
  return block;
}

void RunProfArraysFree(uint16_t* arrays) { PPFree(arrays); }

// Writes the count to out[0] and the lengths from out[1], starting with white, so odd positions
// are white and even ones black. Bytes F0 0F give 0, 4, 8, 4: the leading 0 is the empty white
// run, and the 8 spans the byte border. Each length must fit 16 bits.
void RunProfRowRuns(const uint8_t* row, int32_t byteCount, uint16_t* out) {
  int colour = 0;
  uint32_t open = 0;
  uint16_t n = 0;
  for (int32_t i = 0; i < byteCount; ++i) {
    const uint8_t b = row[i];
    // A byte of a single colour that continues the open run only lengthens it, without a table
    // lookup.
    if ((b == 0 && colour == 0) || (b == 0xFF && colour == 1)) {
      open += 8;
      continue;
    }
    const ByteRuns& r = kByteRuns[b];
    // The open run ends at the byte border only if the colour changes there; otherwise the first
    // run of this byte is added to it.
    if (r.first != colour) {
      out[++n] = static_cast<uint16_t>(open);
      open = 0;
    }
    open += r.lengths[0];
    for (int k = 1; k < r.count; ++k) {
      out[++n] = static_cast<uint16_t>(open);
      open = r.lengths[k];
    }
    colour = r.last;
  }
  // Zero only when there were no bytes, in which case the count is 0 too.
  if (open != 0) out[++n] = static_cast<uint16_t>(open);
  out[0] = n;
}

// Decodes eight neighbouring pixel columns in one pass, in the same white-first layout as
// RunProfRowRuns.
void RunProfByteColumnRuns(const uint8_t* column, int32_t rows, int32_t stride, uint16_t* const out[8]) {
  int32_t start[8] = {};
  uint16_t count[8] = {};
  // Taking the row above as white makes a black pixel in row 0 record an empty white run, which
  // keeps the colours at their positions.
  uint8_t previous = 0;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t b = column[static_cast<int64_t>(r) * stride];
    // The XOR marks the columns whose colour changed, so unchanged columns cost nothing in this
    // row.
    for (const uint8_t* k = kTransitions[b ^ previous].data(); *k; ++k) {
      // Position 8 is the top bit, which is pixel 0.
      const int pixel = 8 - *k;
      out[pixel][++count[pixel]] = static_cast<uint16_t>(r - start[pixel]);
      start[pixel] = r;
    }
    previous = b;
  }
  for (int pixel = 0; pixel < 8; ++pixel) {
    // Closes the last run of every column; with no rows this records a single run of length 0.
    out[pixel][++count[pixel]] = static_cast<uint16_t>(rows - start[pixel]);
    out[pixel][0] = count[pixel];
  }
}

// Each limit keeps its own running length, in which gaps shorter than the limit count as part of
// the run. With limit 2 and runs 0, 3, 1, 4, 5, 2 the gap of 1 joins 3 + 1 + 4 = 8, the gap of 5
// closes it, and the final 2 is tallied alone.
void RunProfAccumulate(const uint16_t* runs, const int32_t* limits, uint32_t* const* hists, int32_t n,
                       uint32_t bins) {
  const uint32_t count = runs[0];
  uint32_t running[kRunProfMaxHists] = {};
  const auto tally = [&](int32_t i) {
    // Lengths beyond the last bin are dropped, but the running length restarts all the same.
    if (running[i] < bins) ++hists[i][running[i]];
    running[i] = 0;
  };
  for (uint32_t j = 2; j <= count; j += 2) {  // black runs at even positions
    for (int32_t i = 0; i < n; ++i) running[i] += runs[j];
    if (j + 2 > count) break;  // the white run after the last black one is no gap
    const uint32_t gap = runs[j + 1];
    for (int32_t i = 0; i < n; ++i) {
      if (gap >= static_cast<uint32_t>(limits[i])) tally(i);
      else running[i] += gap;
    }
  }
  for (int32_t i = 0; i < n; ++i)
    if (running[i] != 0) tally(i);
}

uint32_t RunLongest(const uint16_t* runs, int32_t colour, uint32_t* start) {
  uint32_t best = 0, bestStart = 0, at = 0;
  for (uint32_t j = 1; j <= runs[0]; ++j) {
    // Odd j is white and even j black; the strict comparison keeps the earliest of equally long
    // runs. Without a run of the colour, length and start stay 0.
    if (static_cast<int32_t>((j - 1) & 1) == (colour ? 1 : 0) && runs[j] > best)
      best = runs[j], bestStart = at;
    at += runs[j];
  }
  if (start) *start = bestStart;
  return best;
}

int RunProfMergedHistH(const RastImage* image, const int32_t* limits, int32_t n, RunProfHists** result) {
  if (!result || !Usable(image)) return kRastBadArgument;
  // Only whole bytes are profiled: a width of 20 covers 16 pixels.
  const int32_t bytes = image->width / 8;
  // One bin for each length from 0 to the full row, so a merged run cannot exceed the bins.
  RunProfHists* hists = AllocHists(limits, n, static_cast<uint32_t>(bytes) * 8 + 1);
  uint16_t* runs = hists ? RunProfRowAlloc(bytes) : nullptr;
  if (!runs) {
    // Also reached when the histograms themselves failed, with a null pointer that RunProfFree
    // ignores.
    RunProfFree(&hists);
    return -1;
  }
  for (int32_t y = 0; y < image->height; ++y) {
    RunProfRowRuns(RastImageStart(image, y), bytes, runs);
    RunProfAccumulate(runs, limits, hists->hists, n, hists->bins);
  }
  RunProfArraysFree(runs);
  *result = hists;
  return 0;
}

int RunProfMergedHistV(const RastImage* image, const int32_t* limits, int32_t n, RunProfHists** result) {
  if (!result || !Usable(image)) return kRastBadArgument;
  const int32_t rows = image->height;
  RunProfHists* hists = AllocHists(limits, n, static_cast<uint32_t>(rows) + 1);
  uint16_t* columns[8];
  // The column pointers are set only when this allocation is attempted, which is why the check
  // below comes before their first use.
  uint16_t* block = hists ? RunProfColsAlloc(rows, columns) : nullptr;
  if (!block) {
    RunProfFree(&hists);
    return -1;
  }
  const uint8_t* top = RastImageStart(image, 0);
  for (int32_t bx = 0; bx < image->width / 8; ++bx) {
    RunProfByteColumnRuns(top + bx, rows, image->stride, columns);
    for (int k = 0; k < 8; ++k) RunProfAccumulate(columns[k], limits, hists->hists, n, hists->bins);
  }
  RunProfArraysFree(block);
  *result = hists;
  return 0;
}

void RunProfFree(RunProfHists** result) {
  if (!result || !*result) return;
  PPFree((*result)->hists[0]);
  PPFree(*result);
  *result = nullptr;
}

uint64_t HistWeightedSum(const uint32_t* hist, uint32_t bins, uint32_t a, uint32_t b) {
  if (!hist || bins == 0) return 0;
  // The upper bound is inclusive and cut to the last bin; counts 5, 2, 3 with a = 1 and b = 9 give
  // 1 * 2 + 2 * 3 = 8. If a lies above b, the sum is 0.
  b = std::min(b, bins - 1);
  uint64_t sum = 0;
  for (uint64_t i = a; i <= b; ++i) sum += i * hist[i];
  return sum;
}

namespace {

RunProfRows* AllocRows(uint32_t count) {
  auto* result = static_cast<RunProfRows*>(PPAlloc(sizeof(RunProfRows)));
  if (!result) return nullptr;
  *result = {count, static_cast<uint32_t*>(PPAlloc(sizeof(uint32_t) * count)),
             static_cast<uint32_t*>(PPAlloc(sizeof(uint32_t) * count))};
  // Freeing through the address also nulls result, so a partial allocation is returned as null.
  if (!result->lengths || !result->starts) RunProfFreeRows(&result);
  return result;
}

// RunLongest over the part of a run-length array from position from, width
// long: runs are cut to it and the start is relative to from.
uint32_t LongestClipped(const uint16_t* runs, int32_t colour, int32_t from, int32_t width, uint32_t* start) {
  uint32_t best = 0, bestStart = 0;
  int32_t at = 0;
  for (uint32_t j = 1; j <= runs[0] && at < from + width; ++j) {
    // Intersects the run with the window, end exclusive. Runs 4, 10, 2 with from 6 and width 5 cut
    // the black run 4..13 to 6..10: length 5, start 0.
    const int32_t first = std::max(at, from), end = std::min(at + runs[j], from + width);
    // Compared as signed values, because a run ending before the window gives a negative length.
    if (static_cast<int32_t>((j - 1) & 1) == (colour ? 1 : 0) && end - first > static_cast<int32_t>(best))
      best = static_cast<uint32_t>(end - first), bestStart = static_cast<uint32_t>(first - from);
    at += runs[j];
  }
  *start = bestStart;
  return best;
}

void LongestInRows(const RastImage* image, int32_t colour, const RectI16& box, RunProfRows* out,
                   uint16_t* runs) {
  // Decoding starts at the byte holding the left edge: left 10 and right 20 read bytes 1 and 2,
  // and the box begins at offset 2 in the decoded runs.
  const int32_t firstByte = box.left / 8, bytes = box.right / 8 - firstByte + 1;
  const int32_t offset = box.left - firstByte * 8, width = box.Width();
  for (int32_t y = box.top; y <= box.bottom; ++y) {
    RunProfRowRuns(RastImageStart(image, y) + firstByte, bytes, runs);
    uint32_t start = 0;
    const uint32_t length = LongestClipped(runs, colour, offset, width, &start);
    out->starts[y - box.top] = start;
    out->lengths[y - box.top] = length;
  }
}

void LongestInColumns(const RastImage* image, int32_t colour, const RectI16& box, RunProfRows* out,
                      uint16_t* const columns[8]) {
  const int32_t rows = box.Height();
  // Decoding starts at the top of the box, so run starts are already relative to it and no
  // vertical clipping is needed.
  const uint8_t* top = RastImageStart(image, box.top);
  for (int32_t bx = box.left / 8; bx <= box.right / 8; ++bx) {
    RunProfByteColumnRuns(top + bx, rows, image->stride, columns);
    for (int k = 0; k < 8; ++k) {
      const int32_t x = bx * 8 + k;
      // The outer bytes may hold pixels beside the box; they are decoded with the rest but have no
      // slot in the result.
      if (x < box.left || x > box.right) continue;
      uint32_t start = 0;
      out->lengths[x - box.left] = RunLongest(columns[k], colour, &start);
      out->starts[x - box.left] = start;
    }
  }
}

}  // namespace

// The box is inclusive and must lie inside the image. Null means a refused argument or failed
// allocation; otherwise the caller owns the result and releases it with RunProfFreeRows.
RunProfRows* RunProfLongestInBox(const RastImage* image, int32_t colour, bool horizontal,
                                 const RectI16& box) {
  if (!Usable(image) || box.left < 0 || box.top < 0 || box.left > box.right || box.top > box.bottom ||
      box.right >= image->width || box.bottom >= image->height)
    return nullptr;
  const int32_t rows = box.Height();
  const int32_t bytes = box.right / 8 - box.left / 8 + 1;
  RunProfRows* out = AllocRows(static_cast<uint32_t>(horizontal ? rows : box.Width()));
  uint16_t* columns[8];
  // The scratch size follows the direction, and columns is filled only for the vertical case, the
  // one that reads it.
  uint16_t* work = !out ? nullptr : horizontal ? RunProfRowAlloc(bytes) : RunProfColsAlloc(rows, columns);
  if (!work) {
    RunProfFreeRows(&out);
    return nullptr;
  }
  if (horizontal) LongestInRows(image, colour, box, out, work);
  else LongestInColumns(image, colour, box, out, columns);
  RunProfArraysFree(work);
  return out;
}

void RunProfFreeRows(RunProfRows** result) {
  if (!result || !*result) return;
  PPFree((*result)->lengths);
  PPFree((*result)->starts);
  PPFree(*result);
  *result = nullptr;
}

}  // namespace tvk
