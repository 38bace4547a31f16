// Line segments: runs of fragments of one text line within one of 55
// column buckets two thirds of an inch wide. A bucket lists its segments by
// bottom row, lowest first (next leads upward); right and left links chain
// the segments of one line across buckets. The row pass joins segments
// vertically and with their neighbour buckets; emission hands every chain
// whose rows the builder has passed to the raw-line builder, once.
#pragma once

#include <cstdint>

#include "tvk/row_span.h"

namespace tvk {

enum LineSegFlagBits : uint16_t {
  kSegWaiting = 0x1,     // its line begins further left: not emitted yet
  kSegSuppressed = 0x2,  // lies among picture-like segments
  kSegInitial = 0x4,     // starts at the zone's top-left corner
  kSegPictureLike = 0x8,
  kSegTooWide = 0x10,
  kSegLarge = 0x20,  // holds a large fragment
  kSegThin = 0x40,   // thin companion of the segment above it
};

struct LineSegment {
  Box box;
  LineSegment* next;      // upward in the bucket
  LineSegment* previous;  // downward
  LineSegment* right;
  LineSegment* left;
  Fragment* first;  // ordered by left column
  Fragment* last;
  uint32_t pixels;
  float density;
  uint16_t count, zoneId, flags;
  uint16_t bucket;
  uint32_t stamp;  // the row pass that last visited it
};

inline constexpr int kLineBuckets = 55;
inline constexpr int16_t kRowAll = 32767;

// Creates the "line_segment" pool (engine start).
void LineSegPoolCreate();
// The bucket of a column range: its centre over the bucket width, 0 to 54.
int LineSegBucketOf(int left, int right);
// The lowest segment of bucket i (walk upward by next).
LineSegment* LineSegBucketHead(int i);
// Places the fragment (of a zone whose outline starts at zoneLeft,
// zoneTop): into the segment of its bucket it belongs to, else into a new
// one. False when no record can be had (the fragment is freed).
bool LineSegPlace(Fragment* fragment, int zoneLeft, int zoneTop);
// The row pass over every segment whose top lies at or above row plus the
// row tolerance (all rows for kRowAll).
void LineSegProcessRows(int row);
// Emits every complete chain whose segments end at or above the row; the
// number of raw lines built.
int LineSegEmitComplete(int row);
// Emits every chain left, complete or not (the end of a zone).
void LineSegEmitRest();
// Frees every segment with its fragments.
void LineSegFreeAll();

// The segment of the fragment's bucket and zone that the fragment belongs
// to by its rows; null when none.
LineSegment* LineSegFind(const Fragment* fragment);
// Adds the fragment by left column; a large fragment with two large ones
// starting inside its columns is tested as a rule under or over them.
void LineSegAddFragment(Fragment* fragment, LineSegment* segment);
// A one-fragment segment inserted into its bucket; null when memory fails.
LineSegment* LineSegNew(Fragment* fragment, int zoneLeft, int zoneTop);
// into takes from's fragments and the links it lacks; from is freed.
void LineSegMerge(LineSegment* into, LineSegment* from);
// Unlinks the segment from its bucket and its chain and frees it, with its
// fragments or without (the caller took them).
void LineSegDispose(LineSegment* segment, bool withFragments);
// Puts the segment back in bucket order after its bottom changed.
void LineSegReposition(LineSegment* segment);
// The chain ordered by left column.
Fragment* FragChainSort(Fragment* chain);

// Single steps, for the row pass and its tests.
void LineSegDensity(LineSegment* s);
int LineSegVertCheck(const LineSegment* a, const LineSegment* b);
int LineSegOverlapTest(const LineSegment* a, const LineSegment* b);
// Hands the chain that starts at the leftmost segment to the raw-line
// builder: 1 when a raw line was built.
int LineSegEmitOne(LineSegment* leftmost);

}  // namespace tvk
