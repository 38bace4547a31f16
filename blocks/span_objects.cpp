// Components, references, collections and the labelling that finds them.
//
// Every labelling call feeds the incremental labeller one bitmap row at a
// time through RowFeed: the row's mask (the source's runs on that row, a
// window's columns, or a window minus a component's runs) is drawn into a
// scratch row, combined with the bitmap row (kept, inverted or ignored),
// turned into the labeller's word order and cut into runs.
#include "blocks/span_objects.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/shape_draw.h"

namespace tvk {

// ---- Rectangles, components and references ----------------------------------

void SpanRect::Set(int32_t t, int32_t b, int32_t l, int32_t r) {
  // Both ends are inclusive, so t == b is one row high. An inverted range on either axis empties
  // the whole rectangle, not just that axis. Values are narrowed to 16 bits and must fit there.
  if (b >= t && r >= l)
    *this = SpanRect{static_cast<int16_t>(t), static_cast<int16_t>(b), static_cast<int16_t>(l),
                     static_cast<int16_t>(r)};
  else SetEmpty();
}

// Whether outRef is given decides how the object ends: with a reference it counts as heap memory
// and the last SpanRef::Release deletes it, with null it belongs to the caller's scope and Release
// leaves it alone.
SpanObject::SpanObject(SpanRef* outRef, SpanSource* src, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t pixels, uint32_t runs, uint16_t ax, uint16_t ay, uint32_t tag) {
  box.SetEmpty();
  onHeap = outRef ? 1 : 0;
  refCount = 0;
  Init(src, x, y, width, height, pixels, runs, ax, ay, tag);
  // Comes last because Assign raises refCount, which has to be zero by then.
  if (outRef) outRef->Assign(this);
}

SpanObject::~SpanObject() {
  FreeRuns();
  box.SetEmpty();
}

// Overwrites the run list without freeing it, so an object that already holds runs needs FreeRuns
// first. The hole class returns to unknown, which makes the next GetClass count again.
void SpanObject::Init(SpanSource* src, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixels,
                      uint32_t runs, uint16_t ax, uint16_t ay, uint32_t tag) {
  // A size below one gives an empty box. Otherwise the ends are inclusive: y = 10 with height = 5
  // covers rows 10 to 14.
  if (height < 1 || width < 1) box.SetEmpty();
  else box.Set(y, y + height - 1, x, x + width - 1);
  pixelCount = pixels, runCount = runs;
  anchorX = ax, anchorY = ay;
  source = src, originTag = tag;
  flags = 0, shift = 0;
  runs_ = RunList{};
  runsLost_ = 0;
  holeClass = kHoleClassUnknown;
}

// Also clears the mark of a failed attempt, so the next GetRuns labels the component again.
void SpanObject::FreeRuns() {
  runsLost_ = 0;
  if (!runs_.runs) return;
  RunListFree(&runs_);
  runs_ = RunList{};
}

void SpanRef::Assign(SpanObject* object) {
  // Without this test, reassigning the sole reference to its own object would release and destroy
  // it before it could be counted again.
  if (object == object_) return;
  Release();
  object_ = object;
  if (object_) ++object_->refCount;
}

void SpanRef::Release() {
  SpanObject* o = object_;
  // The reference is emptied before the count drops, so it no longer points at the object while
  // that is being destroyed.
  object_ = nullptr;
  if (!o || --o->refCount != 0 || !o->onHeap) return;
  // The object was built by placement new in EngNew memory, so destruction and freeing are two
  // separate steps.
  o->~SpanObject();
  EngineDelete(o);
}

void SpanObjectCreate(SpanRef* outRef, SpanSource* source, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t pixels, uint32_t runs, uint16_t ax, uint16_t ay,
                      uint32_t tag) {
  // Released before the allocation, so on failure the caller finds an empty reference, not the
  // previous object.
  outRef->Release();
  void* memory = EngNew(sizeof(SpanObject));
  if (!memory) return;
  SpanRef temporary;
  // Passing a reference here is what marks the object as heap memory; it also holds a count until
  // outRef has taken its own.
  new (memory) SpanObject(&temporary, source, x, y, width, height, pixels, runs, ax, ay, tag);
  outRef->Assign(temporary.get());
}

// r counts from the first row of the list, not from the top of the bitmap. A null list or a row
// outside it gives an empty pair, so callers can loop without checking. rowStarts has one entry
// more than there are rows, which makes r + 1 valid for the last row.
SpanRowRuns SpanRunsOfRow(const RunList* runs, int32_t r) {
  if (!runs || !runs->runs || r < 0 || r >= runs->rowCount) return {nullptr, nullptr};
  return {runs->runs + runs->rowStarts[r], runs->runs + runs->rowStarts[r + 1]};
}

// ---- Geometric queries ------------------------------------------------------

int32_t SpanBoxEdgesFromPoint(const SpanRect& box, int32_t x, int32_t y, int32_t* clampX, int32_t* clampY,
                              int32_t* farX, int32_t* farY, int32_t* farDistSq) {
  // The near point is x, y clamped into the box, the far point is the corner on the opposite side
  // of the centre. For columns 10 to 20, rows 0 to 10 and the point (12, 15), the near point is
  // (12, 10) at squared distance 25 and the far corner (20, 0) at 64 + 225 = 289.
  const int32_t top = box.Top(), bottom = box.Bottom();
  *clampX = std::clamp<int32_t>(x, box.left, std::max<int32_t>(box.left, box.right));
  *clampY = std::clamp(y, top, bottom);
  *farY = y <= (top + bottom) / 2 ? bottom : top;
  *farX = x > (box.left + box.right) / 2 ? box.left : box.right;
  *farDistSq = (*farX - x) * (*farX - x) + (*farY - y) * (*farY - y);
  return (*clampX - x) * (*clampX - x) + (*clampY - y) * (*clampY - y);
}

// Squared distance from column x to the nearest run of the row, or -1 for a row without runs. It
// relies on the runs going left to right: with runs 2..4 and 10..12 and x = 6, the first gives 4,
// the second 16, and 4 is returned.
int32_t SpanRunsDistanceSq(int32_t x, SpanRowRuns row) {
  int32_t best = -1;
  for (const Run* r = row.first; r != row.last; ++r) {
    if (r->start <= x && x <= r->end) return 0;
    if (r->start > x) {
      const int32_t d = r->start - x;
      return best < 0 || d * d < best ? d * d : best;
    }
    // Overwritten without comparing, since each later run that still ends left of x is closer than
    // the one before.
    best = (x - r->end) * (x - r->end);
  }
  return best;
}

// The result is exact only where the bounds leave it open. A box wholly beyond upperBound returns
// the box distance, and one whose far corner is within lowerBound returns the corner distance,
// both without touching the runs. A component whose runs cannot be had also gets the far corner
// distance.
int32_t SpanPointDistanceSq(SpanObject* c, int32_t x, int32_t y, int32_t lowerBound, int32_t upperBound) {
  int32_t cx, cy, fx, fy, best;
  const int32_t near = SpanBoxEdgesFromPoint(c->box, x, y, &cx, &cy, &fx, &fy, &best);
  if (near > upperBound) return near;
  if (best <= lowerBound) return best;
  const RunList* runs = c->GetRuns();
  if (!runs) return best;
  const int32_t top = c->box.Top(), bottom = c->box.Bottom();
  // Two walks leave row y in opposite directions. A point above the box has no upward walk and
  // starts down at the top row; a point at or below the bottom row has no downward walk and starts
  // up at the bottom row.
  bool up = y >= top, down = y < bottom;
  int32_t ru = std::min(y, bottom), rd = std::max(y + 1, top);
  auto visit = [&](int32_t row, bool* active) {
    const int32_t dy = row - y, dy2 = dy * dy;
    // Rows further along the same walk are vertically even farther away, so once the row distance
    // alone exceeds the best result or the upper bound, this direction is finished.
    if (dy2 > upperBound || dy2 > best) {
      *active = false;
      return;
    }
    const int32_t dx2 = SpanRunsDistanceSq(x, SpanRunsOfRow(runs, row - top));
    // A row without runs reports -1 and must not count as a distance.
    if (dx2 >= 0) best = std::min(best, dy2 + dx2);
  };
  while (up || down) {
    if (up) {
      visit(ru--, &up);
      up = up && ru >= top;
    }
    if (down) {
      visit(rd++, &down);
      down = down && rd <= bottom;
    }
  }
  return best;
}

// ---- Collections ------------------------------------------------------------

void SpanObjectDestroy(SpanObject* o) {
  // Read before the destructor runs, because the object may not be read afterwards.
  const bool heap = o->onHeap;
  o->~SpanObject();
  if (heap) EngineDelete(o);
}

void SpanList::SortByLeft() {
  if (items.size() >= 2) items.sort(SpanRefLeftLess);
}

// ---- Row feeding ------------------------------------------------------------

namespace {

void* LabelerAlloc(IpsContext*, size_t bytes, int) { return MemAllocNonFatal(bytes); }
void LabelerFree(IpsContext*, void* block, size_t) { MemFree(block); }

enum class Combine { kAnd, kAndNot, kMaskOnly };

// One bitmap row after another, as runs for the labeller.
struct RowFeed {
  const SpanAllocator* allocator;
  Combine combine;
  // Mask of each row: the image's runs placed on the bitmap, or the window
  // columns minus the runs of `minus` (a component's runs, rows from its
  // box top), or the runs of `only` (the same layout).
  const RunList* image = nullptr;
  uint16_t columnShift = 0, rowShift = 0, columnOffset = 0, rowOffset = 0;
  // The default right of -1 makes an empty window, so a feed with no mask set draws nothing.
  int32_t left = 0, right = -1;
  const RunList* minus = nullptr;
  const RunList* only = nullptr;
  const SpanRowExclusion* exclusion = nullptr;
  // Bitmap row on which row 0 of minus or only lies.
  int32_t runsTop = 0;
  int32_t row = 0;  // next bitmap row
  // Allocated and freed by FeedLabeler, which also sets words and byteOrder to match.
  uint8_t* scratch = nullptr;
  int32_t words = 0;
  bool byteOrder = true;
};

// Ends are inclusive. Clipping to the bitmap width matters because the scratch row is just that
// width rounded up to whole words, and a longer run would write past it.
void FillSpan(const RowFeed& f, int32_t a, int32_t b) {
  a = std::max(a, 0);
  b = std::min(b, f.allocator->width - 1);
  if (a > b) return;
  if (f.byteOrder) RowFillSpan(a, b, f.scratch);
  else RowFillSpanSwapped(a, b, f.scratch);
}

void ClearSpan(const RowFeed& f, int32_t a, int32_t b) {
  a = std::max(a, 0);
  b = std::min(b, f.allocator->width - 1);
  for (int32_t x = a; x <= b; ++x) {
    // In word order the bytes of each 32-pixel group are reversed: column 37 is in byte 4 of a
    // byte-ordered row, but in byte 4 + 3 - 0 = 7 here. The bit inside the byte is the same in
    // both layouts.
    const int32_t byte = f.byteOrder ? x >> 3 : ((x >> 5) << 2) + 3 - ((x >> 3) & 3);
    f.scratch[byte] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
  }
}

void ClearExcluded(const RowFeed& f) {
  if (!f.exclusion) return;
  const int32_t* pairs = nullptr;
  // The count is in pairs, so the array holds 2 * n columns, first and last of each range, both
  // inclusive.
  const int32_t n = f.exclusion->ExcludedRanges(f.row, &pairs);
  for (int32_t i = 0; i < n; ++i) ClearSpan(f, pairs[2 * i], pairs[2 * i + 1]);
}

void FillRuns(const RowFeed& f, SpanRowRuns runs) {
  for (const Run* r = runs.first; r != runs.last; ++r) FillSpan(f, r->start, r->end);
}

void DrawMask(const RowFeed& f) {
  if (f.image) {
    // Image rows that land on this bitmap row.
    const int32_t imageRow = (f.row >> f.rowShift) - f.rowOffset - f.image->firstRow;
    // One image row serves 1 << rowShift bitmap rows, and each image column widens likewise: with
    // columnShift 2 and no offset, run 3..4 covers bitmap columns 12 to 19.
    const SpanRowRuns runs = SpanRunsOfRow(f.image, imageRow);
    for (const Run* r = runs.first; r != runs.last; ++r)
      FillSpan(f, (r->start + f.columnOffset) << f.columnShift,
               ((r->end + f.columnOffset + 1) << f.columnShift) - 1);
    return;
  }
  if (f.only) {
    FillRuns(f, SpanRunsOfRow(f.only, f.row - f.runsTop));
    return;
  }
  FillSpan(f, f.left, f.right);
  if (!f.minus) return;
  // Clear the component's runs again: the row's white stretches remain.
  const SpanRowRuns runs = SpanRunsOfRow(f.minus, f.row - f.runsTop);
  for (const Run* r = runs.first; r != runs.last; ++r) ClearSpan(f, r->start, r->end);
}

IpsStatus NextRow(IpsContext* ctx, void* argument, IpsLabelRun* first, IpsBlockPool* pool) {
  auto* f = static_cast<RowFeed*>(argument);
  auto* words = reinterpret_cast<uint32_t*>(f->scratch);
  // The mask is drawn by setting bits, so leftovers of the previous row would otherwise show
  // through.
  std::fill(words, words + f->words, 0u);
  const SpanAllocator& a = *f->allocator;
  if (f->row >= 0 && f->row < a.height) {
    DrawMask(*f);
    // Has to follow DrawMask, which would paint the columns again, and precede the byte swap,
    // since ClearSpan addresses bytes in the bitmap's own layout.
    ClearExcluded(*f);
    const auto* row = reinterpret_cast<const uint32_t*>(a.bits + static_cast<int64_t>(f->row) * a.stride);
    // Words beyond the stride have no bitmap data and are taken as clear: they drop out under kAnd
    // and keep the mask under kAndNot.
    const int32_t rowWords = std::min(f->words, a.stride / 4);
    if (f->combine == Combine::kAnd)
      for (int32_t k = 0; k < f->words; ++k) words[k] &= k < rowWords ? row[k] : 0u;
    else if (f->combine == Combine::kAndNot)
      for (int32_t k = 0; k < f->words; ++k) words[k] &= k < rowWords ? ~row[k] : ~0u;
    // Swapped only after combining, because mask and bitmap row must share one layout until then.
    // On the other code path both are already in word order.
    if (f->byteOrder)
      for (int32_t k = 0; k < f->words; ++k) words[k] = __builtin_bswap32(words[k]);
  }
  // Advances for rows outside the bitmap too, which are fed as empty rows, so the count stays in
  // step with the labeller.
  ++f->row;
  return IpsRowRunChain(ctx, f->scratch, std::max(a.width - 1, 0), 0, first, pool);
}

// The labeller's run chain of one component (bottom row first, each row
// right to left) as a run list in reading order, arrays in pool; empty
// when it has no runs or no memory.
RunList ChainToRunList(const IpsLabelRun* newest, int32_t top, int32_t height, int32_t runs, int pool) {
  RunList out{};
  // A count above kRunListMaxRuns is refused, as the row starts are 16-bit indexes.
  if (runs < 1 || runs > kRunListMaxRuns || height < 1) return out;
  if (RunListInitInPool(&out, height, runs, top, pool) != 0) return RunList{};
  std::fill(out.rowStarts, out.rowStarts + height + 1, 0);
  // The chain comes in reverse reading order, so the array is filled from its end.
  int32_t row = height - 1, k = runs;
  for (const IpsLabelRun *n = newest, *prev = nullptr; n && k > 0; prev = n, n = n->link) {
    // Finds the row changes, which the chain does not mark. Runs of one row are at least a pixel
    // apart, so the next run of the same row ends before prev->first - 1, while in a connected
    // component the rightmost run of the row above reaches at least that far. After 12..14 and
    // 5..7, a run 3..4 satisfies 4 >= 5 - 1 and starts the row above.
    if (prev && n->last >= prev->first - 1) --row;
    if (row < 0) break;
    out.runs[--k] = {static_cast<uint16_t>(n->first), static_cast<uint16_t>(n->last)};
    // Counts are kept one slot ahead, so the running sum below turns them into starts: counts 2
    // and 1 stand as 0, 2, 1 and become 0, 2, 3.
    ++out.rowStarts[row + 1];
  }
  for (int32_t i = 1; i <= height; ++i) out.rowStarts[i] += out.rowStarts[i - 1];
  return out;
}

// Labels rows first .. first + count - 1 of the feed; the callback gets the
// components. 0, or -1 when the labeller or the scratch row failed.
template <typename User, typename Callback>
int FeedLabeler(const SpanAllocator* allocator, RowFeed feed, int32_t first, int32_t count,
                uint32_t connectivity, bool withRuns, User* user, Callback callback) {
  // Nothing to label is not an error, and neither is a missing labeller here: both give 0 without
  // a callback. Callers that must tell them apart check the labeller themselves.
  if (!allocator || !allocator->labeler || !allocator->bits || allocator->width < 1 || count < 1) return 0;
  feed.allocator = allocator;
  feed.row = first;
  feed.words = (allocator->width + 31) / 32;
  feed.byteOrder = RastCodePath() == 1;
  feed.scratch = static_cast<uint8_t*>(MemAllocNonFatal(static_cast<size_t>(feed.words) * 4));
  if (!feed.scratch) return -1;
  IpsContext* ctx = RastIpsContext();
  // Connectivity acts as a flag: any nonzero value gives the same slack of one.
  const int32_t slack = connectivity ? 1 : 0;
  IpsStatus s;
  // With runs, the callback receives each component and its chain; without, the lambda hands the
  // figures to the user's Seed. Both branches are compiled for every User, so each needs a Seed
  // even if it always asks for runs.
  if (withRuns)
    s = IpsLabelerFeedRowsRuns(ctx, allocator->labeler, first, count, 1, 1, slack, &feed, NextRow, nullptr,
                               user, callback, nullptr);
  else
    s = IpsLabelerFeedRows(
        ctx, allocator->labeler, first, count, 1, 1, slack, &feed, NextRow, nullptr, user,
        [](IpsContext* c, void* u, int32_t l, int32_t t, int32_t w, int32_t h, int64_t p, int32_t r,
           int32_t sx, int32_t sy) { return static_cast<User*>(u)->Seed(c, l, t, w, h, p, r, sx, sy); },
        nullptr);
  MemFree(feed.scratch);
  // A stop requested by a callback counts as success: what was appended before it stands.
  return s == kIpsOk || s == kIpsStopped ? 0 : -1;
}

// Build record of one labelling call over a source.
struct Build {
  SpanFilter filter;
  void* filterArgument;
  SpanSource* source;
  SpanCollection* target;
  uint32_t originTag;
  int pool;

