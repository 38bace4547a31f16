// Chunk and comb records, their pools, and the stroke-width measure that
// chunk scoring and the classifiers read.
#include "recog/chunks.h"

#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "lang/lang_services.h"
#include "raster/count_vectors.h"
#include "recog/reading_standins.h"
#include "records/frag_status_bits.h"
#include "records/fragments.h"
#include "records/guesses.h"
#include "records/recog_pools.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

// Both handles are 0 until SchunkPoolsInit has run, so it must precede the first SchunkNew or
// CombNew.
int g_schunkPool = 0;
int g_combPool = 0;

}  // namespace

int SchunkPoolsInit() {
  g_schunkPool = PoolCreate("schunk", kRecogPoolClass, 0, sizeof(Schunk), 40, nullptr);
  g_combPool = PoolCreate("comb", kRecogPoolClass, 0, sizeof(Comb), 40, nullptr);
  return 0;
}

Schunk* SchunkNew() { return static_cast<Schunk*>(PoolAllocFixed(g_schunkPool)); }

// SchunkNew gives a raw record, so this has to run before any member is read. Unlike SchunkReset
// it also sets memberCount.
Schunk* SchunkInit(Schunk* chunk) {
  SchunkReset(chunk);
  chunk->box = {0, 0, 0, 0};
  chunk->memberCount = 0;
  return chunk;
}

// Owned pointers are overwritten, not freed, so a chunk that still holds combs, readings or an
// image would lose them here. memberCount keeps its old value.
void SchunkReset(Schunk* chunk) {
  chunk->firstGuess = nullptr;
  chunk->firstComb = nullptr;
  chunk->image = nullptr;
  chunk->gridTemplate = nullptr;
  chunk->flags = 0;
  chunk->next = nullptr;
  chunk->largestGap = 0;
  chunk->strokeWidth = 0;
  chunk->pixelCount = 0;
  chunk->box = kEmptyBox;
}

void SchunkFree(Schunk* chunk) {
  if (!chunk) return;
  // The owned parts go first because they are reached through the record, which returns to its
  // pool last.
  SchunkCombsFree(chunk);
  SchunkCharImageFree(chunk);
  GuessFreeAll(chunk);
  SchunkTemplateFree(chunk);
  PoolFree(g_schunkPool, chunk);
}

void SchunkCombsFree(Schunk* chunk) {
  while (Comb* c = chunk->firstComb) {
    chunk->firstComb = c->next;
    CombFree(c);
  }
}

void SchunkFreeList(Schunk* chunk) {
  // The links are gathered beforehand because a freed record's next may no longer be read; the
  // array also gives the backward order.
  std::vector<Schunk*> chain;
  for (; chunk; chunk = chunk->next) chain.push_back(chunk);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) SchunkFree(*it);
}

void SchunkRelease(Schunk* chunk) {
  if (chunk) PoolFree(g_schunkPool, chunk);
}

void SchunkSetGuessList(Schunk* chunk, Guess* first) { chunk->firstGuess = first; }
void SchunkSetFlags(Schunk* chunk, uint32_t bits) { chunk->flags |= bits; }
void SchunkClearFlags(Schunk* chunk, uint32_t bits) { chunk->flags &= ~bits; }
int SchunkTestFlags(const Schunk* chunk, uint32_t bits) { return (chunk->flags & bits) ? 1 : 0; }

int SchunkCharImageAlloc(Schunk* chunk, int width, int height) {
  // An existing image is refused rather than replaced, since overwriting the pointer would leak
  // it.
  if (chunk->image) return -1;
  return CharImgNew(&chunk->image, width, height) == 0 && chunk->image ? 0 : -1;
}

void SchunkCharImageFree(Schunk* chunk) {
  if (chunk->image) CharImgFree(&chunk->image);
  chunk->image = nullptr;
}

void SchunkTemplateFree(Schunk* chunk) {
  if (chunk->gridTemplate) MpdTemplateFree(chunk->gridTemplate);
  chunk->gridTemplate = nullptr;
}

Comb* CombNew() {
  auto* comb = static_cast<Comb*>(PoolAllocFixed(g_combPool));
  // Clearing makes next null, which ends the tail walk in SchunkAddFragment.
  if (comb) *comb = Comb{};
  return comb;
}

void CombFree(Comb* comb) {
  if (comb) PoolFree(g_combPool, comb);
}

Comb* CombFor(Fragment* fragment) {
  Comb* comb = CombNew();
  if (comb) comb->fragment = fragment;
  return comb;
}

