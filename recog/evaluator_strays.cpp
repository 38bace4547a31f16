// Stray fragments of a word: marked against the reference bands, then
// taken out of the word's box and chunks.
#include "recog/evaluator_strays.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lang/char_image.h"
#include "lang/lang_services.h"
#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/position_checks.h"
#include "recog/words.h"
#include "records/frag_status_bits.h"

namespace tvk {

namespace {

constexpr int kNoLowerRow = 32767;

bool HasSamples(const RefBand& band) { return band.count != 0; }

// The line's height measure when some chunk reads an underscore, or a dash
// on an underscore's bar that the position checks will read as one (its
// ink lies low and must not pass for a stray), else 0.
int UnderscoreAllowance(const EvalCtx& ctx) {
  for (const Schunk* c = ctx.word->chunks; c; c = c->next) {
    const Guess* g = c->firstGuess;
    if (g &&
        (std::memchr(g->text, '_', kGuessTextBytes) || (DashReading(g) && UnderscoreBar(c->box, ctx.record))))
      return ctx.heightMeasure;
  }
  return 0;
}

// Whether the chunk may be a letter with a mark above: its reading is one
// that the active language writes with one, or, before it has a reading,
// the language writes some letters with marks.
bool MayTakeMark(const Schunk* c) {
  const Guess* g = c->firstGuess;
  if (!g) return CharsetGroupFlagGet() != 0;
  return g->text[0] && !g->text[1] && CharHasMarkAboveForm(static_cast<uint8_t>(g->text[0]));
}

// The members over half the line's height of the chunks that may take a
// mark above, by left edge: the letters a capital's accent can belong to.
std::vector<Box> MarkedLetters(const WordChunk* word, int height) {
  std::vector<Box> letters;
  for (const Schunk* c = word->chunks; c; c = c->next) {
    if (!MayTakeMark(c)) continue;
    for (const Comb* m = c->firstComb; m; m = m->next)
      if (m->fragment->box.Height() * 2 > height) letters.push_back(m->fragment->box);
  }
  std::sort(letters.begin(), letters.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
  return letters;
}

// Whether the fragment is an accent of a capital: a small mark (at most a
// third of the line's height) whose centre column lies over one of the
// letters and whose bottom stands at most a quarter of the height above
// that letter's top. A capital's accent sits higher than the line's upper
// reference row, yet belongs to its letter.
bool AccentOverLetter(const Box& mark, const std::vector<Box>& letters, int height) {
  if (mark.Height() * 3 > height) return false;
  const int centre = (mark.left + mark.right) / 2;
  const auto end = std::upper_bound(letters.begin(), letters.end(), centre,
                                    [](int x, const Box& b) { return x < b.left; });
  for (auto it = letters.begin(); it != end; ++it)
    if (it->right >= centre && it->top > mark.bottom && it->top - mark.bottom <= height / 4) return true;
  return false;
}

// Marks every fragment whose top lies below `lowest` or whose bottom lies
// above `highest` (but for a capital's accent); answers whether one was
// marked.
bool MarkOutside(WordChunk* word, int lowest, int highest, int height) {
  bool marked = false;
  std::vector<Box> letters;
  bool lettersMade = false;
  for (Fragment* f = word->fragments; f; f = f->next) {
    bool outside = f->box.top > lowest;
    if (!outside && f->box.bottom < highest) {
      if (!lettersMade) letters = MarkedLetters(word, height);
      lettersMade = true;
      outside = !AccentOverLetter(f->box, letters, height);
    }
    if (outside) {
      f->status |= kFragNotRendered;
      marked = true;
    }
  }
  return marked;
}

// Union box of the chunk's members.
Box MembersBox(const Schunk* chunk) {
  Box box = kEmptyBox;
  for (const Comb* c = chunk->firstComb; c; c = c->next) BoxUnion(&box, c->fragment->box);
  return box;
}

// Moves each edge of the box inwards to the limit's, never outwards.
void NarrowTo(Box* box, const Box& limit) {
  box->top = std::max(box->top, limit.top);
  box->bottom = std::min(box->bottom, limit.bottom);
  box->left = std::max(box->left, limit.left);
  box->right = std::min(box->right, limit.right);
}

// Takes the chunk's marked members out: their combs go and their pixels
// are erased from its image, whose ink box then gives the image's size.
// Answers whether no member is left.
bool DropFromChunk(Schunk* chunk) {
  bool dropped = false;
  for (Comb** link = &chunk->firstComb; *link;) {
    Comb* comb = *link;
    if (!(comb->fragment->status & kFragNotRendered)) {
      link = &comb->next;
      continue;
    }
    if (CharLabelImage* image = chunk->image)
      CharImgRenderFragment(chunk->box.top, image->height, chunk->box.left, image->width, 0, comb->fragment,
                            image->pixels);
    *link = comb->next;
    CombFree(comb);
    --chunk->memberCount;
    dropped = true;
  }
  if (!dropped) return false;
  if (!chunk->firstComb) return true;
  const Box old = chunk->box;
  NarrowTo(&chunk->box, MembersBox(chunk));
  CharLabelImage* image = chunk->image;
  int top = 0, left = 0;
  if (!image || !CharImgInkBox(image, &top, &left)) return false;
  // The image's origin stays the old box's corner plus the ink offsets.
  chunk->box = {static_cast<int16_t>(old.top + top), static_cast<int16_t>(old.top + top + image->height - 1),
                static_cast<int16_t>(old.left + left),
                static_cast<int16_t>(old.left + left + image->width - 1)};
  return false;
}

}  // namespace

int MarkStrayFragments(EvalCtx* ctx) {
  const RefBand* band = ctx->record.band;
  const RefBand &cap = band[kBandCap], &x = band[kBandX], &base = band[kBandBaseline],
                &desc = band[kBandDescender];
  if (!HasSamples(cap) && !HasSamples(desc)) return 0;
  const bool group = CharsetGroupFlagGet() != 0;
  const int h = ctx->referenceHeight;
  const int d = static_cast<int>((group ? 0.14 : 0.07) * h);
  const int d2 = d + (group ? 2 : 1);
  int upper = 0;
  if (HasSamples(cap)) upper = HasSamples(x) ? std::min(cap.lowest, x.lowest) : cap.lowest;
  int lower = kNoLowerRow;
  if (HasSamples(desc)) lower = HasSamples(base) ? std::max(desc.highest, base.highest) : desc.highest;
  const int allowance = UnderscoreAllowance(*ctx);
  WordChunk* word = ctx->word;
  bool marked = MarkOutside(word, lower + allowance, upper - d, h);
  // Well separated lines: the halfway rows between the lines are the limits.
  // A band without samples sets no limit: its row holds no measure, and an
  // underscore lies below the halfway row to the descender line.
  const int c = cap.line, e = desc.line, b = base.line;
  if (HasSamples(base) && ((HasSamples(desc) && e > b + 2) || (HasSamples(cap) && c < b - 6)))
    marked |= MarkOutside(word, HasSamples(desc) && !allowance ? (e + b) / 2 : kNoLowerRow,
                          HasSamples(cap) ? c - d2 : -kNoLowerRow, h);
  return marked ? 1 : 0;
}

int DropMarkedFragments(WordChunk* word) {
  Box kept = kEmptyBox;
  for (const Fragment* f = word->fragments; f; f = f->next)
    if (!(f->status & kFragNotRendered)) BoxUnion(&kept, f->box);
  if (kept.bottom < kept.top || kept.right < kept.left) return 0;
  NarrowTo(&word->box, kept);
  // A chunk of nothing but strays goes with them.
  for (Schunk** link = &word->chunks; *link;) {
    Schunk* chunk = *link;
    if (!DropFromChunk(chunk)) {
      link = &chunk->next;
      continue;
    }
    *link = chunk->next;
    SchunkFree(chunk);
  }
  return 1;
}

}  // namespace tvk
