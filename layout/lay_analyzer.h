// The page-layout analyser: one object per analysis of one page. It owns
// the page's elements (its store), the page statistics and the bands,
// carries eight run options, and runs the passes in fixed orders. The
// bridge creates, loads and runs it and writes the results back; lengths
// in 0.1 mm.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "layout/lay_element_store.h"
#include "layout/lay_page_stats.h"

namespace tvk {

struct ZoneAccessTable;
class LayBand;
class LayBandColumn;
class LayColumnSet;

// A horizontal overlap of two elements: its first and last x and length.
struct LayOverlap {
  int32_t start = 0, end = 0, length = 0;
};

// The overlap two elements need to be neighbours (t1, on extents t1e) and
// what must stay visible through the gap between them (t2, t2e).
struct LayThresholds {
  int32_t t1 = 0, t2 = 0, t1e = 0, t2e = 0;
};

// What may stand in the gap of a neighbour test.
struct LayObstacles {
  bool text = false, allText = false, areas = false, freeRules = false, boxRules = false;
  const LayList<int32_t>* list = nullptr;  // plain elements counted when text is off
};

// Per band while its boundaries are found: the wide elements that start
// and end a column there, and whether a table zone lies in it.
struct LayBandCounts {
  int32_t heads = 0, tails = 0;
  bool table = false;
};

// The most plain text elements the neighbour sets and the constrained
// order are worked out for; a page with more keeps empty neighbour sets and
// orders by left edges.
inline constexpr int kLayNeighbourLimit = 200;

// One edge column of a band against its neighbour, the far edge column
// and the means of the others: widths, line counts and the styled flag.
struct LayEdgeColumn {
  int32_t w, wNext, wOther, wMean, l, lNext, lMean;
  bool styled;
};

// The weighted median of (value, weight) pairs: the first value at which
// the running weight reaches half the total; of two, the heavier (the
// second on a tie); 0 for none.
float LayWeightedMedian(std::vector<std::pair<float, int32_t>> values);

// The run options, by number.
enum LayOption : int {
  kOptMergeNeighbours = 0,
  kOptListPass = 1,
  kOptFrameMerge = 2,
  kOptKeepKind8Apart = 3,
  kOptGroupHeadersFooters = 4,
  kOptMergeHeadersFooters = 5,
  kOptClearHeadersFooters = 6,
  kOptSkipOverlapTest = 7,
  kLayOptionCount = 8,
};

class LayAnalyzer {
 public:
  LayAnalyzer(int32_t pageWidth, int32_t pageHeight, ZoneAccessTable* table);
  ~LayAnalyzer();
  LayAnalyzer(const LayAnalyzer&) = delete;
  LayAnalyzer& operator=(const LayAnalyzer&) = delete;

  LayElementStore& Store() { return store_; }
  LayPageStats& Stats() { return stats_; }
  ZoneAccessTable* Table() const { return table_; }
  int32_t PageWidth() const { return stats_.PageWidth(); }
  int32_t PageHeight() const { return stats_.PageHeight(); }

  void AddArea(LayAreaElement* a) { store_.AddArea(a); }
  void AddText(LayTextElement* t) { store_.AddText(t); }
  void AddGroup(LayGroupElement* g) { store_.AddGroup(g); }
  void AddHRule(LayHRule* r) { store_.AddHRule(r); }
  void AddVRule(LayVRule* r) { store_.AddVRule(r); }
  void AddMember(LayMemberElement* m) { store_.AddMember(m); }

