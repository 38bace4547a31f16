// Run finders over one row of a 1-bit image in the library's word layout:
// one run at a time, all black runs into an array of column pairs, or all
// black runs into a chain of labeller run nodes (and the iterator that feeds
// such chains row after row). Words without a colour change are skipped
// whole; boundaries inside a word are found by counting leading zeros.
#include <bit>
#include <cstring>

#include "tvk/ipsruns.h"

namespace tvk {
namespace {

uint32_t WordAt(const uint8_t* row, int32_t index) {
  uint32_t w;
  std::memcpy(&w, row + static_cast<size_t>(index) * 4, 4);
  return w;
}

// First column in from..limit whose pixel is black (invert 0) or white
// (invert all ones); limit + 1 when there is none. Reads only the words
// holding from..limit.
int32_t FindPixel(const uint8_t* row, int32_t from, int32_t limit, uint32_t invert) {
  if (from > limit) return limit + 1;
  int32_t index = from >> 5;
  const int32_t lastIndex = limit >> 5;
  uint32_t word = (WordAt(row, index) ^ invert) & (0xFFFFFFFFu >> (from & 31));
  while (word == 0) {
    if (++index > lastIndex) return limit + 1;
    word = WordAt(row, index) ^ invert;
  }
  const int32_t column = (index << 5) + std::countl_zero(word);
  return column > limit ? limit + 1 : column;
}

// The run of the colour beginning at or after from: true with its columns.
bool RunFrom(const uint8_t* row, int32_t from, int32_t limit, uint32_t invert, int32_t& first,
             int32_t& last) {
  first = FindPixel(row, from, limit, invert);
  if (first > limit) return false;
  last = FindPixel(row, first + 1, limit, ~invert) - 1;
  return true;
}

}  // namespace

IpsStatus IpsNextRun(IpsContext*, const void* row, int32_t limit, int32_t start, int32_t colour,
                     int32_t* runStart, int32_t* runEnd) {
  if (!row || !runStart || !runEnd || start < 0) return kIpsBadArgument;
  int32_t first, last;
  if (!RunFrom(static_cast<const uint8_t*>(row), start, limit, colour ? 0u : ~0u, first, last)) {
    *runStart = *runEnd = 0;
    return kIpsNoRun;
  }
  *runStart = first;
  *runEnd = last;
  return kIpsOk;
}

IpsStatus IpsRowRuns(IpsContext*, const void* row, int32_t limit, int32_t start, IpsRunPair* pairs,
                     int32_t capacity, int32_t offset, IpsRunPair** end) {
  if (!row || !pairs || capacity < 1 || !end || start < 0) return kIpsBadArgument;
  const auto* bytes = static_cast<const uint8_t*>(row);
  int32_t count = 0, first, last;
  for (int32_t from = start; RunFrom(bytes, from, limit, 0, first, last); from = last + 2) {
    if (count == capacity) return kIpsRunArrayFull;
    pairs[count++] = {first + offset, last + offset};
  }
  *end = pairs + count;
  return kIpsOk;
}

IpsStatus IpsRowRunChain(IpsContext* ctx, const void* row, int32_t limit, int32_t start, IpsLabelRun* first,
                         IpsBlockPool* runPool) {
  if (!first || !runPool || !row || start < 0 || limit >= kIpsRunEnd) return kIpsBadArgument;
  const auto* bytes = static_cast<const uint8_t*>(row);
  IpsLabelRun* node = first;
  node->comp = nullptr;
  int32_t runFirst, runLast;
  for (int32_t from = start; RunFrom(bytes, from, limit, 0, runFirst, runLast); from = runLast + 2) {
    node->first = static_cast<int16_t>(runFirst);
    node->last = static_cast<int16_t>(runLast);
    if (!node->link) {
      void* fresh;
      if (const IpsStatus s = IpsBlockAlloc(ctx, runPool, &fresh); s != kIpsOk) return s;
      node->link = static_cast<IpsLabelRun*>(fresh);
      node->link->link = nullptr;
    }
    node = node->link;
    node->comp = nullptr;
  }
  node->first = node->last = kIpsRunEnd;
  return kIpsOk;
}

IpsStatus IpsRunIterSize(IpsContext*, size_t* size) {
  if (!size) return kIpsBadArgument;
  *size = sizeof(IpsRunIter);
  return kIpsOk;
}

IpsStatus IpsRunIterInit(IpsContext*, IpsRunIter* iter, const void* row, int32_t start, int32_t limit,
                         int32_t stride) {
  if (!iter) return kIpsBadArgument;
  *iter = {static_cast<const uint8_t*>(row), stride, start, limit};
  return kIpsOk;
}

IpsStatus IpsRunIterNext(IpsContext* ctx, void* iterator, IpsLabelRun* first, IpsBlockPool* runPool) {
  auto* iter = static_cast<IpsRunIter*>(iterator);
  if (!iter || !first || !runPool) return kIpsBadArgument;
  const IpsStatus s = IpsRowRunChain(ctx, iter->row, iter->limit, iter->start, first, runPool);
  if (s == kIpsOk) iter->row += iter->stride;
  return s;
}

}  // namespace tvk
