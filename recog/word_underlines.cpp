// Underlines and fill-in rules. A rule is text decoration when it lies
// under the line's words within their zone's box (the page's horizontal
// range for a zone without one) rather than across the whole zone.
#include "recog/word_underlines.h"

#include <algorithm>

#include "core/regions.h"
#include "doc/doc_services.h"
#include "lang/lang_services.h"
#include "pageprep/pageprep_services.h"
#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "recog/word_join.h"
#include "recog/word_join_chars.h"
#include "recog/words.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

constexpr int kZoneIdLimit = 2499;
constexpr int kUnderscoreConf = 400;
constexpr uint16_t kStatusSingle = 0x100;
constexpr int kUnderscoresMax = 100;
// A mark resting on a rule ends at most this many rows above its top.
constexpr int kPointRuleRows = 2;

struct {
  int left = 0, right = 0;
} g_range;

bool Underlined(const WordChunk* w) { return w && (w->wordFlags & kWordUnderlined); }
bool Linked(const WordChunk* w, const RuleSegment* r) {
  return w && w->rule == reinterpret_cast<uintptr_t>(r);
}

void Link(WordChunk* w, RuleSegment* r) {
  w->wordFlags |= kWordUnderlined;
  w->rule = reinterpret_cast<uintptr_t>(r);
  r->flags |= kRuleUsed;
}

int Bottom(const WordChunk* w, const TextLine* l) { return std::min(w->box.bottom, l->box.bottom); }

// p takes q (either an underscore word): p's font stays when it has one.
WordChunk* JoinInto(WordChunk* p, WordChunk* q) {
  const uint16_t font = p->fontId;
  WordJoinKeepFont(p, q);
  if (font) p->fontId = font;
  return p;
}

bool InDy(int dy, int low, int lim) { return low < dy && dy < lim; }

}  // namespace

void UnderlinePageRange(int width) {
  g_range.left = 0;
  g_range.right = width;
}

int RuleRowAt(const RuleSegment* r, int x) {
  if (r->x2 == r->x1) return r->y1;
  if (r->y1 <= r->y2) return r->y2 - (r->x2 - x) * (r->y2 - r->y1) / (r->x2 - r->x1);
  return r->y1 - (x - r->x1) * (r->y1 - r->y2) / (r->x2 - r->x1);
}

int RuleRejected(const RuleSegment* r, const TextLine* l, int zone) {
  const int length = r->x2 - r->x1 + 1;
  int left = g_range.left, right = g_range.right;
  PointList outline{};
  if (zone >= 1 && RegionPropsGet(zone, 0, nullptr, &outline) >= 1 && outline.count > 0) {
    // A rule of another part of the page: beside the zone, or reaching far
    // out of it on either side.
    const RectI16& b = outline.box;
    if (std::max(r->y1, r->y2) < b.top || std::min(r->y1, r->y2) > b.bottom) return 1;
    if (b.left - r->x1 > length / 4 || r->x2 - b.right > length / 4) return 1;
    left = b.left, right = b.right;
  }
  const int zoneWidth = right - left;
  int words = 0, leftmost = 32767, rightmost = -32768;
  for (const WordChunk* w = l->firstWord; w; w = w->next) {
    if (w->zoneId != zone) continue;
    words += w->box.Width();
    leftmost = std::min<int>(leftmost, w->box.left);
    rightmost = std::max<int>(rightmost, w->box.right);
  }
  if (r->x1 < left + zoneWidth / 4 && r->x2 > right - zoneWidth / 4) return 10 * words < 6 * length;
  const int cw = l->spacing.width;
  if (leftmost - r->x1 <= cw) return 0;
  return r->x2 - rightmost > cw ? 1 : 0;
}

void WordUnderline(WordChunk* w) {
  const TextLine* l = w->line;
  if (!l || Underlined(w)) return;
  const int16_t zone = static_cast<int16_t>(w->zoneId);
  if (zone < 0 || zone > kZoneIdLimit) return;
  const int xm = (w->box.left + w->box.right) / 2, lim = l->spacing.height * 5 / 8;
  const int width = w->box.Width();
  for (RuleSegment* r = RuleSegmentFirstH(); r; r = r->next) {
    if (!(r->x1 < xm && xm < r->x2) || (r->flags & kRuleNotText)) continue;
    if (std::min(r->y1, r->y2) <= w->box.top) continue;
    const int overlap = std::min<int>(r->x2, w->box.right) - std::max<int>(r->x1, w->box.left) + 1;
    if (overlap < width - width / 4 || RuleRowAt(r, xm) - w->box.bottom > lim) continue;
    if (RuleRejected(r, l, w->zoneId)) continue;
    Link(w, r);
    for (WordChunk* p = w->previous; p && p->box.right >= r->x1; p = p->previous) Link(p, r);
    for (WordChunk* n = w->next; n && n->box.left <= r->x2; n = n->next) Link(n, r);
    return;
  }
}

