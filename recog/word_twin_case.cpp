// Case of shape-twin letters by the tops of the letters that have one case
// only, in the word and its nearest neighbours on the line. Only the
// Cyrillic and Greek code pages: there most small letters are drawn as
// small capitals, so whole words read either way, and the line estimate
// cannot help, as it learns its cap line from such words as they were read.
#include "recog/word_twin_case.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/ref_estimates.h"
#include "records/char_classes.h"
#include "records/char_extra_bits.h"
#include "records/char_position_bits.h"
#include "records/chunk.h"
#include "records/guesses.h"

namespace tvk {

namespace {

constexpr int kCodePageCyrillic = 1251, kCodePageGreek = 1253;
constexpr int kTagTwinCase = 32;
constexpr int kNeighbourWords = 6;  // words looked at on each side
constexpr int kMinSamples = 2;      // x-height tops (and baselines) needed
// The cap level must lie this many rows above the x-height level; a top
// is taken for one level when it lies nearer it by a quarter of their gap.
constexpr int kMinLevelGap = 4;
// Without a capital's top: the cap line this many fifths of the x-height
// above the x-height line (capitals stand about half as tall again).
constexpr int kCapRiseFifths = 2;

bool Single(const Guess* r) { return r->text[0] && !r->text[1]; }

bool Twin(int code) { return CharExtraTest(code, kExtraPartner) != 0; }

int TopClass(int code) { return CharPosGet(code, kPosAttributeMask) & kPosTopMask; }

// A letter read alone whose shape holds its case. Latin capitals are left
// out: in such text they are most often small letters misread (M for м).
int OneCaseLetter(const Schunk* c) {
  const Guess* best = c->firstGuess;
  if (!best || !Single(best)) return 0;
  const int code = static_cast<uint8_t>(best->text[0]);
  if (!CharClassTest(code, kClassLetter) || Twin(code)) return 0;
  return CharClassTest(code, kClassUpper) && CharIsForeignLatin(code) ? 0 : code;
}

struct Levels {
  std::vector<int> cap, x, base;
};

void AddTops(const WordChunk* w, Levels* levels) {
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const int code = OneCaseLetter(c);
    if (!code) continue;
    const int top = TopClass(code);
    if (top == kPosTopCap) levels->cap.push_back(c->box.top);
    else if (top == kPosTopX) levels->x.push_back(c->box.top);
    if ((CharPosGet(code, kPosAttributeMask) & kPosBottomMask) == kPosBottomBaseline)
      levels->base.push_back(c->box.bottom);
  }
}

// Too few such letters read yet near the word: the line estimate's
// x-height and baseline, learnt from the words read so far, stand in.
void EstimateStandIn(const WordChunk* w, Levels* levels) {
  const auto* e = w->line ? static_cast<const Estimate*>(w->line->estimate) : nullptr;
  if (!e) return;
  const int column = (w->box.left + w->box.right) / 2;
  int weight = 0;
  const int x = EstimateQueryAt(kEstXHeight, e, column, &weight);
  if (levels->x.size() < kMinSamples && weight) levels->x.assign(kMinSamples, x);
  const int base = EstimateQueryAt(kEstBaseline, e, column, &weight);
  if (levels->base.size() < kMinSamples && weight) levels->base.assign(kMinSamples, base);
}

int Median(std::vector<int>* v) {
  std::nth_element(v->begin(), v->begin() + v->size() / 2, v->end());
  return (*v)[v->size() / 2];
}

// The cap and x-height rows of the word's line (the median tops of its
// letters of one case; without a capital, the cap row from the x-height),
// false when too few such letters tell them.
bool LineLevels(const WordChunk* w, int* capRow, int* xRow) {
  Levels levels;
  AddTops(w, &levels);
  const WordChunk* left = w->previous;
  const WordChunk* right = w->next;
  for (int i = 0; i < kNeighbourWords && (left || right); ++i) {
    if (left) AddTops(left, &levels), left = left->previous;
    if (right) AddTops(right, &levels), right = right->next;
  }
  EstimateStandIn(w, &levels);
  if (levels.x.size() < kMinSamples) return false;
  *xRow = Median(&levels.x);
  // A small letter misread as a capital of one case only tops at x-height.
  std::vector<int> cap;
  for (int top : levels.cap)
    if (*xRow - top >= kMinLevelGap) cap.push_back(top);
  if (!cap.empty()) {
    *capRow = Median(&cap);
    return true;
  }
  // Small letters of one case alone (the Cyrillic small alphabet has few
  // ascenders): the cap line stands above the x-height line by a share of
  // the x-height.
  if (levels.base.size() < kMinSamples) return false;
  *capRow = *xRow - (Median(&levels.base) - *xRow) * kCapRiseFifths / 5;
  return *xRow - *capRow >= kMinLevelGap;
}

// The partner code the chunk's top asks for, or 0 to keep the best reading:
// a capital whose top sits at x-height reads as its small letter (which
// may reach both levels, as д); a small twin topping at the cap line as
// its capital.
int WantedPartner(const Schunk* c, int capRow, int xRow) {
  const Guess* best = c->firstGuess;
  if (!best || !Single(best)) return 0;
  const int code = static_cast<uint8_t>(best->text[0]);
  if (!CharClassTest(code, kClassLetter)) return 0;
  const int partner = CharPartnerGet(code);
  if (partner <= 0 || !CharClassTest(partner, kClassLetter)) return 0;
  const int top = c->box.top, margin = (xRow - capRow) / 4;
  const int toCap = std::abs(top - capRow), toX = std::abs(top - xRow);
  if (CharClassTest(code, kClassUpper))
    return TopClass(code) == kPosTopCap && (TopClass(partner) & kPosTopX) && toX + margin < toCap ? partner
                                                                                                  : 0;
  return Twin(code) && Twin(partner) && TopClass(code) == kPosTopX && TopClass(partner) == kPosTopCap &&
                 toCap + margin < toX
             ? partner
             : 0;
}

// The chunk's single-character reading of the code, null when none.
Guess* ReadingOf(Schunk* c, int code) {
  for (Guess* r = c->firstGuess; r; r = r->next)
    if (Single(r) && static_cast<uint8_t>(r->text[0]) == code) return r;
  return nullptr;
}

}  // namespace

int WordTwinCaseByLine(WordChunk* w) {
  const int codePage = StateVarGet(kStateShapeCodePage);
  if (codePage != kCodePageCyrillic && codePage != kCodePageGreek) return 0;
  int capRow = 0, xRow = 0, changed = 0;
  bool measured = false;
  for (Schunk* c = w->chunks; c; c = c->next) {
    const Guess* best = c->firstGuess;
    if (!best || !Single(best) || CharPartnerGet(static_cast<uint8_t>(best->text[0])) <= 0) continue;
    if (!measured && !LineLevels(w, &capRow, &xRow)) return 0;
    measured = true;
    const int partner = WantedPartner(c, capRow, xRow);
    if (!partner) continue;
    Guess* taken = ReadingOf(c, partner);
    // A twin partner has the same shape: without its reading, the best one
    // is that letter. Any other partner must have been read.
    if (!taken && !(Twin(partner) && Twin(static_cast<uint8_t>(best->text[0])))) continue;
    changed = 1;
    if (!taken) {
      GuessSetChar(c->firstGuess, partner);
      continue;
    }
    GuessSetConf(taken, best->confidence, kTagTwinCase, 0);
    GuessUnlink(c, taken);
    taken->next = c->firstGuess;
    c->firstGuess = taken;
  }
  return changed;
}

}  // namespace tvk