  // Makes, filters and appends one component; 13 stops the labelling.
  int Take(SpanRef& made) {
    // A component that could not be allocated is skipped and the labelling goes on.
    if (!made) return 0;
    const int decision = filter ? filter(made.get(), target, filterArgument) : kSpanFilterAppend;
    // Append and stop are separate bits, so a filter can keep a component and end the search with
    // it, or append something itself and return neither.
    if (decision & kSpanFilterAppend) target->Append(made);
    // Drops this call's own count; a rejected component that nobody else references is destroyed
    // here.
    made.Release();
    return decision & kSpanFilterStop ? 13 : 0;
  }
  int Seed(IpsContext*, int32_t l, int32_t t, int32_t w, int32_t h, int64_t p, int32_t r, int32_t sx,
           int32_t sy) {
    SpanRef made;
    SpanObjectCreate(&made, source, l, t, w, h, static_cast<uint32_t>(p), static_cast<uint32_t>(r),
                     static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), originTag);
    return Take(made);
  }
};

int CollectRuns(IpsContext*, void* user, int32_t l, int32_t t, int32_t w, int32_t h, int64_t p, int32_t r,
                IpsLabelRun* newest) {
  auto* b = static_cast<Build*>(user);
  // The chain starts with the rightmost run of the bottom row, so the anchor is the last pixel of
  // that row.
  const uint16_t ax = newest ? static_cast<uint16_t>(newest->last) : 0;
  SpanRef made;
  SpanObjectCreate(&made, b->source, l, t, w, h, static_cast<uint32_t>(p), static_cast<uint32_t>(r), ax,
                   static_cast<uint16_t>(t + h - 1), b->originTag);
  // Done before Take, so the filter can use the runs without labelling the component again.
  if (made) made->AdoptRuns(ChainToRunList(newest, t, h, r, b->pool));
  return b->Take(made);
}

}  // namespace