  bool IsNewGroup(int32_t tableId) const { return store_.IsNewGroup(tableId); }
  LayGroupElement* FindById(int32_t id) const { return store_.FindGroup(id); }
  bool HasId(int32_t id) const { return FindById(id) != nullptr; }
  // The results when there are any, else the text elements.
  LayTextElement* FirstResult(int& cursor);
  LayTextElement* NextResult(int& cursor);
  LayTextElement* NextChained(const LayTextElement* e) const { return store_.NextChained(e); }
  LayMemberElement* FirstMemberOf(int& cursor, int32_t tableId) const;
  LayMemberElement* NextMemberOf(int& cursor, int32_t tableId) const;
  LayBand* Band(int32_t index) const;
  int32_t BandCount() const { return static_cast<int32_t>(bands_.size()); }
  // Whether the page's text spans less than 85 mm; decided once.
  bool IsShortPage();
  int32_t SpanCount() const { return stats_.SpanCount(); }
  std::pair<int32_t, int32_t> HeaderSpan();
  std::pair<int32_t, int32_t> FooterSpan();
  int32_t MeanTextSize() { return stats_.MeanSize(); }
  void AccumulateTextSize(int32_t tableId, int32_t bold, int32_t italic, int32_t pitch, int32_t size,
                          int32_t lines);

  int16_t Option(int k) const { return options_[k]; }
  bool TablePass() const { return tablePass_; }
  void SetTablePassFlag(bool flag) { tablePass_ = flag; }
  bool Prepared() const { return prepared_; }

  // Run orders.
  void SetOptionsAndRun(int16_t mergeHeadersFooters, int16_t clearHeadersFooters, int16_t groupHeadersFooters,
                        int16_t listPass, int16_t frameMerge, int16_t keepKind8Apart);
  void RunMain(int16_t mergeNeighbours, int16_t frameMerge, int16_t clearHeadersFooters,
               int16_t groupFramesArg, int16_t groupFramesIfWanted, int16_t skipOverlapTest,
               int16_t keepKind8Apart);
  void RunColumns(int16_t mergeNeighbours, int16_t frameMerge, int16_t clearHeadersFooters,
                  int16_t groupFramesArg, int16_t groupFramesIfWanted, int16_t skipOverlapTest,
                  int16_t keepKind8Apart);
  // The page's column-structure score: overlapping column pairs plus
  // conflicts within columns, each through its out value when given.
  int32_t ColumnScore(int32_t* pairsOut, int32_t* conflictsOut);
  void ColumnPass();
  void RunLayout();
  void Prepare();
  void GroupFramesIfWanted(int16_t arg);
  void ComputePageStats();
  void StatsFromAreas();
  void StatsFromText();
  void Output();
  void RecheckEdgeElements();

  // The passes run, by name, in order, when a trace is given (null: none).
  void SetPassTrace(std::vector<const char*>* trace) { trace_ = trace; }

  // Neighbour tests.
  bool IsBelow(const LayElement& a, const LayElement& b) const;
  LayOverlap HorizontalOverlap(const LayElement& a, const LayElement& b, bool useExtents) const;
  LayThresholds OverlapThresholds(const LayElement& a, const LayElement& b, bool useExtents) const;
  bool NeighbourTest(const LayElement& a, const LayElement& b, bool useExtents,
                     const LayObstacles& obstacles);
  bool Adjacent(const LayElement& a, const LayElement& b, bool useExtents);
  void BuildNeighbourSets();
  // Merging and ordering.
  bool MergeElements(LayTextElement* a, LayTextElement* b);
  bool GapCoveredByArea(const LayTextElement& a, const LayTextElement& b) const;
  void SortByTop(LayList<int32_t>& ids) const;
  void SortByLeft(LayList<int32_t>& ids) const;
  void SortByReadingKey(LayList<int32_t>& ids) const;
  void SortLeftConstrained(LayList<int32_t>& ids) const;
  bool Precedes(const LayElement& y, const LayElement& x) const;
  bool Encloses(const LayElement& x, const LayElement& y) const;
  void CollectKind(LayList<int32_t>& ids, int32_t k1, int32_t k2);
  bool ZoneMergeList(const LayList<int32_t>& ids);
  // Band boundaries: the band count they give and the tolerance used.
  int32_t BandTolerance() const;
  int32_t BandBoundaryCount() const { return bandCount_; }
  bool HOverlapEnough(const LayElement& x, const LayElement& y, bool useExtents) const;
  bool HasNeighbourBelow(const LayTextElement& e);
  bool HasNeighbourAbove(const LayTextElement& e);
  // Geometry of a picture and a text element (captions and boxed text).
  static bool BoxesTouch(const LayElement& x, const LayElement& y);
  static int32_t SideGap(const LayElement& a, const LayElement& t, bool far);
  static int32_t GapDistance(const LayElement& a, const LayElement& t);
  static int32_t FarDistance(const LayElement& a, const LayElement& t);
  static int32_t CentreOffsetPercent(const LayElement& x, const LayElement& y);
  static int32_t IntersectPercent(const LayElement& a, const LayElement& t);
  static int32_t SpanAcross(const LayElement& a, const LayElement& t);
  static int32_t AspectPercent(const LayElement& a, const LayElement& t);
  static int32_t EdgeMisalign(const LayElement& a, const LayElement& t);
  static int32_t OutsidePercent(const LayElement& x, const LayElement& t);

