// The font table and its page pass: size from the height means, style by
// vote, pitch and width percentage from the width means, bold by stroke
// against the page's regular print, and groups of fonts that end up equal.
#include "recog/font_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "core/state_vars.h"
#include "records/chunk.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

// With a non-negative sum and both terms held to this bound, one more addition stays at or below
// 2,000,000,000, which fits an int32_t.
constexpr int32_t kMeanBound = 1000000000;
// PassEnd stops at 1000 at the latest, so the slots 1000 and 1001 never take part in the page
// pass.
constexpr int kLastPassId = 999;
constexpr int32_t kDefaultPitch = 2540;

// A slot's content counts only while its used flag is set. The backup has its own flags, so a
// restore also brings back which ids were free.
struct FontTab {
  FontRec slots[kFontSlots];
  bool used[kFontSlots];
  FontRec backup[kFontSlots];
  bool backupUsed[kFontSlots];
} g_tab;

// A tie, including no votes at all, counts as no: such a font comes out sans, upright and not
// fixed pitch.
bool YesWins(const FontVotes& v) { return v.no < v.yes; }
// The floor of 1 keeps an unset resolution from causing a division by zero in the conversions.
int Xres() { return std::max(RecogLimitsGet().xResolution, 1); }
int Yres() { return std::max(RecogLimitsGet().yResolution, 1); }

// The last id the page pass visits: before the first free id from 2.
int PassEnd() {
  // The result is an exclusive end. With ids 2 and 3 used and 4 free it is 4, so the loops visit 1
  // to 3, and a used id behind the gap is left out.
  int id = FontTabFirstId();
  while (id <= kLastPassId && g_tab.used[id]) ++id;
  return id;
}

// Tall letters stand at about 0.72 of the point size and x-height letters
// at 0.52, but faces move each share by up to a sixth. The sum of the two
// means (tall + 0.55 x-height) holds most serif, sans and fixed-pitch faces
// within about 5 %; a mean weighted by how many letters of each class a
// font has leans on the x-height and errs with it by up to 15 % (large
// x-height sans faces read large). Faces with short capitals and
// ascenders, such as the Courier kind, still read about a tenth small.
// A font that measured no tall letters takes them from its x-height by the
// page's proportion (tallToX, in 1/100): the face's own, where one fixed
// proportion read large x-height faces about a tenth large. The proportion
// is taken afresh at every pass, as the page's fonts grow.
void FontSizeEstimate(FontRec* f, int tallToX) {
  if (f->h1.weight < 1 && f->h3.mean > 0) {
    f->h1.mean = (f->h3.mean * tallToX + 50) / 100;
  } else if (f->h1.mean < 1) {
    if (f->h2.mean > 0) {
      FontMeanAddOne(&f->h1, f->h2.mean);
    } else {
      FontMeanAddOne(&f->h2, 30);
      FontMeanAddOne(&f->h1, 30);
    }
  }
  if (f->h3.mean < 1) f->h3.mean = (f->h1.mean * 69 + 50) / 100;
  if (f->h2.mean < 1) f->h2.mean = f->h1.mean;
  f->size = static_cast<int16_t>((int64_t{f->h1.mean} * 100 + int64_t{f->h3.mean} * 55 + 50) / 100);
}

// The page's tall letters over its x-height letters, in 1/100, from the
// fonts that measured both (each by the fewer of its two counts), held to
// the 1.1 to 2 that faces span; 145 without such a font.
int PageTallToX(int end) {
  int64_t tall = 0, x = 0;
  for (int id = 1; id < end; ++id) {
    const FontRec& f = g_tab.slots[id];
    if (!g_tab.used[id] || f.h1.weight < 1 || f.h3.weight < 1) continue;
    const int64_t w = std::min(f.h1.weight, f.h3.weight);
    tall += w * f.h1.sum / f.h1.weight;
    x += w * f.h3.sum / f.h3.weight;
  }
  return x > 0 ? static_cast<int>(std::clamp<int64_t>((tall * 100 + x / 2) / x, 110, 200)) : 145;
}

