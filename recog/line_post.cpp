// The line pass. Every rewrite works on the chunks' best readings in
// place; chunks that two marks merge into are joined with their members,
// so no ink leaves the word.
#include "recog/line_post.h"

#include <algorithm>
#include <cstring>

#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "doc/doc_services.h"
#include "lang/lang_services.h"
#include "raster/count_vectors.h"
#include "recog/chunk_scoring.h"
#include "recog/chunks.h"
#include "recog/position_checks.h"
#include "recog/ref_profile.h"
#include "recog/word_join_chars.h"
#include "recog/word_underlines.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {

constexpr int kDegree = 176, kOrdinalRing = 186, kLongDash = 151, kSoftHyphen = 173;
constexpr int kLowSingle = 130, kLowDouble = 132, kOpenSingle = 145, kCloseSingle = 146;
constexpr int kOpenDouble = 147, kCloseDouble = 148, kGuillemetOpen = 171, kGuillemetClose = 187;
constexpr int kChevronOpen = 139, kChevronClose = 155;
constexpr int kPercentConf = 500;
constexpr int kPlaceholder = 1;
constexpr int kCodePageWestern = 1252, kCodePageCyrillic = 1251, kCodePageGreek = 1253;

int CodePage() { return StateVarGet(kStateShapeCodePage); }

bool Present(int code) {
  const uint8_t* table = CharPresenceTable();
  return table && code >= 0 && code < kCharCodes && table[code];
}

bool IsRing(const Guess* g) {
  if (!IsOneChar(g)) return false;
  const int c = FirstCodeOf(g);
  if (c == '0' || c == 'o' || c == 'O' || c == kDegree || c == 'a') return true;
  if (CodePage() == kCodePageCyrillic) return c == 206 || c == 238;
  if (CodePage() == kCodePageGreek) return c == 207 || c == 239 || c == 243;
  return false;
}

// The raised ring that opens a percent sign: the degree sign, or in the
// western code page the ordinal's ring, which the position checks prefer
// for a small ring that stands clear of the baseline.
bool IsRaisedRing(const Guess* g) {
  if (!IsOneChar(g)) return false;
  const int c = FirstCodeOf(g);
  return c == kDegree || (c == kOrdinalRing && CodePage() == kCodePageWestern);
}

bool Unread(const Guess* g) { return !g || (IsOneChar(g) && FirstCodeOf(g) == kPlaceholder); }

int ColumnOverlap(const Box& a, const Box& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
}

bool PercentTriple(const Schunk* a, const Schunk* m, const Schunk* c, int h) {
  if (!m->firstGuess || FirstCodeOf(m->firstGuess) != '/' || !c) return false;
  const int low = (h + 1) / 2 + (h + 1) / 4;
  if (a->box.Height() >= low || c->box.Height() >= low) return false;
  if (!(a->box.top < c->box.top && a->box.bottom < c->box.bottom)) return false;
  if (m->box.top - a->box.top >= 3 || c->box.bottom - m->box.bottom >= 3) return false;
  if (ColumnOverlap(a->box, m->box) <= 1 || ColumnOverlap(c->box, m->box) <= 1) return false;
  const Guess* ga = a->firstGuess;
  const Guess* gc = c->firstGuess;
  return (IsRing(ga) && IsRing(gc)) || (IsRing(ga) && Unread(gc)) || (IsRing(gc) && Unread(ga)) ||
         IsRaisedRing(ga);
}

// b's members, box and counts go to a; b is freed.
void ChunkAbsorb(Schunk* a, Schunk* b) {
  BoxUnion(&a->box, b->box);
  a->memberCount = static_cast<int16_t>(a->memberCount + b->memberCount);
  a->pixelCount += b->pixelCount;
  Comb** tail = &a->firstComb;
  while (*tail) tail = &(*tail)->next;
  *tail = b->firstComb;
  b->firstComb = nullptr;
  SchunkFree(b);
}

// ---- Quotes

struct Quotes {
  int open1, close1, open2, close2;
};

int QuoteSetting(int offset) {
  const char* s = SettingGetPtr(kSettingQuoteFirst + offset);
  return s && s[0] ? CharCode(s[0]) : LangSpecialChar(2 + offset);
}

