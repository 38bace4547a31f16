// The chunking evaluator's context: built from a word, released with every
// chunk the final choice did not keep.
#include "recog/chunk_evaluator.h"

#include "core/memory.h"
#include "recog/chunks.h"
#include "recog/evaluator_measures.h"
#include "recog/evaluator_strays.h"
#include "recog/ref_estimates.h"
#include "recog/ref_profile.h"
#include "recog/words.h"
#include "records/guesses.h"

#include <algorithm>

namespace tvk {

namespace {

// Moves a word's chunks into an evaluation context, ranks candidate cells between its cuts, and at
// the end frees what was not chosen. EvalContextBuild measures the word, drops strays and leaves
// the word's chunk list null. CellNew weighs a chunk's confidence against its two cuts, its width
// and its inner gaps, so the cuts and typicalWidth must be filled first. EvalContextFree runs last
// and relies on kChunkEvalChosen already marking the chunks to keep.
int ChunkCount(const Schunk* chunk) {
  int n = 0;
  for (; chunk; chunk = chunk->next) ++n;
  return n;
}

// Compares addresses only; EvalContextFree leaves a match to its second loop, so a chunk shared by
// a cell and ownChunks is freed once.
bool IsOwnChunk(const EvalCtx* ctx, const Schunk* chunk) {
  for (int i = 0; i < ctx->ownCount; ++i)
    if (ctx->ownChunks[i] == chunk) return true;
  return false;
}

// The word's reference record from its line's estimate placed at the
// word's centre: the rows of a sloping line where the word stands, not
// where the line begins.
void ProfileAtWord(WordChunk* word, WordRefRecord* record) {
  TextLine* line = word->line;
  Estimate* own = line ? static_cast<Estimate*>(line->estimate) : nullptr;
  Estimate* placed = own ? EstimateCopyAt(own, (word->box.left + word->box.right) / 2) : nullptr;
  // The copy is lent to the line only while WordProfileLines runs. The line's own estimate must
  // return before the copy is freed, or the line would hold a dangling pointer.
  if (placed) line->estimate = placed;
  WordProfileLines(word, record);
  if (!placed) return;
  line->estimate = own;
  EstimateFree(placed);
}

}  // namespace

EvalCtx* EvalContextBuild(WordChunk* word, int mode) {
  // A long unspaced string (a URL, a run of digits) is not evaluated: it
  // keeps its greedy chunks rather than losing them.
  const int n = ChunkCount(word->chunks);
  if (n == 0 || n >= kEvalMaxChunks) return nullptr;
  // Zeroed memory matters: ownCount and the cell list are used from zero without being set here.
  auto* ctx = static_cast<EvalCtx*>(MemCalloc(1, sizeof(EvalCtx)));
  if (!ctx) return nullptr;
  ctx->word = word;
  ctx->mode = mode;
  ctx->touchingClass = ctx->brokenClass = 1;
  ctx->meanConf = 400;
  ctx->referenceHeight = 1;
  ProfileAtWord(word, &ctx->record);
  EvalStats(ctx);
  // Strays go before the image is made; a word of nothing but strays
  // loses its chunks.
  if (MarkStrayFragments(ctx) && !DropMarkedFragments(word)) {
    SchunkFreeList(word->chunks);
    word->chunks = nullptr;
    MemFree(ctx);
    return nullptr;
  }
  if (!word->chunks) {
    MemFree(ctx);
    return nullptr;
  }
  for (Schunk* chunk = word->chunks; chunk; chunk = chunk->next) ctx->ownChunks[ctx->ownCount++] = chunk;
  word->chunks = nullptr;
  return ctx;
}

SegCell* EvalCellAdd(EvalCtx* ctx, int leftCut, int rightCut, Schunk* chunk) {
  // On failure the chunk is not released, so it stays with the caller.
  auto* cell = static_cast<SegCell*>(MemCalloc(1, sizeof(SegCell)));
  if (!cell) return nullptr;
  cell->leftCut = static_cast<int16_t>(leftCut);
  cell->rightCut = static_cast<int16_t>(rightCut);
  cell->chunk = chunk;
  cell->score = 1;
  cell->next = ctx->cells;
  ctx->cells = cell;
  return cell;
}

double EvalWideFactor(int mode) { return mode == 2 ? 3.0 : 2.6; }

int CellWidthPenalty(int w0, int width, double wideFactor, int rightStrength) {
  constexpr int kUnknownWidth = 400, kFull = 1000, kNarrowSlope = 600;
  constexpr int kStrongCut = 900;
  if (w0 <= 0) return kUnknownWidth;
  // With w0 = 30, width 20 costs 10 * 600 / 30 = 200, but 10, a third or less, jumps to the full
  // 1000. On the wide side with factor 3.0, width 60 costs 300, or 150 at a strong right cut, and
  // anything above 90 costs 1000.
  if (width < w0) return width > w0 / 3 ? (w0 - width) * kNarrowSlope / w0 : kFull;
  if (width > wideFactor * w0) return kFull;
  const int slope = rightStrength < kStrongCut ? 600 : 300;
  return static_cast<int>((width - w0) * slope / ((wideFactor - 1) * w0));
}

double CellGapFactor(const EvalCtx& ctx, const SegCell& cell, int k) {
  int sum = 0, largest = 0;
  for (int c = cell.leftCut + 1; c < cell.rightCut; ++c) {
    const int corridor = ctx.cuts[c].rightColumn - ctx.cuts[c].leftColumn;
    sum += corridor;
    largest = std::max(largest, corridor);
  }
  const int span = ctx.cuts[cell.rightCut].leftColumn - ctx.cuts[cell.leftCut].rightColumn;
  if (sum <= 0 || span < 1) return 1.0;
  double q = static_cast<double>(sum) / span;
  if (k >= 2) q *= 0.6;
  const RefBand& x = ctx.record.band[kBandX];
  const RefBand& b = ctx.record.band[kBandBaseline];
  // Corridors of 6 columns in a span of 30 give q = 0.2 and a factor of 0.8. One corridor wider
  // than 0.3 of the x-height replaces q with 0.8, overriding the relief for k >= 2 as well.
  if (x.count && b.count && b.line - x.line > 5 && largest > 0.3 * (b.line - x.line)) q = 0.8;
  return 1.0 - q;
}

SegCell* CellNew(EvalCtx* ctx, int leftCut, int rightCut, int width, Schunk* chunk) {
  const int si = ctx->cuts[leftCut].strength, sj = ctx->cuts[rightCut].strength;
  const int penalty = CellWidthPenalty(ctx->typicalWidth, width, EvalWideFactor(ctx->mode), sj);
  SegCell* cell = EvalCellAdd(ctx, leftCut, rightCut, chunk);
  if (!cell) return nullptr;
  // The added 1000 offsets the largest penalty. Confidence 800, penalty 200 and strengths 900 and
  // 1000 give 3500 / 4 = 875.
  int score = (SchunkBestConf(chunk) - penalty + sj + si + 1000) / 4;
  if (rightCut - leftCut > 1) score = static_cast<int>(score * CellGapFactor(*ctx, *cell, 0));
  cell->score = static_cast<int16_t>(std::max(score, 1));
  return cell;
}

void EvalContextFree(EvalCtx* ctx) {
  if (!ctx) return;
  for (SegCell* cell = ctx->cells; cell;) {
    SegCell* next = cell->next;
    if (cell->chunk && !IsOwnChunk(ctx, cell->chunk) && !SchunkTestFlags(cell->chunk, kChunkEvalChosen))
      SchunkFree(cell->chunk);
    MemFree(cell);
    cell = next;
  }
  for (int i = 0; i < ctx->ownCount; ++i)
    if (!SchunkTestFlags(ctx->ownChunks[i], kChunkEvalChosen)) SchunkFree(ctx->ownChunks[i]);
  // Each path is owned by its cut, so the paths go before the array that holds them.
  for (int i = 0; i < ctx->cutCount && ctx->cuts; ++i) MemFree(ctx->cuts[i].path);
  MemFree(ctx->cuts);
  CharImgFree(&ctx->image);
  MemFree(ctx->frags);
  MemFree(ctx);
}

}  // namespace tvk
