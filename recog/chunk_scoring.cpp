// Chunk scoring: acceptance level, grid matcher, re-recognition triggers,
// then the character fixes and the pruning of weak readings.
#include "recog/chunk_scoring.h"

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/cell_recognize.h"
#include "recog/chunks.h"
#include "recog/reading_standins.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {

// Scores one chunk by trying the cheaper grid match first and running the cell recogniser only
// when NeedsCell finds a reason. SchunkScore then clears the request flags, applies the character
// fixes in a fixed order and prunes weak readings. The chunk's flags carry state between calls,
// recording which modes have already run.
constexpr int kCodePageCyrillic = 1251;
constexpr int kPruneAbove = 500;
// A best reading from the adaptive dictionary less than this above the
// acceptance level comes from a far match and does not spare the templates.
constexpr int kGridNearLevel = 35;
constexpr uint32_t kModeFlag[3] = {kChunkCellMode0, kChunkCellMode1, kChunkCellMode2};

// The mode matters only for low-resolution images with a lexicon loaded; it indexes the table
// directly, so it must be 0 to 2.
int AcceptanceLevel(bool lexicon, int mode) {
  if (!lexicon) return 700;
  if (SettingGet(kSettingImageMode) != kImageModeLowResolution) return 400;
  static constexpr int kBrokenPrintLevel[3] = {250, 400, 200};
  return kBrokenPrintLevel[mode];
}

bool NeedsCell(const WordChunk* word, const Schunk* chunk, int mode, int singleShape, int best, int grid,
               int level) {
  // Since best already includes grid, grid >= best means the grid match leads or ties. At level
  // 400, a grid result of 420 still runs the recogniser because it is under 435, while 420 from an
  // earlier reading with a weaker grid does not.
  if (singleShape && (best < level || (grid >= best && best < level + kGridNearLevel))) return true;
  const uint32_t f = chunk->flags;
  if ((f & kChunkRecognizeOnce) && !(f & kChunkCellAnyMode)) return true;
  if (f & (kChunkLexRecognize | kChunkNoGridMatch)) return true;
  // A leading digit is rechecked once per mode; the mode flag set after the run stops a repeat.
  if (chunk->firstGuess && CharClassTest(static_cast<uint8_t>(chunk->firstGuess->text[0]), kClassDigit) &&
      !(f & kModeFlag[mode]))
    return true;
  if ((f & kChunkRecheck) && grid == 0) return true;
  const bool doubtful = (f & kChunkDoubtful) || (word && (word->pipelineFlags & kPipeRecognize));
  return doubtful && SettingGet(kSettingImageMode) != kImageModeLowResolution && !PageBrokenPrintMark();
}

bool BeginsCe(const Guess* g) { return g->text[0] == 'c' || g->text[0] == 'e'; }

}  // namespace

int SchunkScore(WordChunk* word, Schunk* chunk, int mode, int singleShape) {
  if (mode < 0 || mode > 2) mode = 0;
  const bool lexicon = StateVarGet(kStateLexiconLoaded) != 0;
  SchunkStrokeWidth(chunk);
  const int level = AcceptanceLevel(lexicon, mode);
  int best = SchunkBestConf(chunk);
  int grid = 0;
  if (!(chunk->flags & kChunkNoGridMatch)) {
    grid = GridMatchTry(chunk, word, mode == 0 ? 110 : 100, mode);
    if (grid > best) best = grid;
  }
  if (NeedsCell(word, chunk, mode, singleShape, best, grid, level)) {
    CellRecognize(chunk, word, mode);
    chunk->flags |= kModeFlag[mode];
    chunk->flags &= ~(kChunkRecheck | kChunkNoGridMatch | kChunkDoubtful);
  }
  chunk->flags &= ~kChunkRecognizeOnce;
  CharAltFix(chunk, !lexicon);
  if (NetGroupApplies(chunk)) NetGroupRescore(chunk);
  if (NetDigitApplies(chunk)) NetDigitRescore(chunk);
  BhFix(chunk);
  // This returns the confidence from before the punctuation fixes but after the stem and b/h
  // fixes, and that value is what the function reports.
  int c = PeriodCommaFix(chunk);
  ColonSemicolonFix(chunk);
  if (StateVarGet(kStateShapeCodePage) == kCodePageCyrillic) {
    NetAccentClassify(chunk);
    // The accent step may change the readings, so the confidence is read again.
    if (chunk->firstGuess) c = SchunkBestConf(chunk);
  }
  if (c > kPruneAbove) GuessPruneBelow(chunk, kPruneAbove);
  return c;
}

void GuessPruneBelow(Schunk* chunk, int margin) {
  Guess* best = chunk->firstGuess;
  if (!best || !best->next) return;
  // With best 820 and margin 500 the floor is 320: a reading at 319 is freed, one at 320 stays.
  // The first reading is never removed.
  const int floor = best->confidence - margin;
  const bool keepCe = BeginsCe(best);
  for (Guess** link = &best->next; *link;) {
    Guess* g = *link;
    if (g->confidence < floor && !(keepCe && BeginsCe(g))) {
      *link = g->next;
      GuessFree(g);
    } else {
      link = &g->next;
    }
  }
}

}  // namespace tvk
