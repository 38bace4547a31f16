// Region registry: every area of the page that other subsystems name by a
// handle (host zones, picture areas, rule zones, header and footer zones,
// page masks) lives in a numbered slot with an outline and the properties of
// the region property table (core/prop_tables.h). The page record (slot 0)
// holds the defaults of new regions. The registry keeps the derived data in
// step: the two ordered lists, counts by kind, the largest outline, and the
// invalidation of page preparation's cached region data.
//
// Handles: 1..2510 slots (1..2500 while an add or delete of the API runs),
// 0 the page record, 2511 a new region, 3511 iterator over all regions,
// 3512..3519 iterators by kind, 3520 and 3521 the ordered lists, -777 all.
#pragma once

#include <cstdint>

#include "core/prop_tables.h"
#include "tvk/types.h"

namespace tvk {

enum RegionHandleCode : int {
  kRegionPage = 0,
  kRegionMaxSlot = 2510,
  kRegionMaxApiSlot = 2500,
  kRegionNew = 2511,
  kRegionAll = 3511,
  kRegionKindHeaderFooter = 3512,
  kRegionKindUserZone = 3513,
  kRegionKindPicture = 3514,
  kRegionKindPageMask = 3517,
  kRegionKindLast = 3519,
  kRegionOrderedA = 3520,  // user zones by kRpHostZoneIndex
  kRegionOrderedB = 3521,  // all regions by kRpOrder
  kRegionEverything = -777,
};

inline constexpr int kRegionIterators = 11;  // 3511..3521

// Region property ids the engine names.
enum RegionPropId : int {
  kRpKind = 1,
  kRpType = 2,
  kRpOrder = 3,
  kRpLanguageSet = 5,
  kRpStrictness = 6,  // 2: the lexicon check is strict in the region, whose words the
                      // document producer marks numeric
  kRpScaleA = 8,
  kRpInversion = 9,  // 1 marks an inverted zone
  kRpHostZoneIndex = 10,
  kRpScaleB = 11,
  kRpXDivisor = 12,
  kRpYDivisor = 13,
  kRpScale = 14,
  kRpRowsPerStrip = 15,  // of a region's image output; <= 0: 64
  kRpString16 = 16,      // 16..18: strings the PLYX page records carry
  kRpString17 = 17,
  kRpString18 = 18,
  kRpBelowFlag = 19,  // a value page preparation sets; 0 for a region lying over others
  kRpHeaderFooter = 20,
  kRpParent = 21,       // of a table cell: the table, whose id the producer writes
  kRpImageReader = 24,  // pointer: the region's zone-image reader
  kRpZoneLines = 26,    // a zone's first assembled text line (recognition)
  kRpFlags = 27,
  kRpChild = 28,
  kRpImageStats = 29,
  kRpRuns = 30,
  kRpLayoutRecord = 31,
  kRpTable = 32,
  kRpShapeKind = 33,
  kRpBlockSet = 34,    // the region's block set (blocks)
  kRpSpanSource = 35,  // the region's component source (blocks)
};

// The values of kRpShapeKind (and of init parameter kInitShapeKind): a
// region outlined by a polygon; by two corners, its rectangle.
inline constexpr int32_t kRegionShapeOutline = 1;
inline constexpr int32_t kRegionShapeRectangles = 2;

// The bits of kRpFlags.
enum RegionFlagBits : int32_t {
  kRfEngineMade = 0x100,
  kRfCallerAdded = 0x200,
  kRfTexture = 0x1000,                           // much texture: the strip analyser keeps the region whole
  kRfWordsRead = 0x4000,                         // a word of the zone entered the word pipeline
  kRfHandedOut = 0x8000,                         // the zone's words are handed out completely
  kRfKindCleared = kRfWordsRead | kRfHandedOut,  // cleared when the kind changes
};

inline constexpr int32_t kRegionTypeProtected = 18;

struct RegionIterState {
  int32_t position[kRegionIterators];
};

// Creates the "region" pool, deletes every region, resets the page record
// from the table defaults (shape kind = kInitShapeKind) and the iterators.
int RegionsInit();

// API step (kGuardAdd): RegionPropsSet inside the busy flag, refusing
// requests of type 17 or more or kRpScaleA = 2 (-100). A new region gets
// kRfCallerAdded, is counted as caller-added and passes the scale rule (-220
// otherwise; the region stays). Answers the slot or a negative code.
int RegionAdd(int handle, int count, const PropRecord* requests, const PointList* outline);
// Adds or changes a region without the guard: makes the record when the
// slot is empty, stores a copy of the outline, applies the requests in
// order and refreshes the derived data. Slot, or -220, -130, -260, or the
// first request's error (earlier requests stay applied).
int RegionPropsSet(int handle, int count, const PropRecord* requests, const PointList* outline);
// RegionPropsSet with one integer request.
int RegionPropSet(int handle, int id, int32_t value);
// Sets a pointer property of a region (slot >= 1); the old pointer goes to
// the destructor. The resolution's value (<= 0) when no region is named.
int RegionPropSetPtr(int handle, int id, void* pointer);
// Registers the destructor of a pointer property; 0 or -101.
int RegionPropSetDestructor(int id, PropDestructor fn);
// bits >= 0 set, bits < 0 clear -bits in kRpFlags; the slot, or the
// resolution's value (< 1) when no region is named.
int RegionFlagsSet(int handle, int32_t bits);
// The slot when kRpFlags has any of the bits, else 0 (or the
// resolution's value when no region is named).
int RegionFlagsTest(int handle, int32_t bits);
// API step (kGuardAddPage): a region of the kind covering the declared page
// image, kRfEngineMade. Slot or a negative code.
int RegionAddPage(int32_t kind);

// Fills the requests (slot 0 allowed) and, when outlineOut is given, the
// outline header (the points stay the registry's). Slot, -220 or -101.
int RegionPropsGet(int handle, int count, PropRecord* requests, PointList* outlineOut);
// An integer property, or -220 / -101; 0 for string and pointer properties.
int32_t RegionPropGet(int handle, int id);
// A pointer property of a region (slot >= 1), null when unset or no region.
void* RegionPropGetPtr(int handle, int id);
// RegionPropGetPtr with slot 0 allowed.
void* RegionPropGetPtrAny(int handle, int id);
// The raw field (slot >= 1): an integer, or a string or pointer as its
// address; 0 when no region is named.
intptr_t RegionPropRaw(int handle, int id);
// The count of kind 3511 (all) to 3519 at the last rebuild; -220 otherwise.
int RegionKindCount(int kind);
// True when the slot's type is 1, 2 or 17 (slot must be in use).
bool RegionIsRecognizable(int slot);
// True when the regions' language sets differ; the first negative
// resolution otherwise.
int RegionLangSetDiffers(int handle1, int handle2);
// The first region on the slot's child chain whose box contains the
// rectangle; when none, the chain's final link (0 or below).
int RegionFindChildContaining(int slot, int top, int bottom, int left, int right);

// Resolves a handle to a slot (advancing an iterator), -1 when none.
int RegionIterNext(int handle);
// RegionIterNext, then -220 unless the slot holds a record.
int RegionIndexChecked(int handle);
// Resets iterator 3511..3521, or all for -777; answers the handle (0 for -777).
int RegionIterReset(int handle);
void RegionIterSave(RegionIterState* buffer);
void RegionIterRestore(const RegionIterState* buffer);

// API step (kGuardDelete). -777 removes every region (0); 0 gives -220; a
// type-18 region -102 (kept); otherwise RegionDeleteTree.
int RegionDelete(int handle);
// Removes the region and, when it has no parent, its whole child chain;
// a type-18 region with a table descriptor is kept. Slot or -220.
int RegionDeleteTree(int handle);
// Releases the region's pointers, strings and outline and empties its
// slot; the lists are not rebuilt. Slot, 0 for an empty slot, or -220.
int RegionRemove(int handle);
// Removes every region of kind 3511..3519 (-777: all) and refreshes.
void RegionDeleteKind(int kind);
// Deletes every region tree, then releases the page record's pointers and
// strings (the record stays).
void RegionDeleteAll();
// Deletes the engine-made (kRfEngineMade) regions of the kind.
void RegionDeleteAutoOfKind(int32_t kind);

// A count that changes whenever a region (slot >= 1) is added, written,
// removed or turned: data derived from the regions stays valid while it
// holds.
uint64_t RegionsGeneration();

// Turns every region by 180 degrees within the page.
void RegionsRotate180();
// With a 1-bit acquired page paints the regions into the zone label map
// inside kStRegionPrep; answers its result, else 0.
int RegionPrepRun();

}  // namespace tvk
