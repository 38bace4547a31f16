// The half-turn test. A line is scored as it reads, then every word of it
// is turned in place (its fragments' boxes and row spans mapped, the
// fragment list reversed), chunked and read again, scored, and turned back
// with its own chunks and flags restored: the turn reuses the word's ink
// instead of copying bitmaps, and leaves the word as it was.
#include "recog/upside_down.h"

#include <utility>

#include "core/state_vars.h"
#include "doc/doc_services.h"
#include "lang/lang_services.h"
#include "pageprep/pageprep_services.h"
#include "recog/chunks.h"
#include "recog/word_chunking.h"
#include "recog/words.h"
#include "records/char_shape_bits.h"
#include "records/span_pool.h"

namespace tvk {

namespace {
constexpr int32_t kUpright = 2, kUpsideDown = -2;
constexpr int32_t kVoteDecided = 25, kVoteUpright = 5, kVoteUpsideDown = -5;
constexpr int32_t kWindowStat = 4;
constexpr int kScoreConf = 351;

struct {
  int32_t vote = 0;
  int16_t top = 0, bottom = 0;
  int32_t stat = -1;
} g;

bool InImageSetup() { return (StateWord() & kStImageSetup) != 0; }

void MapBox(Box* b, int xEnd, int yEnd) {
  const Box o = *b;
  b->left = static_cast<int16_t>(xEnd - o.right);
  b->right = static_cast<int16_t>(xEnd - o.left);
  b->top = static_cast<int16_t>(yEnd - o.bottom);
  b->bottom = static_cast<int16_t>(yEnd - o.top);
}

void FragmentRotate(Fragment* f, int xEnd, int yEnd) {
  MapBox(&f->box, xEnd, yEnd);
  const RowSpan* from = nullptr;
  for (RowSpan* s = f->firstSpan; s;) {
    RowSpan* next = RowSpanStep(s, from);
    const int16_t first = s->first;
    s->row = static_cast<int16_t>(yEnd - s->row);
    s->first = static_cast<int16_t>(xEnd - s->last);
    s->last = static_cast<int16_t>(xEnd - first);
    from = s;
    s = next;
  }
  std::swap(f->firstSpan, f->lastSpan);
}

// The word read after a half turn, scored; the word is as before after it.
int32_t TurnedScore(WordChunk* w, int mode) {
  // A leader row tells nothing of the orientation, and chunking it
  // collapses its marks into one fragment: it is not turned.
  if (w->wordFlags & kWordDottedLeader) return 0;
  Schunk* const chunks = w->chunks;
  const uint32_t flags = w->pipelineFlags;
  const uint16_t wordFlags = w->wordFlags;
  const Box box = w->box;
  const int xEnd = box.right + 1, yEnd = box.bottom + 1;
  w->chunks = nullptr;
  w->pipelineFlags &= ~kPipeLexFound;
  WordRotate180(w, xEnd, yEnd);
  WordChunk* slot = w;
  ChunkWord(&slot, mode);
  const int32_t score = UpDownWordScore(w);
  SchunkFreeList(w->chunks);
  WordRotate180(w, xEnd, yEnd);
  w->chunks = chunks;
  w->pipelineFlags = flags;
  w->wordFlags = wordFlags;
  w->box = box;
  return score;
}

void Verdict(int32_t v) { StateVarSet(kStateUpsideDownVote, v); }

}  // namespace

void UpDownReset() {
  g.vote = 0;
  if (InImageSetup()) return;
  // Taken for every page (pages of one document may differ in height).
  g.stat = RegionImageStatsTotal();
  const DocPageVars& page = DocPageVarsGet();
  g.top = 0;
  g.bottom = static_cast<int16_t>(page.height);
  if (page.yResolution > 0 && page.height > 2 * page.yResolution) {
    g.top = static_cast<int16_t>(page.yResolution / 2);
    g.bottom = static_cast<int16_t>(page.height - g.top);
  }
}

UpDownState UpDownStateGet() { return {g.vote, g.top, g.bottom, g.stat}; }

int32_t UpDownWordScore(const WordChunk* w) {
  int32_t unread = 0, counted = 0;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const Guess* best = c->firstGuess;
    if (!best) {
      ++unread;
      continue;
    }
    if (best->confidence < kScoreConf) continue;
    for (int i = 0; best->text[i]; ++i) {
      const int code = static_cast<unsigned char>(best->text[i]);
      if (code != '_' && !CharShapeTest(code, kShapeTurnAmbiguous)) ++counted;
    }
  }
  int32_t score = unread / 2 <= counted ? counted - unread / 2 : 0;
  if (w->pipelineFlags & kPipeLexFound) score *= 2;
  return score;
}

void WordRotate180(WordChunk* w, int xEnd, int yEnd) {
  MapBox(&w->box, xEnd, yEnd);
  Fragment* reversed = nullptr;
  for (Fragment* f = w->fragments; f;) {
    Fragment* next = f->next;
    FragmentRotate(f, xEnd, yEnd);
    f->next = reversed;
    reversed = f;
    f = next;
  }
  w->fragments = reversed;
}

void UpDownTest(WordChunk** word, int mode) {
  WordChunk* w = *word;
  if (!w) return;
  w->pipelineFlags |= kPipeTurnTested;
  if (w->wordFlags & kWordOutsideRows) return;
  const bool setup = InImageSetup();
  if (!setup && mode >= 2) Verdict(g.vote >= 0 ? kUpright : kUpsideDown);
  if (StateVarGet(kStateUpsideDownVote) != 0) return;
  TextLine* line = w->line;
  if (!line || (line->flags & kLineTurnTested)) return;
  line->flags |= kLineTurnTested;
  if (!setup && g.stat >= kWindowStat && (w->box.bottom < g.top || w->box.top > g.bottom)) return;
  for (const WordChunk* v = line->firstWord; v; v = v->next) g.vote += UpDownWordScore(v);
  if (g.vote >= kVoteDecided) {
    Verdict(kUpright);
    return;
  }
  if (mode > 0) --mode;
  for (WordChunk* v = line->firstWord; v; v = v->next) g.vote -= TurnedScore(v, mode);
  if (g.vote >= kVoteUpright) Verdict(kUpright);
  else if (g.vote <= kVoteUpsideDown) Verdict(kUpsideDown);
}

}  // namespace tvk
