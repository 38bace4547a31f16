// The row pass over the open segments of every bucket: density and the
// picture and width flags, thin companions, segments among pictures, then
// vertical merges, small segments absorbed into their neighbours and joins
// with the neighbour buckets.
#include <algorithm>
#include <vector>

#include "pageprep/rule_segments.h"
#include "recog/line_segments.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

uint32_t g_stamp = 0;

int Height(const Box& b) { return b.bottom - b.top; }
int Middle(const Box& b) { return (b.top + b.bottom) / 2; }
bool Picture(const LineSegment* s) { return s->flags & (kSegPictureLike | kSegTooWide); }

// Column units of a height.
int ColumnHeight(const LineSegment* s) {
  const RecogLimits& l = RecogLimitsGet();
  return ((s->box.bottom - s->box.top + 1) * l.xResolution + l.yResolution / 2) / std::max(l.yResolution, 1);
}

// The segments of bucket i whose top lies at or above r, lowest first.
std::vector<LineSegment*> Open(int i, int r) {
  std::vector<LineSegment*> out;
  for (LineSegment* s = LineSegBucketHead(i); s; s = s->next)
    if (s->box.top <= r) out.push_back(s);
  return out;
}

void ThinCompanions(int i, int r) {
  const RecogLimits& l = RecogLimitsGet();
  int count = 1, flagged = 0;
  for (LineSegment* s = LineSegBucketHead(i); s && s->next; s = s->next) {
    if (s->box.top > r) continue;
    ++count;
    const LineSegment* n = s->next;
    const bool low = Height(s->box) + 1 < l.largeHeight || !(s->flags & kSegPictureLike);
    if (low && (s->box.bottom - n->box.bottom < l.yResolution / 16 || Middle(s->box) < n->box.bottom)) {
      s->flags |= kSegThin;
      ++flagged;
    }
  }
  if (flagged <= 29 || 4 * (count - flagged) > count) return;
  for (LineSegment* s = LineSegBucketHead(i); s && s->next;) {
    LineSegment* next = s->next;
    const int h = Height(s->box);
    if (s->box.top <= r && (h < l.yResolution / 32 || (h < l.yResolution / 16 && (s->flags & kSegThin))))
      LineSegDispose(s, true);
    s = next;
  }
}

// The middle rows of the bucket's picture-like and too-wide segments, in
// order.
std::vector<int> PictureMiddles(int bucket) {
  std::vector<int> out;
  if (bucket < 0 || bucket >= kLineBuckets) return out;
  for (const LineSegment* o = LineSegBucketHead(bucket); o; o = o->next)
    if (Picture(o)) out.push_back(Middle(o->box));
  std::sort(out.begin(), out.end());
  return out;
}

// Middles strictly between the segment's top and bottom; in its own
// bucket, its own middle not counted.
int PicturesAcross(const std::vector<int>& middles, const LineSegment* s, bool ownBucket) {
  const auto from = std::upper_bound(middles.begin(), middles.end(), static_cast<int>(s->box.top));
  const auto to = std::lower_bound(middles.begin(), middles.end(), static_cast<int>(s->box.bottom));
  const bool own = ownBucket && Picture(s) && Middle(s->box) > s->box.top && Middle(s->box) < s->box.bottom;
  return static_cast<int>(to - from) - (own ? 1 : 0);
}

// Segments no taller than a character with two picture-like segments
// across their rows, in their own bucket or either neighbour, are
// suppressed.
void AmongPictures(int i, int r) {
  const std::vector<int> own = PictureMiddles(i);
  const std::vector<int> left = PictureMiddles(i - 1);
  const std::vector<int> right = i < kLineBuckets - 2 ? PictureMiddles(i + 1) : std::vector<int>{};
  for (LineSegment* s : Open(i, r)) {
    if (Height(s->box) + 1 > RecogLimitsGet().maxCharHeight) continue;
    if (PicturesAcross(own, s, true) >= 2 || PicturesAcross(left, s, false) >= 2 ||
        PicturesAcross(right, s, false) >= 2)
      s->flags |= kSegSuppressed;
  }
}

