// The gap finder: cuts one region into text-line blocks along the row
// axis. Every component, moved by its deskew shift, adds its width to the
// rows it covers; text lines are the bands where this row profile stands
// above a threshold. Bands become blocks, components are assigned to the
// band that covers them, stacked bands are searched again, blocks are
// measured as lines, small blocks merged into their neighbours, and the
// specks, rule pieces and straddling components placed last.
//
// All rows of the finder are sheared rows: a component spans Top() + shift
// to Bottom() + shift.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "blocks/block_set.h"

namespace tvk {

// Whether [lo1, hi1] covers at least 70% of [lo2, hi2].
bool Overlap70(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2);
// Rows common to two inclusive intervals, 0 when they do not meet.
int32_t OverlapLength(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2);

// Valley and slope walks over a profile; each returns an index.
int32_t ValleyBack(const int32_t* p, int32_t lo, int32_t limit, int32_t from, int32_t half);
int32_t ValleyForward(const int32_t* p, int32_t hi, int32_t from, int32_t limit, int32_t half);
int32_t SlopeBack(const int32_t* p, int32_t lo, int32_t from, int32_t tolerance);
int32_t SlopeForward(const int32_t* p, int32_t hi, int32_t from, int32_t tolerance);

// Maximal stretches of positive profile entries (at most 20; count -1 when
// more were found).
struct ProfileRunTable {
  struct Entry {
    int32_t flag, start, end, sum;
  };
  int32_t count = 0;
  Entry runs[20];
};
void ProfileRunsSplit(ProfileRunTable* table, const int32_t* p, int32_t lo, int32_t hi);
int32_t ProfileRunsFirstAbove(const ProfileRunTable& table, double fraction);
int32_t ProfileRunsLastAbove(const ProfileRunTable& table, double fraction);
int32_t ProfileArgMaxFirst(const int32_t* p, int32_t lo, int32_t hi);
int32_t ProfileArgMaxLast(const int32_t* p, int32_t lo, int32_t hi);

class GapFinder {
 public:
  GapFinder(const BlockDecompParams& params, double skewAngle, int region, SpanCollection* components,
            SpanSource* source, BlockSet* blockSet);
  ~GapFinder();
  GapFinder(const GapFinder&) = delete;
  GapFinder& operator=(const GapFinder&) = delete;

  // Every component goes to pending; a wide one holding a long horizontal
  // stroke first loses its rule pieces (to the rule parts and the page's
  // ruling-line segments). The component vector is emptied.
  void AnalyzeRuns();
  void SetSkew(float tan, int32_t offset, int32_t shearedTop, int32_t shearedBottom);
  // A zeroed profile for blocks that the strip analyser made.
  void InitProfile(const SpanRect& analyserBounds);
  // 1 when blocks were made and processed, 0 when no band was found.
  int FindBlocks();
  // Places the tall components still pending, cutting those that straddle
  // two lines.
  void MergeBlocks();
  // Cuts the underlines off very wide flat components of every line and
  // off the words and single letters standing on one: the underline pieces
  // go to the block's secondary list and to the page's rule segments.
  void BlockPass();
  // Groups, word starts and segment marks of every line (word_starts.h);
  // the mode is not used.
  void PostProcess(int mode);

  SpanList* Pending() { return &pending_; }
  uint8_t separatedRegion = 0;

 private:
  struct GapProfile {
    SpanList* list;
    BlockSet* target;
    int32_t top, end, mean, minGap, minHeight;
  };
  using BlockIt = BlockSet::Blocks::iterator;

  int32_t A(const SpanRef& c) const { return c->box.Top() + c->shift; }
  int32_t B(const SpanRef& c) const { return c->box.Bottom() + c->shift; }
  void PrepareProfile(GapProfile* g);
  bool FillProfile(GapProfile* g);
  void FindBands(GapProfile* g, int32_t threshold, bool appendAtEnd);
  void RefineBands(GapProfile* g);
  void AddBlock(BlockSet* set, bool appendAtEnd, int32_t start, int32_t end);
  void AssignComponents(GapProfile* g);
  // Every component of the list at least minHeight tall goes to the first
  // block whose window covers 70% of it; then the blocks are sorted.
  void OfferToBlocks(SpanList* list, BlockSet::Blocks* blocks);
  void SplitStackedBlocks(GapProfile* g);
  bool BuildSubBlocks(GapProfile* g, Block* b, BlockSet* sub);
  void MeasureBlocks();
  void ProfileBlock(Block* b);
  void AlignNeighbourBlocks();
  void MergeSmallBlocks();
  bool BlockIsScattered(const Block* b, int32_t gapLimit) const;
  int LeftoverVote(const Block* cur, const Block* prev, const Block* next) const;
  int NearnessVote(const Block* cur, const Block* prev, const Block* next) const;
  int ComponentNearnessVote(const SpanRef& c, const Block* prev, const Block* next) const;
  void MergeBlockInto(Block* cur, Block* into, bool intoNext);
  void ReassignPending();
  void PlaceSpecks();
  void AssignSpecks();
  void MarkSpeckRules(Block* b, int32_t size);
  void TrimRowBand(int32_t* s, int32_t* e, int32_t lo, int32_t hi) const;
  void MarkSpecksInBand(Block* b, int32_t s, int32_t e);
  bool SpecksCrowded(const Block* b, int32_t n) const;
  void PromoteSpecks(Block* b, int32_t size);
  void DemoteTinyComponents(Block* b);
  void AssignRuleParts();
  void SplitUnderlinedWords(Block* b);
  bool ClassifyStraddler(const SpanRef& c, Block* blk, Block* nb, bool* placed);
  Block* BlockForComponent(SpanList::Items::iterator c, bool* taken);
  Block* PlaceStraddler(SpanList::Items::iterator c, Block* blk, Block* nb, int32_t overlapBlk,
                        int32_t overlapNb, bool* taken);
  int32_t& P(int32_t i) {
    return profile_[static_cast<size_t>(std::clamp<int32_t>(i, 0, ProfileSize() - 1))];
  }
  int32_t ProfileSize() const { return static_cast<int32_t>(profile_.size()); }

  int region_;
  SpanCollection* components_;
  SpanList pending_, ruleParts_;
  BlockSet* blockSet_;
  SpanRect bounds_;
  double skewAngle_;
  SpanSource* source_;
  int32_t xDpi_, yDpi_, dpi25_, speckSize_, minHeight_, maxHeight_;
  int32_t profileLength_ = 0;
  std::vector<int32_t> profile_, bottoms_, heights_;
  uint8_t skewApplied_ = 0;
  float tan_ = 0;
  int32_t offset_ = 0, shearedTop_ = 0, shearedBottom_ = 0;
};

}  // namespace tvk
