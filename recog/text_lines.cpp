// The page word source. Each zone keeps its assembled lines in a doubly
// linked list under kRpZoneLines, by middle row. PageNextWord
// walks the current line word by word, reports -3 after its last word and
// frees it on the next call; LineTakeNext finds the first zone of kRegionOrderedA
// whose first line is ready, pulling and placing finished words until one
// is.
#include "recog/text_lines.h"

#include <algorithm>
#include <cstdint>

#include "core/errors.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/font_identify.h"
#include "recog/line_assembly.h"
#include "recog/line_confidence.h"
#include "recog/line_segments.h"
#include "recog/ref_estimates.h"
#include "recog/word_pipeline.h"
#include "recog/word_steps.h"
#include "recog/words.h"
#include "recog/zone_pending.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"

namespace tvk {

namespace {

struct SourceState {
  TextLine* line = nullptr;
  WordChunk* word = nullptr;
  int zone = 0;
  int lastStatus = 0;
  bool hasPending = false;
  int pending = 0;
  bool ending = false;  // the stream ended: empty zones are reported, then -6
  int near = 90;
  int tall = 150;
} g;

// Calls fn(zone) for the zones of kRegionOrderedA in order until it answers
// true; the list's iterator is left as it was.
template <class Fn>
int ForEachRegionOf(int list, Fn fn) {
  RegionIterState saved;
  RegionIterSave(&saved);
  RegionIterReset(list);
  int found = 0;
  for (int z; !found && (z = RegionIterNext(list)) > 0;)
    if (fn(z)) found = z;
  RegionIterRestore(&saved);
  return found;
}

template <class Fn>
int ForEachZone(Fn fn) {
  return ForEachRegionOf(kRegionOrderedA, fn);
}

// Frees the region's assembled lines with their words.
bool ZoneLinesFree(int zone) {
  while (TextLine* line = ZoneFirstLine(zone)) {
    ZoneFirstLineSet(zone, line->next);
    LineFreeWithWords(line);
  }
  return false;
}

int OutlineBottom(int zone) {
  PointList outline{};
  if (RegionPropsGet(zone, 0, nullptr, &outline) < 0) return 0;
  return outline.box.bottom;
}

// The chunk of the word's split point, null when none (or nothing follows).
Schunk* WordSplitPoint(const WordChunk* w) {
  for (Schunk* c = w->chunks; c; c = c->next) {
    const Guess* best = c->firstGuess;
    if (!best || !(best->kind & kGuessKindSplitPoint)) continue;
    if (!(best->sources & kSourceSplitter)) {
      RaiseError(kSevFatal, kErrWordRecord);
      return nullptr;
    }
    return c->next ? c : nullptr;
  }
  return nullptr;
}

Box ChunksBox(const Schunk* c) {
  Box box = kEmptyBox;
  for (; c; c = c->next) BoxUnion(&box, c->box);
  return box;
}

// The part of the word up to the split chunk as a new word; the word keeps
// the rest. Null when memory fails.
WordChunk* WordCutAtSplit(WordChunk* w, Schunk* split) {
  WordChunk* part = WordNew();
  if (!part) return nullptr;
  *part = *w;
  part->bufferNext = part->bufferPrevious = nullptr;
  part->fragments = nullptr;
  part->chunks = w->chunks;
  w->chunks = split->next;
  split->next = nullptr;
  part->box = ChunksBox(part->chunks);
  w->box = ChunksBox(w->chunks);
  return part;
}

}  // namespace

int LineCreatePool() {
  LineSegPoolCreate();
  return 0;
}

void LineSetThresholds() {
  const RecogLimits& lim = RecogLimitsGet();
  g.near = lim.xResolution * 3 / 10;
  g.tall = lim.yResolution / 2;
}
int LineNearLimit() { return g.near; }
int LineTallLimit() { return g.tall; }

void LineReset() {
  const int near = g.near, tall = g.tall;
  g = SourceState{};
  g.near = near;
  g.tall = tall;
}

void LineFreeRecord(TextLine* line) {
  if (!line) return;
  EstimateFree(static_cast<Estimate*>(line->estimate));
  line->estimate = nullptr;
  line->firstWord = line->lastWord = nullptr;
  LineFree(line);
}

void LineFreeWithWords(TextLine* line) {
  if (!line) return;
  EstimateFree(static_cast<Estimate*>(line->estimate));
  line->estimate = nullptr;
  LineFree(line);
}

void LinesFreeAllZones() { ForEachZone(ZoneLinesFree); }

void LineFreeAll() {
  ForEachRegionOf(kRegionAll, ZoneLinesFree);
  if (g.line) {
    for (WordChunk* w = g.word; w;) {
      WordChunk* next = w->next;
      WordFree(w);
      w = next;
    }
    LineFreeRecord(g.line);
  }
  SetAsideFree();
  LineReset();
}

TextLine* ZoneFirstLine(int zone) {
  return zone > 0 ? static_cast<TextLine*>(RegionPropGetPtr(zone, kRpZoneLines)) : nullptr;
}

void ZoneFirstLineSet(int zone, TextLine* line) {
  if (line) line->previous = nullptr;
  if (zone > 0) RegionPropSetPtr(zone, kRpZoneLines, line);
}

bool ZoneHoldsLine(int zone, const TextLine* line) {
  for (const TextLine* l = ZoneFirstLine(zone); l; l = l->next)
    if (l == line) return true;
  return false;
}

void ZoneLineUnlink(int zone, TextLine* line) {
  if (!ZoneHoldsLine(zone, line)) return;
  if (line->previous) line->previous->next = line->next;
  else ZoneFirstLineSet(zone, line->next);
  if (line->next) line->next->previous = line->previous;
  line->next = line->previous = nullptr;
}

bool ZoneHasPending(int zone, int row) {
  ZonePendingTops tops;
  return ZonePendingIn(tops, zone, row);
}

bool ZoneLineReady(int zone) {
  const TextLine* head = ZoneFirstLine(zone);
  return head && !ZoneHasPending(zone, head->box.bottom);
}

int ZoneEmptyFind() {
  bool looked = false;
  return ForEachZone([&](int zone) {
    if (looked || RegionFlagsTest(zone, kRfHandedOut) > 0) return false;
    looked = true;
    if (ZoneFirstLine(zone) || RegionFlagsTest(zone, kRfWordsRead) <= 0) return false;
    if (ZoneHasPending(zone, OutlineBottom(zone))) return false;
    RegionFlagsSet(zone, kRfHandedOut);
    return true;
  });
}

void PageWordDeliver(WordChunk** word, WordChunk** current) {
  WordChunk* w = *current;
  Schunk* split = WordSplitPoint(w);
  WordChunk* part = split ? WordCutAtSplit(w, split) : nullptr;
  if (part) {
    *word = part;
  } else {
    *word = w;
    *current = w->next;
  }
  (*word)->next = (*word)->previous = nullptr;
}

namespace {

// The zone whose first line may go out now. Zones go out one after another
// in list order: while an earlier zone still has lines or words to come (its
// words may wait in the pipeline for a later pass), a later zone's ready
// line waits for it.
// What the zones have coming is read once for the walk, as far as it asks.
int ZoneReadyInTurn() {
  ZonePendingTops tops;
  bool blocked = false;
  return ForEachZone([&](int zone) {
    if (blocked) return false;
    const TextLine* head = ZoneFirstLine(zone);
    if (head && !ZonePendingIn(tops, zone, head->box.bottom)) return true;
    if (head || ZonePendingIn(tops, zone, INT16_MAX)) blocked = true;
    return false;
  });
}

}  // namespace

int LineTakeNext(WordChunk** first, int* zone, void* argument) {
  *first = nullptr;
  *zone = 0;
  int taken = ZoneReadyInTurn();
  if (!taken && !g.hasPending) {
    while (true) {
      WordChunk* w = nullptr;
      const int s = WordPipeNextWord(&w, argument);
      if (s == kPageRetry) {
        if (MemReserveReached()) {
          ProgressEvent(kEvProducerAbort);
          if (!(StateWord() & kStAbort) && RowSpanFreeCount() < SpanPoolState().freeFloor) {
            ProgressEvent(kEvSpansExhausted);
            StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort));
          }
        }
        continue;
      }
      if (s >= 0 && w) {
        LineAddWord(w);
        taken = ZoneReadyInTurn();
        if (taken) break;
        continue;
      }
      if (s >= 0) continue;
      g.hasPending = true;
      g.pending = s;
      break;
    }
  }
  if (!taken) {
    if (g.hasPending && g.pending == kPageEnd)
      taken = ForEachZone([](int z) { return ZoneFirstLine(z) != nullptr; });
    if (!taken) {
      const int status = g.hasPending ? g.pending : kPageEnd;
      g.hasPending = false;
      g.pending = 0;
      return status;
    }
  }
  TextLine* line = ZoneFirstLine(taken);
  LinePost(line, g.hasPending ? g.pending : 0);
  for (WordChunk* w = line->firstWord; w; w = w->next) WordFontRecheck(w);
  ZoneFirstLineSet(taken, line->next);
  line->next = line->previous = nullptr;
  *first = line->firstWord;
  line->firstWord = line->lastWord = nullptr;  // the words are handed out from here
  *zone = taken;
  return 0;
}

