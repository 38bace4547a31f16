// Services of text recognition that engine start and the page and run steps
// call: pool creation and per-run resets; and the reading operations
// (guesses.h) that recognisers of other folders use.
#pragma once

#include <cstdint>

#include "recog/alt_readings.h"
#include "recog/fragments.h"
#include "recog/guesses.h"
#include "recog/line_seg_limits.h"
#include "recog/span_pool.h"
#include "recog/span_walk.h"
#include "tvk/chunk.h"

namespace tvk {

int LineCreatePool();
int SchunkPoolsInit();
int GuessPoolInit();
int EstimateCreatePools();
int WordPoolInit();
int WordPipeInit();
int WordProcInit();
void WordAlignInit();

// Per-page initialisers, run when the page's dictionary context changes.
void WordPipeSetPassLimit();
void CharAltInit();
void WordIterPageInit();
void LineSetThresholds();
void EstimateSetThresholds();
int SchunkSetResLimits();

// Per-run initialisers and resets.
void LineReset();
void WordIterReset();
void LinePostReset();
void UpDownReset();
void WordPipeReset();
void WordAlignDrop(int mode);
void LineFreeAll();

struct BlockStats;
// Builds one text line from a block's fragment chain (ordered by left
// column) and its measures; takes the chain in every case: 0, or a negative
// code after freeing the chain when the line cannot be made.
int LineBuildFromSegment(Fragment* chain, int flags, const BlockStats* measures);
// A receiver that a tool installs in place of word building: it sees each
// chain and its measures, and the chain is freed after it; null for none.
using LineReceiver = int (*)(void* argument, const Fragment* chain, const BlockStats* measures);
void LineReceiverSet(LineReceiver receiver, void* argument);

// Per run: the block cursor becomes the word source's line source and the
// page word source the document producer's source of words.
void PageWordSourceInstall();

// The page values the classifiers read (resolution, small-text and minimum
// character heights), kept by text recognition for the current page.
PageValues& RecogPageValues();

}  // namespace tvk
