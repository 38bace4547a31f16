// The bitmap prototype matcher: turns one candidate character into the form
// the template classifier compares, a grid image of the template grid's
// size (12 x 12 cells unless section 't' sets another) packed into 4 x 4
// cell blocks, with the glyph's aspect byte, small-glyph flag, slant
// measure and list of ink cells. It also owns the template grid and the
// big-endian readers that the classifier sections use.
//
// Packed form of a 12 x 12 grid: nine blocks of two bytes; block k covers
// cell rows 4 * (k / 3) .. + 3 and columns 4 * (k % 3) .. + 3; its first
// byte holds the block's rows 0 and 1 (row 0 in the high nibble), the
// second rows 2 and 3, each nibble's top bit the leftmost column. Other
// grids keep the plain row order, most significant bit first.
#pragma once

#include <cstdint>

#include "lang/char_image.h"
#include "records/chunk.h"
#include "tvk/streams.h"

namespace tvk {

// Cell indices and counts are bytes: grids hold at most 255 cells.
inline constexpr int kProtoMaxCells = 255;
inline constexpr int kProtoMaxPacked = (kProtoMaxCells + 7) / 8;
inline constexpr int kProtoDefaultGrid = 12;

struct ProtoGrid {
  int32_t width = kProtoDefaultGrid, height = kProtoDefaultGrid;
  int32_t cells = 144;
  int32_t packedSize = 18;  // (cells + 7) / 8
  int32_t blockWords = 9;   // packedSize / 2
  bool set = false;
};

// A packed glyph: code (0 for a prepared glyph) and packed bits. Template
// nodes carry their code and bitmap in the same layout.
struct GlyphRecord {
  uint16_t code;
  uint8_t bits[kProtoMaxPacked];
};

struct ProtoMatcher {
  GlyphRecord* packed = nullptr;  // none when not prepared
  uint32_t gridWidth = 0, gridHeight = 0;
  uint8_t aspect = 0;  // min(255, width * 128 / scaled height)
  uint16_t slant = 0;
  uint16_t small = 0;  // scaled height below 12
  uint32_t cellListValid = 0;
  uint32_t inkCells = 0;
  uint32_t inkCells127 = 0;  // 127 * inkCells
  uint8_t cellCount = 0;
  uint8_t cells[kProtoMaxCells] = {};
  uint8_t inkListCount = 0;
  uint8_t inkList[kProtoMaxCells] = {};
  CharLabelImage* gridImage = nullptr;  // scaling target, kept between glyphs

  ProtoMatcher();
  ~ProtoMatcher();
  ProtoMatcher(const ProtoMatcher&) = delete;
  ProtoMatcher& operator=(const ProtoMatcher&) = delete;
};

// The current template grid.
const ProtoGrid& ProtoGridGet();
// Sets the template grid: 0, or -360 for a grid of no cells or more than 255.
int ProtoGridSet(int width, int height);
// Back to the default 12 x 12 grid, not set.
void ProtoGridRelease();

// The engine's matcher, created on first use by section 't'; deleted with
// the templates.
ProtoMatcher* ProtoMatcherGet();
// Creates the engine's matcher when missing: 0 or -130.
int ProtoMatcherCreate();
void ProtoMatcherDelete();

// Read n big-endian values, each through one read call of 2 or 4 bytes: 1
// when all were read, 0 when n < 1 or a read came short (earlier values kept).
int ReadBeU16s(uint16_t* destination, int n, const StreamCallbacks* in);
int ReadBeU32s(uint32_t* destination, int n, const StreamCallbacks* in);
// Reads a node's code and packed bitmap: packed size + 2, or -104.
int TemplateBitsRead(GlyphRecord* node, const StreamCallbacks* in);

// Checks the glyph's proportions at the page's resolutions: 0 when the
// scaled height exceeds 16 x width or the width 18 x scaled height; else 1
// with the small flag and aspect byte set.
int ProtoShapeCheck(ProtoMatcher* matcher, int width, int height);
// Pass-1 preparation of a glyph image: 1 when prepared, 0 when refused.
// With narrowCheck, glyphs of aspect byte 48 or less are first normalised.
int ProtoPrepare(ProtoMatcher* matcher, const CharLabelImage* image, bool narrowCheck);
// Pass-2 preparation on the glyph's core: 1 when prepared, 0 when refused,
// the core cannot be cut, or coreFlag is not 1.
int ProtoPrepareCore(ProtoMatcher* matcher, const CharLabelImage* image, int coreFlag);
// Both on a chunk's label image, rendering a temporary one when the chunk
// has none: 1 or 0.
int ProtoPrepareChunk(ProtoMatcher* matcher, Schunk* chunk, bool narrowCheck);
int ProtoPrepareChunkCore(ProtoMatcher* matcher, Schunk* chunk, bool narrowCheck, int coreFlag);
// Frees the prepared glyph.
void ProtoReleaseGlyph(ProtoMatcher* matcher);

// Packs a grid-sized image (non-zero = ink) into a glyph record.
void ProtoPackGlyph(const CharLabelImage* grid, GlyphRecord* glyph);
// Plain row-order packed bytes of a glyph record (packed size bytes).
void ProtoUnshuffle(const GlyphRecord* glyph, uint8_t* destination);
// One byte per cell (0 or 1) into a grid-sized image.
void ProtoUnpackToImage(const GlyphRecord* glyph, CharLabelImage* image);
// Builds the ink list from cells (or the matcher's own cell store) of n
// bytes and marks the list valid.
void ProtoStoreCells(ProtoMatcher* matcher, const uint8_t* cells, int n);
// Unpacks the prepared glyph into destination (or the matcher's cell
// store) as one byte per cell and builds the ink list.
void ProtoStoreFromPacked(ProtoMatcher* matcher, uint8_t* destination, int n);
// Sum over the block words of the pattern score of glyph XOR node.
int ProtoBlockDistance(const GlyphRecord* node, const GlyphRecord* glyph);
// The slant measure of a grid image: (top first - bottom first) + (top last
// - bottom last) + W + H - 2 over the top and bottom 17 % of rows.
int ProtoSlantMeasure(const CharLabelImage* grid);

}  // namespace tvk