namespace {

// The end of the page: every assembled line is freed.
int PageEnd(int zone) {
  LinesFreeAllZones();
  if (zone > 0) RegionFlagsSet(zone, kRfHandedOut);
  g.line = nullptr;
  g.word = nullptr;
  g.ending = false;
  g.lastStatus = kPageEnd;
  return kPageEnd;
}

}  // namespace

int PageNextWord(WordChunk** word, int* zone) {
  *word = nullptr;
  if (!g.word) {
    if (g.lastStatus == kPageLineEnd) {
      LineFreeRecord(g.line);
      g.line = nullptr;
    } else if (g.line) {
      g.lastStatus = kPageLineEnd;
      *zone = g.zone;
      return kPageLineEnd;
    }
    if (const int empty = ZoneEmptyFind()) {
      *zone = empty;
      g.lastStatus = kPageZoneEmpty;
      return kPageZoneEmpty;
    }
    if (g.ending) return PageEnd(0);
  }
  int given = 0;
  while (!g.line) {
    WordChunk* first = nullptr;
    const int s = LineTakeNext(&first, &given, nullptr);
    if (s != 0) {
      g.word = nullptr;
      if (s != kPageEnd) {
        g.lastStatus = s;
        *zone = given;
        return s;
      }
      if (const int empty = ZoneEmptyFind()) {
        g.ending = true;
        *zone = empty;
        g.lastStatus = kPageZoneEmpty;
        return kPageZoneEmpty;
      }
      return PageEnd(given);
    }
    if (!first) continue;
    (void)RegionIsRecognizable(given);
    g.line = first->line;
    g.word = first;
    g.zone = given;
    LineConfidenceNet(first);
  }
  if (!g.word) {
    g.lastStatus = kPageLineEnd;
    *zone = g.zone;
    return kPageLineEnd;
  }
  PageWordDeliver(word, &g.word);
  *zone = g.zone;
  g.lastStatus = kPageWord;
  return kPageWord;
}

}  // namespace tvk
