// The noise-word test. A word is judged by its size against the smallest
// real word of its line (from the line's other words, else its font), by
// the confidence and sources of its readings, and by the company it keeps;
// a list mark at a line start (bullet, dash, list letter) is kept with its
// reading promoted.
#include "recog/word_noise.h"

#include <algorithm>

#include "doc/doc_services.h"
#include "lang/lang_services.h"
#include "recog/font_table.h"
#include "recog/typed_underscores.h"
#include "recog/word_join_chars.h"
#include "recog/word_join_walk.h"
#include "recog/word_sub_region.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_shape_bits.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {
// With kPipeFinal set, the first seven rows of the table in word_pipeline.cpp skip the word, and
// kPipeFont stops the eighth, so a literal word runs no further step. kPipeListMark leaves
// kPipeFont out, so a kept list mark can still reach the font step.
constexpr uint32_t kPipeLiteral = kPipeFinal | kPipeLexFound | kPipeSplitJoin | kPipeFont | kPipeRefSettled |
                                  kPipeLexChecked | kPipeChunked,
                   kPipeListMark = kPipeFinal | kPipeLexFound;
constexpr uint32_t kClassListOrSymbol = kClassListMark | kClassStandalone;
// kReadConfident is compared with > and kListConf with >=, so both draw the line between 170 and
// 171.
constexpr int kReadConfident = 170, kListConf = 171, kMarkConf = 1000, kFirstSure = 700, kQuoteSure = 300;
constexpr int kFirstArea = 25;
constexpr int kBullet = 149;
constexpr int kListLinesPassed = 11;
// A reading whose text begins with byte 1 counts as blank in word_pipeline.cpp: a word left with
// only such readings is taken off the word counts when it finishes.
constexpr const char kPlaceholder[2] = {1, 0};

int Reach() { return RecogLimitsGet().ruleReach; }
int MinSize() { return RecogLimitsGet().largeHeight; }
int MinWidth() { return RecogLimitsGet().largeWidth; }

bool SomeConfident(const WordChunk* w, int above) {
  for (const Schunk* c = w->chunks; c; c = c->next)
    if (SchunkBestConf(c) > above) return true;
  return false;
}

// Walks the readings in list order and passes over those of several characters, so the result need
// not be the best reading. Null for a null chunk or when none fits.
const Guess* FirstOneCharOfClass(const Schunk* c, uint32_t mask) {
  for (const Guess* g = c ? c->firstGuess : nullptr; g; g = g->next)
    if (IsOneChar(g) && CharClassTest(FirstCodeOf(g), mask)) return g;
  return nullptr;
}

bool AnyOneCharShape(const Schunk* c, int shape) {
  for (const Guess* g = c ? c->firstGuess : nullptr; g; g = g->next)
    if (IsOneChar(g) && CharShapeTest(FirstCodeOf(g), shape)) return true;
  return false;
}

// Rows are inclusive: 10..20 and 15..30 share 20 - 15 + 1 = 6. Boxes apart give zero or less.
bool VerticalOverlapAtLeast(const Box& a, const Box& b, int need) {
  return std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1 >= need;
}

// The line's left edge: its first word's.
int LineLeft(const TextLine* l) { return l->firstWord ? l->firstWord->box.left : l->box.left; }

bool StartsWithListMark(const TextLine* l) {
  return l->firstWord && FirstOneCharOfClass(l->firstWord->chunks, kClassListMark) != nullptr;
}

// An aligned line above (walking back) or below that starts with a list mark.
bool AlignedListLine(const TextLine* line, int left, int w, bool back) {
  // Counts only the lines that are not aligned. Looking down, the first aligned line decides;
  // looking up, aligned lines without a mark are stepped over until 11 unaligned lines have been
  // passed, and the next such line then ends the search.
  int passed = 0;
  for (const TextLine* l = back ? line->previous : line->next; l; l = back ? l->previous : l->next) {
    const bool aligned = std::abs(LineLeft(l) - left) <= w;
    if (aligned && StartsWithListMark(l)) return true;
    if (aligned && (!back || passed >= kListLinesPassed)) return false;
    if (!aligned) ++passed;
  }
  return false;
}

