// A word's italic, serif and stroke evidence: direct votes of readings
// whose style is decided, pixel measures of every other confident
// character, and the verdicts the word's slant and width histograms give.
#include "recog/font_measure.h"

#include <algorithm>
#include <cstring>

#include "lang/lang_services.h"
#include "records/char_classes.h"
#include "records/char_font_class_bits.h"
#include "records/chunk.h"
#include "records/reading_kind_bits.h"

namespace tvk {

namespace {

constexpr int kConfident = 240;
constexpr int kMinMeasuredHeight = 10;
constexpr uint8_t kStyleYes = 1, kStyleNo = 255;

bool AlnumFirst(const Guess* r) {
  return CharClassTest(static_cast<uint8_t>(r->text[0]), kClassLetterOrDigit) != 0;
}

void Vote(FontVotes& v, int yes, int no, int total) {
  v.yes += yes;
  v.no += no;
  v.total += total;
}

// Stroke widths are kept in 1/1024 pixel; SerifVerdict rounds them back with + 512 and >> 10.
void AddStroke(const Schunk* c, FontRec* sample) { FontMeanAddOne(&sample->stroke, c->strokeWidth * 1024); }

// Sum of a histogram over bins [from, to].
uint32_t Sum(const uint32_t* h, int from, int to) {
  uint32_t s = 0;
  for (int i = from; i <= to; ++i) s += h[i];
  return s;
}

struct WordVerdicts {
  int slant, serif;
};

WordVerdicts StyleVerdicts(FontHistograms& hist, int32_t t) {
  // Slant comes first because the serif verdict chooses its histograms and its upper bound by it.
  const int slant =
      SlantVerdict(SlantHistogramTest(hist[0]), SlantHistogramTest(hist[1]), SlantHistogramTest(hist[6]));
  return {slant, SerifVerdict(hist, t, slant)};
}

void MeasureChunk(const Schunk* chunk, int k, int c, int x, FontHistograms& hist, int a, int b) {
  CharRuns runs;
  CharRunsExtract(chunk, &runs, k);
  if (!runs.runs.empty()) CharShapeMeasure(runs, c, x, hist, a, b);
}

}  // namespace

int FontScaleShift(int h) {
  static constexpr int kShift[17] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
  // Steps of 100 pixels, rounded up: a height of 250 gives index 3 and a shift of 2, so it is
  // measured at about 62 rows. Above 1600 the shift is 8.
  const int i = (h + 99) / 100;
  return i >= 0 && i <= 16 ? kShift[i] : 8;
}

void ReadingStyleVotes(const Schunk* chunk, FontRec* sample) {
  const Guess* r = chunk->firstGuess;
  if (!r) return;
  // Only 1 and 255 vote; an undecided style adds nothing, not even to the total.
  if (r->attributes[1] == kStyleYes) Vote(sample->italicVotes, 1, 0, 1);
  if (r->attributes[1] == kStyleNo) Vote(sample->italicVotes, 0, 1, 1);
  if (r->attributes[0] == kStyleYes) Vote(sample->serifVotes, 1, 0, 1);
  if (r->attributes[0] == kStyleNo) Vote(sample->serifVotes, 0, 1, 1);
  if (AlnumFirst(r)) AddStroke(chunk, sample);
}

void CharShapeMeasure(CharRuns& runs, int c, int x, FontHistograms& hist, int a, int b) {
  const int n = runs.rows;
  // The scaled character must have at least half of the height c and less than 1.2 times it: for c
  // = 20, 10 to 23 rows pass. Others would distort the histograms.
  if (n * 2 < c || n * 5 >= c * 6) return;
  if ((a | b) & (kFontClassHead | kFontClassFoot)) {
    std::vector<CharStroke> strokes;
    const int s = CharStrokesTrack(runs, strokes);
    // If tracking finds no stroke or too many, the character is dropped entirely, edge and centre
    // slopes included.
    if (s < 1 || s >= kMaxRowRuns) return;
    CharStrokesAnalyse(strokes, runs, c, x, hist, a, b);
  }
  CharEdgeSlopes(runs, x >> 2, hist[1], a, b);
  if ((a | b) & kFontClassCentreSlope) CharCentreSlope(runs, hist[6]);
}

namespace {

// Without heights to scale by, readings only vote directly or give their
// stroke widths.
void DirectVotesOnly(const WordChunk* word, FontRec* sample) {
  // Readings with both styles decided vote and add their stroke; the others add only the stroke.
  for (const Schunk* ch = word->chunks; ch; ch = ch->next) {
    const Guess* r = ch->firstGuess;
    if (!r || r->confidence < kConfident || !AlnumFirst(r)) continue;
    if (r->attributes[0] && r->attributes[1]) ReadingStyleVotes(ch, sample);
    else AddStroke(ch, sample);
  }
}

// italic and upright count single characters with just a partly decided style, used when the slant
// verdict is open. direct counts readings that voted themselves, and measured tells whether any
// verdict is worth forming.
struct WordCounts {
  int italic = 0, upright = 0, direct = 0;
  bool measured = false;
};

// One chunk: a direct vote, or its stroke width and pixel measures.
void MeasureReading(const Schunk* ch, const Guess* r, FontRec* sample, int k, int c, int x,
                    FontHistograms& hist, WordCounts& n) {
  // A chunk without combinations has no pixel measure to offer, so it takes this way too, even if
  // its styles are undecided.
  if ((r->attributes[0] && r->attributes[1]) || !ch->firstComb) {
    ReadingStyleVotes(ch, sample);
    ++n.direct;
    return;
  }
  AddStroke(ch, sample);
  const bool tall = ch->box.Height() >= kMinMeasuredHeight;
  if (r->text[1]) {
    if (!tall) return;
    // A reading of several characters has no class of its own and is measured under the general
    // multi class.
    MeasureChunk(ch, k, c, x, hist, kFontClassMulti, 0);
    n.measured = true;
    return;
  }
  n.italic += r->attributes[1] == kStyleYes;
  n.upright += r->attributes[1] == kStyleNo;
  const int b = CharFontClassGet(static_cast<uint8_t>(r->text[0]));
  if (b == 0 || !tall) return;
  MeasureChunk(ch, k, c, x, hist, 0, b);
  n.measured = true;
}

// The verdicts vote with the weight of the word's measured readings.
void VerdictVotes(const WordVerdicts& v, const WordCounts& n, int p, FontRec* sample) {
  // Readings that already voted directly are taken off so that they do not count twice: 6 plain
  // readings with 2 direct votes leave 4 for the verdict.
  const int votes = p - n.direct;
  if (v.slant == 0) Vote(sample->italicVotes, 0, votes, votes);
  else if (v.slant == 1) Vote(sample->italicVotes, votes, 0, votes);
  else if (n.italic > 0 || n.upright > 0)
    Vote(sample->italicVotes, n.italic, n.upright, n.italic + n.upright);
  else Vote(sample->italicVotes, 0, 0, votes);
  // An open verdict, -1 or -2, still raises the total, which FontCompareSerif and
  // FontSampleQuality read.
  if (v.serif == 1) Vote(sample->serifVotes, votes, 0, votes);
  else if (v.serif == 0) Vote(sample->serifVotes, 0, votes, votes);
  else Vote(sample->serifVotes, 0, 0, votes);
}

}  // namespace

void FontCharMeasure(const WordChunk* word, FontRec* sample, int p, int h) {
  FontHistograms hist = {};
  const int k = FontScaleShift(h);
  // Both heights are scaled by the same shift as the pixels. A missing one is estimated from the
  // other: x = 40 gives c = 60, and c = 60 gives x = 42.
  int c = sample->h1.mean >> k, x = sample->h3.mean >> k;
  if (c == 0 && x != 0) c = x * 15 / 10;
  if (x == 0 && c != 0) x = c * 7 / 10;
  if (c == 0 && x == 0) {
    DirectVotesOnly(word, sample);
    return;
  }
  WordCounts n;
  for (const Schunk* ch = word->chunks; ch; ch = ch->next) {
    const Guess* r = ch->firstGuess;
    if (r && r->confidence >= kConfident && !(r->kind & kGuessKindOffLine) && AlnumFirst(r))
      MeasureReading(ch, r, sample, k, c, x, hist, n);
  }
  // The direct votes and strokes already in the sample stay; only the verdicts are left out.
  if (!n.measured) return;
  int32_t t = sample->stroke.mean >> k;
  // A scaled stroke over 35 pixels becomes negative, which makes SerifVerdict return undecided
  // while slant is still judged.
  if (t > 35840) t = -3;
  VerdictVotes(StyleVerdicts(hist, t), n, p, sample);
}

// ---- Slopes and verdicts

void CharEdgeSlopes(const CharRuns& runs, int q, uint32_t* hist, int a, int b) {
  const bool left = (a | b) & kFontClassLeftEdge, right = (a | b) & kFontClassRightEdge;
  if (!left && !right) return;
  const int n = runs.rows;
  if (n < 1) return;
  // The runs must not be empty, which MeasureChunk checks, and the first one must lie in the top
  // row.
  const int top = runs.runs.front().row;
  std::vector<int32_t> lp(n, -1), rp(n, -1);
  for (const CharRun& r : runs.runs) {
    const int row = r.row - top;
    // The q rows at the top and bottom are left out, so end strokes there do not bend the edge
    // profile.
    if (row < q || row >= n - q) continue;
    lp[row] = lp[row] < 0 ? r.first : std::min<int32_t>(lp[row], r.first);
    rp[row] = std::max<int32_t>(rp[row], r.end);
  }
  int64_t weight = 0, sum = 0;
  auto segments = [&](const std::vector<int32_t>& profile) {
    // The profile is cut at empty rows and at jumps of 3 or more pixels; each piece longer than q
    // is fitted by itself and weighs by its length.
    for (int i = 0; i < n;) {
      if (profile[i] < 0) {
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < n && profile[j] >= 0 && std::abs(profile[j] - profile[j - 1]) < 3) ++j;
      const int length = j - i;
      if (length > q) {
        int m = length - 2 * (q / 4);
        if (m >= 5) {
          if (m % 2 == 0) --m;
          const LineFit f = OddLineFit(&profile[i], m);
          if (f.deviation < 769) {
            weight += m;
            // A slope of 0 lands in bin 64, and a lean to the right, where lower rows lie further
            // left, lands below it.
            sum += int64_t{m} * ((f.slope + 1032) >> 4);
          }
        }
      }
      i = j;
    }
  };
  if (left) segments(lp);
  if (right) segments(rp);
  if (weight <= 0) return;
  const int64_t bin = sum / weight;
  if (bin >= 32 && bin <= 73) hist[bin] += static_cast<uint32_t>(weight);
}

void CharCentreSlope(const CharRuns& runs, uint32_t* hist) {
  const int count = static_cast<int>(runs.runs.size());
  const int t = std::min(count, 3);
  if (t < 1) return;
  int l0 = runs.runs[0].first, r0 = runs.runs[0].end, l1 = runs.runs[count - 1].first,
      r1 = runs.runs[count - 1].end;
  // Up to three runs at each end are merged, so one broken or slanted end row does not set the
  // centre alone.
  for (int i = 0; i < t; ++i) {
    l0 = std::min<int>(l0, runs.runs[i].first);
    r0 = std::max<int>(r0, runs.runs[i].end);
    l1 = std::min<int>(l1, runs.runs[count - 1 - i].first);
    r1 = std::max<int>(r1, runs.runs[count - 1 - i].end);
  }
  const int d = 2 * (runs.runs[count - 1].row - runs.runs[0].row);
  if (d == 0) return;
  // The centres are compared as doubled sums, hence the 2 in d. If the centre moves 10 pixels left
  // over 40 rows, -20 * 1024 / 80 = -256 gives bin 48, on the italic side.
  const int bin = ((l1 + r1 - l0 - r0) * 1024 / d + 1032) >> 4;
  if (bin >= 32 && bin <= 74) hist[bin] += 1;
}

int SlantHistogramTest(const uint32_t* hist) {
  const uint32_t a = Sum(hist, 32, 54), b = Sum(hist, 61, 73);
  // Bins 32 to 54 are italic and 61 to 73 upright; a tie with any weight counts as italic. Weight
  // only in the band between gives -2, none at all -1.
  if (a + b > 0) return b <= a ? 1 : 0;
  return Sum(hist, 55, 60) ? -2 : -1;
}

int SlantVerdict(int a, int b, int c) {
  // A majority of the three tests; negative results abstain, so 1, -1, -2 gives 1, while 1, 0, -1
  // stays open.
  const int ones = (a == 1) + (b == 1) + (c == 1), zeros = (a == 0) + (b == 0) + (c == 0);
  return ones > zeros ? 1 : zeros > ones ? 0 : -1;
}

int SerifVerdict(FontHistograms& hist, int32_t t, int slant) {
  if (t < 1) return -1;
  const int64_t T = t;
  // The bounds are multiples of the stroke width. For a 3 pixel stroke (t = 3072) that is not
  // italic, lo is 2, mid 4, tb 6 and hi 12, so bins 2 and 3 speak against serifs and bins 6 to 11
  // for them.
  const int hi = static_cast<int>(std::min<int64_t>(((slant == 1 ? T * 6 : T * 4) + 512) >> 10, 199));
  const int lo = static_cast<int>(std::min<int64_t>((T * 3 / 4 + 512) >> 10, 199));
  const int mid = static_cast<int>(std::min<int64_t>(((T * 11 / 10 + 512) >> 10) + 1, 199));
  // The factor drops by 0.25 per pixel of stroke, from 2.05 at 3 pixels to 1.30, where the second
  // branch carries on.
  const int64_t f = T < 6144 ? (205 - 25 * ((T - 2560) >> 10)) * T / 100 : T * 13 / 10;
  const int tb = static_cast<int>(std::min<int64_t>((f + 512) >> 10, 199));
  int64_t m[kFontHistBins] = {};
  for (int i = lo; i < hi; ++i)
    m[i] = slant == 1 ? int64_t{hist[4][i]} + hist[5][i] : int64_t{hist[2][i]} + hist[3][i];
  // Unless the word is clearly upright, the counts of hist[7] are taken off the narrow bins, which
  // can make them negative; the test of sn + ss below allows for that.
  if (slant != 0)
    for (int i = lo; i < mid; ++i) m[i] -= hist[7][i];
  int64_t sn = 0, ss = 0;
  for (int i = lo; i < mid; ++i) sn += m[i];
  for (int i = tb; i < hi; ++i) ss += m[i];
  if (sn + ss > 0) return sn == ss ? -1 : ss > sn ? 1 : 0;
  if (mid >= tb) return -1;
  // Counts only in the gap between the narrow and wide ranges give -2, none there -1.
  for (int i = mid; i < tb; ++i)
    if (m[i]) return -2;
  return -1;
}

}  // namespace tvk
