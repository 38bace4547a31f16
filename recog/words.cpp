// Words, raw lines and the word source. A block's fragment chain becomes
// one word in a raw line; LineSplitWords measures the line's spacing and
// cuts the word again at every gap wider than the word space (less an
// allowance between wide characters), before and after dotted leaders, and
// where the recognisable zone's separated-ink status changes. The queue of
// raw lines delivers lines by bottom row; WordNext hands out their words.
#include "recog/words.h"

#include <algorithm>
#include <cstdint>

#include "core/errors.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/spacing_stats.h"
#include "recog/word_exchange.h"
#include "recog/word_gaps.h"
#include "records/frag_held.h"
#include "records/frag_status_bits.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"
#include "records/recog_pools.h"

namespace tvk {

namespace {

constexpr int kErrMergeSelf = 1001;
// WordChunkCount stops counting here, so a result of 101 means 101 chunks or more.
constexpr int kMaxWordChunks = 101;
constexpr int32_t kTraceWordRead = 4;

// One instance holds the reading state between calls. The queue owns raw lines that wait for
// delivery; a line leaves it before its words are handed out, and from then on current walks that
// line.
struct WordSource {
  int pool = 0;
  TextLine* queue = nullptr;
  // The word to hand out next, not the one handed out last; null sends WordNext to the queue for
  // another line.
  WordChunk* current = nullptr;
  // The source's last status is held back here until the queue has run empty, so lines queued by
  // the same call are delivered before an end or error is reported.
  bool hasPending = false;
  int pending = 0;
  int lastStatus = 0;
  int lineCount = 0;
  int maxBottom = 0;
  int wordCount = 0;
  LineSourceFn source = nullptr;
  void* sourceArgument = nullptr;
} g_src;

int Rows(const Box& b) { return b.Height(); }

// Both bounds are inclusive: a box ending on row 10 and one starting on row 10 overlap.
bool VerticalOverlap(const Box& a, const Box& b) { return a.top <= b.bottom && b.top <= a.bottom; }

bool ZoneRecognizable(uint16_t zone) {
  if (zone == 0) return false;
  const int32_t type = RegionPropGet(zone, kRpType);
  return type == 1 || type == 2 || type == 17;
}

// Box of the fragments from first up to and including last, OR of their status.
Box FragmentsBox(const Fragment* first, const Fragment* last, uint16_t* status) {
  // A null last takes the chain to its end, as LineSplitWords does for the final word. An empty
  // chain gives kEmptyBox and status 0.
  Box box = kEmptyBox;
  *status = 0;
  for (const Fragment* f = first; f; f = f->next) {
    BoxUnion(&box, f->box);
    *status |= f->status;
    if (f == last) break;
  }
  return box;
}

// The ink left of the next fragment in a line's cut: its right edge, the
// fragment that reaches it, and the last fragment of a letter's height (no
// accent, dot or comma). The gap before a fragment is taken to its ink on
// the rows down to that letter's bottom (word_gaps.h), when the right edge
// is the letter's own or its accent's; a mark standing apart (a degree
// sign, a comma) keeps the boxes' gap.
struct InkBefore {
  int right;
  const Fragment* atRight;
  const Fragment* letter;