WordChunk* UnderscoreWord(RuleSegment* r, WordChunk* a, WordChunk* b, uint16_t status) {
  const WordChunk* owner = a ? a : b;
  if (!owner || !owner->line) return nullptr;
  const int start = std::max<int>(r->x1, a ? a->box.right + 1 : r->x1);
  const int end = std::min<int>(r->x2, b ? b->box.left - 1 : r->x2);
  const int half = r->thickness / 2;
  const auto rows = [&](int x0, int x1, Box* box) {
    const int y0 = RuleRowAt(r, x0), y1 = RuleRowAt(r, x1);
    box->top = static_cast<int16_t>(std::min(y0, y1) - half);
    box->bottom = static_cast<int16_t>(std::max(y0, y1) + half);
    if (box->top == box->bottom) box->top = static_cast<int16_t>(box->bottom - 1);
  };
  TextLine* line = owner->line;
  const int cw = line->spacing.space / 2 + line->spacing.width, extent = end - start;
  if (a && b ? extent < std::min(cw / 2, b->box.left - a->box.right) : extent < cw / 2) return nullptr;
  const int n = status == kStatusSingle || cw < 1 ? 1 : (extent + cw / 2) / cw;
  if (n < 1 || n > kUnderscoresMax) return nullptr;
  WordChunk* u = WordNew();
  if (!u) return nullptr;
  u->box.left = static_cast<int16_t>(start);
  u->box.right = static_cast<int16_t>(end);
  rows(start, end, &u->box);
  u->rule = reinterpret_cast<uintptr_t>(r);
  u->line = line;
  u->pipelineFlags = owner->pipelineFlags;
  u->zoneId = owner->zoneId;
  u->fontId = owner->fontId;
  u->wordFlags = status;
  Schunk** tail = &u->chunks;
  const int step = n == 1 ? extent : cw;
  for (int i = 1; i <= n; ++i) {
    Schunk* c = SchunkNew();
    if (!c) break;
    SchunkReset(c);
    c->memberCount = 0;
    c->box.left = static_cast<int16_t>(start + (i - 1) * step);
    c->box.right = static_cast<int16_t>(start + i * step);
    rows(c->box.left, c->box.right, &c->box);
    if (Guess* g = GuessPrependSet(c, "_", kUnderscoreConf)) g->sources = kSourceFill;
    *tail = c;
    tail = &c->next;
  }
  u->previous = a;
  u->next = b;
  if (a) a->next = u;
  else line->firstWord = u;
  if (b) b->previous = u;
  else line->lastWord = u;
  BoxUnion(&line->box, u->box);
  r->flags |= kRuleUsed;
  return u;
}

