// Fuzzy-average descriptors: a recurring measure of a page (line spacing, a
// left edge, a right margin, a tab stop) kept as the range, count and sum of
// the values seen, with a tolerance in units of the descriptor's font.
// Permanent descriptors live in eight typed lists for the whole document.
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr int kFzTypes = 8;

struct FzDesc {
  FzDesc* next;
  int16_t permanentUsers;  // -1 while private
  int16_t privateUsers;
  uint16_t fztype;
  uint16_t font;  // 65534 unset
  int16_t mn, mx, u;
  uint32_t count;
  uint32_t xavg;
};

// Resets the tolerance table (document-model start-up).
void FzResetTolerances();
// Empties the typed lists without freeing (their pool is new at engine start).
void FzListsForget();
// A private descriptor of the type: no values, font unset.
void FzInit(FzDesc* d, int type);
FzDesc* FzAdd(int value, FzDesc* d);
// Rounded mean, -2 without values.
int FzMean(const FzDesc* d);
// 1 when the value lies in the range or the range widened by it stays
// narrower than twice the type's tolerance in font units.
int FzAccepts(int value, const FzDesc* d);
// The permanent descriptor of type and font that takes the value, made
// when none does; the value is added. Null when memory fails.
FzDesc* FzInternValue(int value, int type, int font);
FzDesc* FzFindPermanent(int value, int type, int font);
// The mean in the descriptor's font units (quarter line heights or
// quarter character widths).
int FzMeanScaled(const FzDesc* d);
// A length in the descriptor's font units.
int FzScale(int length, const FzDesc* d);
// 1 when the two descriptors describe the same measure: fonts within a
// quarter of the smaller metric and each end of the larger-font range
// accepted by the other; right edges (types 4, 5) on the first side and a
// null side are always similar.
int FzCompare(const FzDesc* a, const FzDesc* b);
// d itself when permanent; else d merged into the equal permanent
// descriptor of its font (returned), or d made permanent.
FzDesc* FzIntern(FzDesc* d);
FzDesc* FzFindEqual(const FzDesc* d);
// Adds src's users and values to dst (negative src values left out of the
// range) and frees src.
void FzMerge(FzDesc* src, FzDesc* dst);
// A private copy of d with one private user and no list link; null when
// memory fails.
FzDesc* FzCopy(const FzDesc* d);
// Unlinks a permanent descriptor, then returns it to the pool.
void FzFree(FzDesc* d);
// Frees every permanent descriptor and clears the page's descriptor pointers.
void FzFreeAll();
// Drops one user (permanent when the owner is permanent, else private) and
// frees the descriptor when none is left.
void FzRelease(FzDesc* d, bool permanentOwner);
// The index-th (from 1) descriptor of the type's typed list; null for index
// 0. A type above 7 or an index past the list's end raises the fatal
// error 16 and gives null.
FzDesc* FzGet(int type, int index);
// True when the two types (0..7) share one typed list (types 1, 2 and 3 do).
bool FzSharesList(int a, int b);
// The number of descriptors in the type's typed list (0 for a type outside 0..7).
int FzListLength(int type);
// A zeroed permanent descriptor of the type without users, appended at the
// end of its typed list; null for a type outside 0..7 or when memory fails.
FzDesc* FzAppendPermanent(int type);

}  // namespace tvk
