// The page's font table: 1002 font records (ids 0..1001; 0 means no font,
// 1 the font of size-filtered words, new fonts from 2), a backup copy for
// pages that are discarded, and the page pass that turns the accumulated
// measurements into point size, style flags, pitch, width percentage,
// family letter and groups of equal fonts. Sizes are pixels while fonts
// accumulate and points after FontTabFinish.
#pragma once

#include <cstdint>

#include "recog/recog_services.h"

namespace tvk {

struct WordChunk;

struct FontMean {
  int32_t sum, mean, weight;
};
struct FontVotes {
  int32_t yes, no, total;
};

enum FontFlagBits : uint16_t {
  kFontUpright = 0x2,
  kFontItalic = 0x4,
  kFontBold = 0x8,
  kFontSerif = 0x10,
  kFontSans = 0x20,
  kFontFixedPitch = 0x200,
};

struct FontRec {
  FontMean h1, h2, h3, h4;
  int16_t size;
  FontMean w1, w2, w3;
  int32_t pitch;
  uint16_t charsPerInch;
  int32_t widthPercent;
  FontVotes fixedVotes, italicVotes, serifVotes;
  FontMean stroke;
  char family[20];
  uint16_t flags;
  int16_t group;
};

inline constexpr int kFontSlots = 1002;
// Three quarters of a pixel in the stroke mean's 1/1024 pixel: strokes are
// measured in whole pixels, so stroke differences below it can be rounding.
inline constexpr int32_t kFontStrokeQuantum = 768;
inline constexpr int kFontIdLimit = 1000;

void FontMeanAddOne(FontMean* mean, int32_t value);
void FontMeanMerge(FontMean* mean, int32_t sum, int32_t weight);

// Initialises slot id (0 <= id < 1002) and marks it used; null otherwise.
FontRec* FontRecCreate(int id);
void FontRecInit(FontRec* font);
// The record of a used id, null for a free one.
FontRec* FontTabGet(int id);
// The first free id from 2 below 1000; 1000 when all are used.
int FontTabNewId();
inline constexpr int FontTabFirstId() { return 2; }
inline constexpr int FontTabBodyPercent() { return 69; }
// Merges a word's measurement sample into font id, creating the font
// (the font count goes up) when it does not exist; the sample's serif
// votes also count for the word's text line. False for an id outside the
// table.
bool FontTabAccumulate(WordChunk* word, int id, const FontRec& sample);
// The page pass over fonts 1 upward (up to the first free id from 2).
void FontTabFinish();
// 0 when a = b; 1 when either is below 1 or their groups differ.
int FontTabGroupDiffers(int a, int b);

int32_t FontPixelsToPitchUnits(int32_t v);
int32_t FontPixelsToUnits(int32_t v);
int32_t FontPixelsToPoints(int32_t v);

// Accessors by id (the id must name a used font unless stated).
int FontTabIsBold(int id);
int FontTabIsItalic(int id);
int FontTabIsSerif(int id);
int FontTabGetPointSize(int id);
int FontTabGetWidthPercent(int id);  // 0 for a free id
int FontTabMetric1(int id);          // H1 mean in 1/254 inch
int FontTabMetric2(int id);
int FontTabMetric3(int id);
int FontTabGetPitch(int id);
int FontTabIsFixedPitch(int id);  // 0 for a free id

}  // namespace tvk
