// K-best path search over the cuts of a word and the final choice.
#include "recog/evaluator_sequences.h"

#include <algorithm>

#include "lang/lang_services.h"
#include "recog/chunks.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_shape_bits.h"
#include "records/guesses.h"

namespace tvk {

namespace {

constexpr int kStraightCut = 900;

int FirstCode(const Schunk* chunk) {
  return chunk && chunk->firstGuess ? static_cast<uint8_t>(chunk->firstGuess->text[0]) : 0;
}

int CellWidth(const EvalCtx& ctx, const SegCell& cell) {
  return std::max(1, ctx.cuts[cell.rightCut].leftColumn - ctx.cuts[cell.leftCut].rightColumn);
}

// Whether the cell reads a mark of that word-edge class: one that may
// attach to the following word (leading) or to the preceding one (trailing).
bool ReadsEdgeMark(const SegCell& cell, uint32_t edgeClass) {
  const int code = FirstCode(cell.chunk);
  return SchunkBestConf(cell.chunk) > 0 && CharClassTest(code, kClassPunctuation) &&
         CharClassTest(code, edgeClass);
}

// Per cut: whether leading marks alone lead from the word's first cut to it,
// or trailing marks alone from it to the word's last cut.
struct MarkRuns {
  std::vector<uint8_t> fromFirst, toLast;
};

MarkRuns MarkRunsFind(const EvalCtx& ctx, const std::vector<std::vector<SegCell*>>& ending) {
  const size_t n = static_cast<size_t>(ctx.cutCount);
  MarkRuns runs{std::vector<uint8_t>(n, 0), std::vector<uint8_t>(n, 0)};
  runs.fromFirst[0] = 1;
  runs.toLast[n - 1] = 1;
  for (size_t j = 1; j < n; ++j)
    for (const SegCell* cell : ending[j])
      if (runs.fromFirst[cell->leftCut] && ReadsEdgeMark(*cell, kClassOpening)) runs.fromFirst[j] = 1;
  for (size_t j = n; j-- > 1;)
    for (const SegCell* cell : ending[j])
      if (runs.toLast[j] && ReadsEdgeMark(*cell, kClassClosing)) runs.toLast[cell->leftCut] = 1;
  return runs;
}

}  // namespace

int CellPathValue(const EvalCtx& ctx, const SegCell& cell, bool atEdge) {
  const int c = SchunkBestConf(cell.chunk);
  if (c <= 0) return 0;
  const int si = ctx.cuts[cell.leftCut].strength, sj = ctx.cuts[cell.rightCut].strength;
  double v = std::min(static_cast<int>(0.3 * std::min(si, sj) + 0.7 * c), c);
  const int code = FirstCode(cell.chunk);
  if (CharShapeTest(code, kShapeNarrow)) v *= 0.7;
  if (!atEdge && CharClassTest(code, kClassPunctuation) && !CharClassTest(code, kClassDigitLike)) v = 0;
  if (code == '\'' && SchunkTestFlags(cell.chunk, kChunkCutLeftInk | kChunkCutRightInk)) v *= 0.3;
  return static_cast<int>(v);
}

void KBestPaths(const EvalCtx& ctx, int k, KBestTable* table) {
  table->cutCount = ctx.cutCount;
  table->k = k;
  table->entries.assign(static_cast<size_t>(ctx.cutCount) * k, KBestEntry{});
  if (ctx.cutCount == 0) return;
  table->At(0, 0).total = 1;
  // Cells by right cut, so that each cut's paths are extended once.
  std::vector<std::vector<SegCell*>> ending(ctx.cutCount);
  for (SegCell* cell = ctx.cells; cell; cell = cell->next)
    if (cell->leftCut < cell->rightCut && cell->rightCut < ctx.cutCount)
      ending[cell->rightCut].push_back(cell);
  // A mark inside a word adds nothing to a path; one in a run of edge marks
  // that reaches the word's edge (a period before a closing quote, a bracket
  // before a comma, an opening quote before a bracket) counts as at the edge.
  const MarkRuns runs = MarkRunsFind(ctx, ending);
  for (int j = 1; j < ctx.cutCount; ++j) {
    for (SegCell* cell : ending[j]) {
      const int d = CellWidth(ctx, *cell);
      const bool atEdge = runs.fromFirst[cell->leftCut] || runs.toLast[j];
      const int value = CellPathValue(ctx, *cell, atEdge) * d;
      const int counted = value > 0 ? d : ctx.typicalWidth + 2 * d;
      for (int r = 0; r < k; ++r) {
        const KBestEntry& from = table->At(cell->leftCut, r);
        if (from.total == 0) break;
        KBestEntry e{from.total + value, 0, from.count + 1, from.width + counted, cell->leftCut, r, cell};
        e.average = e.width > 0 ? e.total / e.width : e.total;
        int at = 0;
        while (at < k && table->At(j, at).total != 0 && table->At(j, at).average > e.average) ++at;
        if (at == k) continue;
        for (int m = k - 1; m > at; --m) table->At(j, m) = table->At(j, m - 1);
        table->At(j, at) = e;
      }
    }
  }
}

std::vector<SegCell*> KBestTrace(KBestTable& table, int rank) {
  std::vector<SegCell*> cells;
  int cut = table.cutCount - 1;
  while (cut > 0 && rank < table.k) {
    const KBestEntry& e = table.At(cut, rank);
    if (e.total == 0 || !e.cell) return {};
    cells.push_back(e.cell);
    cut = e.previousCut;
    rank = e.previousRank;
  }
  std::reverse(cells.begin(), cells.end());
  return cells;
}

Decision DecideOnSequence(const std::vector<int>& confs, int average, int meanConf, DecideState* state,
                          bool (*lexiconAccepts)(void*), void* lexiconArg) {
  constexpr int kGoodAverage = 470;
  constexpr int kLowThreshold = 350;
  constexpr int kNearThreshold = 200;
  constexpr int kLexiconMinCells = 4;
  const int n = static_cast<int>(confs.size());
  int m = 1000, sum = meanConf;
  for (int c : confs) {
    m = std::min(m, c);
    sum += c;
  }
  state->sum = sum;
  state->threshold = state->passes == 0 ? (7 * sum / 10) / (n + 1) : (sum / 2) / (n + 1);
  if (m > state->threshold && average >= kGoodAverage) return Decision::kAccept;
  if (m > 0 && (state->threshold < kLowThreshold || state->threshold - m < kNearThreshold) &&
      n > kLexiconMinCells && lexiconAccepts && lexiconAccepts(lexiconArg))
    return Decision::kLexiconAccepts;
  if (state->passes >= kRefineMaxPasses) return Decision::kStop;
  if (average < kGoodAverage && m >= state->threshold) {
    state->passes = kRefineMaxPasses;
    state->threshold = m + 1;
  }
  ++state->passes;
  return Decision::kRefine;
}

namespace {

// The cell's reading that spells its part of a number: its best reading
// when that is digits or number punctuation, else a reading holding a digit
// that ties with it, as the lexicon check counts numbers ("3oo" whose o's
// read 0 a point lower); null for none.
Guess* NumberReading(const SegCell& cell, bool* digit) {
  constexpr int kDigitTieSpread = 50;
  Guess* best = cell.chunk ? cell.chunk->firstGuess : nullptr;
  if (!best) return nullptr;
  if (CharTextIsNumeric(best->text, digit)) return best;
  while (best && CharTextHasForeign(best->text)) best = best->next;
  if (!best) return nullptr;
  bool lead = false;
  if (CharTextIsNumeric(best->text, &lead) && lead) {
    *digit = true;
    return best;
  }
  for (Guess* g = best->next; g && best->confidence - g->confidence <= kDigitTieSpread; g = g->next) {
    bool tied = false;
    if (CharTextIsNumeric(g->text, &tied) && tied) {
      *digit = true;
      return g;
    }
  }
  return nullptr;
}

// Whether the cells spell a number (such as 6:12 or 1,500,) with a digit
// among them. The lexicon holds no numbers, so such a sequence stands as
// found.
bool SequenceReadsNumber(const std::vector<SegCell*>& cells) {
  bool digit = false;
  for (const SegCell* cell : cells)
    if (!NumberReading(*cell, &digit)) return false;
  return digit;
}

// The readings spelling the number lead their chunks, as a lexicon path is
// applied: a tied digit reading moves to the front, and the readings it
// passes sit one point below it.
void NumberReadingsFirst(const std::vector<SegCell*>& cells) {
  for (SegCell* cell : cells) {
    bool digit = false;
    Guess* chosen = NumberReading(*cell, &digit);
    Schunk* chunk = cell->chunk;
    if (!chosen || chosen == chunk->firstGuess) continue;
    for (Guess* g = chunk->firstGuess; g != chosen; g = g->next)
      g->confidence = static_cast<uint16_t>(std::max(chosen->confidence - 1, 0));
    GuessUnlink(chunk, chosen);
    chosen->next = chunk->firstGuess;
    chunk->firstGuess = chosen;
  }
}

bool SequenceComplete(const std::vector<SegCell*>& cells) {
  if (cells.empty()) return false;
  for (const SegCell* cell : cells)
    if (SchunkBestConf(cell->chunk) <= 0) return false;
  return true;
}

// The position check leaves a ruled-out best reading emptied on top, for the
// search to see the cell unread; a chunk handed to the word loses it when
// readings remain behind it, so that the best of them leads.
void EmptiedBestDrop(Schunk* chunk) {
  Guess* best = chunk->firstGuess;
  if (!best || !best->next || best->confidence != 0 || best->text[0]) return;
  GuessUnlink(chunk, best);
  GuessFree(best);
}

// Links the chunks into the word's list in order, each marked chosen.
void ChunksAdopt(WordChunk* word, Schunk* const* chunks, int n) {
  Schunk** tail = &word->chunks;
  for (int i = 0; i < n; ++i) {
    EmptiedBestDrop(chunks[i]);
    SchunkSetFlags(chunks[i], kChunkEvalChosen);
    *tail = chunks[i];
    tail = &chunks[i]->next;
  }
  *tail = nullptr;
}

}  // namespace

bool LexPathCheck(WordChunk* word, const std::vector<SegCell*>& cells, int mode) {
  if (cells.empty()) return false;
  // The cells' chunks stand in as the word's chunk list for the check only.
  std::vector<Schunk*> links;
  for (SegCell* cell : cells) {
    if (!cell->chunk) return false;
    links.push_back(cell->chunk->next);
  }
  Schunk* own = word->chunks;
  for (size_t i = 0; i < cells.size(); ++i)
    cells[i]->chunk->next = i + 1 < cells.size() ? cells[i + 1]->chunk : nullptr;
  word->chunks = cells[0]->chunk;
  const int flags = LexVerifyWordCopy(word, mode, nullptr, nullptr, nullptr);
  word->chunks = own;
  for (size_t i = 0; i < cells.size(); ++i) cells[i]->chunk->next = links[i];
  return (static_cast<uint32_t>(flags) & kPipeLexFound) != 0;
}

int EvalApply(WordChunk* word, EvalCtx* ctx) {
  for (int i = 0; i < ctx->ownCount; ++i) SchunkClearFlags(ctx->ownChunks[i], kChunkEvalChosen);
  for (SegCell* cell = ctx->cells; cell; cell = cell->next)
    if (cell->chunk) SchunkClearFlags(cell->chunk, kChunkEvalChosen);
  const int k = ctx->brokenClass + 4 + (ctx->mode == 2 ? 4 : 0);
  KBestTable table;
  KBestPaths(*ctx, k, &table);
  // The first complete sequence the lexicon knows or that reads as a number,
  // else the first complete.
  std::vector<SegCell*> chosen;
  for (int rank = 0; ctx->cutCount > 1 && rank < k; ++rank) {
    std::vector<SegCell*> cells = KBestTrace(table, rank);
    if (!SequenceComplete(cells)) continue;
    const bool number = SequenceReadsNumber(cells);
    if (number || LexPathCheck(word, cells, ctx->mode)) {
      if (number) NumberReadingsFirst(cells);
      word->pipelineFlags &= ~kPipeLexFound;
      chosen = cells;
      break;
    }
    if (chosen.empty()) chosen = cells;
  }
  if (!chosen.empty()) {
    std::vector<Schunk*> chunks;
    for (SegCell* cell : chosen) chunks.push_back(cell->chunk);
    ChunksAdopt(word, chunks.data(), static_cast<int>(chunks.size()));
    return 1;
  }
  // No complete sequence: leaving out an unread cell would drop its ink, so
  // the greedy chunks come back instead.
  ChunksAdopt(word, ctx->ownChunks, ctx->ownCount);
  return 0;
}

}  // namespace tvk
