// The font identification step: the last row of the word pipeline gives
// each finished word a font id. A font of the word's neighbourhood is
// taken first; otherwise the word's characters are measured into a sample
// font record and scored against every known font. Text-line processing
// re-checks each word of a line it hands out (mode 2), which accepts
// weaker evidence and always ends with a font.
#pragma once

#include "recog/font_table.h"

namespace tvk {

struct Schunk;
struct TextLine;
struct WordChunk;

// Pipeline row 8 (mode 0 or 1) and the re-check (mode 2): sets the word's
// font id and its font-done flag when it decides.
void WordFontStep(WordChunk** word, int mode);
// Runs the step in mode 2 on a word without a font or whose font no
// longer fits a fresh sample of it.
void WordFontRecheck(WordChunk* word);
bool WordFontMismatch(WordChunk* word);
void FontAssign(WordChunk* word, int id);

// The sample of a word: heights by vertical class, widths by width class
// and fixed-pitch votes from its line's pitch kind.
void FontSampleWord(const WordChunk* word, FontRec* sample, bool force, bool m2);
// The font a sample matches (0 none); n is the id a new font would take.
struct FontMatchArgs {
  int n;
  bool m2, force;
  int p, q;  // plain confident readings, their letters and digits
  int nbr, candidate;
};
int FontTabMatch(const FontRec& sample, const FontMatchArgs& args, const WordChunk* word);

// How far apart in percent a sample's height means and a font's may lie
// and still be one size. Narrow while words are recognised: a font keeps
// words of neighbouring sizes together, and with them the style evidence
// that their readings and the adaptive dictionary take from it. The
// re-check of a word as its line is handed out holds a font to one point
// size (a point is 4 % at 24 pt): at 15 %, 14/16, 16/18 and 18/20 pt
// chained into one font whose one size was wrong for many of its words.
enum FontSizeTolerance : int { kSizeNarrow = 15, kSizeRecheck = 5 };

// The comparisons of a sample a with a font b.
int FontCompareSize(const FontRec& a, const FontRec& b, FontSizeTolerance tolerance);
bool FontSizeCompatible(const FontRec& a, const FontRec& b);
int FontCompareVotes(const FontVotes& a, const FontVotes& b);
int FontComparePitch(const FontVotes& a, const FontVotes& b);
int FontCompareSerif(const FontVotes& a, const FontVotes& b, int d);
int FontCompareStroke(const FontMean& a, const FontMean& b, int q, bool m2);
// 0..1000: how complete a sample's evidence is.
int FontSampleQuality(const FontRec& sample);
// |a - b| x 100 / the smaller; 0 when either is 0 or they are equal.
int FontRelDiff(int32_t a, int32_t b);
// The font's decided styles onto the word's readings and style bytes.
void FontStyleApply(WordChunk* word, int id);

}  // namespace tvk