// The code two neighbouring marks merge into, 0 when they stay.
int PairCode(int p, int ch, const Quotes& q) {
  if (p == q.open1 && ch == q.open1) return q.open2;
  if (p == q.close1 && ch == q.close1) return q.close2;
  // A double guillemet's two chevrons read as "<", ">" or single guillemets.
  const auto opens = [](int c) { return c == '<' || c == kChevronOpen; };
  const auto closes = [](int c) { return c == '>' || c == kChevronClose; };
  if (closes(p) && closes(ch) && Present(kGuillemetClose)) return kGuillemetClose;
  if (opens(p) && opens(ch) && Present(kGuillemetOpen)) return kGuillemetOpen;
  if (p == kLowSingle && ch == kLowSingle && Present(kLowDouble)) return kLowDouble;
  if (CodePage() == kCodePageCyrillic && (ch == 'I' || ch == 'i')) {
    if (p == 220) return 219;
    if (p == 252) return 251;
  }
  return 0;
}

void RemoveCharAt(Guess* g, int i) { std::memmove(g->text + i, g->text + i + 1, std::strlen(g->text + i)); }

// A double quote whose chunk starts below the x-height band of the word's
// estimated lines sits where guillemets sit, and reads as one.
void LowDoubleQuote(WordChunk* w, Schunk* k) {
  Guess* g = k->firstGuess;
  if (!Present(kGuillemetOpen) || !IsOneChar(g)) return;
  const int code = FirstCodeOf(g);
  if (code != kOpenDouble && code != kCloseDouble) return;
  WordRefRecord record;
  WordProfileLines(w, &record);
  const RefBand& x = record.band[kBandX];
  if (!x.count || k->box.top <= x.highest) return;
  GuessSetChar(g, code == kOpenDouble ? kGuillemetOpen : kGuillemetClose);
}

bool DoubleQuote(int ch, const Quotes& q) { return ch == q.open2 || ch == q.close2; }

bool SingleQuoteCode(int ch, const Quotes& q) {
  return ch == q.close1 || ch == q.open1 || ch == kCloseSingle || ch == kOpenSingle || ch == '\'';
}

// Two chunks whose boxes agree within a row or column at every edge but
// the gap between them: the two strokes of one straight double mark.
bool TwinStrokes(const Box& a, const Box& b, int reach) {
  constexpr int kSlack = 1;
  return b.left - a.right < reach && BoxesAlike(a, b, kSlack);
}

// A stroke of a straight double mark beside a stroke read as a single
// quote, but itself read as another mark (a superscript, an ordinal, a
// middle dot), takes the quote's reading, so that the two merge into a
// double quote rather than leaving a stray mark beside a single quote.
void QuoteTwinStrokes(WordChunk* w, int reach, const Quotes& q) {
  const auto quote = [&q](const Guess* g) { return IsOneChar(g) && SingleQuoteCode(FirstCodeOf(g), q); };
  const auto other = [&q](const Guess* g) {
    if (!IsOneChar(g)) return false;
    const int ch = FirstCodeOf(g);
    return !SingleQuoteCode(ch, q) && !DoubleQuote(ch, q) && ch != kCloseDouble && ch != kOpenDouble &&
           ch != '"' && ch != kPlaceholder && !CharClassTest(ch, kClassLetterOrDigit);
  };
  for (Schunk* a = w->chunks; a && a->next; a = a->next) {
    Schunk* b = a->next;
    Guess* ga = a->firstGuess;
    Guess* gb = b->firstGuess;
    if (!ga || !gb || !TwinStrokes(a->box, b->box, reach)) continue;
    if (quote(ga) && other(gb)) GuessSetChar(gb, FirstCodeOf(ga));
    else if (other(ga) && quote(gb)) GuessSetChar(ga, FirstCodeOf(gb));
  }
}

}  // namespace

void PercentMerge(WordChunk* w, const TextLine* line) {
  const int h = line->box.bottom - line->box.top;
  for (bool merged = true; merged;) {
    merged = false;
    Schunk** link = &w->chunks;
    for (Schunk* a = w->chunks; a && a->next && a->next->next; link = &a->next, a = a->next) {
      Schunk* m = a->next;
      Schunk* c = m->next;
      if (!PercentTriple(a, m, c, h)) continue;
      Schunk* percent = SchunkNew();
      if (!percent) return;
      SchunkReset(percent);
      percent->memberCount = 0;
      percent->next = c->next;
      for (Schunk* part : {a, m, c}) ChunkAbsorb(percent, part);
      *link = percent;
      GuessAdd(percent, "%", nullptr, kPercentConf, 0, 0);
      SchunkScore(w, percent, 0, 1);
      merged = true;
      break;
    }
  }
}