// ---- Allocator and source ---------------------------------------------------

SpanAllocator::SpanAllocator(int noPool) {
  // On failure the labeller is null, which FeedLabeler answers by doing nothing.
  if (IpsLabelerCreate(RastIpsContext(), &labeler, LabelerAlloc, LabelerFree) != kIpsOk) labeler = nullptr;
  if (noPool) return;
  char name[40];
  // The address keeps the names of allocators alive at the same time distinct.
  std::snprintf(name, sizeof(name), "spanalloc:%" PRIxPTR, reinterpret_cast<uintptr_t>(this));
  pool = PoolCreate(name, kPoolVariable, 0, -1, 1, nullptr);
}

SpanAllocator::~SpanAllocator() {
  IpsLabelerDestroy(RastIpsContext(), &labeler);
  // Run lists made in this pool go with it, so no component may use its runs afterwards.
  if (pool) PoolDestroy(pool);
  pool = 0;
}

// Stores the pointer without copying the pixels, so the bitmap must outlive the labelling calls
// and any GetRuns that labels again.
void SpanAllocator::SetGeometry(const uint8_t* b, int32_t s, int32_t w, int32_t h, int32_t x, int32_t y,
                                uint32_t option) {
  bits = b, stride = s, width = w, height = h, xDpi = x, yDpi = y, readerOption = option;
}

