// Line segments in their buckets: the record, finding a fragment's segment,
// adding to it, making new ones, merging and removing them.
#include "recog/line_segments.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "pageprep/pageprep_services.h"
#include "raster/count_vectors.h"
#include "recog/line_assembly.h"
#include "records/frag_status_bits.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

// Files incoming fragments under line segments and keeps the bucket lists that the row pass walks
// and merges. LineSegPlace is the way in: it asks LineSegFind for a match, then adds to it or
// makes a new segment. When a segment gains fragments, Recount rebuilds its derived fields and
// LineSegReposition restores the bottom order, which LineSegFind relies on to stop early.
// LineSegPoolCreate has to run first, as no segment can be made without the pool.
constexpr int kSegPerBlock = 35;

int g_pool = 0;
LineSegment* g_buckets[kLineBuckets] = {};

int Height(const Box& b) { return b.bottom - b.top; }

// Box, count, pixels and the large flag again from the fragments.
void Recount(LineSegment* s) {
  s->count = 0;
  s->pixels = 0;
  // Only this flag is recomputed here; the others, kSegInitial among them, survive a recount.
  s->flags &= static_cast<uint16_t>(~kSegLarge);
  s->last = nullptr;
  for (Fragment* f = s->first; f; f = f->next) {
    if (s->count == 0) s->box = f->box;
    else BoxUnion(&s->box, f->box);
    ++s->count;
    s->pixels += f->pixelCount;
    if (f->status & kFragLarge) s->flags |= kSegLarge;
    s->last = f;
  }
}

// Inserts in front of the first segment whose bottom lies above its own.
void BucketInsert(LineSegment* s) {
  // The bucket is fixed at creation: a segment that grows sideways stays in its list even when its
  // centre moves into another column range.
  LineSegment** head = &g_buckets[s->bucket];
  LineSegment* below = nullptr;
  LineSegment* at = *head;
  while (at && at->box.bottom >= s->box.bottom) below = at, at = at->next;
  s->previous = below;
  s->next = at;
  if (at) at->previous = s;
  (below ? below->next : *head) = s;
}

// The first of three large fragments, the next two starting inside its
// columns: a rule under or over text, taken out when the rule test says so.
void TakeOutRule(LineSegment* s) {
  Fragment* before = nullptr;
  for (Fragment* f = s->first; f; before = f, f = f->next) {
    Fragment* a = f->next;
    Fragment* b = a ? a->next : nullptr;
    if (!b || !(f->status & kFragLarge) || !(a->status & kFragLarge) || !(b->status & kFragLarge)) continue;
    // The chain is ordered by left column, so neither starts before f and comparing with its right
    // edge is enough.
    if (a->box.left > f->box.right || b->box.left > f->box.right) continue;
    Fragment* after = f->next;
    // Cut loose so that the test sees this fragment alone; the link is restored below when it is
    // no rule.
    f->next = nullptr;
    Fragment* pieces = nullptr;
    if (RuleLineTest(f, 0, &pieces)) {
      (before ? before->next : s->first) = after;
      SetAsideAdd(FragChainSort(pieces));
      Recount(s);
      return;
    }
    f->next = after;
  }
}

}  // namespace

void LineSegPoolCreate() {
  g_pool =
      PoolCreate("line_segment", kPoolVariable | kPoolPage, 0, sizeof(LineSegment), kSegPerBlock, nullptr);
}

int LineSegBucketOf(int left, int right) {
  // The floor of 1 keeps the division valid. With a width of 200, columns 350 to 470 have their
  // centre at 410 and give bucket 2.
  const int b = std::max(RecogLimitsGet().bucketWidth, 1);
  return std::clamp((left + right) / 2 / b, 0, kLineBuckets - 1);
}

LineSegment* LineSegBucketHead(int i) { return g_buckets[i]; }

LineSegment* LineSegFind(const Fragment* f) {
  const int large = RecogLimitsGet().largeHeight;
  const int fh = Height(f->box);
  for (LineSegment* s = g_buckets[LineSegBucketOf(f->box.left, f->box.right)]; s; s = s->next) {
    // Bottoms only rise from here on, so no later segment can reach the fragment's rows.
    if (s->box.bottom < f->box.top) break;
    if (s->zoneId != f->zoneId) continue;
    const int sh = Height(s->box);
    // With fh 32 above the large height, an initial 50 rows tall may still take the fragment, one
    // of 51 may not.
    if ((s->flags & kSegInitial) && fh > large && sh * 64 > fh * 100) continue;
    const int overlap = std::min(s->box.bottom, f->box.bottom) - std::max(s->box.top, f->box.top);
    if (4 * overlap < sh) continue;
    // For a segment 40 tall, the fragment must share at least 10 rows, stick out at most 30 above
    // or below, and be at least 15 tall.
    if (4 * (s->box.top - f->box.top) > 3 * sh || 4 * (f->box.bottom - s->box.bottom) > 3 * sh) continue;
    if (8 * fh < 3 * sh) continue;
    return s;
  }
  return nullptr;
}

