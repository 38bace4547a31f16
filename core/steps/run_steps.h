// Recognition-run steps: one page part, or one region, run through the
// recognition modules. The block cursor of region block decomposition is
// handed every page part and every single region before production starts;
// the PLYX producer then pulls the recognised words until the stream ends.
// Also the choice of the adaptive dictionary's context for a page.
#pragma once

#include <cstdint>

#include "core/steps/page_steps.h"
#include "core/strip_iter.h"
#include "tvk/defines.h"

namespace tvk {

// kPageEndAborted discards the dictionary's page but keeps the output that
// an aborted run produced, so that the words read so far are not lost.
enum PageEndMode : int {
  kPageEndCommit = 1,
  kPageEndDiscard = 2,
  kPageEndNoReset = 3,
  kPageEndRegion = 4,
  kPageEndAborted = 5,
};

// Makes the per-run initialisers run before the next recognition run.
void RecognitionFirstRunSet();
// Takes the dictionary context keyed by (kSettingImageMode, xres, yres), else the
// first empty one, and runs the per-page initialisers when it changes.
// 0, or kErrNoDictContext when every context holds labels.
EngineCode SelectMpdContext(int32_t xResolution, int32_t yResolution);
// Readies the page's regions for recognition (a whole-page zone when there
// is none) and fills the strip iterator. 0 or a negative code.
EngineCode RecognizePage(StripIter* iterator);
// Recognises the part. *status gets the producer's end code (-6 when it
// never ran). Mode 0 commits the page, 3 leaves it open, others end it in
// that mode. 0, kErrAborted when aborted (in mode 0 the words produced
// before the abort stay in the output), or a negative code.
EngineCode RecognitionRun(PagePart* part, int32_t* status, StripIter* iterator, int mode);
// The recognition modules' per-run initialisers; 0.
EngineCode RecognitionRunInit();
// Ends a recognition run: 1 commits the dictionary's page, others discard
// it and (except kPageEndAborted) cancel pending output; clears the run's
// state bits.
void PageEnd(int mode);
// The recognition modules' per-run resets (region iterators unless mode 4).
void PageModulesReset(int mode);
// Zeroes the recognition counters (kStateRecogWords to kStateRecogMaximum, kStateUpsideDownVote and
// kStateRecogSum).
void RecCountersClear();
// Recognises one region of the page. 0, kErrNoLanguageData without language data,
// kErrAborted when aborted, or a negative code.
EngineCode RecognizeUnit(int region, int mode);
// Recognition of a single region for layout analysis; counts get
// {kStateRecogCount4, kStateRecogSum, vertical and horizontal ruling segments}.
// False for a bad handle or a type-18 region.
bool RecognizeRegion(int region, int32_t counts[4]);

}  // namespace tvk