bool Joinable(const LineSegment* s, const LineSegment* o) {
  return o->zoneId == s->zoneId && !(o->flags & kSegSuppressed);
}

void MergeVertical(LineSegment* s) {
  const int t = RecogLimitsGet().verticalTolerance;
  if (LineSegment* p = s->previous) {
    if (LineSegVertCheck(s, p)) return;
    if (Joinable(s, p) && p->box.bottom - s->box.bottom <= std::max(t, s->box.bottom - p->box.top))
      LineSegMerge(s, p);
  }
  for (LineSegment* n = s->next; n && n->box.bottom >= s->box.top;) {
    LineSegment* next = n->next;
    // A merge puts s back in bottom order, after the segments of its own
    // bottom: the walk may meet it again.
    if (n != s && Joinable(s, n) && s->box.top - n->box.top <= std::max(t, n->box.bottom - s->box.top) &&
        !LineSegVertCheck(s, n))
      LineSegMerge(s, n);
    n = next;
  }
}

// The mean distance of the fragments' edges from the row: above it (their
// bottoms) or below it (their tops).
int MeanDistance(const LineSegment* s, int row, bool above) {
  long sum = 0;
  int n = 0;
  for (const Fragment* f = s->first; f; f = f->next, ++n)
    sum += above ? row - f->box.bottom : f->box.top - row;
  return n ? static_cast<int>(sum / n) : 0;
}

int AbsorbSmall(LineSegment* s) {
  const int h = Height(s->box), m = Middle(s->box);
  LineSegment* n = s->next;
  LineSegment* p = s->previous;
  const int u = n && Height(n->box) > h ? MeanDistance(n, m, true) : 100000;
  const bool pFits = p && Height(p->box) > h && p->box.left < s->box.right && s->box.left < p->box.right;
  const int d = pFits ? MeanDistance(p, m, false) : 100001;
  if (!pFits && n && 3 * u > std::max(h + 1, Height(n->box) + 1)) return 0;
  if (pFits && d <= u && !LineSegOverlapTest(s, p) && !LineSegVertCheck(s, p)) {
    if (p->zoneId != s->zoneId || 2 * d >= Height(p->box)) return 0;
    LineSegMerge(p, s);
    return 1;
  }
  if (u >= 100000 || LineSegOverlapTest(s, n) || LineSegVertCheck(s, n) || n->zoneId != s->zoneId ||
      u >= (Height(n->box) + 2) / 2)
    return 0;
  bool ruled = false;
  for (const Fragment* f = s->first; f && !ruled; f = f->next)
    ruled = f->box.bottom - f->box.top < (f->box.right - f->box.left) / 4;
  if (ruled) {
    for (const Fragment* f = s->first; f; f = f->next) RuleSegmentAdd(f, 0);
    LineSegDispose(s, true);
    return 1;
  }
  const int hh = Height(n->box) + 1;
  if (u > hh / 16 + hh / 4) return 1;
  LineSegMerge(n, s);
  return 1;
}

int JoinNeighbourBucket(LineSegment* s, int bucket) {
  const int t = RecogLimitsGet().verticalTolerance;
  for (LineSegment* n = LineSegBucketHead(bucket); n; n = n->next) {
    if (!Joinable(s, n) || n->box.top - t > s->box.top || s->box.bottom > n->box.bottom + t) continue;
    const int joint =
        LineSegBucketOf(std::min(s->box.left, n->box.left), std::max(s->box.right, n->box.right));
    if (joint != LineSegBucketOf(s->box.left, s->box.right)) LineSegMerge(n, s);
    else LineSegMerge(s, n);
    return 1;
  }
  return 0;
}