// Without a parent the source is its own. BuildSpans gives its components the parent as their
// source, so what a child source finds belongs to the parent.
SpanSource::SpanSource(SpanAllocator* a, uint32_t c, SpanSource* p)
    : parent(p ? p : this), connectivity(c), allocator(a) {
  window.SetEmpty();
}

SpanSource::~SpanSource() {
  if (ownsImage && image) {
    RunListFree(image);
    MemFree(image);
  }
  image = nullptr;
  window.SetEmpty();
}

// With owns set, the destructor frees both the runs and the RunList itself through MemFree, so
// that structure must come from the matching allocator; a list on the stack has to be passed with
// owns false.
void SpanSource::SetImage(RunList* runs, bool owns, uint16_t cs, uint16_t rs, uint16_t co, uint16_t ro) {
  image = runs;
  ownsImage = owns ? 1 : 0;
  columnShift = cs, rowShift = rs, columnOffset = co, rowOffset = ro;
  window.SetEmpty();
}

// Each pair packs the first row or column in the low half and the last in the high half. The image
// is cleared because BuildSpans prefers an image over a window.
void SpanSource::SetWindow(uint32_t rowPair, uint32_t columnPair, int16_t co, int16_t ro) {
  window = SpanRect{static_cast<int16_t>(rowPair & 0xFFFF), static_cast<int16_t>(rowPair >> 16),
                    static_cast<int16_t>(columnPair & 0xFFFF), static_cast<int16_t>(columnPair >> 16)};
  // Negative offsets survive the unsigned fields: -3 is stored as 65533, and BuildSpans casts it
  // back to -3.
  columnOffset = static_cast<uint16_t>(co), rowOffset = static_cast<uint16_t>(ro);
  image = nullptr;
}