int BulletTest(const WordChunk* w) {
  // The mark is state shared between calls: the answer of the last call is read first, then
  // cleared, so that each early return below leaves it at 0.
  int& mark = WordBulletMark();
  const bool bulletBefore = mark != 0;
  mark = 0;
  const TextLine* line = w->line;
  if (!line || line->firstWord != w || w->box.left <= MinSize() || !w->chunks || w->chunks->next) return 0;
  if (!FirstOneCharOfClass(w->chunks, kClassListMark)) return 0;
  const int cw = line->spacing.width, ch = line->spacing.height, height = w->box.bottom - w->box.top;
  if (height > 2 * ch) return 0;
  // Fragments lower than the minimum size are skipped, so the mark is measured against the first
  // word of real height after it.
  const WordChunk* t = w->next;
  while (t && t->box.Height() < MinSize()) t = t->next;
  if (!t) return 0;
  if (!VerticalOverlapAtLeast(w->box, t->box, std::min(w->box.Height(), t->box.Height()) / 2)) return 0;
  // A first line has no line above to align with, so weaker evidence is accepted for it. The test
  // for line->next also guards its use below.
  const bool firstLine = !line->previous && line->next;
  bool list = AlignedListLine(line, w->box.left, cw, true) || AlignedListLine(line, w->box.left, cw, false);
  if (!list && firstLine) {
    const int wh = w->box.Height(), th = t->box.Height(), away = t->box.left - w->box.right;
    // Any of three signs will do: the last call found a bullet, the next line starts near enough
    // to the mark, or the mark's proportions fit. For the last, a mark 10 high before a word 30
    // high passes (40 > 30, 20 < 30) when the gap is 16 to 29.
    list = bulletBefore ||
           (w->next && w->next->box.left - w->box.right < 4 * cw &&
            LineLeft(line->next) + 4 * cw > w->box.left) ||
           (w->next && 4 * wh > th && 2 * wh < th && 2 * away > 3 * wh && away < 3 * wh);
  }
  if (!list && FirstCodeOf(BestOf(w->chunks)) == kBullet) list = true;
  if (list) mark = 1;
  return list ? 1 : 0;
}

// Only the first chunk must read "-", but the whole line is searched for a letter or digit, this
// word's other chunks included. A line of nothing but dashes and symbols gives 0.
int DashTest(const WordChunk* w) {
  if (FirstCodeOf(BestOf(w->chunks)) != '-' || !w->line) return 0;
  for (const WordChunk* o = w->line->firstWord; o; o = o->next)
    for (const Schunk* c = o->chunks; c; c = c->next)
      if (CharClassTest(FirstCodeOf(BestOf(c)), kClassLetterOrDigit)) return 1;
  return 0;
}

bool AwayFromPageEdges(const Box& b) {
  const DocPageVars& page = DocPageVarsGet();
  const int m = MinSize();
  // A page size of zero or less counts as unknown and drops the test against that edge.
  return b.left >= m && b.top >= m && (page.width <= 0 || page.width - 1 - b.right >= m) &&
         (page.height <= 0 || page.height - 1 - b.bottom >= m);
}

// The previous/next word loses "next to a large fragment" unless its own
// other neighbour is a large-fragment word within the rule reach.
void NeighbourLosesNearLarge(WordChunk* n, const WordChunk* beyond, bool before) {
  if (!n) return;
  const bool near = beyond && (beyond->wordFlags & kWordLargeFragment) &&
                    (before ? n->box.left - beyond->box.right : beyond->box.left - n->box.right) <= Reach();
  if (!near) n->wordFlags &= ~kWordNearLarge;
}

// Kept between two confident neighbours of the same rows.
bool SitsBetweenNeighbours(const WordChunk* w) {
  // The band covers the rows of the confident neighbours within reach; one is enough, and with
  // none bottom stays -1 and the answer is false. The word may stick out by less than half the
  // band: for rows 100..139 its top must be above 80 and its bottom below 159 in value.
  int top = 32767, bottom = -1;
  for (const WordChunk* n : {w->previous, w->next}) {
    if (!n || !SomeConfident(n, kReadConfident)) continue;
    const int away = n == w->previous ? w->box.left - n->box.right : n->box.left - w->box.right;
    if (away > Reach()) continue;
    top = std::min<int>(top, n->box.top);
    bottom = std::max<int>(bottom, n->box.bottom);
  }
  if (bottom <= top) return false;
  const int m = (bottom - top + 1) / 2;
  return w->box.top + m > top && w->box.bottom - m < bottom;
}

