// Services of text recognition that engine start and the page and run steps
// call: pool creation and per-run resets; and the reading operations
// (guesses.h) that recognisers of other folders use.
#pragma once

#include <cstdint>

#include "recog/word_exchange.h"
#include "records/chunk.h"
#include "records/frag_held.h"
#include "records/fragments.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"
#include "records/page_values.h"
#include "records/span_pool.h"
#include "records/span_walk.h"

namespace tvk {

// Engine start. Each answers 0.
// Text lines come from the current lifetime pool: no pool of their own;
// this creates the line segments' pool.
int LineCreatePool();
// The recognition pools (class kRecogPoolClass) of fixed-size records:
// "schunk" and "comb", "guess", "estimate" and "estentry", "wordchunk".
int SchunkPoolsInit();
int GuessPoolInit();
int EstimateCreatePools();
int WordPoolInit();
// Clears the page's word count and empties the word pipeline.
int WordPipeInit();
// Word processing keeps no state yet: nothing to do.
int WordProcInit();

// Per-page initialisers, run when the page's dictionary context changes.
// Passes per word: 5 in the broken-print run mode, else 4.
void WordPipeSetPassLimit();
// The table of alternative readings of the character fixes.
void CharAltInit();
// The word source's line count restarts for the page.
void WordIterPageInit();
// The line and estimate distance limits from the page's resolution.
void LineSetThresholds();
void EstimateSetThresholds();
// The chunking limits from the page's resolution, and the page values the
// classifiers read (RecogPageValues). 0.
int SchunkSetResLimits();

// Per-run initialisers and resets.
// The line builder's state, keeping its resolution limits.
void LineReset();
// The word source: its current word, counts and pending state, and frees
// the queued lines.
void WordIterReset();
// Post-processing and the up-down pass keep no run state: nothing to do.
void LinePostReset();
void UpDownReset();
// Empties the word pipeline: its words are discarded, raw lines not yet in
// their zone freed with their words; the pass limit stays.
void WordPipeReset();
// Frees every zone's lines, the line being built with its words and the
// lines set aside, then LineReset.
void LineFreeAll();
// The line-segment builder's bands, segments and zone state go (per
// recognition run and per page).
void LineSegBucketsFree();

struct BlockStats;
// Builds one text line from a block's fragment chain (ordered by left
// column) and its measures; takes the chain in every case: 0, or a negative
// code after freeing the chain when the line cannot be made.
int LineBuildFromSegment(Fragment* chain, int flags, const BlockStats* measures);
// A receiver that a tool installs in place of word building: it sees each
// chain and its measures, and the chain is freed after it; null for none.
using LineReceiver = int (*)(void* argument, const Fragment* chain, const BlockStats* measures);
// Installs the receiver with its argument (null restores word building);
// LineBuildFromSegment then answers the receiver's result.
void LineReceiverSet(LineReceiver receiver, void* argument);

// The page's font table lives as long as the adaptive dictionary: cleared
// with it, saved when a page is committed to it, restored (the page's
// fonts forgotten) when a page is discarded.
void FontTabClear();
void FontTabSave();
void FontTabRestore();

// Per run: the block cursor becomes the word source's line source and the
// page word source the document producer's source of words.
void PageWordSourceInstall();

}  // namespace tvk