int SpanSource::BuildSpans(SpanCollection* collection, int mode, SpanFilter filter, void* filterArgument) {
  if (!collection || !allocator) return 0;
  Build build{filter, filterArgument, parent, collection, kSpanOriginRegion, allocator->pool};
  RowFeed feed{};
  feed.exclusion = exclusion;
  int32_t first, count;
  if (image) {
    if (image->rowCount < 1 || !image->runs || columnShift > 15 || rowShift > 15) return 0;
    feed.image = image;
    feed.columnShift = columnShift, feed.rowShift = rowShift;
    feed.columnOffset = columnOffset, feed.rowOffset = rowOffset;
    // For an image, inverted means the bitmap is ignored and the runs themselves are labelled; for
    // a window it selects the clear pixels.
    feed.combine = inverted ? Combine::kMaskOnly : Combine::kAnd;
    // With rowOffset 1, firstRow 2, three rows and rowShift 2, labelling starts at row 12 and
    // covers 12 rows; DrawMask maps row 12 back to image row 0.
    first = (rowOffset + image->firstRow) << rowShift;
    count = image->rowCount << rowShift;
  } else {
    if (window.IsEmpty()) return 0;
    feed.left = window.left + static_cast<int16_t>(columnOffset);
    feed.right = window.right + static_cast<int16_t>(columnOffset);
    feed.combine = inverted ? Combine::kAndNot : Combine::kAnd;
    first = window.top + static_cast<int16_t>(rowOffset);
    count = window.Height();
  }
  // Rows outside the bitmap hold nothing: label only the rows inside it.
  const int32_t lo = std::max(first, 0), hi = std::min(first + count, allocator->height);
  if (lo >= hi) return 0;
  // Mode 1 stores the runs at once. In other modes components carry box and counts, and GetRuns
  // finds the runs when first asked.
  return FeedLabeler(allocator, feed, lo, hi - lo, connectivity, mode == 1, &build, CollectRuns);
}

