// Rules and underlines cut out of the components they touch: a wide
// component holding a long horizontal stroke is rebuilt from its runs, the
// long runs becoming rule pieces and the rest text pieces (kind 14), with
// the rule pixels inside a crossing character given back to it.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/span_objects.h"

namespace tvk {

// The kind code of the text pieces made by the cut.
inline constexpr int32_t kKindRuleSplitText = 14;

// Run labels of the table.
enum RuleRunLabel : int32_t {
  kRunShort = 1,
  kRunLong = 2,
  kRunAboveLong = 3,
  kRunBelowLong = 4,
  kRunIsolated = 5,
  kRunShortChain = 6,
  kRunLongChain = 7,
};

// One run of a row and its links to the rows above and below: slot indexes
// of the neighbouring row, 0 for none.
struct LabelledRun {
  int32_t start, end, firstAbove, lastAbove, firstBelow, lastBelow, label;
};
// Per row slot 0 is empty, slots 1 .. runCount hold the runs left to right
// and the last slot is the end sentinel.
struct LabelledRunRow {
  int32_t row, runCount;
  LabelledRun* runs;
};
struct LabelledRunTable {
  std::vector<LabelledRunRow> rows;
  std::vector<LabelledRun> records;
};

// Whether the component holds a band of rows with long runs spanning three
// quarters of its width (always for one no taller than thin).
bool HasLongRunBand(SpanObject* component, int32_t longRun, int32_t thin);
// The labelled table of the component's runs (runs closer than 3 merged),
// linked; empty rows when it has no runs.
void LabelledRunTableBuild(SpanObject* component, int32_t longRun, LabelledRunTable* table);
void LabelledRunTableLink(LabelledRunTable* table);
// The table ready for the split, or false when the component stays whole
// (a single-row stroke with text on it, or long vertical strokes that are
// not thin, as a frame or grid has).
bool RuleSplitTable(SpanObject* component, int32_t longRun, int32_t unit, LabelledRunTable* table);
// Runs touching a rule that continue a stroke away from it become text: a
// foot (a serif) whole while it is at most two units wider than its
// stroke, a wider run with the stroke's width.
void ResolveTouchingRuns(LabelledRunTable* table, int32_t unit);
// The components of one label, made by the source (filter as BuildSpans).
int SpanBuildFromLabel(const LabelledRunTable& table, SpanSource* source, SpanCollection* collection,
                       int32_t label, SpanFilter filter, void* filterArgument);
// Filter: pieces at least *argument rows tall are appended as kKindRuleSplitText.
int KeepTallPiece(SpanObject* piece, SpanCollection* target, void* argument);
// The rule pixels of the component inside the vertical closing of the text
// pieces go back to them (near pieces shorter than three rows, as a
// comma's tail below the rule is, the text is widened by the rule's height
// for the closing, so that a leaning mark's parts meet); text is relabelled
// into itself, pieces of three rows or more.
void RestoreCrossingStrokes(SpanSource* source, SpanObject* component, SpanVector* text, SpanVector* rules);
// The end marks of a rule (the short upright strokes closing a fill-in
// line) are taken out of the text pieces: they are the rule's, not letters.
void RuleEndMarksDrop(SpanVector* text, const SpanVector& rules);
// A rule piece becomes a horizontal ruling-line segment of the region.
void AddRuleSegment(const SpanObject& rule, int region);
// Cuts an underline of c in rows fromRow .. toRow: pieces of runs at least
// minRun long, minWidth wide and aspect times wider than tall (in inches)
// go to underlines; the text without them, closed down over their
// thickness, is labelled into text (pieces of minPieceHeight or more).
bool SplitUnderlined(SpanObject* c, int32_t fromRow, int32_t toRow, int32_t minWidth, int32_t minRun,
                     int32_t aspect, int32_t minPieceHeight, int32_t xDpi, int32_t yDpi, SpanList* text,
                     SpanList* underlines);
// The same for a word of any width on its underline: the underline runs
// across nearly all of c and reaches below baseRow, and letters are left
// above it (or one letter above the rows below baseRow); otherwise c stays
// whole (a typed underscore, a letter's bar).
bool SplitUnderlinedWord(SpanObject* c, int32_t fromRow, int32_t baseRow, int32_t toRow,
                         int32_t minPieceHeight, int32_t xDpi, int32_t yDpi, SpanList* text,
                         SpanList* underlines);
// The same for the one word of a line, whose measured base line may be the
// underline's: the word's base is the row above its lowest band of full
// rows, and the cut must leave letters.
bool SplitUnderlinedLineWord(SpanObject* c, int32_t minPieceHeight, int32_t xDpi, int32_t yDpi,
                             SpanList* text, SpanList* underlines);

}  // namespace tvk
