// The contextual fixes on a chunk's readings (see char_fixes.h): the
// measurements of char_fixes.cpp applied through the reading operations of
// the word code. The stem fix takes the stem readings out, lets the ones
// the shape does not demote take the better confidences, and puts them
// back; the period/comma fix prefers one mark over the other (and the
// colon/semicolon fix by the lower of its two marks), and the b/h
// fix reads the lowest ink of each column of the rendered chunk.
#include <algorithm>
#include <cstring>
#include <vector>

#include "lang/lang_services.h"
#include "recog/char_fixes.h"
#include "recog/recog_services.h"
#include "records/char_classes.h"
#include "records/guesses.h"
#include "records/lex_set_bits.h"
#include "records/span_walk.h"

namespace tvk {

namespace {

constexpr int kCallerBh = 3, kCallerPeriodComma = 4, kCallerCharAlt = 6, kCallerColon = 5;
constexpr int kMaxCollected = 256;
constexpr int kCommaTallerRows = 3;

}  // namespace

namespace {

Guess* FirstSingle(const Schunk* chunk, char c) {
  for (Guess* g = chunk->firstGuess; g; g = g->next)
    if (g->text[0] == c && !g->text[1]) return g;
  return nullptr;
}

bool OneFragment(const Schunk* chunk) {
  return chunk->firstComb && chunk->firstComb->fragment && !chunk->firstComb->next;
}

// Left and right ink columns of each row of the chunk's box, relative to
// its left edge, -1 for an empty row.
void ChunkEdgeProfiles(const Schunk* chunk, std::vector<int>* left, std::vector<int>* right) {
  const int h = chunk->box.Height();
  left->assign(h, -1);
  right->assign(h, -1);
  for (const Comb* c = chunk->firstComb; c; c = c->next) {
    if (!c->fragment) continue;
    SpanChainWalk(c->fragment, false, [&](const RowSpan& s) {
      const int y = s.row - chunk->box.top;
      if (y >= h) return false;
      if (y < 0) return true;
      const int a = s.first - chunk->box.left, b = s.last - chunk->box.left;
      (*left)[y] = (*left)[y] < 0 ? a : std::min((*left)[y], a);
      (*right)[y] = std::max((*right)[y], b);
      return true;
    });
  }
}

bool IsStemReading(const Guess* g) { return g->text[0] && !g->text[1] && std::strchr("1?Iil", g->text[0]); }

// Takes the stem readings out of the list into `out` by the demote string.
void CharAltCollect(Schunk* chunk, const char* demote, bool noLexicon, std::vector<Guess*>* out) {
  const bool dropI = demote[0] == 'I';
  for (Guess* g = chunk->firstGuess; g && static_cast<int>(out->size()) < kMaxCollected;) {
    Guess* next = g->next;
    if (IsStemReading(g) && (g->text[0] != 'i' || !std::strcmp(demote, "l1i"))) {
      GuessUnlink(chunk, g);
      if (dropI && g->text[0] == 'I') {
        GuessFree(g);
      } else {
        if (noLexicon && demote[0] == '1' && g->text[0] == 'I')
          GuessSetConf(g, g->confidence - g->confidence / 10, kCallerCharAlt, 0);
        out->push_back(g);
      }
    }
    g = next;
  }
}

// Moves every reading that is not demoted ahead of the demoted ones before
// it; the confidences stay in their places.
void CharAltReorder(std::vector<Guess*>* readings, const char* demote) {
  std::vector<Guess*>& r = *readings;
  auto demoted = [](const Guess* g) { return (g->kind & kGuessKindDemoted) != 0; };
  for (Guess* g : r)
    if (std::strchr(demote, g->text[0])) g->kind |= kGuessKindDemoted;
  for (size_t i = 0; i < r.size(); ++i) {
    if (demoted(r[i])) continue;
    for (size_t j = i; j > 0 && demoted(r[j - 1]); --j) {
      const int a = r[j - 1]->confidence, b = r[j]->confidence;
      std::swap(r[j - 1], r[j]);
      GuessSetConf(r[j - 1], a, kCallerCharAlt, 0);
      GuessSetConf(r[j], b, kCallerCharAlt, 0);
    }
  }
}

}  // namespace

PeriodCommaPick PeriodCommaShape(const Fragment* mark, int rows) {
  std::vector<int> lengths;
  int firstCols[2] = {0, 0}, lastCols[2] = {0, 0};
  SpanChainWalk(mark, false, [&](const RowSpan& s) {
    if (lengths.empty()) firstCols[0] = s.first, firstCols[1] = s.last;
    lastCols[0] = s.first;
    lastCols[1] = s.last;
    lengths.push_back(s.last - s.first + 1);
    return true;
  });
  const PageValues& page = RecogPageValues();
  const bool endsAlike = firstCols[0] == lastCols[0] && firstCols[1] == lastCols[1];
  return PeriodCommaChoice(PeriodCommaRatio(rows, page.xResolution, page.yResolution, lengths.data(),
                                            static_cast<int>(lengths.size()), endsAlike));
}

namespace {

// True when `a` comes before `b` in the chunk's list.
bool Ahead(const Schunk* chunk, const Guess* a, const Guess* b) {
  for (const Guess* g = chunk->firstGuess; g; g = g->next) {
    if (g == a) return true;
    if (g == b) return false;
  }
  return false;
}

// Makes `preferred` win over `rival`. A rival that is only as good but
// listed first would otherwise keep its place (the classifiers often give
// both marks one template's confidence), so it gives way as a better
// rival does.
void PreferMark(Schunk* chunk, Guess* preferred, Guess* rival, char code, int caller) {
  if (preferred && rival && rival->confidence == preferred->confidence && Ahead(chunk, rival, preferred)) {
    GuessSetConf(rival, rival->confidence * 8 / 10, caller, 0);
    GuessResort(chunk);
    return;
  }
  GuessPreferOver(chunk, preferred, rival, code, caller);
}

// Prefers the reading of `ifComma` or `ifPeriod` as the mark's shape says.
void PreferByShape(Schunk* chunk, PeriodCommaPick shape, char ifComma, char ifPeriod, int caller) {
  Guess* comma = FirstSingle(chunk, ifComma);
  Guess* period = FirstSingle(chunk, ifPeriod);
  switch (shape) {
    case PeriodCommaPick::kComma: PreferMark(chunk, comma, period, ifComma, caller); break;
    case PeriodCommaPick::kPeriod: PreferMark(chunk, period, comma, ifPeriod, caller); break;
    case PeriodCommaPick::kNone: break;
  }
}

int Rows(const Box& b) { return b.Height(); }

bool BestIsOneOf(const Schunk* chunk, char a, char b) {
  const Guess* best = chunk->firstGuess;
  return best && best->confidence && !best->text[1] && (best->text[0] == a || best->text[0] == b);
}

}  // namespace

int PeriodCommaFix(Schunk* chunk) {
  const int entry = SchunkBestConf(chunk);
  if (!BestIsOneOf(chunk, '.', ',') || !OneFragment(chunk)) return entry;
  const PeriodCommaPick shape = PeriodCommaShape(chunk->firstComb->fragment, Rows(chunk->box));
  PreferByShape(chunk, shape, ',', '.', kCallerPeriodComma);
  return entry;
}

void PeriodByLineFix(Schunk* chunk, int xHeight, int baseline) {
  const Guess* best = chunk->firstGuess;
  if (!best || best->text[0] != ',' || best->text[1] || !OneFragment(chunk)) return;
  std::vector<int> left, right;
  ChunkEdgeProfiles(chunk, &left, &right);
  // A row without ink: not one solid mark.
  if (left.empty() || std::find(left.begin(), left.end(), -1) != left.end()) return;
  const int depth = chunk->box.bottom - baseline;
  if (!MarkIsUprightDot(right.data(), static_cast<int>(left.size()), xHeight, depth)) return;
  PreferByShape(chunk, PeriodCommaPick::kPeriod, ',', '.', kCallerPeriodComma);
}

int ColonSemicolonFix(Schunk* chunk) {
  const int entry = SchunkBestConf(chunk);
  const Comb* first = chunk->firstComb;
  if (!BestIsOneOf(chunk, ':', ';') || !first || !first->next || first->next->next || !first->fragment ||
      !first->next->fragment)
    return entry;
  const Fragment* a = first->fragment;
  const Fragment* b = first->next->fragment;
  const Fragment* lower = a->box.bottom > b->box.bottom ? a : b;
  const Fragment* upper = lower == a ? b : a;
  // The two marks stand one above the other.
  if (upper->box.bottom >= lower->box.top) return entry;
  // The lower mark decides when its size agrees with its shape: a comma
  // about twice as tall as the dot above it or three rows taller, a dot as
  // tall as that dot. A squat bold comma, which its ratio leaves
  // undecided, counts by its height alone.
  const int up = Rows(upper->box), low = Rows(lower->box);
  const bool commaTall = low >= 2 * up - 1 || low >= up + kCommaTallerRows;
  PeriodCommaPick shape = PeriodCommaShape(lower, low);
  if (shape == PeriodCommaPick::kNone && commaTall) shape = PeriodCommaPick::kComma;
  if ((shape == PeriodCommaPick::kComma && !commaTall) || (shape == PeriodCommaPick::kPeriod && low > up + 1))
    shape = PeriodCommaPick::kNone;
  PreferByShape(chunk, shape, ';', ':', kCallerColon);
  return entry;
}

int CharAltFix(Schunk* chunk, bool noLexicon) {
  if (!chunk->firstGuess) return 0;
  const uint8_t* active = CharActiveTable();
  if (!active || !active['l'] || !active['1'] || !active['I']) return SchunkBestConf(chunk);
  const Guess* trigger = chunk->firstGuess;
  while (trigger && !IsStemReading(trigger)) trigger = trigger->next;
  if (!trigger) return SchunkBestConf(chunk);
  std::vector<int> left, right;
  ChunkEdgeProfiles(chunk, &left, &right);
  const char* demote = StemShapeClass(static_cast<int>(left.size()), left.data(), right.data());
  if (!demote) return SchunkBestConf(chunk);
  std::vector<Guess*> collected;
  CharAltCollect(chunk, demote, noLexicon, &collected);
  if (!std::strcmp(demote, "?")) demote = "I";
  CharAltReorder(&collected, demote);
  for (Guess* g : collected) GuessAddExisting(chunk, g);
  return SchunkBestConf(chunk);
}

int BhFix(Schunk* chunk) {
  const Guess* best = chunk->firstGuess;
  const int entry = SchunkBestConf(chunk);
  if (!best || !best->confidence || best->text[1] || (best->text[0] != 'b' && best->text[0] != 'h') ||
      !chunk->firstComb)
    return entry;
  Guess* b = FirstSingle(chunk, 'b');
  Guess* h = FirstSingle(chunk, 'h');
  CharLabelImage* image = nullptr;
  const int w = chunk->box.Width(), ht = chunk->box.Height();
  if (CharImgNew(&image, w, ht) != 0) return entry;
  if (CharImgRender(chunk, image) != 0) {
    CharImgFree(&image);
    return entry;
  }
  std::vector<int> lowest(w, -1);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width && x < w; ++x)
      if (image->pixels[y * image->width + x]) lowest[x] = y;
  CharImgFree(&image);
  const PageValues& page = RecogPageValues();
  const int s = chunk->strokeWidth;
  const int t = page.xResolution > 0 ? (s * page.yResolution + page.xResolution / 2) / page.xResolution : s;
  if (OpenBottomTest(lowest.data(), w, ht, s, t)) GuessPreferOver(chunk, h, b, 'h', kCallerBh);
  else if (RoundRightTest(lowest.data(), w, ht, s)) GuessPreferOver(chunk, b, h, 'b', kCallerBh);
  return entry;
}

int WordClassRunTest(const WordChunk* w) {
  if (w->lexiconResult != kSdCommon) return 0;
  std::vector<RunChar> chars;
  for (const Schunk* k = w->chunks; k; k = k->next) {
    const int code = k->firstGuess ? static_cast<unsigned char>(k->firstGuess->text[0]) : 0;
    chars.push_back(code == 'I'                                ? RunChar::kCapitalI
                    : code && CharClassTest(code, kClassLower) ? RunChar::kLower
                                                               : RunChar::kOther);
  }
  return ClassRunHolds(chars.data(), static_cast<int>(chars.size())) ? 1 : 0;
}

}  // namespace tvk
