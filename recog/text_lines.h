// The page word source: the assembled text lines of every zone (a list per
// zone, ordered by middle row, under kRpZoneLines) and the
// pull entry PageNextWord, which hands out finished words zone by zone and
// line by line in reading order with a status between lines and at the end.
// LineTakeNext underneath pulls finished words from the word stream, lets
// the line assembly place them, and releases a zone's first line as soon as
// nothing above its bottom can still arrive in that zone.
#pragma once

#include <cstdint>

namespace tvk {

struct TextLine;
struct WordChunk;

// Statuses of the page word source.
enum PageWordStatus : int {
  kPageWord = 0,
  kPageRetry = -1,
  kPageLineEnd = -3,
  kPageZoneEnd = -4,
  kPageZoneEmpty = -5,
  kPageEnd = -6,
  kPagePartEnd = -8,
};

// Engine start: lines are the word source's records; 0.
int LineCreatePool();
// Per page: the nearness (3x/10) and tall-word (y/2) limits.
void LineSetThresholds();
int LineNearLimit();
int LineTallLimit();
// Per run: forgets the current line, word and statuses.
void LineReset();

// Frees the line's estimate and the record; its words are not touched
// (nor read: a line being handed out no longer lists them).
void LineFreeRecord(TextLine* line);
// Frees the estimate, every word of the line and the record.
void LineFreeWithWords(TextLine* line);
// Per page: frees every assembled line of every region and the current
// line, with their words, and the set-aside fragments.
void LineFreeAll();
// Frees every assembled line (with its words) of every zone of kRegionOrderedA.
void LinesFreeAllZones();

// The zone's first assembled line (null for none).
TextLine* ZoneFirstLine(int zone);
void ZoneFirstLineSet(int zone, TextLine* line);
bool ZoneHoldsLine(int zone, const TextLine* line);
// Takes the line out of the zone's list when it is there.
void ZoneLineUnlink(int zone, TextLine* line);

// Next word in *word with its zone in *zone: 0; -3 after the last word of a
// line; -5 for a zone whose words are all gone (its id in *zone, no word);
// -6 at the end of the page or on abort; or another word-stream status.
// The word handed out is the caller's to free.
int PageNextWord(WordChunk** word, int* zone);
// Hands out *current (cut at a split point when it holds one) in *word and
// moves *current to what comes next.
void PageWordDeliver(WordChunk** word, WordChunk** current);
// The first word and zone of the next ready line: 0, or a status.
int LineTakeNext(WordChunk** first, int* zone, void* argument);

// True while a word above the row may still arrive in the zone.
bool ZoneHasPending(int zone, int row);
// True when the zone's first line can be handed out.
bool ZoneLineReady(int zone);
// The first zone of kRegionOrderedA not yet handed out when it is empty and
// finished (it is then marked handed out); 0 when none.
int ZoneEmptyFind();

}  // namespace tvk