// Step 7: the readings decide an undecided word.
int ReadingsDecide(WordChunk* w) {
  if ((w->wordFlags & kWordNearLarge) && (w->wordFlags & kWordLargeFragment) && SitsBetweenNeighbours(w))
    return 0;
  const uint16_t mask = w->previous && w->next ? kSourceGridSure | kSourceDictionary : kSourceGridSure;
  int chunks = 0, unread = 0, only1 = 0, good = 0;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    ++chunks;
    const Guess* g = c->firstGuess;
    if (!g) {
      ++unread;
      continue;
    }
    if (g->sources == kSourceTemplate) ++only1;
    // A weak reading counts neither as a trusted source nor as good characters, though it has
    // already counted towards the template-only total.
    if (g->confidence <= kReadConfident) continue;
    if (g->sources & mask) return 0;
    // Characters are counted, not chunks, so a reading of two letters adds 2. Brackets count only
    // where they open or close the word, a full stop only inside it.
    for (int i = 0; g->text[i]; ++i) {
      const int code = CharCode(g->text[i]);
      const bool firstChunk = c == w->chunks, lastChunk = !c->next;
      if (CharClassTest(code, kClassLetterOrDigit) ||
          (firstChunk && (code == '(' || code == '[' || code == '{')) ||
          (lastChunk && (code == ')' || code == ']' || code == '}')) ||
          (!firstChunk && !lastChunk && code == '.'))
        ++good;
    }
  }
  // When every chunk is unread or read by the template source alone, with two or more unread, a
  // quarter of the chunk count is taken off: 8 chunks cost 2.
  if (unread >= 2 && unread + only1 == chunks) good -= chunks / 4;
  // The division rounds down: one chunk needs 1 good character, two need 2, five need 3.
  if (good > (chunks + 1) / 3) return 0;
  const Guess* first = w->chunks ? w->chunks->firstGuess : nullptr;
  // There is a chunk here, because WordNoiseTest gets this far only when some chunk reads above
  // 170.
  const Box& b = w->chunks->box;
  if (first &&
      (first->confidence > kFirstSure || (first->confidence > kQuoteSure && FirstCodeOf(first) == '>')) &&
      (b.right - b.left) * (b.bottom - b.top) > kFirstArea)
    return 0;
  return 1;
}

}  // namespace

void WordMinSize(const WordChunk* w, int* height, int* width) {
  *height = *width = 0;
  const TextLine* line = w->line;
  int sum = 0, font = 0;
  const WordChunk* last = nullptr;
  for (const WordChunk* o = line ? line->firstWord : nullptr; o; o = o->next) {
    if (o == w) continue;
    const bool continues = (o->pipelineFlags & kPipeContinues) != 0;
    if ((o->pipelineFlags & (kPipeDigitsWord | kPipeLexFound)) && !continues) {
      const int n = ChunksIn(o);
      // Short words say little about size, so only words of three or more chunks count, and
      // together they must exceed 3 chunks: one word of four, or two of three.
      if (n > 2) sum += n, last = o;
    }
    if (!font && !continues && o->fontId) font = o->fontId;
    if (!continues && sum > 3 && font) break;
  }
  // The height is about 43% of the last counted word's, rounded: 30 gives 623 / 46 = 13. This path
  // returns before the floors at the end, so the height may fall below MinSize().
  if (sum > 3 && last) {
    *height = (last->box.Height() * 10 * 2 + 23) / 46;
    *width = 2 * MinWidth();
    if (!font) *height = std::min(*height, MinSize());
    return;
  }
  if (const FontRec* f = font ? FontTabGet(font) : nullptr) {
    *height = f->h3.mean ? f->h3.mean - f->h3.mean / 4 : f->h1.mean - f->h1.mean / 2;
    *width = (f->w1.mean ? f->w1.mean : f->h4.mean / 2) / 2;
  }
  if (line && (w->previous || w->next)) {
    if (*height == 0) *height = line->spacing.width / 2;
    if (*width == 0) *width = line->spacing.width / 2;
  }
  *height = std::max(*height, MinSize());
  *width = std::max(*width, MinWidth());
}

