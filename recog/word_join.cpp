// The joins of two words of a line. Every join keeps the line whole: the
// joined word leaves it through WordUnlink (the line's first and last word
// follow), and the word source's current word moves on when the joined
// word was the next one to deliver.
#include "recog/word_join.h"

#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/words.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

Schunk* LastOf(Schunk* c) {
  while (c && c->next) c = c->next;
  return c;
}

// The chunk chains of a and b as one, in column order; b loses its chain.
void ChunksJoin(WordChunk* a, WordChunk* b) {
  if (!a->chunks || !b->chunks) {
    WordChunksFree(a);
    WordChunksFree(b);
    return;
  }
  const bool bFirst = b->box.left < a->box.left;
  Schunk* left = bFirst ? b->chunks : a->chunks;
  Schunk* right = bFirst ? a->chunks : b->chunks;
  LastOf(left)->next = right;
  a->chunks = left;
  b->chunks = nullptr;
}

int ChunkCount(const WordChunk* w) {
  int n = 0;
  for (const Schunk* c = w->chunks; c; c = c->next) ++n;
  return n;
}

}  // namespace

void WordJoinPair(WordChunk* a, WordChunk* b) {
  if (!a || !b || a == b) return;
  WordCurrentReplace(b, b->next == a ? a->next : b->next);
  WordUnlink(b);
  ChunksJoin(a, b);
  BoxUnion(&a->box, b->box);
  a->wordFlags |= b->wordFlags;
}

void WordJoinFinish(WordChunk* a) {
  a->pipelineFlags &= ~kPipeFont;
  a->fontId = 0;
  a->splitJoin[0] = a->splitJoin[1] = 0;
}

void WordJoinAbsorb(WordChunk* a, WordChunk* const* words, int n) {
  for (int i = 0; i < n; ++i) {
    WordChunk* b = words[i];
    if (!b || b == a) continue;
    WordCurrentReplace(b, b->next);
    a->fragments = FragListMerge(a->fragments, b->fragments);
    b->fragments = nullptr;
    a->wordFlags |= b->wordFlags;
    WordChunksFree(b);
    WordFree(b);
  }
}

void WordJoinWithNeighbour(WordChunk* a, WordChunk* b) {
  if (!a || !b || a == b) return;
  WordJoinPair(a, b);
  WordJoinFinish(a);
  WordJoinAbsorb(a, &b, 1);
}

void WordJoinKeepFont(WordChunk* a, WordChunk* b) {
  if (!a || !b || a == b) return;
  const WordChunk* more = ChunkCount(b) > ChunkCount(a) ? b : a;
  if (more->fontId) a->fontId = more->fontId;
  WordJoinPair(a, b);
  WordJoinAbsorb(a, &b, 1);
}

}  // namespace tvk
