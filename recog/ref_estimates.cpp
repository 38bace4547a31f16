// Reference-line estimates: chunk estimates from the position classes of
// the readings, their cleaning against the baseline, the entry merge rules
// that grow word and line estimates, the slope from baseline samples, and
// the queries at a column.
#include "recog/ref_estimates.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "lang/lang_services.h"
#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/line_assembly.h"
#include "recog/text_classes.h"
#include "recog/text_lines.h"
#include "recog/words.h"
#include "records/line_seg_limits.h"
#include "records/recog_pools.h"

namespace tvk {

namespace {

// Distance limits shared by all estimate code, filled in by EstimateSetThresholds. The defaults
// are what it computes for 300 by 300: span 1200, steep 4, near 90.
struct EstimateState {
  int estimatePool = 0;
  int entryPool = 0;
  int span = 1200;  // 4x
  int steep = 4;    // 4y/x
  int near = 90;    // 3x/10
} g;

// Rounded to nearest, halves away from zero.
int32_t DivRound(int64_t a, int64_t b) {
  // Adding half the divisor before the truncating division does the rounding: 7 / 2 gives (7 + 1)
  // / 2 = 4, and -7 / 2 gives -4. b must not be zero.
  const int64_t q = (std::llabs(a) + std::llabs(b) / 2) / std::llabs(b);
  return static_cast<int32_t>((a < 0) != (b < 0) ? -q : q);
}

uint16_t WeightOf(int confidence) { return confidence >= 800 ? 4 : confidence >= 600 ? 3 : 2; }

EstEntry* EntryCopy(const EstEntry& n) {
  EstEntry* e = EstEntryNew();
  if (!e) return nullptr;
  *e = n;
  // The copied link would tie the new entry into the source's list, so it is cleared.
  e->next = nullptr;
  return e;
}

EstEntry* EntryMake(int y, int left, int right, uint16_t weight) {
  EstEntry* e = EstEntryNew();
  if (!e) return nullptr;
  e->y = static_cast<int16_t>(y);
  // With count 1 the sum equals y, which lets later merges keep y as ySum / count.
  e->ySum = y;
  e->left = static_cast<int16_t>(left);
  e->right = static_cast<int16_t>(right);
  e->weight = weight;
  e->count = 1;
  return e;
}

// List k must not be empty. Pointers to its head are dead afterwards, so callers read e->lists[k]
// again.
void DropFirst(Estimate* e, int k) {
  EstEntry* first = e->lists[k];
  e->lists[k] = first->next;
  EstEntryFree(first);
}

// Columns between two entries (0 when they overlap).
int ColumnDistance(const EstEntry* a, const EstEntry* b) {
  if (b->left > a->right) return b->left - a->right;
  if (a->left > b->right) return a->left - b->right;
  return 0;
}

// Later entries of the list are folded into its first.
void ListCollapseIntoFirst(EstEntry* first) {
  while (EstEntry* n = first->next) {
    first->left = std::min(first->left, n->left);
    first->right = std::max(first->right, n->right);
    first->count = static_cast<uint16_t>(first->count + n->count);
    first->ySum += n->ySum;
    // The mean runs over all samples, not over entries: y 100 with count 1 and a sum of 206 with
    // count 2 give 306 / 3 = 102.
    first->y = static_cast<int16_t>(first->ySum / std::max<int>(first->count, 1));
    first->weight = std::max(first->weight, n->weight);
    first->next = n->next;
    EstEntryFree(n);
  }
}

// Merges n into the chosen entry when it fits, else inserts a copy beside it.
void EntryAddOrMerge(Estimate* e, int k, EstEntry* chosen, const EstEntry& n) {
  // True when the entries are at least g.near columns apart. At that distance, while quality is
  // below 2, EntryFits is not enough and the rows may differ by 1 at most.
  const bool near = ColumnDistance(chosen, &n) >= g.near;
  const bool fits =
      EntryFits(e, chosen, &n, k) && !(e->quality < 2 && near && std::abs(n.y - chosen->y) >= 2);
  if (fits) {
    EntryMerge(e, chosen, &n, k);
    return;
  }
  // A copy goes in because n belongs to the caller, which may free it or hold it on the stack.
  // Without memory the sample is dropped and the list stays as it was.
  EstEntry* copy = EntryCopy(n);
  if (!copy) return;
  if (n.left < chosen->left) {
    // The walk has no end test: chosen must be an entry of this list. Inserting before or after it
    // by left column keeps the list in column order, which EntryChoose and EstimateBestEntry
    // depend on.
    EstEntry** link = &e->lists[k];
    while (*link != chosen) link = &(*link)->next;
    copy->next = chosen;
    *link = copy;
  } else {
    copy->next = chosen->next;
    chosen->next = copy;
  }
}

// The entry of list k that n joins (the list is not empty).
EstEntry* EntryChoose(const Estimate* e, int k, const EstEntry& n) {
  // Stops at the entry whose successor is the first to reach n's left column, so n can only touch
  // or lie between a and s.
  EstEntry* a = e->lists[k];
  while (a->next && a->next->right < n.left) a = a->next;
  EstEntry* s = a->next;
  const bool within = n.left >= a->left && n.right <= a->right;
  if (within || !s) return a;
  const bool overlapsNext = n.left <= s->right && n.right >= s->left;
  if (overlapsNext) return a->right < n.left ? s : a;
  if (a->right >= n.left) return a;
  // Here n lies in the gap between a and s. The one it fits wins, a first; if neither fits, the
  // nearer one, with a on a tie. With a ending at 100, s starting at 200 and n at 130 to 150, the
  // distances are 30 and 50, so a is chosen.
  if (EntryFits(e, a, &n, k)) return a;
  if (EntryFits(e, s, &n, k)) return s;
  return n.left - a->right <= s->left - n.right ? a : s;
}

// Position class agreed by every reading, 0 when they disagree.
int AgreedClass(const Schunk* chunk, int (*classOf)(const char*)) {
  // -1 stands for no reading seen yet, which keeps it apart from a genuine class 0. A chunk
  // without readings also answers 0.
  int agreed = -1;
  for (const Guess* r = chunk->firstGuess; r; r = r->next) {
    const int c = classOf(r->text);
    if (agreed == -1) agreed = c;
    else if (agreed != c) return 0;
  }
  return agreed < 0 ? 0 : agreed;
}

// The running sums travel with the slope so that later baseline samples refine it instead of
// starting afresh.
void SlopeFieldsCopy(Estimate* to, const Estimate* from) {
  to->slope = from->slope;
  to->quality = from->quality;
  to->samples = from->samples;
  to->sumDx = from->sumDx;
  to->sumDy = from->sumDy;
}

// Compares only the first entry of each list, using a's slope and height. A list missing on either
// side is no objection.
bool EstimatesCompatible(const Estimate* a, const Estimate* b) {
  for (int k = 0; k < kEstLists; ++k)
    if (a->lists[k] && b->lists[k] && !EntryFits(a, a->lists[k], b->lists[k], k)) return false;
  return true;
}

}  // namespace

// Must run before the first EstimateNew or EstEntryNew, since both allocate from the pool numbers
// stored here.
int EstimateCreatePools() {
  g.estimatePool = PoolCreate("estimate", kRecogPoolClass, 0, sizeof(Estimate), 50, nullptr);
  g.entryPool = PoolCreate("estentry", kRecogPoolClass, 0, sizeof(EstEntry), 50, nullptr);
  return 0;
}

Estimate* EstimateNew() {
  auto* e = static_cast<Estimate*>(PoolAllocFixed(g.estimatePool));
  if (!e) return nullptr;
  *e = Estimate{};
  e->box = kEmptyBox;
  e->slope = kSlopeFlat;
  return e;
}

// An estimate owns its entries, so they go back to their pool first; each link is read before its
// entry is freed. Null is accepted.
void EstimateFree(Estimate* estimate) {
  if (!estimate) return;
  for (EstEntry*& list : estimate->lists) {
    while (list) {
      EstEntry* next = list->next;
      EstEntryFree(list);
      list = next;
    }
  }
  PoolFree(g.estimatePool, estimate);
}

EstEntry* EstEntryNew() {
  auto* e = static_cast<EstEntry*>(PoolAllocFixed(g.entryPool));
  if (e) *e = EstEntry{};
  return e;
}

void EstEntryFree(EstEntry* entry) { PoolFree(g.entryPool, entry); }

void EstimateSetThresholds() {
  const RecogLimits& lim = RecogLimitsGet();
  // Resolutions below 1 are raised to 1 to keep the division valid. At 200 by 100, span is 800,
  // steep is 4 * 100 / 200 = 2 and near is 60.
  const int x = std::max(lim.xResolution, 1), y = std::max(lim.yResolution, 1);
  g.span = 4 * x;
  g.steep = std::max(4 * y / x, 1);
  g.near = x * 3 / 10;
}

// The slope counts columns per row, so a larger value is flatter. With slope 100, 250 columns to
// the right add DivRound(250, 100) = 3 rows. Without a slope y comes back unchanged.
int EstimateSlopeAdjust(const Estimate* e, int dx, int y) {
  if (e->quality == kSlopeNone || e->slope == 0) return y;
  return y + DivRound(dx, e->slope);
}

// Picks the entry that speaks for a column: the one covering it, or the first or last entry when
// the column lies outside them all. In a gap the heavier neighbour wins, then the nearer, and on
// equal distance the right one.
EstEntry* EstimateBestEntry(EstEntry* list, int column) {
  if (!list) return nullptr;
  EstEntry* a = list;
  while (a->right < column && a->next) {
    if (a->next->left > column) {
      EstEntry* b = a->next;
      if (a->weight != b->weight) return a->weight > b->weight ? a : b;
      return column - a->right < b->left - column ? a : b;
    }
    a = a->next;
  }
  return a;
}

int EstimateQueryAt(int k, const Estimate* e, int column, int* weight) {
  const EstEntry* best = EstimateBestEntry(e->lists[k], column);
  if (!best) {
    *weight = 0;
    return 0;
  }
  // Outside the entry's own columns the row is extrapolated, so its weight is held to 2 at most.
  // Weight 0 tells the caller that the list is empty and the returned 0 is no row.
  const bool inside = column >= best->left && column <= best->right;
  *weight = inside ? best->weight : std::min<int>(best->weight, 2);
  // Gap entries hold a width in y, not a row, so the slope does not apply to them.
  return k == kEstGaps ? best->y : EstimateSlopeAdjust(e, column - best->left, best->y);
}

// Capital height in rows from the best pair of lines at hand, scaled to a common size: baseline
// 140 and x-height 117 give 24 * 5 / 4 = 30. Only the first entry of each list is used; with no
// usable pair the box serves, and an empty box gives 0.
int EstimateHeight(const Estimate* e) {
  const EstEntry* base = e->lists[kEstBaseline];
  const EstEntry* x = e->lists[kEstXHeight];
  const EstEntry* cap = e->lists[kEstCap];
  const EstEntry* desc = e->lists[kEstDescender];
  if (base && cap) return base->y - cap->y + 1;
  if (desc && cap) return (desc->y - cap->y + 1) * 3 / 4;
  if (desc && x) return desc->y - x->y + 1;
  if (base && x) return (base->y - x->y + 1) * 5 / 4;
  if (e->box.top > e->box.bottom) return 0;
  const int top = EstimateSlopeAdjust(e, e->box.right - e->box.left, e->box.top);
  return std::max(0, (e->box.bottom - top) * 3 / 4);
}

int EstimateEntryCount(const Estimate* e) {
  int n = 0;
  for (const EstEntry* list : e->lists)
    for (const EstEntry* a = list; a; a = a->next) ++n;
  return n;
}

// Tells whether b can lie on the same line as a, after moving a's row along the slope to b's left
// column. A miss of less than 2 rows always passes; a larger one must be both shallow and below an
// eighth of the height. With steep 4 and height 32, a miss of 3 over 60 columns passes: 60 / 3 =
// 20 and 3 < 4.
bool EntryFits(const Estimate* e, const EstEntry* a, const EstEntry* b, int k) {
  const int expected = k == kEstGaps ? a->y : EstimateSlopeAdjust(e, b->left - a->left, a->y);
  const int err = std::abs(expected - b->y);
  if (err < 2) return true;
  const int d = std::abs(b->left - a->left);
  if (d / err <= g.steep) return false;
  return err < EstimateHeight(e) / 8;
}

// Adds one sample to the slope, measured left to right whichever entry comes first. Dividing the
// summed columns by the summed rows gives long pairs more say: 600 columns with 4 rows give 150,
// and another 600 with 2 rows give 1200 / 6 = 200. At the default span the second sample also
// makes the slope reliable.
void EstimateBaselineSlope(Estimate* e, const EstEntry* a, const EstEntry* b) {
  const bool forward = b->left >= a->left;
  const int dx = std::abs(b->left - a->left);
  const int dy = forward ? b->y - a->y : a->y - b->y;
  // Over a short distance one row of noise would swing the slope, so pairs up to span / 8 apart
  // are ignored.
  if (dx <= g.span / 8) return;
  e->sumDx += dx;
  e->sumDy += dy;
  ++e->samples;
  int32_t slope = e->sumDy == 0 ? kSlopeFlat : DivRound(e->sumDx, e->sumDy);
  slope = std::clamp(slope, -kSlopeFlat, kSlopeFlat);
  // Limits the tilt to g.steep columns per row. This also catches a quotient that rounded to 0,
  // which would otherwise read as no slope.
  if (std::abs(slope) < g.steep) slope = slope < 0 ? -g.steep : g.steep;
  e->slope = slope;
  e->quality = e->sumDx >= g.span ? kSlopeReliable : kSlopeProvisional;
}

void EntryMerge(Estimate* e, EstEntry* a, const EstEntry* b, int k) {
  // Comes before a's columns are widened, because the slope sample needs a's old left column. It
  // can raise e->quality and so decide which branch below runs.
  if (k == kEstBaseline) EstimateBaselineSlope(e, a, b);
  const bool bLeft = b->left < a->left;
  a->left = std::min(a->left, b->left);
  a->right = std::max(a->right, b->right);
  if (k == kEstGaps) {
    ++a->count;
    a->ySum += b->y;
    a->y = static_cast<int16_t>(a->ySum / a->count);
  } else if (e->quality < 3) {
    // Without a reliable slope y cannot be carried along the line. It stays the row at the left
    // end: a sample further left replaces it and the sum is rebuilt to match, while one further
    // right only adds to count and sum.
    if (bLeft) {
      a->y = b->y;
      a->ySum = a->count * a->y;
    }
    a->count = static_cast<uint16_t>(a->count + 1);
    a->ySum += b->y;
  } else if (a->count <= 254) {
    // With a reliable slope both rows are brought to the merged left column before averaging. At
    // slope 100, a at column 0, row 50, and b at column 200, row 53, make by 51 and the mean 101 /
    // 2 = 50. Once count reaches 255, y and count stay put.
    int by = b->y;
    if (bLeft) {
      a->y = static_cast<int16_t>(EstimateSlopeAdjust(e, b->left - a->left, a->y));
      a->ySum = a->count * a->y;
    } else {
      by = EstimateSlopeAdjust(e, a->left - b->left, b->y);
    }
    ++a->count;
    a->ySum += by;
    if (a->y != by) a->y = static_cast<int16_t>(a->ySum / a->count);
  }
  a->weight = std::max(a->weight, b->weight);
  // Three or more samples earn at least weight 3, however weak each one was.
  if (a->count > 2) a->weight = std::max<uint16_t>(a->weight, 3);
}

// Draws a line through the first two baseline entries and accepts it only if the others lie within
// an eighth of the height of it. From (0, 100) and (200, 102) the slope is 100, so an entry at
// column 400 should be near row 104. Any outlier leaves the estimate untouched. Quality is not
// raised here.
void EstimateFitSlope(Estimate* e) {
  EstEntry* first = e->lists[kEstBaseline];
  if (!first || !first->next) return;
  const EstEntry* second = first->next;
  int32_t s = second->y == first->y ? kSlopeFlat : DivRound(second->left - first->left, second->y - first->y);
  // Two entries nearly above each other round to 0, and s is the divisor in the loop below.
  if (s == 0) s = kSlopeFlat;
  const int tolerance = EstimateHeight(e) / 8;
  int right = first->right;
  for (const EstEntry* n = first->next; n; n = n->next) {
    const int onLine = first->y + DivRound(n->left - first->left, s);
    if (n != second && std::abs(n->y - onLine) > tolerance) return;
    right = std::max<int>(right, n->right);
  }
  if (right - first->left < g.span / 8) return;
  e->slope = s;
  // Sums of s and 1 reproduce the fitted slope, so the next sample in EstimateBaselineSlope builds
  // on it.
  e->sumDx = s;
  e->sumDy = 1;
  for (EstEntry* list : e->lists)
    if (list) ListCollapseIntoFirst(list);
}

void EstimateCollapse(Estimate* e) {
  // Joining distant entries relies on the slope to carry rows between them, so nothing is merged
  // until quality exceeds 2.
  if (e->quality <= 2) return;
  for (int k = 0; k < kEstLists; ++k) {
    for (EstEntry* a = e->lists[k]; a && a->next;) {
      EstEntry* b = a->next;
      if (!EntryFits(e, a, b, k)) {
        a = b;
        continue;
      }
      // b is unlinked first but freed last, as EntryMerge still reads it. a stays in place and is
      // tried against its new neighbour; baseline merges also refine the slope on the way.
      a->next = b->next;
      EntryMerge(e, a, b, k);
      EstEntryFree(b);
    }
  }
}

// Removes first entries that contradict the baseline or each other. Without a baseline there is
// nothing to measure against and all lists stay.
void EstimateClean(Estimate* e) {
  const EstEntry* base = e->lists[kEstBaseline];
  if (!base) return;
  EstEntry* cap = e->lists[kEstCap];
  EstEntry* x = e->lists[kEstXHeight];
  if (cap && !x && base->y - cap->y < 6) DropFirst(e, kEstCap);
  cap = e->lists[kEstCap];
  // A cap line must be at least 2 rows above the x-height line. Otherwise the lighter one goes, or
  // on equal weight the one with fewer samples; if both are equal, both go.
  if (cap && x && cap->y > x->y - 2) {
    const bool dropCap = cap->weight != x->weight ? cap->weight < x->weight : cap->count <= x->count;
    const bool dropX = cap->weight != x->weight ? x->weight < cap->weight : x->count <= cap->count;
    if (dropCap) DropFirst(e, kEstCap);
    if (dropX) DropFirst(e, kEstXHeight);
  }
  // Read again, because the entry x pointed to may just have been freed.
  x = e->lists[kEstXHeight];
  if (x && base->y - x->y < 4) DropFirst(e, kEstXHeight);
  const EstEntry* desc = e->lists[kEstDescender];
  if (desc && desc->y - base->y < 2) DropFirst(e, kEstDescender);
}

// Answers 1 with a new estimate that the caller must free, or 0 with *out null. One off-line
// reading disqualifies the chunk, since its box then says nothing about the word's lines. Where
// the readings disagree on a class, that list stays empty.
int EstimateFromChunk(const Schunk* chunk, Estimate** out) {
  *out = nullptr;
  if (!chunk || !chunk->firstGuess) return 0;
  for (const Guess* r = chunk->firstGuess; r; r = r->next)
    if (r->kind & kGuessKindOffLine) return 0;
  Estimate* e = EstimateNew();
  if (!e) return 0;
  const uint16_t w = WeightOf(chunk->firstGuess->confidence);
  const Box& b = chunk->box;
  const int top = AgreedClass(chunk, TextTopClass);
  const int bottom = AgreedClass(chunk, TextBottomClass);
  if (top == kPosTopX) e->lists[kEstXHeight] = EntryMake(b.top, b.left, b.right, w);
  if (top == kPosTopCap) e->lists[kEstCap] = EntryMake(b.top, b.left, b.right, w);
  if (bottom == kPosBottomBaseline) e->lists[kEstBaseline] = EntryMake(b.bottom, b.left, b.right, w);
  if (bottom == kPosBottomDescender) e->lists[kEstDescender] = EntryMake(b.bottom, b.left, b.right, w);
  e->box = b;
  *out = e;
  return 1;
}

void EstimateAddChunk(WordChunk* word, const Schunk* chunk, Estimate* e) {
  Estimate* t = nullptr;
  if (!EstimateFromChunk(chunk, &t)) return;
  // Cleaned before merging so that a chunk with contradictory lines does not spoil the word's
  // lists. Entries are copied or merged by value, which lets t be freed whole.
  EstimateClean(t);
  const uint16_t quality = e->quality;
  BoxUnion(&e->box, t->box);
  for (int k = 0; k < kEstLists; ++k) {
    const EstEntry* n = t->lists[k];
    if (!n) continue;
    if (!e->lists[k]) e->lists[k] = EntryCopy(*n);
    else EntryAddOrMerge(e, k, EntryChoose(e, k, *n), *n);
  }
  EstimateFree(t);
  if (e->quality < 3) EstimateFitSlope(e);
  // The slope is passed on to the zone only when this chunk improved its quality, not for every
  // chunk.
  if (e->quality > quality) EstimatePropagate(e, word);
}

Estimate* EstimateFromBox(const Box& box) {
  Estimate* e = EstimateNew();
  if (!e) return nullptr;
  e->box = box;
  // Weight 1 is below anything a reading gives, so evidence from characters outweighs these box
  // edges.
  e->lists[kEstCap] = EntryMake(box.top, box.left, box.right, 1);
  e->lists[kEstDescender] = EntryMake(box.bottom, box.left, box.right, 1);
  return e;
}

// Reduces each list to one entry restated at the given column, with its row moved along the slope.
// The result is the caller's to free and leaves src unchanged.
Estimate* EstimateCopyAt(const Estimate* src, int column) {
  Estimate* c = EstimateNew();
  if (!c) return nullptr;
  c->box = src->box;
  SlopeFieldsCopy(c, src);
  for (int k = 0; k < kEstLists; ++k) {
    const EstEntry* best = EstimateBestEntry(src->lists[k], column);
    if (!best) continue;
    const int y = k == kEstGaps ? best->y : EstimateSlopeAdjust(src, column - best->left, best->y);
    EstEntry* n = EntryMake(y, column, std::max<int>(column, best->right), best->weight);
    if (!n) continue;
    n->count = best->count;
    n->ySum = best->ySum;
    const int distance = column < best->left    ? best->left - column
                         : column > best->right ? column - best->right
                                                : 0;
    // Trust fades with distance. At the default limits, weight 4 from 700 columns away drops to 2;
    // from 100 columns away with quality 1 it drops to 1.
    if (distance > g.span / 2) n->weight = std::min<uint16_t>(n->weight, 2);
    else if (src->quality < 3 && distance > g.near) n->weight = std::min(n->weight, src->quality);
    c->lists[k] = n;
  }
  EstimateClean(c);
  return c;
}

// Combines the word's own chunks with the line's estimate at a column. It falls back to the line
// alone, then to the word's box, and answers 0 only if no estimate could be made. The caller owns
// *out.
int EstimateFromWord(Estimate** out, WordChunk* word, int column) {
  *out = nullptr;
  Estimate* lineEst = word->line ? static_cast<Estimate*>(word->line->estimate) : nullptr;
  Estimate* l = lineEst ? EstimateCopyAt(lineEst, column) : nullptr;
  Estimate* w = nullptr;
  const Schunk* c = word->chunks;
  // c moves on before w is tested, so the second loop starts at the chunk after the one that made
  // w.
  for (; c && !w; c = c->next)
    if (EstimateFromChunk(c, &w)) EstimateClean(w);
  if (w) {
    if (l) {
      // The line's slope is taken over before more chunks are added, because their merging depends
      // on it.
      SlopeFieldsCopy(w, l);
      w->characters = l->characters;
      w->multiCharacters = l->multiCharacters;
      w->narrowCharacters = l->narrowCharacters;
      w->narrowSum = l->narrowSum;
      w->confidenceSum = l->confidenceSum;
    }
    for (; c; c = c->next) EstimateAddChunk(word, c, w);
    if (word->pipelineFlags & kPipeLexFound)
      for (EstEntry* list : w->lists)
        if (list) list->weight = std::max<uint16_t>(list->weight, 3);
  }
  if (!w) {
    *out = l ? l : EstimateFromBox(word->box);
    return *out ? 1 : 0;
  }
  if (!l) {
    *out = w;
    return 1;
  }
  if (EstimatesCompatible(w, l)) {
    for (int k = 0; k < kEstLists; ++k) {
      if (!l->lists[k]) continue;
      // The line's list replaces the word's when that is missing or lighter; a tie keeps the
      // word's. Swapping leaves the losing list in l, to be freed with it.
      if (!w->lists[k] || l->lists[k]->weight > w->lists[k]->weight) std::swap(w->lists[k], l->lists[k]);
    }
    EstimateFree(l);
    *out = w;
    return 1;
  }
  // The two disagree, so only one survives: the line when its baseline weight is at least 3,
  // otherwise the word.
  const bool lineWins = l->lists[kEstBaseline] && l->lists[kEstBaseline]->weight > 2;
  EstimateFree(lineWins ? w : l);
  *out = lineWins ? l : w;
  return 1;
}

void EstimateCharStats(const Schunk* chunk, const Guess* reading, Estimate* e) {
  int n = 0, units = 0;
  for (; n < kGuessTextBytes && reading->text[n]; ++n)
    units += CharWidthGet(static_cast<uint8_t>(reading->text[n]));
  e->characters = static_cast<int16_t>(e->characters + n);
  e->confidenceSum += reading->confidence;
  // The chunk has more members than the text's widths account for. A character of width 1 on a
  // chunk of 3 members adds 1 to narrowCharacters and 2 to narrowSum.
  if (units < chunk->memberCount) {
    e->narrowCharacters = static_cast<int16_t>(e->narrowCharacters + n);
    e->narrowSum = static_cast<int16_t>(e->narrowSum + chunk->memberCount - units);
  }
  if (n > 1) e->multiCharacters = static_cast<int16_t>(e->multiCharacters + n);
  else if (chunk->flags & kChunkCutRightInk)
    e->multiCharacters = static_cast<int16_t>(e->multiCharacters + 2);
}

bool EstimateWordGap(EstEntry* entry, const WordChunk* left, const WordChunk* right, const Estimate* e) {
  if (!(left->pipelineFlags & kPipeLexFound) || !(right->pipelineFlags & kPipeLexFound)) return false;
  const int gap = right->box.left - left->box.right;
  if (gap < 0) return false;
  const RecogLimits& lim = RecogLimitsGet();
  // The height is in rows but the gap in columns, so the limit is converted when the resolutions
  // differ. Height 32 allows 48 columns; at 200 by 100 it allows 96.
  int64_t limit = EstimateHeight(e) * 3 / 2;
  if (lim.xResolution != lim.yResolution && lim.yResolution > 0)
    limit = limit * lim.xResolution / lim.yResolution;
  if (gap > limit) return false;
  const int row = left->line ? left->line->box.bottom : left->box.bottom;
  if (ZoneHasPending(left->zoneId, row)) return false;
  *entry = EstEntry{nullptr, gap, static_cast<int16_t>(gap), left->box.right, right->box.left, 3, 1};
  return true;
}

void EstimateAddWordGaps(const WordChunk* word, Estimate* e) {
  const bool first = word->line && word->line->firstWord == word;
  const bool last = word->line && word->line->lastWord == word;
  // The first and last words of a line get no partner on that side, so a gap is not measured
  // across a line break.
  const WordChunk* pairs[2][2] = {{first ? nullptr : word->previous, word},
                                  {word, last ? nullptr : word->next}};
  for (const auto& pair : pairs) {
    EstEntry n{};
    if (!pair[0] || !pair[1] || !EstimateWordGap(&n, pair[0], pair[1], e)) continue;
    if (e->lists[kEstGaps]) EntryMerge(e, e->lists[kEstGaps], &n, kEstGaps);
    else e->lists[kEstGaps] = EntryCopy(n);
  }
}

// Takes a slope sample from the first chunk to the word's right edge, using tops for both or
// bottoms for both. A chunk top of 104 at column 0 and a word top of 100 at column 600 give -150
// as a first sample. The entries are temporary: no list changes here.
void EstimateLeaderSlope(WordChunk* word, Estimate* e) {
  const Schunk* c = word->chunks;
  if (!c) return;
  const bool tops = c->box.top >= word->box.top;
  EstEntry a{nullptr, 0, tops ? c->box.top : c->box.bottom, c->box.left, c->box.right, 3, 1};
  EstEntry b{nullptr, 0, tops ? word->box.top : word->box.bottom, word->box.right, word->box.right, 3, 1};
  const uint16_t quality = e->quality;
  EstimateBaselineSlope(e, &a, &b);
  if (e->quality > quality) EstimatePropagate(e, word);
}

void EstimatePropagate(Estimate* e, WordChunk* word) {
  EstimateCollapse(e);
  if (e->quality <= 2 || !word) return;
  for (TextLine* line = ZoneFirstLine(word->zoneId); line; line = line->next) {
    auto* le = static_cast<Estimate*>(line->estimate);
    // Lines that already have a slope of quality 2 or more keep it; only weaker ones, or lines
    // without an estimate, inherit.
    if (le == e || (le && le->quality >= 2)) continue;
    EstimateInheritSlope(line, e);
    if (line->estimate) EstimateCollapse(static_cast<Estimate*>(line->estimate));
  }
}

}  // namespace tvk
