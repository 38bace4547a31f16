// The chunking evaluator's context: built from a word, released with every
// chunk the final choice did not keep.
#include "recog/chunk_evaluator.h"

#include "core/memory.h"
#include "recog/chunks.h"

namespace tvk {

namespace {

int ChunkCount(const Schunk* chunk) {
  int n = 0;
  for (; chunk; chunk = chunk->next) ++n;
  return n;
}

bool IsOwnChunk(const EvalCtx* ctx, const Schunk* chunk) {
  for (int i = 0; i < ctx->ownCount; ++i)
    if (ctx->ownChunks[i] == chunk) return true;
  return false;
}

}  // namespace

EvalCtx* EvalContextBuild(WordChunk* word, int mode) {
  // A long unspaced string (a URL, a run of digits) is not evaluated: it
  // keeps its greedy chunks rather than losing them.
  const int n = ChunkCount(word->chunks);
  if (n == 0 || n >= kEvalMaxChunks) return nullptr;
  auto* ctx = static_cast<EvalCtx*>(MemCalloc(1, sizeof(EvalCtx)));
  if (!ctx) return nullptr;
  ctx->word = word;
  ctx->mode = mode;
  ctx->touchingClass = ctx->brokenClass = 1;
  ctx->meanConf = 400;
  ctx->referenceHeight = 1;
  RefRecordReset(&ctx->record);
  for (Schunk* chunk = word->chunks; chunk; chunk = chunk->next) ctx->ownChunks[ctx->ownCount++] = chunk;
  word->chunks = nullptr;
  return ctx;
}

SegCell* EvalCellAdd(EvalCtx* ctx, int leftCut, int rightCut, Schunk* chunk) {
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
  for (int i = 0; i < ctx->cutCount && ctx->cuts; ++i) MemFree(ctx->cuts[i].path);
  MemFree(ctx->cuts);
  MemFree(ctx);
}

}  // namespace tvk