// Needs the size still in pixels and the serif flag already set; the fixed-pitch flag is not set
// yet, so the votes are asked instead.
void FontPitchEstimate(FontRec* f) {
  int64_t n = static_cast<int64_t>(f->w1.weight) + f->w2.weight;
  int64_t p;
  // n / 2 rounds the later division by n. Ten w1 widths summing to 200 give p = 205, a mean of 20,
  // 22 after the extra tenth, and a pitch of 1862 at 300 columns per inch.
  if (n > 0) {
    p = (f->w2.sum * 11LL + 5) / 10 + n / 2 + f->w1.sum;
  } else {
    n = f->w3.weight;
    p = (f->w3.sum * 18LL + 5) / 10 + n / 2;
  }
  if (n < 1) {
    f->pitch = kDefaultPitch;
  } else {
    f->pitch = FontPixelsToPitchUnits(static_cast<int32_t>((p / n * 11 + 5) / 10));
    // The pitch is a divisor just below, so it must be positive here.
    if (f->pitch <= 0) f->pitch = kDefaultPitch;
  }
  f->charsPerInch = YesWins(f->fixedVotes) ? static_cast<uint16_t>((f->pitch / 2 + 25400) / f->pitch) : 0;
  // k1 and k2 are the widths expected of w1 and w2 characters, in percent of the size. Ten w1
  // widths at size 40 should sum to 236, and a measured sum of 236 gives 100 percent.
  int k1 = 59, k2 = 41;
  if (YesWins(f->fixedVotes)) k1 = 62, k2 = 54;
  else if (f->flags & kFontSerif) k1 = 69, k2 = 43;
  const int64_t d =
      (static_cast<int64_t>(f->w1.weight) * k1 + static_cast<int64_t>(f->w2.weight) * k2) * f->size;
  if (d < 1) {
    f->widthPercent = 100;
  } else {
    // Widths are in columns and the size is in rows, so the resolution ratio corrects for pixels
    // that are not square.
    const double v =
        static_cast<double>(((static_cast<int64_t>(f->w1.sum) + f->w2.sum) * 10000 + d / 2) / d) * Yres() /
        Xres();
    f->widthPercent = static_cast<int32_t>(v);
  }
  f->widthPercent = std::clamp(f->widthPercent, 50, 200);
}

void FontRecDeriveStyle(FontRec* f, int tallToX) {
  f->flags = 0;
  FontSizeEstimate(f, tallToX);
  f->flags |= YesWins(f->serifVotes) ? kFontSerif : kFontSans;
  FontPitchEstimate(f);
  if (YesWins(f->fixedVotes)) f->flags |= kFontFixedPitch;
  f->flags |= YesWins(f->italicVotes) ? kFontItalic : kFontUpright;
  const char* family = (f->flags & kFontFixedPitch) ? "C" : (f->flags & kFontSerif) ? "T" : "H";
  std::memset(f->family, 0, sizeof f->family);
  std::strcpy(f->family, family);
}

// A font's stroke against its size; scalable print keeps it at every size.
int64_t StrokePerSize(const FontRec& f) { return f.stroke.mean / std::max<int>(f.size, 1); }

// At least 19 % above the average, held exactly so that small averages keep
// the margin.
bool BoldAgainst(int64_t v, int64_t a) { return v * 100 >= a * 119; }

// The weighted average stroke per size of the fonts below 18 points, or -1
// without strokes; with a positive limit, fonts at or above it stay out.
int64_t StrokeAverage(int end, int64_t limit) {
  int64_t total = 0, weight = 0;
  for (int id = 1; id < end; ++id) {
    if (!g_tab.used[id]) continue;
    const FontRec& f = g_tab.slots[id];
    if (f.size >= 18 || (limit > 0 && BoldAgainst(StrokePerSize(f), limit))) continue;
    total += f.stroke.sum / std::max<int>(f.size, 1);
    weight += f.stroke.weight;
  }
  return weight > 0 ? (weight / 2 + total) / weight : -1;
}

// Fonts of two print weights: the stroke per size of the fonts below 18
// points split in two where the classes lie farthest apart (weighted by
// their measurements). When the heavier class is at least 35 % above the
// lighter and each holds a fifth of the measurements, the lighter class's
// mean is the page's regular print; -1 otherwise (a few bold words, or a
// small size whose strokes round thin, leave the page average to judge).
int64_t RegularStrokeOfTwoWeights(int end) {
  std::vector<std::pair<int64_t, int64_t>> fonts;  // stroke per size, weight
  for (int id = 1; id < end; ++id) {
    const FontRec& f = g_tab.slots[id];
    if (g_tab.used[id] && f.size < 18 && f.stroke.weight > 0)
      fonts.push_back({StrokePerSize(f), f.stroke.weight});
  }
  if (fonts.size() < 2) return -1;
  std::sort(fonts.begin(), fonts.end());
  double total = 0, weight = 0;
  for (const auto& [v, w] : fonts) total += static_cast<double>(v) * w, weight += w;
  double lightTotal = 0, lightWeight = 0, best = -1, bestLight = 0, bestHeavy = 0, bestShare = 0;
  for (size_t i = 0; i + 1 < fonts.size(); ++i) {
    lightTotal += static_cast<double>(fonts[i].first) * fonts[i].second;
    lightWeight += fonts[i].second;
    const double light = lightTotal / lightWeight, heavy = (total - lightTotal) / (weight - lightWeight);
    const double spread = lightWeight * (weight - lightWeight) * (heavy - light) * (heavy - light);
    if (spread > best)
      best = spread, bestLight = light, bestHeavy = heavy,
      bestShare = std::min(lightWeight, weight - lightWeight);
  }
  const bool apart = bestHeavy * 100 >= bestLight * 135 && bestShare * 5 >= weight;
  return apart ? static_cast<int64_t>(bestLight + 0.5) : -1;
}