namespace {

// Where a word's first marks sit tells the opening style: a low mark above
// the baseline opens with the raised marks, a raised one below it with the
// low marks (each where the character set has it).
void QuoteOpenStyle(Quotes& q, int baseline, int markBottom) {
  if (q.open1 == kLowSingle && markBottom < baseline) {
    if (Present(kOpenSingle)) q.open1 = kOpenSingle;
    if (Present(kOpenDouble)) q.open2 = kOpenDouble;
  } else if (q.open1 == kOpenSingle && markBottom > baseline) {
    if (Present(kLowSingle)) q.open1 = kLowSingle;
    if (Present(kLowDouble)) q.open2 = kLowDouble;
  }
}

// The walk of a word's marks: whether a letter or digit came before, and
// the code before the current one (0 after a chunk without readings).
struct QuoteWalk {
  bool seen = false;
  int previousCode = 0;
};

// The first mark of a chunk pairs with the last of the previous chunk when
// the two are near: the previous reading takes the pair, and a chunk left
// without characters joins the previous one (*c becomes it). True when it
// was absorbed.
bool QuotePairAcross(WordChunk* w, Schunk** c, Schunk* previous, int merged) {
  Guess* g = (*c)->firstGuess;
  Guess* pg = previous->firstGuess;
  pg->text[std::strlen(pg->text) - 1] = static_cast<char>(merged);
  RemoveCharAt(g, 0);
  if (g->text[0]) return false;
  // The chunk read only the second mark: it joins the first.
  previous->next = (*c)->next;
  ChunkAbsorb(previous, *c);
  *c = previous;
  LowDoubleQuote(w, *c);
  return true;
}

// The marks of one chunk's best reading, each turned to the language's
// opening or closing mark and paired with the mark before it.
void QuoteChunk(WordChunk* w, Schunk** c, Schunk* previous, int reach, Quotes& q, QuoteWalk& walk) {
  Guess* g = (*c)->firstGuess;
  int& p = walk.previousCode;
  for (int i = 0; g->text[i];) {
    int ch = CharCode(g->text[i]);
    if (CharClassTest(ch, kClassLetterOrDigit)) {
      walk.seen = true;
      p = ch;
      ++i;
      continue;
    }
    const bool single = SingleQuoteCode(ch, q) || (ch == ',' && !walk.seen && q.open2 == kLowDouble);
    const bool dbl = ch == q.close2 || ch == q.open2 || ch == kCloseDouble || ch == kOpenDouble || ch == '"';
    if (!walk.seen && w->baseline > 0 && (single || dbl)) QuoteOpenStyle(q, w->baseline, (*c)->box.bottom);
    if (ch == kLowSingle && p && p != ',' && p != kLowSingle) ch = ',';
    else if (single) ch = walk.seen ? q.close1 : q.open1;
    else if (dbl) ch = walk.seen ? q.close2 : q.open2;
    g->text[i] = static_cast<char>(ch);
    const int merged = p ? PairCode(p, ch, q) : 0;
    if (merged && i > 0) {
      g->text[i - 1] = static_cast<char>(merged);
      RemoveCharAt(g, i);
      p = merged;
      if (DoubleQuote(merged, q)) LowDoubleQuote(w, *c);
      continue;
    }
    if (merged && i == 0 && previous && previous->firstGuess &&
        (*c)->box.left - previous->box.right < reach) {
      p = merged;
      if (QuotePairAcross(w, c, previous, merged)) return;
      continue;
    }
    if (DoubleQuote(ch, q)) LowDoubleQuote(w, *c);
    p = ch;
    ++i;
  }
}

}  // namespace

void QuoteNormalise(WordChunk* w, int reach) {
  Quotes q{QuoteSetting(0), QuoteSetting(1), QuoteSetting(2), QuoteSetting(3)};
  QuoteTwinStrokes(w, reach, q);
  QuoteWalk walk;
  Schunk* previous = nullptr;
  for (Schunk* c = w->chunks; c;) {
    if (c->firstGuess) QuoteChunk(w, &c, previous, reach, q, walk);
    else walk.previousCode = 0;
    previous = c;
    c = c->next;
  }
}

