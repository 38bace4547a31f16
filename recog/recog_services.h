// Services of text recognition that engine start and the page and run steps
// call: pool creation and per-run resets.
#pragma once

#include "tvk/chunk.h"

namespace tvk {

void FragmentPoolsCreate();
int LineCreatePool();
int SchunkPoolsInit();
int GuessPoolInit();
int EstimateCreatePools();
int WordPoolInit();
int WordPipeInit();
int WordProcInit();
void WordAlignInit();
void FragHeldListFree();

// Per-page initialisers, run when the page's dictionary context changes.
void FragSetResolution(int xResolution, int yResolution);
void WordPipeSetPassLimit();
void CharAltInit();
void WordIterPageInit();
void LineSetThresholds();
void EstimateSetThresholds();
void SchunkSetResLimits();

// Per-run initialisers and resets.
void LineSegPageInit();
void LineReset();
void WordIterReset();
void LinePostReset();
void UpDownReset();
void WordPipeReset();
void WordAlignDrop(int mode);
void LineSegReset();
void LineFreeAll();
// The span pool's control record, or null when memory fails.
struct SpanPoolControl;
SpanPoolControl* SpanPoolAlloc();
void SpanPoolFree();

// The page values the classifiers read (resolution, small-text and minimum
// character heights), kept by text recognition for the current page.
PageValues& RecogPageValues();

}  // namespace tvk