// Bold is a stroke well above the page's regular print. The page average
// alone counts the bold fonts themselves and hides bold where much of the
// page is bold, so the regular print is the lighter of two clearly apart
// print weights, or else the average taken again without the fonts it
// already marks as bold. Every size is held against it alike: a large
// regular heading keeps its proportions and is not bold.
void FontBoldPass(int end) {
  for (int id = 1; id < end; ++id)
    if (g_tab.used[id]) g_tab.slots[id].flags &= static_cast<uint16_t>(~kFontBold);
  const int64_t page = StrokeAverage(end, 0);
  if (page < 1) return;
  int64_t a = RegularStrokeOfTwoWeights(end);
  if (a < 1) a = StrokeAverage(end, page);
  if (a < 1) a = page;
  for (int id = 1; id < end; ++id)
    if (g_tab.used[id] && BoldAgainst(StrokePerSize(g_tab.slots[id]), a)) g_tab.slots[id].flags |= kFontBold;
}

// PassEnd guarantees that each id from 2 to end is used, so no used test is needed. The flags are
// compared, so bold must be settled first.
void FontGroupPass(int end) {
  for (int id = FontTabFirstId(); id < end; ++id) {
    FontRec& f = g_tab.slots[id];
    if (f.group >= 1) continue;
    // The lowest id of a set of equal fonts becomes the group number of them all.
    f.group = static_cast<int16_t>(id);
    for (int j = id + 1; j < end; ++j) {
      FontRec& o = g_tab.slots[j];
      if (o.group < 1 && o.size == f.size && o.flags == f.flags && std::strcmp(o.family, f.family) == 0)
        o.group = static_cast<int16_t>(id);
    }
  }
}

}  // namespace

// Out-of-bound values are dropped without notice. Adding 13 to a single 10 gives (23 + 1) / 2 =
// 12.
void FontMeanAddOne(FontMean* m, int32_t v) {
  if (std::abs(v) > kMeanBound || m->sum > kMeanBound) return;
  ++m->weight;
  m->sum += v;
  if (v != m->mean) m->mean = (m->sum + m->weight / 2) / m->weight;
}

// Sums are merged rather than means, so samples keep their weight. Rejecting a weight of 0 or less
// also guards the division.
void FontMeanMerge(FontMean* m, int32_t sum, int32_t weight) {
  if (weight <= 0 || m->sum > kMeanBound || std::abs(sum) > kMeanBound) return;
  m->sum += sum;
  m->weight += weight;
  m->mean = (m->sum + m->weight / 2) / m->weight;
}

// Only the flags are reset; FontRecCreate initialises a record when its id is taken again.
void FontTabClear() {
  std::fill(std::begin(g_tab.used), std::end(g_tab.used), false);
  std::fill(std::begin(g_tab.backupUsed), std::end(g_tab.backupUsed), false);
}

void FontTabSave() {
  for (int id = 0; id < kFontSlots; ++id) {
    g_tab.backupUsed[id] = g_tab.used[id];
    if (g_tab.used[id]) g_tab.backup[id] = g_tab.slots[id];
  }
}

void FontTabRestore() {
  for (int id = 0; id < kFontSlots; ++id) {
    // Fonts created since the save become free again.
    g_tab.used[id] = g_tab.backupUsed[id];
    if (g_tab.used[id]) g_tab.slots[id] = g_tab.backup[id];
  }
}

void FontRecInit(FontRec* f) {
  *f = FontRec{};
  f->size = 10;
  std::strcpy(f->family, "T");
  f->group = -1;
}

FontRec* FontRecCreate(int id) {
  if (id < 0 || id >= kFontSlots) return nullptr;
  // An id already in use is reset too and loses its measurements.
  FontRecInit(&g_tab.slots[id]);
  g_tab.used[id] = true;
  return &g_tab.slots[id];
}

FontRec* FontTabGet(int id) {
  return id >= 0 && id < kFontSlots && g_tab.used[id] ? &g_tab.slots[id] : nullptr;
}