Schunk* SchunkFromFragment(Fragment* fragment) {
  if (!fragment) return nullptr;
  Schunk* chunk = SchunkNew();
  if (!chunk) return nullptr;
  SchunkInit(chunk);
  Comb* comb = CombFor(fragment);
  if (!comb) {
    // Returning the bare record is enough, as the chunk owns nothing yet.
    SchunkRelease(chunk);
    return nullptr;
  }
  chunk->firstComb = comb;
  chunk->box = fragment->box;
  if (fragment->status & kFragBlockKind14) chunk->flags |= kChunkKind14Member;
  return chunk;
}

int SchunkAddFragment(Schunk* chunk, Fragment* fragment) {
  // The comb is obtained before anything changes, so a failure leaves the chunk as it was.
  Comb* comb = CombFor(fragment);
  if (!comb) return -1;
  Comb** tail = &chunk->firstComb;
  while (*tail) tail = &(*tail)->next;
  *tail = comb;
  BoxUnion(&chunk->box, fragment->box);
  if (fragment->status & kFragBlockKind14) chunk->flags |= kChunkKind14Member;
  return 0;
}

// Box, flags and memberCount stay as they were; only the link goes.
int SchunkRemoveFragment(Schunk* chunk, const Fragment* fragment) {
  for (Comb** link = &chunk->firstComb; *link; link = &(*link)->next) {
    if ((*link)->fragment != fragment) continue;
    Comb* found = *link;
    *link = found->next;
    CombFree(found);
    return 1;
  }
  return 0;
}

// Span lengths are counted in two histograms: every length up to the box
// width (B) and the short ones, up to about half the smaller side (A). The
// stroke is the median of A when A holds enough spans, else of B, moved one
// length down when the median bin overshoots by more than it reaches.
void SchunkStrokeWidth(Schunk* chunk) {
  const Box& b = chunk->box;
  const int h = b.bottom - b.top, w = b.right - b.left, m = std::min(w, h);
  // An inverted box such as kEmptyBox would give the histograms a negative size.
  if (w < 0 || h < 0) {
    chunk->strokeWidth = 0;
    return;
  }
  // An eighth of the height is left out at each end: with h = 40, five rows at the top and five at
  // the bottom.
  const int bandTop = b.top + h / 8, bandBottom = b.bottom - h / 8;
  std::vector<int32_t> all(w + 1, 0), shortOnes(w + 1, 0);
  int32_t total = 0, shortTotal = 0;
  // With m = 32 the limit is 2 + 16 = 18.
  const int shortLimit = m / 16 + m / 2;
  for (const Comb* c = chunk->firstComb; c; c = c->next) {
    SpanChainWalk(c->fragment, false, [&](const RowSpan& s) {
      if (s.row < bandTop) return true;
      // Stopping here relies on the spans coming in rising row order.
      if (s.row > bandBottom) return false;
      const int len = s.last - s.first + 1;
      // Longer spans would index past the histograms, which end at w.
      if (len > w) return true;
      ++all[len];
      ++total;
      if (len <= shortLimit) {
        ++shortOnes[len];
        ++shortTotal;
      }
      return true;
    });
  }
  // With 160 spans in all, at least 11 short ones are needed; with few spans, at least 2.
  const bool useShort = shortTotal > std::max<int32_t>(1, total / 16);
  const std::vector<int32_t>& hist = useShort ? shortOnes : all;
  const int32_t n = useShort ? shortTotal : total;
  if (n == 0) {
    chunk->strokeWidth = 0;
    return;
  }
  int32_t target = (n + 1) / 2;
  // Only n = 1 gets here; without the step down no sum could exceed the target.
  if (target == n) --target;
  int32_t sum = 0, result = 0;
  for (int k = 0; k <= w; ++k) {
    const int32_t s0 = sum;
    sum += hist[k];
    if (sum > target) {
      // With n = 20 the target is 10. If 9 spans lie below bin 5 and 14 up to it, the overshoot 4
      // exceeds the shortfall 1 and 9 > 10 - 2, so the result is 4. With 8 below, the second test
      // fails and it stays 5.
      result = (sum - target > target - s0 && s0 > target - target / 4) ? k - 1 : k;
      break;
    }
  }
  // Lengths run up to the box width, so a wide, low chunk is capped at its height.
  chunk->strokeWidth = static_cast<int16_t>(std::min(result, m));
}

}  // namespace tvk
