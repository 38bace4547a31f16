// Per-font character measurements: the italic, serif and stroke evidence
// of one word that box sizes cannot give. Readings whose recognisers
// decided their style vote directly; every other confident character is
// measured on its pixels: slopes of its straight strokes, outer edges and
// centre line go into slant histograms, the widths of the ink where its
// strokes end at the top and bottom into width histograms, and the word's
// histograms give one slant and one serif verdict.
//
// Slopes are columns per row in 1/1024; a slope's bin is
// (slope + 1032) >> 4, so bin 64 is vertical and lower bins lean right
// (italic). Coordinates are page pixels shifted right by the word's scale
// shift, relative to the chunk's top-left corner.
#pragma once

#include <cstdint>
#include <vector>

#include "recog/font_table.h"

namespace tvk {

struct Schunk;
struct WordChunk;

inline constexpr int kFontHistBins = 200;
inline constexpr int kFontHistograms = 8;
using FontHistograms = uint32_t[kFontHistograms][kFontHistBins];

// One run of a character: columns [first, end), its row, end - first and
// the id of the stroke it belongs to.
struct CharRun {
  int16_t first, end, row, length, stroke;
};

struct CharRuns {
  std::vector<CharRun> runs;  // by row, then column
  int32_t rows = 0;           // last run's row - first run's row + 1
  int32_t width = 0;
};

// A vertical stroke piece of a character.
struct CharStroke {
  int16_t left, right, top, end, width;
  int16_t upCount, up[2];
  int16_t downCount, down[2];
  int16_t runCount;
  std::vector<uint16_t> runIndex;  // one run per row
  bool used;
};

struct LineFit {
  int32_t slope, mean, deviation;  // 1/1024
};

inline constexpr int kMaxStrokes = 100;
inline constexpr int kMaxRowRuns = 99;

// The scale shift of a word whose tallest chunk is h rows high.
int FontScaleShift(int h);

// Adds italic and serif votes and stroke values of the word to the
// sample; p counts the word's plain confident readings, h its tallest
// chunk.
void FontCharMeasure(const WordChunk* word, FontRec* sample, int p, int h);
// The direct votes of a chunk's best reading (both style bytes set).
void ReadingStyleVotes(const Schunk* chunk, FontRec* sample);

// The runs of the tallest fragment of the chunk inside its box, at scale
// shift k; empty when it has none.
void CharRunsExtract(const Schunk* chunk, CharRuns* runs, int k);
// Measures one character into the histograms: A the selection of a
// multi-character reading (0x31), B the font class word of a single one.
void CharShapeMeasure(CharRuns& runs, int c, int x, FontHistograms& hist, int a, int b);
// Tracks vertical stroke pieces row by row: the stroke count, or -1 when a
// row holds more than 99 runs.
int CharStrokesTrack(CharRuns& runs, std::vector<CharStroke>& strokes);
void CharStrokesAnalyse(std::vector<CharStroke>& strokes, const CharRuns& runs, int c, int x,
                        FontHistograms& hist, int a, int b);
// Least-squares line through m values (m odd) around the centre index.
LineFit OddLineFit(const int32_t* values, int m);
void CharEdgeSlopes(const CharRuns& runs, int q, uint32_t* hist, int a, int b);
void CharCentreSlope(const CharRuns& runs, uint32_t* hist);

// 1 slanted, 0 upright, -1 no evidence, -2 only near-vertical evidence.
int SlantHistogramTest(const uint32_t* hist);
// 1, 0, or -1 when the tests that decide are even.
int SlantVerdict(int a, int b, int c);
// 1 serif, 0 sans, -1 or -2 undecided; t is the stroke thickness in 1/1024.
int SerifVerdict(FontHistograms& hist, int32_t t, int slant);

}  // namespace tvk