void LineSegAddFragment(Fragment* f, LineSegment* s) {
  Fragment** at = &s->first;
  while (*at && (*at)->box.left <= f->box.left) at = &(*at)->next;
  f->next = *at;
  *at = f;
  Recount(s);
  if (f->status & kFragLarge) TakeOutRule(s);
  LineSegReposition(s);
}

LineSegment* LineSegNew(Fragment* f, int zoneLeft, int zoneTop) {
  auto* s = g_pool ? static_cast<LineSegment*>(PoolAllocFixed(g_pool)) : nullptr;
  // The fragment is still untouched here, so the caller keeps it and LineSegPlace can free it.
  if (!s) return nullptr;
  std::memset(s, 0, sizeof(*s));
  f->next = nullptr;
  s->first = s->last = f;
  s->box = f->box;
  s->count = 1;
  s->pixels = f->pixelCount;
  s->zoneId = f->zoneId;
  if (f->status & kFragLarge) s->flags |= kSegLarge;
  const int h = Height(f->box);
  // A fragment of height 20 counts as initial up to 11 columns and 21 rows from the zone's corner.
  if (f->box.left - zoneLeft <= (h + 2) / 2 && f->box.top - zoneTop <= h + 1) s->flags |= kSegInitial;
  s->bucket = static_cast<uint16_t>(LineSegBucketOf(f->box.left, f->box.right));
  BucketInsert(s);
  return s;
}

bool LineSegPlace(Fragment* fragment, int zoneLeft, int zoneTop) {
  if (LineSegment* s = LineSegFind(fragment)) {
    LineSegAddFragment(fragment, s);
    return true;
  }
  if (LineSegNew(fragment, zoneLeft, zoneTop)) return true;
  FragmentFree(fragment);
  return false;
}

namespace {
void LineSegUnlink(LineSegment* s) {
  if (s->previous) s->previous->next = s->next;
  else g_buckets[s->bucket] = s->next;
  if (s->next) s->next->previous = s->previous;
  s->next = s->previous = nullptr;
  if (s->left && s->left->right == s) s->left->right = nullptr;
  if (s->right && s->right->left == s) s->right->left = nullptr;
  s->left = s->right = nullptr;
}
}  // namespace

// Works from the stored links, not the old bottom, so the box may already have changed; the left
// and right links stay, unlike in LineSegUnlink.
void LineSegReposition(LineSegment* s) {
  if (s->previous) s->previous->next = s->next;
  else g_buckets[s->bucket] = s->next;
  if (s->next) s->next->previous = s->previous;
  BucketInsert(s);
}

void LineSegDispose(LineSegment* s, bool withFragments) {
  LineSegUnlink(s);
  if (withFragments) FragmentChainFree(s->first);
  PoolFree(g_pool, s);
}

void LineSegMerge(LineSegment* into, LineSegment* from) {
  if (into == from) return;
  into->first = FragListMerge(into->first, from->first);
  from->first = nullptr;
  // Recount cannot derive kSegInitial, so it must be carried over here.
  into->flags |= static_cast<uint16_t>(from->flags & (kSegLarge | kSegInitial));
  // The survivor takes over the links of the merged one that it lacks.
  LineSegment* r = from->right;
  LineSegment* l = from->left;
  if (r && r->left == from) r->left = nullptr;
  if (l && l->right == from) l->right = nullptr;
  from->right = from->left = nullptr;
  // In a chain A, from, into, the back link of into was cleared above, so A and into are now
  // joined directly; links already in use are not overwritten.
  if (r && r != into && !into->right && !r->left) into->right = r, r->left = into;
  if (l && l != into && !into->left && !l->right) into->left = l, l->right = into;
  LineSegDispose(from, false);
  Recount(into);
  LineSegReposition(into);
}

void LineSegFreeAll() {
  for (LineSegment*& head : g_buckets)
    while (head) LineSegDispose(head, true);
}

Fragment* FragChainSort(Fragment* chain) {
  Fragment* sorted = nullptr;
  while (chain) {
    Fragment* f = chain;
    chain = chain->next;
    // Detached first, so that each merge inserts a single fragment.
    f->next = nullptr;
    sorted = FragListMerge(sorted, f);
  }
  return sorted;
}

}  // namespace tvk