 private:
  void Note(const char* pass) const {
    if (trace_) trace_->push_back(pass);
  }
  void ResizeWorkArray();
  void EnsureColumnBuffer();
  void ClearCells(int32_t from, int32_t to, int32_t s, int32_t end);
  int32_t ZeroCells(int32_t from, int32_t to) const;
  bool TextObstacleBetween(const LayTextElement& x, const LayElement& a, const LayElement& b) const;
  void ClearTextObstacle(const LayTextElement& x, const LayElement& a, const LayElement& b, bool useExtents,
                         int32_t s, int32_t end);
  void ClearTextObstacles(const LayElement& a, const LayElement& b, bool useExtents, const LayObstacles& ob,
                          int32_t s, int32_t end);
  void ClearAreaObstacles(const LayElement& a, const LayElement& b, int32_t s, int32_t end);
  void ClearRuleObstacles(const LayElement& a, const LayElement& b, const LayObstacles& ob, int32_t s,
                          int32_t end);
  template <typename Key>
  void SortIds(LayList<int32_t>& ids, Key key) const;
  // Headers and footers.
  bool IsSpeck(const LayTextElement& t);
  bool StandsApart(const LayTextElement& t, bool header) const;
  bool IsHeaderCandidate(const LayTextElement& t, int32_t limit);
  bool IsFooterCandidate(const LayTextElement& t, int32_t limit);
  void MarkMarginKind(int32_t kind, int32_t limitPercent);
  void CheckMarked(int32_t kind);
  int32_t PageEdge(int32_t kind) const;
  int32_t FooterEdge() const;
  void GroupKindAlign(int32_t kind, int32_t alignment);
  void MergeRuns(int32_t kind);
  // Band boundaries.
  void InsertInterval(int32_t s, int32_t e, std::vector<std::pair<int32_t, int32_t>>& intervals) const;
  bool IsIsolatedLine(const LayTextElement& t) const;
  void SplitIsolatedLines(std::vector<std::pair<int32_t, int32_t>>& intervals) const;
  std::vector<int32_t> BuildIntervals();
  void CountBandEnds(std::vector<LayBandCounts>& bands) const;
  void AssignBands(const std::vector<int32_t>& ends, std::vector<LayBandCounts>& bands);
  std::vector<LayTextElement*> BandEnds(int32_t band, bool heads) const;
  bool RuleBetweenBands(int32_t i) const;
  bool OneTailUnderHeads(int32_t i) const;
  bool PairedColumnsContinue(const std::vector<LayTextElement*>& u, const std::vector<LayTextElement*>& d);
  bool ColumnsContinue(int32_t i);
  void JoinBands(int32_t i, std::vector<LayBandCounts>& bands);
  void MergeBands(std::vector<LayBandCounts>& bands);
  // Reading order.
  void BandTops(LayList<int32_t>& ids) const;
  void NeighbourWalk(LayList<int32_t>& ids);
  void MarkBandStarts(const LayList<int32_t>& ids);
  void BandWalk(LayList<int32_t>& ids);
  void AppendBand(int32_t band);
  void AppendIfAbsent(int32_t id);
  void FollowDown(LayTextElement* e, bool noAppend);
  bool ShouldMergeDown(const LayTextElement& e, const LayTextElement& d, const LayList<int32_t>& below);
  bool TwoBelow(const LayTextElement& e, const LayTextElement& d, const LayList<int32_t>& below);
  bool ChainReaches(const LayTextElement& x, const LayTextElement& target) const;
  bool MergeBlocked(const LayTextElement& e, const LayTextElement& d) const;
  void AppendKind(int32_t k1, int32_t k2);
  std::vector<std::vector<LayTextElement*>> InBlocks(int32_t k1, int32_t k2) const;
  size_t FlowPlace(const LayTextElement& t, const std::vector<LayTextElement*>& seq,
                   const std::vector<bool>& placed) const;
  void PlaceInFlow(int32_t k1, int32_t k2);
  void LatePasses();
  // The header and footer steps and the list pass the options ask for.
  void FinishMargins();
  void LatePrelude();