// ---- Labelling a component again --------------------------------------------

namespace {

struct Match {
  SpanObject* component;
  RunList found{};
  int pool;
  int Seed(IpsContext*, int32_t, int32_t, int32_t, int32_t, int64_t, int32_t, int32_t, int32_t) { return 0; }
};

int MatchRuns(IpsContext*, void* user, int32_t l, int32_t t, int32_t w, int32_t h, int64_t, int32_t r,
              IpsLabelRun* newest) {
  auto* m = static_cast<Match*>(user);
  const SpanRect& b = m->component->box;
  // The box window can also contain parts of neighbours, so the component is recognised by its
  // exact box. The first match is kept, and later ones must not replace its list.
  if (!m->found.runs && l == b.left && t == b.Top() && w == b.Width() && h == b.Height())
    m->found = ChainToRunList(newest, t, h, r, m->pool);
  return 0;
}

struct HoleCount {
  SpanRect box;
  int32_t minHeight;
  int count = 0;
  int Seed(IpsContext*, int32_t l, int32_t t, int32_t w, int32_t h, int64_t, int32_t, int32_t, int32_t) {
    // White that touches an edge of the box is open to the outside and is not a hole; neither is
    // an enclosed area lower than minHeight.
    if (h >= minHeight && t != box.Top() && t + h - 1 != box.Bottom() && l != box.left &&
        l + w - 1 != box.right)
      ++count;
    return 0;
  }
};

struct Pieces {
  SpanSource* source;
  SpanCollection* target;
  int pool;
  int Seed(IpsContext*, int32_t, int32_t, int32_t, int32_t, int64_t, int32_t, int32_t, int32_t) { return 0; }
};

int CollectPiece(IpsContext*, void* user, int32_t l, int32_t t, int32_t w, int32_t h, int64_t p, int32_t r,
                 IpsLabelRun* newest) {
  auto* pieces = static_cast<Pieces*>(user);
  SpanRef made;
  SpanObjectCreate(&made, pieces->source, l, t, w, h, static_cast<uint32_t>(p), static_cast<uint32_t>(r),
                   newest ? static_cast<uint16_t>(newest->last) : 0, static_cast<uint16_t>(t + h - 1),
                   kSpanOriginPiece);
  if (!made) return 0;
  made->AdoptRuns(ChainToRunList(newest, t, h, r, pieces->pool));
  pieces->target->Append(made);
  return 0;
}

}  // namespace

// Labels the box again on first use and keeps the list until FreeRuns or Init. Returns null when
// the runs cannot be had, so callers must test the result.
const RunList* SpanObject::GetRuns() {
  if (runs_.runs) return &runs_;
  // More runs than a run list holds: labelling again could not keep them.
  if (runsLost_ || runCount > static_cast<uint32_t>(kRunListMaxRuns)) return nullptr;
  if (!source || !source->allocator || box.IsEmpty()) return nullptr;
  Match match{this, RunList{}, source->allocator->pool};
  RowFeed feed{};
  feed.left = box.left, feed.right = box.right;
  feed.combine = Combine::kAnd;
  FeedLabeler(source->allocator, feed, box.Top(), box.Height(), source->connectivity, true, &match,
              MatchRuns);
  runs_ = match.found;
  // Remembers a failed search, so that repeated calls do not label the box again each time.
  runsLost_ = runs_.runs ? 0 : 1;
  return runs_.runs ? &runs_ : nullptr;
}

int SpanObject::GetClass() {
  // The count is capped at 14 and kept, so the labelling is done once per component.
  if (holeClass == kHoleClassUnknown) holeClass = static_cast<uint8_t>(std::min(ComputeClass(1), 14));
  return holeClass;
}

int SpanObject::ComputeClass(int connectivity) {
  const RunList* runs = GetRuns();
  if (!runs || !source || !source->allocator) return 0;
  // The smallest hole height follows the resolution: 3 rows at 300 dpi, and 0 below 100 dpi, where
  // the height no longer excludes anything.
  HoleCount holes{box, source->allocator->yDpi / 100};
  RowFeed feed{};
  feed.left = box.left, feed.right = box.right;
  // The background is the box minus this component's own runs, with the bitmap ignored, so ink of
  // other components inside the box counts as white.
  feed.minus = runs;
  feed.runsTop = box.Top();
  feed.combine = Combine::kMaskOnly;
  FeedLabeler(source->allocator, feed, box.Top(), box.Height(), static_cast<uint32_t>(connectivity), false,
              &holes, MatchRuns);
  return holes.count;
}

