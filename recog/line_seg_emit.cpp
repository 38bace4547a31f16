// Emission of complete lines: chains of segments across buckets are linked
// from left to right once the builder has passed their rows; a chain whose
// rightmost segment finds no continuation goes to the raw-line builder,
// after its tall fragments went to the held list.
#include <algorithm>

#include "recog/line_segments.h"
#include "recog/recog_services.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

int Height(const Box& b) { return b.bottom - b.top; }
bool Picture(const LineSegment* s) { return s->flags & (kSegPictureLike | kSegTooWide); }

// A large initial beside its text: the left one a single fragment about
// twice as tall as the right one and ending left of it.
bool InitialBeside(const LineSegment* l, const LineSegment* r) {
  if (l->count != 1) return false;
  const int hl = Height(l->box), hr = Height(r->box);
  return hl < 4 * hr && hl >= 2 * hr - hr / 8 - 1 && hr > RecogLimitsGet().largeHeight &&
         l->box.right < r->box.left;
}

// s is a picture-like segment far lower than n, whose fragment facing s is
// taller than s.
bool TallAgainst(const LineSegment* s, const LineSegment* n, const Fragment* nFacing) {
  return Height(n->box) > 3 * Height(s->box) && Picture(s) && nFacing &&
         Height(nFacing->box) > Height(s->box);
}

LineSegment* LinkRight(const LineSegment* s, int bucket, bool leftwards) {
  if (s->flags & kSegSuppressed) return nullptr;
  LineSegment* best = nullptr;
  int bestOverlap = 0;
  for (LineSegment* n = LineSegBucketHead(bucket); n; n = n->next) {
    if ((leftwards ? n->right : n->left) || n->zoneId != s->zoneId || (n->flags & kSegSuppressed)) continue;
    const Fragment* nFacing = leftwards ? n->last : n->first;
    const Fragment* sFacing = leftwards ? s->first : s->last;
    if (TallAgainst(s, n, nFacing) || TallAgainst(n, s, sFacing)) continue;
    if (leftwards ? InitialBeside(n, s) : InitialBeside(s, n)) continue;
    const int overlap = std::min(n->box.bottom, s->box.bottom) - std::max(n->box.top, s->box.top);
    if (overlap > bestOverlap) best = n, bestOverlap = overlap;
  }
  if (!best) return nullptr;
  const int smaller = std::min(Height(best->box), Height(s->box));
  return 2 * bestOverlap >= smaller || smaller < RecogLimitsGet().largeHeight ? best : nullptr;
}

bool Overlaps(const LineSegment* o, const LineSegment* s) {
  return o->box.bottom > s->box.top && o->box.top < s->box.bottom;
}

int AttachLeft(LineSegment* s, int leftBucket, int ownBucket) {
  for (LineSegment* p = LineSegBucketHead(leftBucket); p && p->right; p = p->next) {
    LineSegment* r = p->right;
    if (r->zoneId != s->zoneId) continue;
    bool join = p->box.top <= s->box.top && s->box.bottom <= p->box.bottom;
    const int pm = (p->box.top + p->box.bottom) / 2;
    if (!join && pm > s->box.top && pm < s->box.bottom) {
      join = true;
      for (const LineSegment* o = LineSegBucketHead(ownBucket); o && join; o = o->next)
        join = o == s || o == r || !Overlaps(o, s);
    }
    if (join) {
      LineSegMerge(r, s);
      return 1;
    }
  }
  return 0;
}

// Splits off the chain's tall fragments (taller than the max character
// height) with the short runs between them that are too short to stand as
// text; they go to the held list. Answers what stays.
Fragment* SendTallToHeld(Fragment* chain) {
  const int tall = RecogLimitsGet().maxCharHeight;
  Fragment* stay = nullptr;
  Fragment** stayTail = &stay;
  Fragment* run = nullptr;  // fragments since the last tall one
  Fragment** runTail = &run;
  int runLength = 0;
  bool seenTall = false;
  const auto keepRun = [&] {
    *stayTail = run;
    if (run) stayTail = runTail;
  };
  while (chain) {
    Fragment* f = chain;
    chain = chain->next;
    f->next = nullptr;
    if (f->box.bottom - f->box.top <= tall) {
      *runTail = f;
      runTail = &f->next;
      ++runLength;
      continue;
    }
    Fragment* group = f;
    if (!seenTall || runLength > 5) keepRun();
    else if (run) {
      *runTail = f;
      group = run;
    }
    FragHeldAdd(group);
    run = nullptr, runTail = &run, runLength = 0;
    seenTall = true;
  }
  if (!seenTall || runLength > 5) keepRun();
  else if (run) FragHeldAdd(run);
  return stay;
}