void DashNormalise(WordChunk* w, int width) {
  Schunk* remembered = nullptr;
  Schunk* before = nullptr;
  for (Schunk* c = w->chunks; c;) {
    Schunk* next = c->next;
    Guess* g = c->firstGuess;
    if (!g || g->text[0] != '-') {
      before = c;
      c = next;
      continue;
    }
    if (!g->text[1]) {
      if (c->box.Width() >= width) GuessSetChar(g, kLongDash);
      if (remembered && remembered->box.right >= c->box.left - 1) {
        if (before) before->next = next;
        ChunkAbsorb(remembered, c);
        GuessSetChar(remembered->firstGuess, kLongDash);
        c = next;
        continue;
      }
      if (!remembered) remembered = c;
    } else if (g->text[1] == '-' && !g->text[2]) {
      GuessSetChar(g, kLongDash);
    } else {
      remembered = nullptr;
    }
    before = c;
    c = next;
  }
}

void LineEndSoftHyphen(TextLine* line) {
  WordChunk* last = line->lastWord;
  if (!last || !last->chunks) return;
  int letters = 0;
  const Schunk* end = nullptr;
  for (const Schunk* c = last->chunks; c; c = c->next) {
    const int first = FirstCodeOf(BestOf(c));
    if (CharClassTest(first, kClassDigit)) return;
    if (CharClassTest(first, kClassLetter)) ++letters;
    end = c;
  }
  Guess* g = end ? end->firstGuess : nullptr;
  if (!letters || !g || LastCodeOf(g) != '-') return;
  const TextLine* next = line->next;
  const bool confirmed = (last->pipelineFlags & kPipeLexFound) &&
                         (!next || (next->firstWord && (next->firstWord->pipelineFlags & kPipeLexFound)));
  if (!confirmed) g->text[std::strlen(g->text) - 1] = static_cast<char>(kSoftHyphen);
}

void LineRunFont(TextLine* line) {
  WordChunk* first = line->firstWord;
  while (first && !(first->pipelineFlags & kPipeContinues)) first = first->next;
  if (!first) return;
  WordChunk* after = first;
  while (after && (after->pipelineFlags & kPipeContinues)) after = after->next;
  for (const WordChunk* w = first; w != after; w = w->next)
    for (const Schunk* c = w->chunks; c; c = c->next)
      for (const char* t = c->firstGuess ? c->firstGuess->text : ""; *t; ++t)
        if (CharClassTest(CharCode(*t), kClassLetterOrDigit)) return;
  const uint16_t font = after ? after->fontId : 0;
  for (WordChunk* w = first; w != after; w = w->next) {
    w->pipelineFlags &= ~kPipeContinues;
    w->fontId = font;
  }
}

namespace {

// A word of bars read as dashes or underscores that lie wholly below its
// baseline (the line's, for a word without letters): typed underscores, as
// many to a bar as the line's character cells it spans. A dash stands
// above the baseline.
void LineUnderscores(TextLine* line) {
  const int cw = line->spacing.space / 2 + line->spacing.width;
  for (WordChunk* w = line->firstWord; w; w = w->next) {
    if (!w->chunks) continue;
    const int base = w->baseline;
    bool bars = base > 0;
    for (const Schunk* c = w->chunks; c && bars; c = c->next) {
      const Guess* g = c->firstGuess;
      bars = g && (DashReading(g) || (g->text[0] == '_' && !g->text[1])) && c->box.top > base &&
             c->box.Width() >= kUnderscoreBarMinAspect * c->box.Height();
    }
    if (!bars) continue;
    for (Schunk* c = w->chunks; c; c = c->next) {
      const int n = cw > 0 ? std::clamp((c->box.Width() + cw / 2) / cw, 1, kGuessTextBytes - 1) : 1;
      std::memset(c->firstGuess->text, 0, kGuessTextBytes);
      std::memset(c->firstGuess->text, '_', static_cast<size_t>(n));
    }
  }
}

}  // namespace

void LinePostReset() { UnderlinePageRange(DocPageVarsGet().width); }

void LinePost(TextLine* line, int) {
  if (!line) return;
  const int w = line->spacing.width;
  LineUnderscores(line);
  for (WordChunk* word = line->firstWord; word; word = word->next) {
    PercentMerge(word, line);
    QuoteNormalise(word, w / 4 + w / 2);
    DashNormalise(word, w);
    WordUnderline(word);
  }
  LineEndSoftHyphen(line);
  LineRules(line);
  RuleHiddenCommas(line);
  LineRunFont(line);
}

}  // namespace tvk