void SpanObjectSplit(SpanObject* c, SpanCollection* upper, SpanCollection* lower, int32_t row,
                     int connectivity) {
  const RunList* runs = c->GetRuns();
  if (!runs || !c->source || !c->source->allocator) return;
  const int32_t top = c->box.Top(), bottom = c->box.Bottom();
  // The given row goes to the upper part. Clamping to top - 1 sends everything to lower, clamping
  // to bottom sends everything to upper. For rows 10 to 20 and row 14, upper gets 5 rows and lower
  // 6.
  row = std::clamp(row, top - 1, bottom);
  RowFeed feed{};
  // Drawn from the component's own runs, so neighbouring ink cannot join the pieces. The component
  // itself stays as it was.
  feed.only = runs;
  feed.runsTop = top;
  feed.combine = Combine::kMaskOnly;
  Pieces up{c->source, upper, c->source->allocator->pool}, down{c->source, lower, c->source->allocator->pool};
  if (row >= top)
    FeedLabeler(c->source->allocator, feed, top, row - top + 1, connectivity, true, &up, CollectPiece);
  if (row < bottom)
    FeedLabeler(c->source->allocator, feed, row + 1, bottom - row, connectivity, true, &down, CollectPiece);
}

int SpanBuildFromRuns(SpanSource* source, const RunList* runs, SpanCollection* collection,
                      uint32_t connectivity, SpanFilter filter, void* filterArgument) {
  if (!source || !source->allocator || !runs || !runs->runs || runs->rowCount < 1 || !collection) return 0;
  Build build{filter, filterArgument, source, collection, kSpanOriginPiece, source->allocator->pool};
  RowFeed feed{};
  feed.only = runs;
  // Remains the list's first row even when lo is raised to 0: with firstRow -2, bitmap row 0
  // correctly reads list row 2.
  feed.runsTop = runs->firstRow;
  feed.combine = Combine::kMaskOnly;
  const int32_t lo = std::max(runs->firstRow, 0);
  const int32_t hi = std::min(runs->firstRow + runs->rowCount, source->allocator->height);
  if (lo >= hi) return 0;
  return FeedLabeler(source->allocator, feed, lo, hi - lo, connectivity, true, &build, CollectRuns);
}

void SpanObject::Rescan(SpanCollection* collection, int32_t fromRow, int32_t toRow, int32_t minRunLength) {
  // The range is cut to the box; if nothing is left, GetRuns is not even called.
  const int32_t lo = std::max(fromRow, box.Top()), hi = std::min(toRow, box.Bottom());
  const RunList* all = lo <= hi ? GetRuns() : nullptr;
  if (!all) return;
  std::vector<Run> kept;
  std::vector<uint16_t> starts{0};
  for (int32_t y = lo; y <= hi; ++y) {
    const int32_t r = y - all->firstRow;
    for (int32_t k = all->rowStarts[r]; k < all->rowStarts[r + 1]; ++k)
      if (all->runs[k].end - all->runs[k].start + 1 >= minRunLength) kept.push_back(all->runs[k]);
    // Pushed for empty rows too, since the list needs one start per row plus the closing one.
    starts.push_back(static_cast<uint16_t>(kept.size()));
  }
  if (kept.empty()) return;
  // Borrows the storage of the two vectors, so it must not be freed as a run list and is valid
  // only within this call.
  RunList part{static_cast<int32_t>(kept.size()), hi - lo + 1, lo, kept.data(), starts.data(), 0};
  SpanBuildFromRuns(source, &part, collection, 0, nullptr, nullptr);
}

// ---- Raster bridge ----------------------------------------------------------