int TextEvidence(const Fragment* chain) {
  int k = 0;
  for (const Fragment* f = chain; f; f = f->next) {
    if (f->next && f->next->box.left - f->box.right < (f->box.right - f->box.left) / 2) ++k;
    if (f->loops == 1 || f->loops == 2) ++k;
  }
  return k;
}

// The leftmost segment of s's chain (a chain holds at most one segment a
// bucket).
LineSegment* Leftmost(LineSegment* s) {
  LineSegment* first = s;
  for (int n = 0; first->left && n < kLineBuckets; ++n) first = first->left;
  return first;
}

}  // namespace

int LineSegEmitOne(LineSegment* leftmost) {
  const RecogLimits& l = RecogLimitsGet();
  const bool suppressed = leftmost->flags & kSegSuppressed;
  Fragment* chain = nullptr;
  for (LineSegment* s = leftmost; s;) {
    LineSegment* next = s->right;
    chain = FragListMerge(chain, s->first);
    s->first = nullptr;
    LineSegDispose(s, false);
    s = next;
  }
  if (!chain) return 0;
  if (!chain->next && (chain->box.Height() < l.largeHeight || chain->box.Width() < l.largeWidth)) {
    FragmentFree(chain);
    return 0;
  }
  chain = SendTallToHeld(chain);
  if (!chain) return 0;
  if (TextEvidence(chain) <= 9 && FragHeldNear(chain)) {
    FragHeldAdd(chain);
    return 0;
  }
  LineBuildFromSegment(chain, suppressed ? 1 : 0, nullptr);
  return 1;
}

namespace {

// One complete segment of bucket i: linked to the segment that continues
// its line, made to wait for the start of its line further left, merged
// into a line of the left bucket, or, ending its chain, emitted with it.
// The raw lines built.
int EmitStep(LineSegment* s, int i, int row) {
  s->flags &= static_cast<uint16_t>(~kSegWaiting);
  if (i > 0 && !s->left) {
    if (LinkRight(s, i - 1, true)) s->flags |= kSegWaiting;
    else if (!Picture(s) && AttachLeft(s, i - 1, i)) return 0;
  }
  if (s->right) return 0;
  LineSegment* r = i < kLineBuckets - 1 ? LinkRight(s, i + 1, false) : nullptr;
  if (!r && Height(s->box) + 1 >= RecogLimitsGet().bucketWidth && i < kLineBuckets - 2)
    r = LinkRight(s, i + 2, false);
  if (r) {
    if (r->box.bottom <= row) s->right = r, r->left = s;
    return 0;
  }
  LineSegment* first = Leftmost(s);
  return first->flags & kSegWaiting ? 0 : LineSegEmitOne(first);
}

}  // namespace

int LineSegEmitComplete(int row) {
  int built = 0;
  for (int i = 0; i < kLineBuckets; ++i)
    for (LineSegment* s = LineSegBucketHead(i); s;) {
      LineSegment* next = s->next;
      if (s->box.bottom <= row) built += EmitStep(s, i, row);
      s = next;
    }
  return built;
}

void LineSegEmitRest() {
  for (int i = 0; i < kLineBuckets; ++i)
    while (LineSegment* s = LineSegBucketHead(i)) {
      LineSegEmitOne(Leftmost(s));
      // A chain that did not reach s leaves it: s goes on its own.
      if (LineSegBucketHead(i) == s) {
        if (s->left) s->left->right = nullptr;
        s->left = nullptr;
        LineSegEmitOne(s);
      }
    }
}

}  // namespace tvk