int WordListMark(WordChunk* w, const Guess* r) {
  const int code = FirstCodeOf(r);
  if (CharClassTest(code, kClassStandalone) && r->confidence >= kListConf && AwayFromPageEdges(w->box)) {
    // A small symbol away from large fragments is easily a speck, so it must also pass the bullet
    // or dash test. Other symbols stay if they stand alone or the second chunk reads the same
    // character.
    if (!(w->wordFlags & kWordNearLarge) && CharShapeTest(code, kShapeSmall))
      return BulletTest(w) || DashTest(w);
    const Schunk* second = w->chunks ? w->chunks->next : nullptr;
    if (!second || (IsOneChar(second->firstGuess) && FirstCodeOf(second->firstGuess) == code)) return 1;
  }
  return BulletTest(w) || DashTest(w);
}

void WordMakeLiteral(WordChunk* w) {
  // The placeholder goes in front and the old readings stay behind it until the word is finished
  // and reduced to its first reading.
  for (Schunk* c = w->chunks; c; c = c->next) GuessPrependSet(c, kPlaceholder, kMarkConf);
  w->pipelineFlags |= kPipeLiteral;
  if (w->previous) NeighbourLosesNearLarge(w->previous, w->previous->previous, true);
  if (w->next) NeighbourLosesNearLarge(w->next, w->next->next, false);
}

namespace {

// The word is the only one of its line inside a sub-region of its zone:
// a table cell or a merged zone's part may hold one small mark.
bool AloneInSubRegion(const WordChunk* w) {
  Box sub{};
  if (!WordSubRegionOf(w->zoneId, w->box, &sub)) return false;
  return (!w->previous || w->previous->box.right < sub.left) && (!w->next || w->next->box.left > sub.right);
}

}  // namespace

int WordNoiseTest(WordChunk* w, int mode) {
  const int chunks = ChunksIn(w);
  const auto keep = [w] {
    w->wordFlags |= kWordLargeFragment;
    return 0;
  };
  // These two keeps must precede the speck and size tests, which could otherwise drop a small mark
  // in a table cell or a bar of underscores.
  if (AloneInSubRegion(w)) return keep();
  if (BarWordUnderscores(w)) return keep();
  if ((w->wordFlags & kWordSpeck) && chunks == 1 && !(w->wordFlags & kWordNearLarge)) return 1;
  if (chunks == 1 || chunks == 2) {
    Schunk* c = w->chunks;
    Guess* mark = nullptr;
    for (Guess* g = c->firstGuess; g && !mark; g = g->next)
      if (IsOneChar(g) && CharClassTest(FirstCodeOf(g), kClassListOrSymbol)) mark = g;
    if (mark && WordListMark(w, mark)) {
      GuessPromote(c, mark, 0, kSourceListMark);
      w->pipelineFlags |= kPipeListMark;
      return keep();
    }
  }
  // Size alone decides a word at either end of its line or without a confident chunk; the others
  // go on to the readings.
  const bool undecided = w->previous && w->next && SomeConfident(w, kReadConfident);
  if (!undecided) {
    // A narrow shape next to a large fragment is excused from the minimum width only; the height
    // test still applies.
    const bool narrowMark = (w->wordFlags & kWordNearLarge) && AnyOneCharShape(w->chunks, kShapeNarrow);
    int minHeight = 0, minWidth = 0;
    WordMinSize(w, &minHeight, &minWidth);
    if (w->box.right - w->box.left < minWidth && !narrowMark) return 1;
    if (w->box.bottom - w->box.top < minHeight || !(w->wordFlags & (kWordNearLarge | kWordLargeFragment)))
      return 1;
    return keep();
  }
  // Outside mode 2 the word stays for now but does not get kWordLargeFragment, so its neighbours
  // cannot lean on it as a kept word.
  if (mode != 2) return 0;
  const int result = ReadingsDecide(w);
  return result ? 1 : keep();
}

}  // namespace tvk
