// Readings from the adaptive dictionary for a chunk being scored: the labels
// of the nearest dictionary entries become readings, scored by their
// distance and the label's record.
#include <algorithm>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/alt_readings.h"
#include "lang/grid_match.h"
#include "lang/mpd_dictionary.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {

// Turns the dictionary entries nearest to a chunk into scored readings. GridMatchTry picks a
// distance limit and scale, has GridMatchCompare find up to three entries, records the nearest
// distance in the page's repeat statistics and passes the entries on to have their labels added.
// The result is the highest confidence among the readings touched, or 0.
constexpr int kTryCandidates = 3;
constexpr int kTryLimit = 300, kTryLimitThinStrokes = 600, kTryLimitLastPass = 750;
constexpr int kThinStrokeClass = 1;
constexpr int kBelowBestKept = 350;
constexpr int kCallerGrid = 3;
constexpr int kKnownAbove = 33, kSureAbove = 59;
constexpr uint32_t kClassInWord = kClassNumericSeparator | kClassDigitLike | kClassClosing;

// Adds the labels of the candidates as readings; the highest confidence of
// those added or merged, 0 when none.
int GridMatchAddGuesses(Schunk* chunk, bool startsWord, int floor, MpdEntry* const* entries,
                        const int32_t* distances, int n) {
  // Read once before anything is added, so new readings do not raise the cutoff for later labels.
  const int best = SchunkBestConf(chunk);
  int top = 0;
  for (int i = 0; i < n; ++i)
    for (const MpdAlter* a = entries[i]->labels; a; a = a->next) {
      const int code = static_cast<uint8_t>(a->text[0]);
      if (!startsWord && CharClassTest(code, kClassOpening) && !CharClassTest(code, kClassInWord)) continue;
      const int c = GridMatchScore(distances[i], *a, floor);
      // A label is dropped only when it is both weak and far: with best = 800 and distance 400 it
      // needs a score above 450. At limit 300 this never applies.
      if (c <= best - kBelowBestKept && distances[i] > kTryLimit) continue;
      uint16_t sources = kSourceDictionary;
      if (a->confidence > kKnownAbove) sources |= kSourceGridKnown;
      if (a->confidence > kSureAbove) sources |= kSourceGridSure;
      Guess* g = GuessAdd(chunk, a->text, a->attributes, c, kCallerGrid, sources);
      if (!g) continue;
      // A merged reading may already be linked to an entry holding this label; that link and its
      // distance then stay.
      if (!GridMatchLabelKnown(g)) {
        g->entry = entries[i];
        g->matchValue = static_cast<uint16_t>(std::min<int32_t>(distances[i], 65535));
      }
      top = std::max<int>(top, g->confidence);
      AltGuessDispatch(chunk, g, c, floor);
    }
  return top;
}

}  // namespace

int GridMatchTry(Schunk* chunk, WordChunk* word, int floor, int mode) {
  const bool startsWord = word && chunk->box.left == word->box.left;
  const int scale = GridMatchTryScale();
  int limit = kTryLimit;
  if (mode == 2)
    limit = StateVarGet(kStateStrokeClass) == kThinStrokeClass &&
                    SettingGet(kSettingImageMode) != kImageModeLowResolution
                ? kTryLimitThinStrokes
                : kTryLimitLastPass;
  MpdEntry* entries[kTryCandidates];
  int32_t distances[kTryCandidates];
  const int n = GridMatchCompare(chunk, limit, kTryCandidates, scale, entries, distances);
  if (n == 0) return 0;
  // A tightened scale takes effect from the next try, as this comparison is already done.
  GridRepeatStatsCount(*chunk, distances[0]);
  return GridMatchAddGuesses(chunk, startsWord, floor, entries, distances, n);
}

}  // namespace tvk
