// The analyser object: construction, queries, the run orders and the
// output of the table groups.
#include "layout/lay_analyzer.h"

#include <algorithm>

#include "layout/lay_band.h"
#include "layout/zone_access_table.h"

namespace tvk {

// Drives the layout analysis of one page over the elements in store_, with stats_ holding the page
// measures that the passes consult. There are two run orders, RunLayout (entered through
// SetOptionsAndRun) and RunMain. Both store their options before any pass runs and share Prepare,
// which is skipped once prepared_ is set. RunLayout ends with the header, footer and list steps,
// while RunMain goes on to build bands and ends in Output, which summarises each group against its
// band column. Results are then walked with a cursor through FirstResult and NextResult.
LayAnalyzer::LayAnalyzer(int32_t pageWidth, int32_t pageHeight, ZoneAccessTable* table)
    : stats_(pageWidth, pageHeight), table_(table) {
  store_.SetTable(table);
}

LayAnalyzer::~LayAnalyzer() { store_.DeleteAll(); }

LayTextElement* LayAnalyzer::FirstResult(int& cursor) {
  cursor = 0;
  return NextResult(cursor);
}

// Falls back to the text elements while there are no results. The list is chosen anew on each
// call, so a cursor loses its meaning if the first result is added during a walk.
LayTextElement* LayAnalyzer::NextResult(int& cursor) {
  return store_.ResultCount() > 0 ? store_.Results().Next(cursor) : store_.Text().Next(cursor);
}

LayMemberElement* LayAnalyzer::FirstMemberOf(int& cursor, int32_t tableId) const {
  return store_.FirstGatheredOf(cursor, tableId);
}

LayMemberElement* LayAnalyzer::NextMemberOf(int& cursor, int32_t tableId) const {
  return store_.NextGatheredOf(cursor, tableId);
}

LayBand* LayAnalyzer::Band(int32_t index) const {
  return index >= 0 && index < BandCount() ? bands_[index].get() : nullptr;
}

// A value of 1 means undecided; the first call turns it into 2 (short) or 0 (not short), and later
// calls return that without asking the statistics again. The statistics must therefore be filled
// before the first call.
bool LayAnalyzer::IsShortPage() {
  if (shortPage_ == 1) shortPage_ = stats_.IsShort() ? 2 : 0;
  return shortPage_ == 2;
}

// Computed on the first call and kept, so text statistics gathered afterwards do not change the
// span returned here.
std::pair<int32_t, int32_t> LayAnalyzer::HeaderSpan() {
  if (!headerSpan_) headerSpan_ = std::make_unique<std::pair<int32_t, int32_t>>(stats_.HeaderSpan());
  return *headerSpan_;
}

std::pair<int32_t, int32_t> LayAnalyzer::FooterSpan() {
  if (!footerSpan_) footerSpan_ = std::make_unique<std::pair<int32_t, int32_t>>(stats_.FooterSpan());
  return *footerSpan_;
}

void LayAnalyzer::AccumulateTextSize(int32_t tableId, int32_t bold, int32_t italic, int32_t pitch,
                                     int32_t size, int32_t lines) {
  LayGroupElement* g = FindById(tableId);
  // Keeps the division below from meeting a zero or negative total.
  if (!g || g->LineCount() + lines < 1) return;
  const int32_t total = g->LineCount() + lines;
  // Average weighted by lines, rounded toward zero: 10 lines of size 12 joined by 30 of size 8
  // give (120 + 240) / 40 = 9.
  const int32_t newSize = (int32_t{g->TextSize()} * g->LineCount() + size * lines) / total;
  // The larger share of lines decides bold, italic and pitch; on a tie the group keeps its own.
  if (g->LineCount() < lines) g->SetTextStyle(bold, italic, pitch, newSize, total);
  else g->SetTextStyle(g->BoldVote(), g->ItalicVote(), g->PitchVote(), newSize, total);
}

// Options that are not among the arguments, such as kOptMergeNeighbours, keep the values they had.
void LayAnalyzer::SetOptionsAndRun(int16_t mergeHeadersFooters, int16_t clearHeadersFooters,
                                   int16_t groupHeadersFooters, int16_t listPass, int16_t frameMerge,
                                   int16_t keepKind8Apart) {
  options_[kOptMergeHeadersFooters] = mergeHeadersFooters;
  options_[kOptClearHeadersFooters] = clearHeadersFooters;
  options_[kOptGroupHeadersFooters] = groupHeadersFooters;
  options_[kOptListPass] = listPass;
  options_[kOptFrameMerge] = frameMerge;
  options_[kOptKeepKind8Apart] = keepKind8Apart;
  RunLayout();
}

// The statistics come first because IsShortPage fixes its answer from them.
void LayAnalyzer::Prepare() {
  Note("Prepare");
  ComputePageStats();
  MarkWideElements();
  RuleFramePass();
  AreaTextPass();
  if (!IsShortPage()) MarkRightMarginText();
  prepared_ = true;
}

void LayAnalyzer::LatePrelude() {
  MarkSandwiched();
  BuildNeighbourSets();
  MarkSideNeighbours();
  AreaPass();
}

void LayAnalyzer::LatePasses() {
  LatePrelude();
  if (!IsShortPage()) {
    MarkHeaders();
    MarkFooters();
    AlignHeadersFooters();
  }
  // Built a second time, after the header and footer passes and ahead of the net scores.
  BuildNeighbourSets();
  NetScorePass();
  CompositeFinishPass();
  MarkGridTables();
  StatsFromText();
}

void LayAnalyzer::RunLayout() {
  if (!prepared_) Prepare();
  LatePasses();
  FinishMargins();
}

// Clearing wins over grouping when both options are set; merging is independent of them and runs
// before either.
void LayAnalyzer::FinishMargins() {
  if (options_[kOptMergeHeadersFooters]) MergeHeadersFooters();
  if (options_[kOptClearHeadersFooters]) {
    ClearHeadersFooters();
  } else if (options_[kOptGroupHeadersFooters]) {
    AlignHeadersFooters();
    GroupHeadersFooters();
  }
  if (options_[kOptListPass]) ListPass();
}

void LayAnalyzer::RunMain(int16_t mergeNeighbours, int16_t frameMerge, int16_t clearHeadersFooters,
                          int16_t groupFramesArg, int16_t groupFramesIfWanted, int16_t skipOverlapTest,
                          int16_t keepKind8Apart) {
  options_[kOptMergeNeighbours] = mergeNeighbours;
  options_[kOptFrameMerge] = frameMerge;
  options_[kOptClearHeadersFooters] = clearHeadersFooters;
  options_[kOptSkipOverlapTest] = skipOverlapTest;
  options_[kOptKeepKind8Apart] = keepKind8Apart;
  if (!prepared_) Prepare();
  // A nonzero groupFramesArg forces the grouping and is passed on as its argument; otherwise
  // groupFramesIfWanted leaves the decision to FrameGroupingWanted.
  if (groupFramesArg) GroupFrames(groupFramesArg);
  else if (groupFramesIfWanted) GroupFramesIfWanted(0);
  if (options_[kOptClearHeadersFooters]) ClearHeadersFooters();
  CacheAreaExtents();
  AreaPass();
  BuildBandBoundaries();
  MergeNeighbourPass();
  BuildBands();
  WidenAreasToColumns();
  AppendResultTail();
  Output();
}

void LayAnalyzer::GroupFramesIfWanted(int16_t arg) {
  if (FrameGroupingWanted()) GroupFrames(arg);
}

void LayAnalyzer::ComputePageStats() {
  StatsFromAreas();
  StatsFromText();
}

void LayAnalyzer::ResizeWorkArray() {
  // A negative width would turn into a huge size_t. Each call also zeroes the array, so its
  // contents do not outlive a new round of statistics.
  const int32_t width = std::max(stats_.ContentWidth(), 0);
  workArray_.assign(static_cast<size_t>(width), 0);
}

void LayAnalyzer::StatsFromAreas() {
  stats_.ResetAreas();
  for (int i = 0; i < store_.AreaCount(); ++i) stats_.AddArea(*store_.Areas().At(i));
  ResizeWorkArray();
}

void LayAnalyzer::StatsFromText() {
  stats_.ResetText();
  for (int i = 0; i < store_.TextCount(); ++i) stats_.AddText(*store_.Text().At(i));
  ResizeWorkArray();
}

void LayAnalyzer::Output() {
  Note("Output");
  for (int i = 0; i < store_.Groups().Count(); ++i) {
    LayGroupElement* g = store_.Groups().At(i);
    // Without a band column the bounds stay relative to the group's own
    // first column (the summary takes the smaller of the two).
    int32_t origin = kLayUnset;
    if (const LayBand* band = Band(g->BandIndex()); band && band->ColumnCount() > 0) {
      // The clamp needs at least one column, hence the test above. Columns() is indexed with two
      // entries a column: with 3 columns, a column index of 5 becomes 2 and reads entry 4.
      const int32_t c = std::clamp(g->ColumnIndex(), 0, band->ColumnCount() - 1);
      origin = band->Columns()[2 * c];
    }
    g->Summarize(&store_, origin);
  }
}

void LayAnalyzer::RecheckEdgeElements() {
  // Fills the statistics without setting prepared_, so a later run still goes through the whole of
  // Prepare.
  if (!prepared_) ComputePageStats();
  const int32_t w = PageWidth(), h = PageHeight();
  // The side margin is an eighth of the width, capped at 100: 80 on a page 640 wide, 100 on one
  // 2480 wide.
  const int32_t marginX = std::min(w / 8, 100), marginY = std::min(h / 12, 127);
  const int32_t plainTop = stats_.PlainMinTop();
  for (int cursor = 0; LayTextElement* e = store_.Text().Next(cursor);) {
    const int64_t area = int64_t{e->Width()} * e->Height();
    bool recheck =
        (area <= 50000 && (e->Width() <= 150 || e->Height() <= 70)) || e->Width() <= 45 || e->Height() <= 45;
    // Adds narrow, tall elements at the page sides that the area limit above leaves out, such as
    // one of 80 x 700 (56000) touching the left margin.
    recheck = recheck || (e->Width() <= 100 && (e->Left() <= marginX || w - e->Right() <= marginX));
    recheck = recheck || (area <= 50000 && e->Height() <= 70 &&
                          (e->Top() - plainTop < marginY || h - e->Bottom() < marginY));
    // After a true return the same position is read again; otherwise an element that has moved
    // into it would be skipped.
    if (recheck && store_.RecheckZone(e->Id(), e, w)) --cursor;
  }
}

}  // namespace tvk
