// Typed underscores read by their place on the line.
#include "recog/typed_underscores.h"

#include <algorithm>
#include <cstring>

#include "recog/chunks.h"
#include "recog/position_checks.h"
#include "recog/ref_estimates.h"
#include "recog/ref_lines.h"
#include "recog/word_join_chars.h"
#include "records/chunk.h"

namespace tvk {

namespace {

int CellWidth(const TextLine* line) { return line->spacing.space / 2 + line->spacing.width; }

// The word's neighbour's base line (the previous word's first), 0 for none.
int NeighbourBaseline(const WordChunk* w) {
  if (w->previous && w->previous->baseline > 0) return w->previous->baseline;
  return w->next && w->next->baseline > 0 ? w->next->baseline : 0;
}

// The line's base line and x-height line at the word's middle column as a
// record's bands (where the line's estimate has none, the base line a
// neighbour's and the x-height two thirds of the text height above it);
// false when either is missing.
bool LineBands(const WordChunk* w, WordRefRecord* record) {
  const auto* e = static_cast<const Estimate*>(w->line->estimate);
  if (!e) return false;
  const int column = (w->box.left + w->box.right) / 2;
  int baseWeight = 0, xWeight = 0;
  int base = EstimateQueryAt(kEstBaseline, e, column, &baseWeight);
  int x = EstimateQueryAt(kEstXHeight, e, column, &xWeight);
  if (!baseWeight) base = NeighbourBaseline(w);
  if (!xWeight) x = base - EstimateHeight(e) * 2 / 3;
  if (base <= 0 || x >= base) return false;
  RefRecordReset(record);
  record->band[kBandBaseline].line = static_cast<int16_t>(base);
  record->band[kBandBaseline].count = 1;
  record->band[kBandX].line = static_cast<int16_t>(x);
  record->band[kBandX].count = 1;
  return true;
}

}  // namespace

int UnderscoreCells(int width, const TextLine* line) {
  const int cw = CellWidth(line);
  return cw > 0 ? std::clamp((width + cw / 2) / cw, 1, kGuessTextBytes - 1) : 1;
}

bool BarWordUnderscores(WordChunk* w) {
  const TextLine* line = w->line;
  WordRefRecord record;
  if (!line) return false;
  const int cw = CellWidth(line);
  if (2 * w->box.Width() < cw || 2 * w->box.Width() >= (2 * kGuessTextBytes - 1) * cw ||
      !LineBands(w, &record) || !UnderscoreBar(w->box, record))
    return false;
  if (!w->chunks) {
    // A bar whose chunks were dropped as unread gets one over the word.
    Schunk* c = SchunkNew();
    if (!c) return false;
    SchunkReset(c);
    c->memberCount = 0;
    c->box = w->box;
    w->chunks = c;
  }
  for (Schunk* c = w->chunks; c; c = c->next) {
    char text[kGuessTextBytes] = {};
    std::memset(text, '_', static_cast<size_t>(UnderscoreCells(c->box.Width(), line)));
    GuessPrependSet(c, text, kUnderscoreConf);
  }
  return true;
}

}  // namespace tvk