  // Preparation passes.
  void MarkWideElements();
  void RuleFramePass();
  void AreaTextPass();
  void MarkRightMarginText();
  bool IsRightMarginText(const LayTextElement& e) const;
  // Extents and ruled boxes.
  bool AreaIsModerate(const LayAreaElement& a) const;
  void NarrowXExtent(const LayElement& e, const LayElement& o, int32_t gap, int32_t lo, int32_t hi,
                     int32_t& xs, int32_t& xe) const;
  void NarrowYExtent(const LayElement& e, const LayElement& o, int32_t gap, int32_t lo, int32_t hi,
                     int32_t& ys, int32_t& ye) const;
  void ComputeXExtent(LayElement& e, int32_t m);
  void ComputeYExtent(LayElement& e, int32_t m);
  void MakeFrame(int32_t top, int32_t bottom, int32_t left, int32_t right, LayRuleBase* t, LayRuleBase* b,
                 LayRuleBase* l, LayRuleBase* r);
  bool FindClosedFrame(const LayElement& e, LayRuleBase* top);
  void FramesFromRules();
  void FramesFromRulePairs();
  void MarkRulesInBoxes();
  void FillClosedBoxes();
  void MarkRulesInPictures();
  // Picture areas.
  bool AreasAligned(const LayAreaElement& a, const LayAreaElement& b) const;
  bool AreasClose(const LayAreaElement& a, const LayAreaElement& b) const;
  bool AreaGapClear(const LayAreaElement& a, const LayAreaElement& b) const;
  bool AreasRelated(int32_t idA, int32_t idB) const;
  bool IsCaptionOf(const LayAreaElement& x, const LayTextElement& t);
  bool CaptionsUnderBoth(const LayAreaElement& a, const LayAreaElement& b);
  void GrowAreasTogether(const LayAreaElement& a, const LayAreaElement& b);
  void MergeFramedAreas();
  void ExtendCaptionsLeft();
  // Caption scoring and grouping.
  enum class LaySide { kBelow, kAbove, kBeside };
  static LaySide RelativePosition(const LayElement& a, const LayElement& t);
  void ScoreArea(const LayAreaElement& a, bool enabled, float* features);
  bool NetCandidateTest(const LayAreaElement& a, LayTextElement& t, bool enabled, int32_t areaSize,
                        float* features);
  void CaptionFeatures(const LayAreaElement& a, const LayTextElement& t, int32_t areaSize, float* features,
                       int32_t textSize, int32_t gap, int32_t farGap);
  static void AddRatio(float* features, int64_t numerator, int64_t denominator, int& index);
  bool OverlapAtLeast60(const LayList<int32_t>& ids) const;
  void MergeCaptionList(LayList<int32_t>& ids);
  // Boxed text, footnotes and frame grouping.
  bool SideBySide(const LayTextElement& x, const LayTextElement& y) const;
  bool HasSideBySide(const LayList<int32_t>& ids) const;
  bool MergeFrameText(LayList<int32_t>& ids);
  void BoxedTextPass();
  std::vector<std::vector<LayTextElement*>> CellRows() const;
  void MarkGridTables();
  bool TextBetweenRows(const LayTextElement& above, const LayTextElement& below) const;
  // More elements of a kind than the neighbour limit: the passes that pair
  // elements with one another leave the page as it is.
  bool Crowded() const {
    return store_.TextCount() > kLayNeighbourLimit || store_.AreaCount() > kLayNeighbourLimit ||
           store_.HRuleCount() + store_.VRuleCount() > kLayNeighbourLimit;
  }
  void FootnoteRulePass();
  int32_t WideTextExtent() const;
  bool OverlapsShrunkBox(int32_t id, const LayList<int32_t>& g, const LayList<int32_t>& m,
                         const LayList<int32_t>& k) const;
  // Neighbour, area, header and footer, caption, frame and list passes.
  void MarkSandwiched();
  void MarkSideNeighbours();
  void AreaPass();
  void CacheAreaExtents();
  void MarkHeaders();
  void MarkFooters();
  void AlignHeadersFooters();
  void NetScorePass();
  void CompositeFinishPass();
  void MergeHeadersFooters();
  void ClearHeadersFooters();
  void GroupHeadersFooters();
  void ListPass();
  void GroupFrames(int16_t arg);
  bool FrameGroupingWanted();
  // Bands and reading order.
  void BuildBandBoundaries();
  void MergeNeighbourPass();
  void BuildBands();
  void SummarizeBands();
  bool TableGroupPass();
  // Table and spanning text in bands.
  bool MarkColumn(int32_t band, int32_t column);
  bool StraddlesColumns(const LayTextElement& e) const;
  bool SpansColumns(const LayTextElement& e);
  bool ColumnContext(const LayTextElement& t, bool checkLastLine, bool checkGap);
  bool SpanningHeadings();
  bool SpanningBlocks();
  void MergeSpanning();
  bool ColumnFills(const LayBand& band, int32_t k) const;
  bool EdgeColumnTest(const LayBand& band, int32_t k, const LayEdgeColumn& c) const;
  bool OddWidthColumns(const LayBand& band, int32_t b);
  bool EdgeColumns(const LayBand& band, int32_t b);
  bool MarginTables(const LayBand& band, int32_t b);
  bool BandTables();
  bool MostlyTables();
  void WidenAreasToColumns();
  void AppendResultTail();
  // The column pass.
  void MarkEdgeElements();
  std::vector<LayTextElement*> BandElements(int32_t band);
  int32_t SeedCandidates(int32_t band, int32_t minLines, size_t room,
                         std::vector<std::unique_ptr<LayColumnSet>>& candidates);
  std::unique_ptr<LayColumnSet> BandColumnSet(int32_t band,
                                              const std::vector<std::unique_ptr<LayBandColumn>>& grid,
                                              LayBandColumn& collector);

  LayElementStore store_;
  LayPageStats stats_;
  std::vector<std::unique_ptr<LayBand>> bands_;
  std::unique_ptr<std::pair<int32_t, int32_t>> headerSpan_, footerSpan_;
  int16_t options_[kLayOptionCount] = {1, 1, 1, 0, 1, 0, 0, 1};
  int32_t shortPage_ = 1;  // 1 not yet known, 2 short, 0 not short
  ZoneAccessTable* table_;
  std::vector<int16_t> workArray_;  // the column buffer
  int32_t columnBufferLength_ = 0;
  int32_t bandTolerance_ = 28;
  int32_t bandCount_ = 0;
  struct {
    std::vector<int32_t> tops, bottoms;
  } marginEdges_;  // while headers and footers are marked
  bool prepared_ = false;
  bool tablePass_ = true;
  std::vector<const char*>* trace_ = nullptr;
};

}  // namespace tvk