int FontTabNewId() {
  for (int id = FontTabFirstId(); id < kFontIdLimit; ++id)
    if (!g_tab.used[id]) return id;
  return kFontIdLimit;
}

bool FontTabAccumulate(WordChunk* word, int id, const FontRec& s) {
  FontRec* f = FontTabGet(id);
  if (!f) {
    f = FontRecCreate(id);
    if (!f) return false;
    StateVarSet(kStateFontCount, 1);
  }
  for (auto [to, from] : {std::pair{&f->h1, &s.h1},
                          {&f->h2, &s.h2},
                          {&f->h3, &s.h3},
                          {&f->h4, &s.h4},
                          {&f->w1, &s.w1},
                          {&f->w2, &s.w2},
                          {&f->w3, &s.w3},
                          {&f->stroke, &s.stroke}})
    FontMeanMerge(to, from->sum, from->weight);
  for (auto [to, from] : {std::pair{&f->italicVotes, &s.italicVotes},
                          {&f->fixedVotes, &s.fixedVotes},
                          {&f->serifVotes, &s.serifVotes}}) {
    to->yes += from->yes;
    to->no += from->no;
    to->total += from->total;
  }
  // Italic is kept current during accumulation; the other style flags wait for FontTabFinish.
  if (YesWins(f->italicVotes)) f->flags |= kFontItalic;
  else f->flags &= static_cast<uint16_t>(~kFontItalic);
  if (TextLine* line = word ? word->line : nullptr) {
    line->serifYes = static_cast<uint16_t>(line->serifYes + s.serifVotes.yes);
    line->serifNo = static_cast<uint16_t>(line->serifNo + s.serifVotes.no);
  }
  return true;
}

void FontTabFinish() {
  const int end = PassEnd();
  const int tallToX = PageTallToX(end);
  for (int id = 1; id < end; ++id)
    if (g_tab.used[id]) FontRecDeriveStyle(&g_tab.slots[id], tallToX);
  for (int id = 1; id < end; ++id) {
    if (!g_tab.used[id]) continue;
    FontRec& f = g_tab.slots[id];
    f.size = static_cast<int16_t>(std::max(FontPixelsToPoints(std::abs(f.size)), 4));
  }
  FontBoldPass(end);
  FontGroupPass(end);
}

int FontTabGroupDiffers(int a, int b) {
  if (a == b) return 0;
  if (a < 1 || b < 1) return 1;
  const FontRec* larger = FontTabGet(std::max(a, b));
  return !larger || larger->group != std::min(a, b) ? 1 : 0;
}

// This conversion truncates and uses the horizontal resolution; the next two round and use the
// vertical one.
int32_t FontPixelsToPitchUnits(int32_t v) { return static_cast<int32_t>(v * 25400LL / Xres()); }
int32_t FontPixelsToUnits(int32_t v) { return static_cast<int32_t>((Yres() / 2 + v * 254LL) / Yres()); }
int32_t FontPixelsToPoints(int32_t v) { return static_cast<int32_t>((Yres() / 2 + v * 72LL) / Yres()); }

// Bold is decided in FontTabFinish, so before that the answer is 0.
int FontTabIsBold(int id) { return FontTabGet(id) && (FontTabGet(id)->flags & kFontBold) ? 1 : 0; }
int FontTabIsItalic(int id) { return FontTabGet(id) && (FontTabGet(id)->flags & kFontItalic) ? 1 : 0; }
int FontTabIsSerif(int id) { return FontTabGet(id) && (FontTabGet(id)->flags & kFontSerif) ? 1 : 0; }
int FontTabGetPointSize(int id) { return FontTabGet(id) ? FontTabGet(id)->size : 0; }
int FontTabGetWidthPercent(int id) {
  const FontRec* f = FontTabGet(id);
  return f && f->widthPercent > 0 ? f->widthPercent : 0;
}
int FontTabMetric1(int id) { return FontTabGet(id) ? FontPixelsToUnits(FontTabGet(id)->h1.mean) : 0; }
int FontTabMetric2(int id) { return FontTabGet(id) ? FontPixelsToUnits(FontTabGet(id)->h2.mean) : 0; }
int FontTabMetric3(int id) { return FontTabGet(id) ? FontPixelsToUnits(FontTabGet(id)->h3.mean) : 0; }
int FontTabGetPitch(int id) { return FontTabGet(id) ? FontTabGet(id)->pitch : 0; }
int FontTabIsFixedPitch(int id) {
  return FontTabGet(id) && (FontTabGet(id)->flags & kFontFixedPitch) ? 1 : 0;
}

}  // namespace tvk
