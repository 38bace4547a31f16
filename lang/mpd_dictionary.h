// Adaptive glyph dictionary: glyphs of the page read with confidence are
// stored per resolution context and matched against later glyphs; page
// records become document records when a page part ends well.
#pragma once

#include <cstdint>

#include "lang/lang_services.h"
#include "records/chunk.h"

namespace tvk {

struct GridTemplate;

struct MpdAlter {
  MpdAlter* next;
  int32_t wordTag;  // 0 none, -1 conflicting tags
  uint32_t documentFlag;
  uint16_t confidence;  // 0..100
  uint16_t bestGuessConfidence;
  int32_t distanceScale;
  uint32_t mode1Confirms, mode2Confirms, extraCount, penalty;
  uint8_t attributes[2];
  char text[kGuessTextBytes];
};

struct MpdEntry {
  MpdEntry* next;
  MpdAlter* labels;
  GridTemplate* gridTemplate;
  uint32_t documentFlag;
  uint32_t lastMatch;
  uint16_t height, width, memberSizeSum, memberCount, hits, spare;
};

inline constexpr int kMpdEntryCap = 800;
inline constexpr int kMpdNewScale = 750;

// Recomputes the label's confidence from its counts.
void MpdAlterConfidence(MpdAlter* a);
// Confirms a label with a guess confidence.
void MpdAlterConfirm(MpdAlter* a, int mode, int32_t tag, int confidence);
// Attaches the guess's reading to the entry; false when memory runs out.
bool MpdAlterAttach(MpdEntry* e, Guess* g, int mode, int32_t tag);
// Penalises every label of an entry whose reading disagreed.
void MpdDemote(MpdEntry* e, int mode, int32_t distance);
// First label of the entry with the guess's attributes and text.
MpdAlter* MpdFindAlter(MpdEntry* e, int32_t distance, const Guess* g);
// Learns the chunk as a new page-level entry; null when memory runs out
// (the dictionary is left unchanged).
MpdEntry* MpdLearn(Schunk* c, Guess* g, int mode, int32_t tag);
// Entries in the dictionary over all contexts.
int MpdEntryTotal();
// Entries leaving the dictionary because memory ran out since reset.
int MpdAllocFailures();
// Test hook: after `passes` further record allocations, one fails.
void MpdFailAllocAfter(int passes);
void* MpdAlloc(size_t bytes);

}  // namespace tvk
