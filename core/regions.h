// Region registry: the page record (handle 0) and up to 2510 regions with
// integer properties and an outline.
#pragma once

#include <cstdint>

#include "core/prop_tables.h"
#include "tvk/types.h"

namespace tvk {

enum RegionHandleCode : int {
  kRegionPage = 0,
  kRegionNew = 2511,
  kRegionAll = 3511,
  kRegionKindHeaderFooter = 3512,
  kRegionKindUserZone = 3513,
  kRegionKindPicture = 3514,
  kRegionOrderedA = 3520,
  kRegionOrderedB = 3521,
  kRegionEverything = -777,
};

// Region property ids used by the module.
enum RegionPropId : int {
  kRpKind = 1,
  kRpType = 2,
  kRpLanguageSet = 5,
  kRpHostGroup = 9,
  kRpHostZoneIndex = 10,
};

int RegionsInit();
// Adds a region (handle 2511) or changes one, with property requests and an
// optional outline (copied). Answers the region's handle or a negative code.
int RegionAdd(int handle, int count, const PropRecord* requests, const PointList* outline);
// Fills the requests and, when outlineOut is given, the outline header of a
// region (points stay owned by the registry). -220 for a handle of no region.
int RegionPropsGet(int handle, int count, PropRecord* requests, PointList* outlineOut);
// Number of regions of kind 3511 (all) to 3519; -220 for other values.
int RegionKindCount(int kind);
// -777 removes every region; 0 answers -220.
int RegionDelete(int handle);
void RegionDeleteKind(int kind);
void RegionDeleteAll();
int RegionPrepRun();

}  // namespace tvk
