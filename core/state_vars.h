// Engine state variables: 28 variables in one record, described by a
// property table (core/prop_tables.h) with an update mode per variable.
// kStateWordVar is the StateWord, the bit set of lifecycle conditions;
// kStateRasterCodePath the raster code path; kStateFatalError the last fatal
// error; kStateVersion the version string.
#pragma once

#include <cstdint>

#include "core/api_guard.h"
#include "core/errors.h"
#include "core/prop_tables.h"

namespace tvk {

// State variable ids, in the table's terms (the table holds 28 of them).
enum StateVarId : int {
  kStateWordVar = 1,          // the StateWord
  kStateRecogWords = 2,       // word counter of text recognition
  kStateRecogWordPasses = 3,  // word pass counter of text recognition
  kStateRecogCount4 = 4,      // characters the word stream read (a region's first count)
  kStateRecogCount5 = 5,      // of them, those counted as letters
  kStateRecogMaximum = 6,     // largest value reported by text recognition
  kStatePageNumber = 7,       // page number given to the document writer
  kStatePagePart = 8,         // region or page part being recognised
  kStateOrientation = 9,      // +1 upright, -1 turned; 0 when an image is declared
  kStateSkewMeasure = 10,
  kStateSkewAngle = 11,
  kStateSkewConfidence = 12,
  kStatePageRotation = 13,      // accumulated rotation in library angle units
  kStateUpsideDownVote = 14,    // +2 or -2
  kStateDarkPage = 15,          // 1 when the page is dark
  kStateMaxOutlinePoints = 16,  // largest outline point count of all regions
  kStateRasterCodePath = 17,    // bit order in which the raster layer keeps bitmaps
  kStateFatalError = 18,        // code of the last fatal error
  kStateVersion = 19,           // the version string
  kStateDeclareReset20 = 20,    // both set to 0 when a page image is declared
  kStateDeclareReset21 = 21,
  kStateShapeKind = 22,      // init parameter 5, the default region shape kind
  kStateShapeCodePage = 23,  // code page of the loaded shape set, 0 when none
  kStateLexiconLoaded = 24,  // 1 while a lexicon section is loaded
  kStateFontCount = 28,      // fonts the page's font table holds (adds)
  kStateGlyphEntries = 29,   // live entries of the adaptive glyph dictionary
  kStateStrokeClass = 30,    // 1 or 2; 0 when an image is declared
  kStateRecogSum = 31,       // confident characters (a region's second count)
};

// StateWord bits (kStateWordVar).
enum StateBits : uint32_t {
  kStReady = 0x1,
  kStPageOpen = 0x2,
  kStAbort = 0x4,
  kStOutputAbort = 0x8,
  kStImageDeclared = 0x10,
  kStAcquiring = 0x20,
  kStPreprocessed = 0x40,
  kStProducing = 0x80,
  kStImageSetup = 0x100,
  kStWriting = 0x200,
  kStRegionPrep = 0x400,
  kStLanguageLoaded = 0x800,
  kStTraceWait = 0x1000,
  kStWordExchange = 0x2000,
  kStImageAcquired = 0x10000,
  kStLayoutModeZero = 0x80000,  // the PLYX receiver takes layout mode 0
  kStFormatted = 0x200000,
  kStFormatting = 0x400000,
  kStLayoutDone = 0x800000,
  kStFatal = 0x1000000,
  kStCharSetLoaded = 0x2000000,
};

inline constexpr const char* kVersionString = "TVK12.6b";

// Defaults of the table (the StateWord becomes 0: the ready bit is set by
// engine start only once it has succeeded), the version string into
// kStateVersion, kStateRasterCodePath = 1. -1020 when kStateRasterCodePath
// does not read back as 1;
// -130 when the version string cannot be stored.
int StateVarsInit();
// Frees the version string.
void StateVarsFree();
// Applies the variable's update mode (bits, add, maximum, ignored or
// assign); no guard mask applies. -101 for an id not in the table.
int StateVarSet(int id, int32_t value);
// The integer value; -9876 for an unknown id or the string kStateVersion.
int32_t StateVarGet(int id);
// The version string (kStateVersion), null before StateVarsInit.
const char* StateVersionString();
// True when no shape set is loaded (kStateShapeCodePage below 1) or
// kStateShapeCodePage equals the code page n.
bool ShapeSetMatches(int32_t n);
// Sets the StateWord outright (engine start and stop only).
void StateWordReset(uint32_t word);
uint32_t StateWord();
PropTableRow* StateVarTable();

}  // namespace tvk