  // Doubling the rows avoids a rounded half: at line height 20 a fragment of 10 rows counts as a
  // letter, one of 9 does not. Before the first such fragment, letter is simply the line's first
  // fragment.
  void Pass(const Fragment* p, int lineHeight) {
    if (2 * Rows(p->box) >= lineHeight) letter = p;
  }
  void Reach(const Fragment* f) {
    right = f->box.right;
    atRight = f;
  }
  // With a letter at columns 10 to 30, an accent at 25 to 33 still belongs to it (25 <= 30), so
  // the next fragment's ink is measured on the letter's rows, minus 33. A comma at 34 to 37 starts
  // past 30, so the gap is the next box's left minus 37.
  int GapBefore(const Fragment* f) const {
    const bool onLetter = atRight == letter || atRight->box.left <= letter->box.right;
    return (onLetter ? FragmentLeftAbove(f, letter->box.bottom) : f->box.left) - right;
  }
};

// The word of fragments up to P, linked in front of the word.
WordChunk* WordCutAt(WordChunk* word, Fragment* p, int right) {
  // P must lie in the word's own chain. The new word takes the head of the chain while the given
  // word keeps the rest and stays the later one, so a caller can go on cutting the same pointer.
  // If allocation fails nothing has changed and the text stays uncut.
  WordChunk* cut = WordNew();
  if (!cut) return nullptr;
  uint16_t status = 0;
  cut->box = FragmentsBox(word->fragments, p, &status);
  cut->box.right = static_cast<int16_t>(right);
  cut->wordFlags = status;
  cut->fragments = word->fragments;
  cut->zoneId = word->zoneId;
  cut->pipelineFlags = kPipeUnreleased;
  // The rest of the chain must be saved in the word before p->next is cleared, or the fragments
  // after p would be lost.
  word->fragments = p->next;
  p->next = nullptr;
  cut->line = word->line;
  cut->previous = word->previous;
  cut->next = word;
  if (word->previous) word->previous->next = cut;
  word->previous = cut;
  // The line's lastWord needs no update, since the new word goes in front of the given one.
  if (word->line && word->line->firstWord == word) word->line->firstWord = cut;
  return cut;
}

// A leader word: the leader's box widened to its first fragment's rows.
void LeaderWordBox(WordChunk* w, const Box& leaderBox, const Fragment* leaderFirst, int left) {
  w->box.top = std::min(leaderBox.top, leaderFirst->box.top);
  w->box.bottom = std::max(leaderBox.bottom, leaderFirst->box.bottom);
  w->box.left = static_cast<int16_t>(left);
  w->box.right = leaderBox.right;
  // Assigned, not or-ed: the status bits gathered from the dots' fragments are dropped.
  w->wordFlags = kWordDottedLeader;
}

// Ink density of a block line: pixels per 10,000 of the inked length
// (rules and wide gaps removed) times the reference height.
void LineInkDensity(TextLine* line, const Fragment* leaderFirst) {
  const Fragment* first = line->firstWord->fragments;
  const int64_t height = line->measures.referenceHeight, m = line->measures.measureM;
  int64_t removed = 0, pixels = 0;
  // r is the right edge of the previous fragment, so each removed stretch runs from there.
  int64_t r = first->box.right;
  for (const Fragment* f = first; f; f = f->next) {
    const int fh = Rows(f->box), fw = f->box.Width();
    // A flat, long piece counts as a rule: its length and the gap before it leave the extent, and
    // its pixels are not added. With r at 90 and a rule ending at 160, 70 columns are removed.
    if (fh < 6 && fw > 20) {
      removed += f->box.right - r;
    } else {
      // Stopping before r moves on keeps the dotted leader and all that follows it out of the
      // extent.
      if (f == leaderFirst) break;
      pixels += f->pixelCount;
      if (f->box.left - r > m) removed += f->box.left - r;
    }
    r = f->box.right;
  }
  const int64_t extent = r - first->box.left - removed;
  // The products are 64-bit because pixels * 10000 passes the 32-bit range from 214,749 pixels on.
  // An area of zero or less gives density 0, which leaves the width alone.
  const int64_t area = extent * height;
  const int64_t density = area > 0 ? pixels * 10000 / area : 0;
  line->spacing.density = static_cast<int16_t>(std::min<int64_t>(density, INT16_MAX));
  // Thin ink raises the character width to three quarters of the height. 250 pixels over 100
  // columns at reference height 20 give 2500000 / 2000 = 1250, within the band; with spacing
  // height 20 a width of 12 then becomes 15. The flag is set even when the width was already large
  // enough.
  if (density >= 1 && density <= 1399) {
    const int raised = static_cast<int>(0.75 * line->spacing.height);
    if (line->spacing.width < raised) line->spacing.width = static_cast<int16_t>(raised);
    line->spacing.widthRaised = 1;
  }
}

void LineQueueRemove(TextLine* line) {
  if (line->previous) line->previous->next = line->next;
  else if (g_src.queue == line) g_src.queue = line->next;
  if (line->next) line->next->previous = line->previous;
  line->next = line->previous = nullptr;
}

// Lines lower than the large-height limit are freed with their words.
void LineQueueDropLow() {
  const int limit = RecogLimitsGet().largeHeight;
  for (TextLine* q = g_src.queue; q;) {
    // The successor is read first because q may be freed below.
    TextLine* next = q->next;
    if (Rows(q->box) < limit) {
      LineQueueRemove(q);
      LineFree(q);
    }
    q = next;
  }
}

// The facing word's box, widened by its neighbour when it is short.
Box FacingBox(const WordChunk* w, const WordChunk* neighbour) {
  Box b = w->box;
  // A low word, such as a lone comma, covers few rows and could miss the facing word; its
  // neighbour's rows give the overlap test more to work with.
  if (Rows(b) < RecogLimitsGet().largeHeight && neighbour) BoxUnion(&b, neighbour->box);
  return b;
}

// Moves the words of q in front of (left) or behind n's words.
void LineTakeWords(TextLine* n, TextLine* q, bool left) {
  // Both lines must hold at least one word, since their end words are linked directly. Owners are
  // changed while q's list still ends at its own last word.
  for (WordChunk* w = q->firstWord; w; w = w->next) w->line = n;
  if (left) {
    q->lastWord->next = n->firstWord;
    n->firstWord->previous = q->lastWord;
    n->firstWord = q->firstWord;
  } else {
    n->lastWord->next = q->firstWord;
    q->firstWord->previous = n->lastWord;
    n->lastWord = q->lastWord;
  }
  BoxUnion(&n->box, q->box);
  // Emptying q lets the caller free it without freeing the words that n now owns.
  q->firstWord = q->lastWord = nullptr;
}

// The nearest queued lines beside n, each with its gap.
struct SideLines {
  TextLine* left = nullptr;
  TextLine* right = nullptr;
  int leftGap = 0, rightGap = 0;
};

// Whether queued line q may join n at all: same zone, a raw line of its
// own, rows in common, and not two large lines of very different heights.
bool MayJoinLine(const TextLine* q, const TextLine* n, const RecogLimits& lim) {
  if (q->zoneId != n->zoneId || q->estimate || (q->flags & kLineFromBlock)) return false;
  if (!VerticalOverlap(q->box, n->box)) return false;
  const int hq = Rows(q->box), hn = Rows(n->box);
  // The height test applies when both lines are above the limit: 50 and 24 rows are refused (48 <
  // 50), 50 and 25 may join.
  return !(hq > lim.largeHeight && hn > lim.largeHeight && std::min(hq, hn) * 2 < std::max(hq, hn));
}

// Takes q as the left (or right) candidate when it lies within reach on
// that side, the facing words share rows and its gap is the smallest yet.
void NoteSideLine(TextLine* q, const TextLine* n, int reach, SideLines* sides) {
  if (q->box.right < n->box.left && n->box.left - q->box.right <= reach) {
    const Box facingQ = FacingBox(q->lastWord, q->lastWord->previous);
    const Box facingN = FacingBox(n->firstWord, n->firstWord->next);
    const int gap = n->box.left - q->box.right;
    // The comparison is strict, so of two lines with equal gaps the one earlier in the queue
    // stays.
    if (VerticalOverlap(facingQ, facingN) && (!sides->left || gap < sides->leftGap)) {
      sides->left = q;
      sides->leftGap = gap;
    }
  } else if (q->box.left > n->box.right && q->box.left - n->box.right <= reach) {
    const Box facingQ = FacingBox(q->firstWord, q->firstWord->next);
    const Box facingN = FacingBox(n->lastWord, n->lastWord->previous);
    const int gap = q->box.left - n->box.right;
    if (VerticalOverlap(facingQ, facingN) && (!sides->right || gap < sides->rightGap)) {
      sides->right = q;
      sides->rightGap = gap;
    }
  }
}

// Joins queued raw lines of the zone that continue n to its left or right
// within two inches, as long as one is found.
void LineQueueJoinNeighbours(TextLine* n) {
  const RecogLimits& lim = RecogLimitsGet();
  const int reach = 2 * lim.xResolution;
  for (bool joined = true; joined;) {
    joined = false;
    SideLines sides;
    // Candidates are noted during the walk and unlinked after it, so the list is not changed under
    // the loop. Line n must not be queued itself yet.
    for (TextLine* q = g_src.queue; q; q = q->next) {
      if (q->box.top >= n->box.bottom) break;
      if (MayJoinLine(q, n, lim)) NoteSideLine(q, n, reach, &sides);
    }
    for (TextLine* q : {sides.left, sides.right}) {
      if (!q) continue;
      LineQueueRemove(q);
      LineTakeWords(n, q, q == sides.left);
      LineFree(q);
      joined = true;
    }
    // The joined words are cut afresh with spacing measured over the whole line. The larger box
    // may now reach further lines, hence another pass.
    if (joined) LineSplitWords(n);
  }
}

// kWordNearLarge for words whose neighbour holds a large fragment within
// the rule reach.
void MarkNearLarge(TextLine* line) {
  // The test reads kWordLargeFragment and the loop sets a different bit, so the mark does not
  // spread from word to word. Overlapping boxes give a negative gap and count as near.
  const int reach = RecogLimitsGet().ruleReach;
  for (WordChunk* w = line->firstWord; w; w = w->next) {
    const WordChunk* p = w->previous;
    const WordChunk* n = w->next;
    if ((p && (p->wordFlags & kWordLargeFragment) && w->box.left - p->box.right < reach) ||
        (n && (n->wordFlags & kWordLargeFragment) && n->box.left - w->box.right < reach))
      w->wordFlags |= kWordNearLarge;
  }
}

}  // namespace

// ---- Pools and records

int WordPoolInit() {
  // Must run before the first WordNew, which takes its record from this pool.
  g_src.pool = PoolCreate("wordchunk", kRecogPoolClass, 0, sizeof(WordChunk), 80, nullptr);
  return 0;
}

WordChunk* WordNew() {
  auto* w = static_cast<WordChunk*>(PoolAllocFixed(g_src.pool));
  if (w) *w = WordChunk{};
  return w;
}

// On failure the fragments still belong to the caller. The box is left at its default;
// LineSplitWords fills it in.
WordChunk* WordNewForFragments(Fragment* fragments) {
  WordChunk* w = WordNew();
  if (!w) return nullptr;
  w->fragments = fragments;
  w->zoneId = fragments ? fragments->zoneId : 0;
  w->pipelineFlags = kPipeUnreleased;
  return w;
}

// The line's ends are moved while the neighbours are still known. The word keeps its line pointer
// but is no longer in that line's list.
void WordUnlink(WordChunk* word) {
  if (TextLine* line = word->line) {
    if (line->firstWord == word) line->firstWord = word->next;
    if (line->lastWord == word) line->lastWord = word->previous;
  }
  if (word->previous) word->previous->next = word->next;
  if (word->next) word->next->previous = word->previous;
  word->next = word->previous = nullptr;
}

void WordForgetCurrent(WordChunk* word) {
  // With current null, WordNext goes on to the next queued line; WordCurrentReplace keeps it
  // within the same line.
  if (g_src.current == word) g_src.current = nullptr;
}

void WordCurrentReplace(WordChunk* word, WordChunk* by) {
  if (g_src.current == word) g_src.current = by;
}

void WordChunksFree(WordChunk* word) {
  SchunkFreeList(word->chunks);
  word->chunks = nullptr;
}

// Frees everything the word still owns, so a caller that wants to keep the fragments must move
// them out and null the pointer first, as WordMerge, LineUnsplit and LineHeldTest do. The word
// leaves the pending alignment, the buffer list, its line and the source's cursor before its
// record returns to the pool.
void WordFree(WordChunk* word) {
  if (!word) return;
  if (WordAlignIsPending(word)) WordAlignDrop(0);
  if (word->bufferPrevious) word->bufferPrevious->bufferNext = word->bufferNext;
  if (word->bufferNext) word->bufferNext->bufferPrevious = word->bufferPrevious;
  word->bufferNext = word->bufferPrevious = nullptr;
  WordUnlink(word);
  FragmentChainFree(word->fragments);
  word->fragments = nullptr;
  WordChunksFree(word);
  WordForgetCurrent(word);
  PoolFree(g_src.pool, word);
}

Schunk* WordFirstChunk(const WordChunk* word) { return word ? word->chunks : nullptr; }

int WordChunkCount(const WordChunk* word) {
  int n = 0;
  for (const Schunk* c = word->chunks; c && n < kMaxWordChunks; c = c->next) ++n;
  return n;
}

int WordFragmentCount(const WordChunk* word) {
  int n = 0;
  for (const Fragment* f = word->fragments; f; f = f->next) ++n;
  return n;
}

// On failure the word is untouched and still the caller's; on success LineFree on the new line
// frees the word too.
TextLine* LineNewForWord(WordChunk* word) {
  auto* line = static_cast<TextLine*>(MemCalloc(1, sizeof(TextLine)));
  if (!line) return nullptr;
  line->firstWord = line->lastWord = word;
  line->zoneId = word->zoneId;
  line->box = word->box;
  word->line = line;
  return line;
}

void LineFree(TextLine* line) {
  // The line is not taken off the queue here; a queued line needs LineQueueRemove first. The loop
  // ends because WordFree unlinks each word and so moves firstWord on.
  if (!line) return;
  while (line->firstWord) WordFree(line->firstWord);
  MemFree(line);
}

// ---- Cursors

WordChunk* WordIterNext(WordCursor* c) { return CursorStep(c, c->owner ? c->owner->firstWord : nullptr); }

WordChunk* WordIterRemove(WordCursor* c) {
  WordChunk* w = c->current;
  if (!w) return nullptr;
  // The word is unlinked, not freed: it passes to the caller.
  WordUnlink(w);
  c->current = nullptr;
  return w;
}

Schunk* ChunkIterNext(ChunkListCursor* c) { return CursorStep(c, c->owner ? c->owner->chunks : nullptr); }

Schunk* ChunkIterDetach(ChunkListCursor* c) {
  Schunk* chunk = c->current;
  if (!chunk) return nullptr;
  // Chunks are linked one way, so the cursor's previous is needed to close the gap. Without one
  // the chunk heads the word's list.
  if (c->previous) c->previous->next = chunk->next;
  else if (c->owner) c->owner->chunks = chunk->next;
  chunk->next = nullptr;
  c->current = nullptr;
  return chunk;
}

// ---- The word source

void WordSourceSet(LineSourceFn source, void* argument) {
  g_src.source = source;
  g_src.sourceArgument = argument;
}

void WordIterPageInit() { g_src.lineCount = 0; }

void WordIterReset() {
  // The line being read has already left the queue and is not freed here. The source set by
  // WordSourceSet also stays in place.
  g_src.current = nullptr;
  g_src.maxBottom = 0;
  g_src.lineCount = 0;
  g_src.wordCount = 0;
  g_src.hasPending = false;
  g_src.pending = 0;
  g_src.lastStatus = 0;
  while (TextLine* q = g_src.queue) {
    LineQueueRemove(q);
    LineFree(q);
  }
}

int WordMaxBottom() { return g_src.maxBottom; }

int WordZonePending(uint16_t zone, int row) {
  // Three stages are asked in turn: segmentation that has not completed the zone down to the row,
  // words of the current line not yet handed out, and queued lines. A word whose top equals the
  // row does not count as pending.
  if (LineSegCompleteRow(zone) < row) return 1;
  const auto startsAbove = [&](const WordChunk* w) { return w->zoneId == zone && w->box.top < row; };
  for (const WordChunk* w = g_src.current; w; w = w->next)
    if (startsAbove(w)) return 1;
  for (const TextLine* q = g_src.queue; q; q = q->next)
    for (const WordChunk* w = q->firstWord; w; w = w->next)
      if (startsAbove(w)) return 1;
  return 0;
}
TextLine* LineQueueHead() { return g_src.queue; }

int WordIterNextLine(TextLine** line, void* sourceArgument) {
  *line = nullptr;
  while (!g_src.queue) {
    // A source that queues three lines and returns the end status has those lines delivered by
    // three calls; the fourth gets here and reports the end. Clearing hasPending makes a later
    // call ask the source again.
    if (g_src.hasPending && g_src.pending != 0) {
      g_src.hasPending = false;
      g_src.lastStatus = g_src.pending;
      return g_src.pending;
    }
    if (!g_src.source) return kLineSourceEnd;
    g_src.pending = g_src.source(sourceArgument ? sourceArgument : g_src.sourceArgument);
    g_src.hasPending = true;
    // This may empty the queue again; the loop then reports the pending status, or calls the
    // source once more if that was 0.
    LineQueueDropLow();
  }
  TextLine* head = g_src.queue;
  LineQueueRemove(head);
  ++g_src.lineCount;
  *line = head;
  return 0;
}

bool LineHeldTest(TextLine* line) {
  if (!FragHeldContains(line->box)) return false;
  Fragment* fragments = nullptr;
  for (WordChunk* w = line->firstWord; w; w = w->next) {
    // The fragments are moved out of the words so that LineFree does not free them; the held store
    // gets them as one chain. After a true result the line no longer exists.
    fragments = FragListMerge(fragments, w->fragments);
    w->fragments = nullptr;
  }
  LineFree(line);
  FragHeldAdd(fragments);
  return true;
}

int WordNext(WordChunk** word, void* sourceArgument) {
  *word = nullptr;
  while (!g_src.current) {
    TextLine* line = nullptr;
    const int status = WordIterNextLine(&line, sourceArgument);
    if (status != 0) {
      // The end of the source resets the lowest row reached; other statuses leave it for the
      // reading to go on.
      if (status == kLineSourceEnd) g_src.maxBottom = 0;
      return status;
    }
    if (LineHeldTest(line)) continue;
    g_src.current = line->firstWord;
    line->next = line->previous = nullptr;
    line->estimate = nullptr;
  }
  WordChunk* w = g_src.current;
  w->bufferNext = w->bufferPrevious = nullptr;
  TraceWord(kTraceWordRead, w->box);
  if (w->zoneId) RegionFlagsSet(w->zoneId, kRfWordsRead);
  g_src.maxBottom = std::max<int>(g_src.maxBottom, w->box.bottom);
  // The cursor moves on before the word is returned, so the caller may free or unlink that word
  // without disturbing the reading.
  g_src.current = w->next;
  ++g_src.wordCount;
  w->serial = static_cast<int16_t>(StateVarGet(kStateRecogWords));
  if (BoxMidOutsideLimits(&w->box)) w->wordFlags |= kWordOutsideRows;
  *word = w;
  return 0;
}

// ---- Raw lines

int LineBuildFromMeasures(Fragment* chain, int noResplit, const LineMeasures* measures) {
  // Takes over the chain in every case: both failure paths free it, the second through WordFree.
  WordChunk* word = WordNewForFragments(chain);
  if (!word) {
    FragmentChainFree(chain);
    return -1;
  }
  TextLine* line = LineNewForWord(word);
  if (!line) {
    WordFree(word);
    return -1;
  }
  if (measures) line->measures = *measures;
  if (noResplit) line->flags |= kLineFromBlock;
  LineSplitWords(line);
  // The box copied when the line was made predates the word boxes, so it is rebuilt from the cut
  // words. LineQueueInsert needs it for the order by bottom row.
  line->box = kEmptyBox;
  for (const WordChunk* w = line->firstWord; w; w = w->next) BoxUnion(&line->box, w->box);
  LineQueueInsert(line);
  // Comes after the insertion because a join there splits the line again and rewrites the word
  // flags, which would wipe earlier marks.
  MarkNearLarge(line);
  return 0;
}

// Strings all fragments onto the first word in word order and frees the other words. The first
// word's box and flags are not recomputed; LineSplitWords sets them afterwards.
void LineUnsplit(TextLine* line) {
  WordChunk* first = line->firstWord;
  if (!first) return;
  Fragment** tail = &first->fragments;
  for (WordChunk* w = first;; w = w->next) {
    if (w != first) {
      *tail = w->fragments;
      // Without this, freeing the word below would free fragments now in the first word's chain.
      w->fragments = nullptr;
    }
    while (*tail) {
      (*tail)->status &= ~kFragDottedLeader;
      tail = &(*tail)->next;
    }
    if (!w->next) break;
  }
  while (first->next) WordFree(first->next);
}

// Finds the first leader only, marking its fragments; the box is written only on success.
// LineSplitWords calls again from behind a leader to find the next.
Fragment* DotLeaderFind(Fragment* fragments, Box* box) {
  if (!fragments || BoxMidOutsideLimits(&fragments->box)) return nullptr;
  const RecogLimits& lim = RecogLimitsGet();
  const auto member = [&](const Fragment* f) { return f->loops == 0 && Rows(f->box) < lim.largeHeight + 1; };
  const auto follows = [&](const Fragment* p, const Fragment* f) {
    // Each dot is compared with the one before it, not with the first, so a slanted row still
    // holds together: tops 100, 103, 106, 109 pass although the ends differ by 9.
    return std::abs((f->box.right - f->box.left) - (p->box.right - p->box.left)) <= 4 &&
           std::abs(f->box.top - p->box.top) <= 3 && f->box.left - p->box.right < lim.xResolution / 4;
  };
  for (Fragment* start = fragments; start; start = start->next) {
    if (!member(start)) continue;
    int count = 1;
    Fragment* end = start;
    while (end->next && member(end->next) && follows(end, end->next)) {
      end = end->next;
      ++count;
    }
    // Three dots, as in an ellipsis, stay ordinary text.
    if (count < 4) continue;
    *box = kEmptyBox;
    for (Fragment* f = start;; f = f->next) {
      f->status |= kFragDottedLeader;
      BoxUnion(box, f->box);
      if (f == end) break;
    }
    return start;
  }
  return nullptr;
}

void LineSplitWords(TextLine* line) {
  WordChunk* word = line->firstWord;
  if (!word) return;
  // Spacing is measured over the words as they stand, before LineUnsplit folds them into one.
  SpacingStats(line->firstWord, line->lastWord, &line->spacing);
  const int w = line->spacing.width;  // as measured, before a density raise
  const int32_t space = SpacingWordSpace();
  LineUnsplit(line);
  word = line->firstWord;
  line->lastWord = word;
  Fragment* first = word->fragments;
  if (!first) return;
  Box leaderBox = kEmptyBox;
  Fragment* leaderFirst = DotLeaderFind(first, &leaderBox);
  const bool fromBlock = line->measures.computed != 0;
  const int h = line->spacing.height;
  if (fromBlock) LineInkDensity(line, leaderFirst);

  const int tall = (h >> 2) + (h >> 1);
  // For h = 20, a first fragment of 39 rows or more is cut off whatever the gap, provided the next
  // one extends past it and is taller than 15 rows (tall).
  const bool firstTall = Rows(first->box) > 2 * h - h / 8;
  // The h > 0 test guards the division. At h = 20 a width of 12 gives 6 and turns the mode on, 11
  // gives 5 and does not; the allowance a is then (20 + 4) / 8 = 3.
  const bool wideMode = space >= 8 && h > 0 && w * 10 / h >= 6;
  const int a = wideMode ? (h + 4) / 8 : 0;
  const int tallFor = fromBlock ? line->measures.measureM : h;
  const auto ratio = [&](const Fragment* f) {
    // Fragments no taller than tallFor get 1.0 and so never count as narrow below.
    if (!wideMode || Rows(f->box) <= tallFor) return 1.0;
    return static_cast<double>(f->box.Width()) / Rows(f->box);
  };
  const bool zoneText = ZoneRecognizable(word->zoneId);

  InkBefore ink{first->box.right, first, first};
  Fragment* p = first;
  for (Fragment* f = first->next; f; p = f, f = f->next) {
    ink.Pass(p, h);
    // The walk starts at the second fragment, so a leader opening the line does not cause a cut
    // with nothing in front of it.
    if (f == leaderFirst) {
      WordCutAt(word, p, ink.right);
    } else if ((p->status & kFragDottedLeader) && !(f->status & kFragDottedLeader)) {
      // Saved before the cut, which moves word->fragments on. leaderBox must likewise be used
      // before the next DotLeaderFind overwrites it.
      const Fragment* leaderStart = word->fragments;
      if (WordChunk* leader = WordCutAt(word, p, p->box.right))
        LeaderWordBox(leader, leaderBox, leaderStart, leader->box.left);
      ink.Reach(f);
      leaderFirst = DotLeaderFind(f, &leaderBox);
    } else if (f->box.right > ink.right) {
      const int g = ink.GapBefore(f);
      const bool narrowP = ratio(p) < 0.4, narrowF = ratio(f) < 0.4;
      // Tall narrow fragments need a wider gap. With a = 3, space 8 and a gap of 10, two narrow
      // neighbours leave 7 and one leaves 10 - 2 = 8, so neither cuts; with none narrow, 10 > 8
      // cuts.
      const int allowance = narrowP && narrowF ? a : (narrowP || narrowF) ? (a + 1) / 2 : 0;
      const bool cut = !(f->status & kFragDottedLeader) &&
                       (g - allowance > space || (p == first && firstTall && Rows(f->box) > tall) ||
                        (zoneText && (f->status & kFragSeparated) != (p->status & kFragSeparated)));
      if (cut) WordCutAt(word, p, ink.right);
      ink.Reach(f);
    }
  }
  // The last word keeps the fragments after the last cut.
  Fragment* last = word->fragments;
  while (last && last->next) last = last->next;
  // A leader that runs to the end of the line meets no following fragment to close it, so the
  // remaining word gets its leader box here.
  if (last && (last->status & kFragDottedLeader)) {
    LeaderWordBox(word, leaderBox, word->fragments, word->fragments->box.left);
  } else {
    uint16_t status = 0;
    word->box = FragmentsBox(word->fragments, nullptr, &status);
    word->wordFlags = status;
  }
}

void LineQueueInsert(TextLine* line) {
  // Joining comes first because it can lower the line's bottom row, which decides its place in the
  // queue.
  if (!(line->flags & kLineFromBlock)) LineQueueJoinNeighbours(line);
  TextLine* previous = nullptr;
  TextLine* q = g_src.queue;
  // A line whose bottom equals that of queued lines goes in front of them.
  while (q && q->box.bottom < line->box.bottom) {
    previous = q;
    q = q->next;
  }
  line->previous = previous;
  line->next = q;
  if (previous) previous->next = line;
  else g_src.queue = line;
  if (q) q->previous = line;
}

// ---- Joins

void WordMerge(WordChunk* a, WordChunk* b) {
  // Merging a word with itself would free the word being kept, so it is refused before anything
  // changes.
  if (a == b) {
    RaiseError(kSevFatal, kErrMergeSelf);
    return;
  }
  BoxUnion(&a->box, b->box);
  a->fragments = FragListMerge(a->fragments, b->fragments);
  b->fragments = nullptr;
  // Font bits survive only where both words agree, while the other flags add up: font bits 01 and
  // 11 leave 01.
  const uint32_t font = a->pipelineFlags & b->pipelineFlags & kPipeFont;
  a->pipelineFlags = ((a->pipelineFlags | b->pipelineFlags) & ~kPipeFont) | font;
  a->wordFlags |= b->wordFlags;
  // The chunks of a covered its old ink alone, so they are dropped and the merged word has none.
  // After the next call b is gone, from its line as well.
  WordChunksFree(a);
  WordFree(b);
}

}  // namespace tvk