namespace {

// How far from a line's bottom a rule may run and still underline it
// (lim below, low above), the gap a rule's end may leave to a word (half),
// and the typical character width.
struct RuleReach {
  int lim, low, half, cw;
};

// A rule that reaches into the gap before word w (after p, null at the
// line's start): it becomes underscores in the gap (joined with the words
// it touches) or underlines a word it runs under. Moves *p and *w on to the
// next gap.
void RuleAtGap(RuleSegment* r, WordChunk** pp, WordChunk** ww, WordChunk* next, const RuleReach& k) {
  WordChunk* p = *pp;
  WordChunk* w = *ww;
  const int prevRight = p ? p->box.right : 0;
  const int lg = r->x1 - prevRight, rg = w->box.left - r->x2;
  if (rg < k.half && lg >= k.half) {
    if (p && w->box.left - prevRight < 3 * k.cw && !Underlined(w) && !Underlined(p)) {
      if (WordChunk* u = UnderscoreWord(r, p, w, 0)) {
        JoinInto(p, u);
        JoinInto(p, w);
        *ww = p->next;
        return;
      }
    } else {
      UnderscoreWord(r, p, w, kStatusSingle);
    }
  } else if (rg >= k.half && lg < k.half && p && (Underlined(p) || (p->pipelineFlags & kPipeDigitsWord))) {
    Link(p, r);
  } else if (rg < k.half && (Underlined(w) || (w->pipelineFlags & kPipeDigitsWord))) {
    Link(w, r);
  } else if (lg > -k.half && rg > -k.half) {
    if (WordChunk* u = UnderscoreWord(r, p, w, 0)) {
      if (p && lg < k.half) {
        JoinInto(p, u);
      } else if (rg < k.half) {
        JoinInto(u, w);
        *pp = u;
        *ww = u->next;
        return;
      }
    }
  }
  *pp = w;
  *ww = next;
}

// The rule against every gap of the line whose words it lies under.
void RuleAcrossWords(TextLine* l, RuleSegment* r, const RuleReach& k) {
  WordChunk* p = nullptr;
  for (WordChunk* w = l->firstWord; w;) {
    const int prevRight = p ? p->box.right : 0;
    WordChunk* next = w->next;
    const int bp = p ? Bottom(p, l) : Bottom(w, l);
    const int dy = RuleRowAt(r, (prevRight + w->box.left) / 2) - (Bottom(w, l) + bp) / 2;
    const bool skip = RuleRejected(r, l, w->zoneId) ||
                      (!Linked(w, r) && !Linked(p, r) && !InDy(dy, k.low, k.lim)) ||
                      !(r->x1 < w->box.left && r->x2 > prevRight);
    if (skip) {
      p = w;
      w = next;
      continue;
    }
    RuleAtGap(r, &p, &w, next, k);
  }
}

// A rule running on past the line's last word underlines it or becomes
// underscores after it.
void RuleAfterLastWord(TextLine* l, RuleSegment* r, const RuleReach& k) {
  WordChunk* last = l->lastWord;
  if (!last || r->x2 - last->box.right <= k.half || RuleRejected(r, l, last->zoneId)) return;
  const int dy = RuleRowAt(r, last->box.right) - Bottom(last, l);
  if (!InDy(dy, k.low, k.lim)) return;
  const int lg = r->x1 - last->box.right;
  if (lg < k.half && (Underlined(last) || (last->pipelineFlags & kPipeDigitsWord))) {
    Link(last, r);
  } else if (lg > -k.half) {
    if (WordChunk* u = UnderscoreWord(r, last, nullptr, 0); u && lg < k.half) JoinInto(last, u);
  }
}

}  // namespace

void LineRules(TextLine* l) {
  const int lim = l->spacing.height * 5 / 8;
  const RuleReach k{lim, -(lim / 4), l->spacing.width / 2, l->spacing.width};
  for (RuleSegment* r = RuleSegmentFirstH(); r; r = r->next) {
    if ((r->flags & kRuleNotText) || !(r->y1 > l->box.top && r->y1 < l->box.bottom + lim)) continue;
    RuleAcrossWords(l, r, k);
    RuleAfterLastWord(l, r, k);
  }
}

namespace {

int BestCode(const Schunk* c) {
  const Guess* g = c ? c->firstGuess : nullptr;
  return g && g->text[0] && !g->text[1] ? static_cast<unsigned char>(g->text[0]) : 0;
}

// Whether the word starts with a lower-case letter (after opening marks).
bool StartsLower(const WordChunk* w) {
  const Schunk* c = w ? w->chunks : nullptr;
  while (c && CharClassTest(BestCode(c), kClassOpening)) c = c->next;
  const Guess* g = c ? c->firstGuess : nullptr;
  return g && CharClassTest(static_cast<unsigned char>(g->text[0]), kClassLower);
}

// The word's last point read as a full stop, before closing marks only,
// after a letter or digit; null for none.
Schunk* EndingPoint(WordChunk* w) {
  Schunk *point = nullptr, *before = nullptr;
  for (Schunk *c = w->chunks, *previous = nullptr; c; previous = c, c = c->next) {
    const int code = BestCode(c);
    if (code == '.') point = c, before = previous;
    else if (!point || !CharClassTest(code, kClassClosing)) point = nullptr;
  }
  const Guess* g = before ? before->firstGuess : nullptr;
  return g && CharClassTest(static_cast<unsigned char>(g->text[0]), kClassLetterOrDigit) ? point : nullptr;
}

// Whether a horizontal rule runs under the chunk's middle column from just
// below its bottom row (what lies under the chunk there is hidden).
bool RestsOnRule(const Schunk* c) {
  const int xm = (c->box.left + c->box.right) / 2;
  for (const RuleSegment* r = RuleSegmentFirstH(); r; r = r->next) {
    if (xm < r->x1 || xm > r->x2) continue;
    const int top = RuleRowAt(r, xm) - r->thickness / 2;
    if (c->box.bottom >= top - kPointRuleRows && c->box.bottom < top + r->thickness) return true;
  }
  return false;
}

}  // namespace

void RuleHiddenCommas(TextLine* l) {
  for (WordChunk* w = l->firstWord; w; w = w->next) {
    if (!StartsLower(w->next)) continue;
    Schunk* c = EndingPoint(w);
    if (c && RestsOnRule(c)) GuessSetText(c->firstGuess, ",");
  }
}

}  // namespace tvk