namespace {

int SizeFilter(SpanObject* c, SpanCollection*, void* argument) {
  const auto* min = static_cast<const int32_t*>(argument);
  return c->box.Width() >= min[0] && c->box.Height() >= min[1] ? kSpanFilterAppend : 0;
}

// Builds over the bitmap, held in byte order for the duration, through a
// stack-held allocator and source that place sets up.
template <typename Place>
int BuildOverBitmap(RastImage* bitmap, SpanCollection* collection, int32_t mode, int32_t minWidth,
                    int32_t minHeight, Place place) {
  if (!bitmap || !bitmap->bits || !collection) return -1;
  const uint32_t was = bitmap->wordOrder;
  // The saved flag and this result undo the change at the end: the pixels are turned back only if
  // this call turned them, while wordOrder regains its entry value either way.
  const int converted = RastToCOrder(bitmap);
  int result;
  {
    // Made without a pool, so the components' run lists go to pool 0 and do not end with this
    // block.
    SpanAllocator allocator(1);
    SpanSource source(&allocator, mode == 1 ? 1 : 0, nullptr);
    allocator.SetGeometry(
        bitmap->bits + static_cast<int64_t>(bitmap->marginTop) * bitmap->stride + bitmap->marginLeft / 8,
        bitmap->stride, bitmap->width, bitmap->height, 0, 0, 0);
    const int32_t min[2] = {minWidth, minHeight};
    result = place(source) ? source.BuildSpans(collection, 1, SizeFilter, const_cast<int32_t*>(min)) : -1;
    // BuildSpans reports 0 when there is no labeller, so that failure is turned into -1 here.
    if (!allocator.labeler) result = -1;
  }
  if (converted) RastToAsmOrder(bitmap);
  bitmap->wordOrder = was;
  return result;
}

// Each half is cut to 16 bits before joining, or a negative low value would spread its sign over
// the high half: (-1, 5) gives 0x0005FFFF, which SetWindow unpacks again.
uint32_t Pair(int32_t low, int32_t high) {
  return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

// The runs reduced onto the bitmap: rows (r >> yShift) + yOffset, columns
// (a >> xShift) + xOffset; runs landing on one row are merged.
bool PlaceRuns(const RunList* runs, int32_t xShift, int32_t yShift, int32_t xOffset, int32_t yOffset,
               RunList* out) {
  if (runs->rowCount < 1 || xShift > 15 || yShift > 15 || xShift < 0 || yShift < 0) return false;
  const int32_t first = (runs->firstRow >> yShift) + yOffset;
  // Counted from the reduced first and last rows, not by shifting the count: rows 5 to 10 with
  // yShift 2 land on rows 1 and 2, so two rows are needed.
  const int32_t rows = ((runs->firstRow + runs->rowCount - 1) >> yShift) + yOffset - first + 1;
  std::vector<std::vector<Run>> placed(static_cast<size_t>(rows));
  for (int32_t r = 0; r < runs->rowCount; ++r) {
    auto& row = placed[static_cast<size_t>(((runs->firstRow + r) >> yShift) + yOffset - first)];
    for (const Run* x = runs->runs + runs->rowStarts[r]; x != runs->runs + runs->rowStarts[r + 1]; ++x)
      row.push_back({static_cast<uint16_t>((x->start >> xShift) + xOffset),
                     static_cast<uint16_t>((x->end >> xShift) + xOffset)});
  }
  int32_t total = 0;
  for (auto& row : placed) {
    // The merge returns how many runs remain, and the list is sized from these totals, so merging
    // has to precede the allocation.
    row.resize(static_cast<size_t>(RunsMergeSorted(row.data(), static_cast<int32_t>(row.size()))));
    total += static_cast<int32_t>(row.size());
  }
  if (total < 1 || RunListInitInPool(out, rows, total, first, 0) != 0) return false;
  int32_t k = 0;
  for (int32_t r = 0; r < rows; ++r) {
    out->rowStarts[r] = static_cast<uint16_t>(k);
    for (const Run& x : placed[static_cast<size_t>(r)]) out->runs[k++] = x;
  }
  out->rowStarts[rows] = static_cast<uint16_t>(k);
  return true;
}

}  // namespace

int RastSpansBuildInRect(RastImage* bitmap, SpanRect window, SpanCollection* collection, int32_t,
                         int32_t mode, int32_t minWidth, int32_t minHeight) {
  return BuildOverBitmap(bitmap, collection, mode, minWidth, minHeight, [&](SpanSource& source) {
    source.SetWindow(Pair(window.top, window.bottom), Pair(window.left, window.right), 0, 0);
    // An empty window is not a failure: BuildSpans then finds nothing and the result is 0, whereas
    // a missing bitmap gives -1.
    if (window.IsEmpty()) source.window.SetEmpty();
    return true;
  });
}

int RastSpansBuild(RastImage* bitmap, const RunList* runs, int32_t xShift, int32_t yShift, int32_t xOffset,
                   int32_t yOffset, SpanCollection* collection, int32_t, int32_t mode, int32_t minWidth,
                   int32_t minHeight) {
  if (!runs) return -1;
  RunList placed{};
  const bool any = PlaceRuns(runs, xShift, yShift, xOffset, yOffset, &placed);
  const int result = BuildOverBitmap(bitmap, collection, mode, minWidth, minHeight, [&](SpanSource& source) {
    // The list is on this function's stack and freed below, hence not owned by the source, and its
    // shifts and offsets are zero because PlaceRuns has already applied them. With nothing placed,
    // the source has neither image nor window and the result is 0.
    if (any) source.SetImage(&placed, false, 0, 0, 0, 0);
    return true;
  });
  if (any) RunListFree(&placed);
  return result;
}

int RastSpansFromImage(RastImage* bitmap, SpanCollection* collection, int32_t engineFlag, int32_t mode,
                       int32_t minWidth, int32_t minHeight) {
  SpanRect window;
  if (bitmap && bitmap->width > 0 && bitmap->height > 0)
    window.Set(0, bitmap->height - 1, 0, bitmap->width - 1);
  return RastSpansBuildInRect(bitmap, window, collection, engineFlag, mode, minWidth, minHeight);
}

int RastDrawSpanRuns(SpanObject* object, RastImage* bitmap, int32_t mode, int32_t x, int32_t y,
                     int32_t xShift, int32_t yShift) {
  const RunList* runs = object ? object->GetRuns() : nullptr;
  if (!runs || !bitmap) return -1;
  // Mode 1 draws the component at its own place and ignores the x and y passed in.
  if (mode == 1) x = object->box.left, y = object->box.Top();
  RastDrawRuns(runs, bitmap, x, y, xShift, yShift);
  return 0;
}

}  // namespace tvk