// Runs the step on every open segment of the bucket not visited yet in
// this pass; merges may remove any segment, so the walk starts again from
// the head after each step.
template <class Step>
void EachOnce(int i, int r, Step step) {
  const uint32_t stamp = ++g_stamp;
  for (bool again = true; again;) {
    again = false;
    for (LineSegment* s = LineSegBucketHead(i); s; s = s->next) {
      if (s->stamp == stamp || s->box.top > r) continue;
      s->stamp = stamp;
      step(s);
      again = true;
      break;
    }
  }
}

}  // namespace

void LineSegDensity(LineSegment* s) {
  const RecogLimits& l = RecogLimitsGet();
  const Box& b = s->box;
  s->density =
      static_cast<float>(s->pixels) / static_cast<float>((b.right - b.left + 1) * (b.bottom - b.top + 1));
  if (s->density <= 0.09f || !s->first) return;
  const Fragment* first = s->first;
  int members = first->loops ? 2 : 1;
  int lowFirst = 0, lowOthers = 0;
  const auto low = [&](const Fragment* f) { return f->box.bottom - f->box.top + 1 < l.largeHeight; };
  if (low(first)) lowFirst = first->box.right - first->box.left + 1;
  for (const Fragment* f = first->next; f; f = f->next) {
    const int w = f->box.right - f->box.left;
    if (f->box.bottom - f->box.top + 1 >= l.largeHeight) ++members;
    if (f->box.left - first->box.right < w) members += 2;
    if (f->loops) ++members;
    if (low(f)) lowOthers += w + 1;
    if (members > 4) {
      s->flags |= kSegPictureLike;
      break;
    }
  }
  const int bw = l.bucketWidth;
  if (lowFirst > bw / 4 + bw / 8 || lowOthers > bw / 2) s->flags |= kSegTooWide;
}

int LineSegVertCheck(const LineSegment* a, const LineSegment* b) {
  if (!((a->flags | b->flags) & kSegInitial)) return 0;
  if (std::max(a->box.top, b->box.top) >= std::min(a->box.bottom, b->box.bottom)) return 0;
  const int ha = ColumnHeight(a), hb = ColumnHeight(b);
  if (ha == hb) return 0;
  const LineSegment* t = ha > hb ? a : b;
  const int ht = std::max(ha, hb), hu = std::min(ha, hb);
  return t->box.right - t->box.left + 1 < 2 * ht && hu > RecogLimitsGet().largeHeight && ht > hu + hu / 4;
}

int LineSegOverlapTest(const LineSegment* a, const LineSegment* b) {
  const LineSegment* t = Height(b->box) > Height(a->box) ? b : a;
  const LineSegment* u = t == a ? b : a;
  const int tall = Height(t->box), small = Height(u->box);
  if (2 * small > tall) return 1;
  if (3 * tall < RecogLimitsGet().yResolution) return 0;
  if (u->box.top > t->box.bottom) return 1;
  return u->box.bottom < t->box.top && 3 * small > tall;
}

void LineSegProcessRows(int row) {
  const RecogLimits& l = RecogLimitsGet();
  const int r = row == kRowAll ? row : row + l.rowTolerance;
  const int b = l.bucketWidth;
  for (int i = 0; i < kLineBuckets; ++i) {
    for (LineSegment* s : Open(i, r)) LineSegDensity(s);
    ThinCompanions(i, r);
    AmongPictures(i, r);
    EachOnce(i, r, [](LineSegment* s) {
      if (!(s->flags & kSegSuppressed)) MergeVertical(s);
    });
    EachOnce(i, r, [&](LineSegment* s) {
      if (s->flags & kSegSuppressed) return;
      if (!Picture(s) && AbsorbSmall(s) == 1) return;
      const int start = i * b;
      if (s->box.right - start < b / 4 && i > 0 && !s->left) JoinNeighbourBucket(s, i - 1);
      else if (s->box.left - start > b - b / 4 && i < kLineBuckets - 1 && !s->right)
        JoinNeighbourBucket(s, i + 1);
    });
  }
}

}  // namespace tvk
