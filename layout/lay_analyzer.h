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
  int32_t ColumnScore();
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

 private:
  void Note(const char* pass) const {
    if (trace_) trace_->push_back(pass);
  }
  void ResizeWorkArray();
  void LatePasses();
  void LatePrelude();

  // Preparation passes.
  void MarkWideElements();
  void RuleFramePass();
  void AreaTextPass();
  void MarkRightMarginText();
  bool IsRightMarginText(const LayTextElement& e) const;
  // Neighbour, area, header and footer, caption, frame and list passes.
  void MarkSandwiched();
  void BuildNeighbourSets();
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
  void WidenAreasToColumns();
  void AppendResultTail();

  LayElementStore store_;
  LayPageStats stats_;
  std::vector<std::unique_ptr<LayBand>> bands_;
  std::unique_ptr<std::pair<int32_t, int32_t>> headerSpan_, footerSpan_;
  int16_t options_[kLayOptionCount] = {1, 1, 1, 0, 1, 0, 0, 1};
  int32_t shortPage_ = 1;  // 1 not yet known, 2 short, 0 not short
  ZoneAccessTable* table_;
  std::vector<int16_t> workArray_;
  bool prepared_ = false;
  bool tablePass_ = true;
  std::vector<const char*>* trace_ = nullptr;
};

}  // namespace tvk
