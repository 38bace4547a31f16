// Reference-line record arithmetic (see ref_lines.h). A word at one level
// (all its tops within the tolerance) cannot tell cap height from
// x-height by itself: the classes of its readings, the majority of its
// samples or a confirmed neighbour decide, and a tight own word excludes
// the other level so that its readings are judged impossible. Two levels
// split the tops band at its extremes.
#include "recog/ref_lines.h"

#include <algorithm>
#include <cstdlib>

#include "lang/lang_services.h"

namespace tvk {

namespace {

constexpr RefBand kFreshBand = {0, kRowNone, 0, 0, kRowNone, 1, 0, 0, 0};
constexpr int kMaxTextChars = 5;
constexpr int kMinLetterTopSplit = 4;  // a letter-tops spread that also takes the row below
constexpr int kMinSuppliedXGap = 4;    // rows from a cap line to a supplied x-height line

int16_t Row(int v) { return static_cast<int16_t>(v); }

// Both bands `a` and `b` take the source band's fields.
void CopyBoth(RefBand* a, RefBand* b, const RefBand& src) {
  *a = src;
  *b = src;
}

// One sample at `row` when the band is empty or crowds its partner.
void PinToRow(RefBand* band, int row) {
  band->lowest = band->highest = Row(row);
  ++band->count;
}

// Two levels without a letter split: an empty band, or two bands closer
// than t - 1 rows, take the outer rows of their joint band.
void SplitAtExtremes(RefBand* upper, RefBand* lower, const RefBand& joint, int t) {
  const bool tooClose = upper->count && lower->count && lower->lowest - upper->highest < t - 1;
  if (!upper->count || tooClose) PinToRow(upper, joint.lowest);
  if (!lower->count || tooClose) PinToRow(lower, joint.highest);
}

// A band supplied around `line`, w rows each side, one sample.
void Supply(RefBand* band, int line, int w) {
  band->line = Row(line);
  band->lowest = Row(line - w);
  band->highest = Row(line + w);
  band->count = 1;
}

void SpanAround(RefBand* band, int v) {
  band->lowest = Row(band->line - v);
  band->highest = Row(band->line + v);
}

}  // namespace

void RefRecordReset(WordRefRecord* record) {
  for (RefBand& b : record->band) b = kFreshBand;
  record->band[kBandBottoms].largestHeight = kRowNone;
}

void RefBandAddTop(RefBand* band, int row, int height) {
  band->lowest = Row(std::min<int>(band->lowest, row));
  band->highest = Row(std::max<int>(band->highest, row));
  band->largestHeight = Row(std::max<int>(band->largestHeight, height));
  ++band->count;
}

void RefBandAddBottom(WordRefRecord* record, int index, int row, int height) {
  RefBand& b = record->band[index];
  b.lowest = Row(std::min<int>(b.lowest, row));
  b.highest = Row(std::max<int>(b.highest, row));
  if (index == kBandBottoms) b.largestHeight = Row(std::min<int>(b.largestHeight, height));
  else if (index == kBandDescender) b.largestHeight = Row(std::max<int>(b.largestHeight, height));
  ++b.count;
}

uint16_t PosClassCombine(const uint16_t* classes, int n) {
  uint16_t top = 0, bottom = 0;
  bool capOnly = false, descenderOnly = false;
  for (int i = 0; i < n; ++i) {
    top |= classes[i] & kPosTopMask;
    bottom |= classes[i] & kPosBottomMask;
    capOnly |= (classes[i] & kPosTopMask) == kPosTopCap;
    descenderOnly |= (classes[i] & kPosBottomMask) == kPosBottomDescender;
  }
  if (capOnly) top = kPosTopCap;
  if (descenderOnly) bottom = kPosBottomDescender;
  return static_cast<uint16_t>(top | bottom);
}

uint16_t PosClassOfText(const char* text) {
  uint16_t classes[kMaxTextChars];
  int n = 0;
  for (; n < kMaxTextChars && text[n]; ++n)
    classes[n] = static_cast<uint16_t>(CharPosGet(static_cast<unsigned char>(text[n]), kPosAttributeMask));
  return PosClassCombine(classes, n);
}

bool RefSettleTops(WordRefRecord* record, uint16_t usableClass, int t, bool own, int neighbourTop) {
  RefBand& tops = record->band[kBandTops];
  if (!tops.count) return false;
  RefBand& cap = record->band[kBandCap];
  RefBand& x = record->band[kBandX];
  const RefBand& letters = record->band[kBandLetterTops];
  const int spread = tops.highest - tops.lowest;
  int h = tops.largestHeight - record->band[kBandBottoms].largestHeight;
  if (h <= t - 1 && spread > t) h = 2 * t;
  h = std::min(h, spread);
  const uint16_t topClass = usableClass & kPosTopMask;
  if (h <= t) {
    if (topClass == kPosTopCap || cap.count > x.count) {
      cap = tops;
      if (own && h < t - 1) x.excluded = 1;
    } else if (topClass == kPosTopX || x.count > cap.count) {
      x = tops;
      if (own && h < t - 1) cap.excluded = 1;
    } else if (spread <= t - 1 && neighbourTop == kPosTopCap) {
      // As above, only the word's own record excludes a band: a record lent
      // to another word says nothing of that word's letters.
      cap = tops;
      if (own) x.excluded = 1;
    } else if (spread <= t - 1 && neighbourTop == kPosTopX) {
      x = tops;
      if (own) cap.excluded = 1;
    } else {
      CopyBoth(&cap, &x, tops);
      return false;
    }
  } else if (letters.count && letters.highest - letters.lowest >= letters.largestHeight / 8) {
    // Letter tops at two levels split the bands; letter tops at one level
    // (the other level comes from non-letters) split like no letter tops.
    const int e = letters.highest - letters.lowest;
    const int hh = letters.largestHeight;
    if (e <= hh / 2) {
      x.lowest = Row(std::min<int>(x.lowest, letters.highest));
      x.highest = Row(std::max<int>(x.highest, letters.highest));
      x.count = std::max<int16_t>(x.count, 1);
      x.largestHeight = Row(std::max(x.largestHeight, Row(hh - e)));
      const int capRow = letters.lowest + (e >= kMinLetterTopSplit ? 1 : 0);
      cap.lowest = Row(std::min<int>(cap.lowest, letters.lowest));
      cap.highest = Row(std::max<int>(cap.highest, capRow));
      cap.count = std::max<int16_t>(cap.count, 1);
    }
  } else {
    SplitAtExtremes(&cap, &x, tops, t);
  }
  return cap.count || x.count;
}

bool RefSettleBottoms(WordRefRecord* record, uint16_t usableClass, int t, bool own, int neighbourBottom) {
  RefBand& bottoms = record->band[kBandBottoms];
  if (!bottoms.count) return false;
  RefBand& base = record->band[kBandBaseline];
  RefBand& desc = record->band[kBandDescender];
  const int s = bottoms.highest - bottoms.lowest;
  const uint16_t bottomClass = usableClass & kPosBottomMask;
  if (s <= t) {
    if (bottomClass == kPosBottomBaseline || base.count > desc.count) {
      base = bottoms;
      if (own && s < t - 1) desc.excluded = 1;
    } else if (bottomClass == kPosBottomDescender || desc.count > base.count) {
      desc = bottoms;
      if (own && s < t - 1) base.excluded = 1;
    } else if (s <= t - 1 && neighbourBottom == kPosBottomBaseline) {
      base = bottoms;
    } else if (s <= t - 1 && neighbourBottom == kPosBottomDescender) {
      desc = bottoms;
    } else {
      CopyBoth(&base, &desc, bottoms);
      return false;
    }
  } else {
    SplitAtExtremes(&base, &desc, bottoms, t);
  }
  return base.count || desc.count;
}

void RefFinish(WordRefRecord* record, bool exactBands) {
  for (RefBand& b : record->band)
    if (b.count) b.line = Row((b.lowest + b.highest) >> 1);
  RefBand& cap = record->band[kBandCap];
  RefBand& x = record->band[kBandX];
  RefBand& base = record->band[kBandBaseline];
  RefBand& desc = record->band[kBandDescender];
  const int d = (base.count ? base.line : desc.line) - (x.count ? x.line : cap.line);
  const int q = d >> 2;
  const int w = std::max(1, (d + 8) / 16);
  if (!cap.count && x.count) Supply(&cap, x.line - q, w);
  else if (!x.count && cap.count) Supply(&x, cap.line + std::max(q, kMinSuppliedXGap), w);
  if (!base.count && desc.count) Supply(&base, desc.line - q, w);
  else if (!desc.count && base.count) Supply(&desc, base.line + q, w);
  if (exactBands) return;
  const int v = std::max(1, (x.line - cap.line + 2) / 4);
  for (RefBand* b : {&cap, &x})
    if (b->count && (b->lowest == b->line || b->highest == b->line)) SpanAround(b, v);
  const int v2 = std::max(1, (desc.line - base.line + 2) / 4);
  if (base.count && (base.lowest == base.line || base.highest == base.line)) SpanAround(&base, v2);
  if (desc.count) SpanAround(&desc, v2);
}

void RefLimits(WordRefRecord* record) {
  RefBand& cap = record->band[kBandCap];
  RefBand& x = record->band[kBandX];
  RefBand& base = record->band[kBandBaseline];
  RefBand& desc = record->band[kBandDescender];
  const int h0 = record->band[kBandTops].largestHeight;
  const int eighth = (h0 + 4) / 8;
  const int t2 = std::max(2, eighth);
  const int u = h0 >= 8 ? 1 : 0;
  const int b = base.count < 2 ? 1 : (base.highest - base.lowest) / 2 + 1;
  cap.upperLimit = 0;
  cap.lowerLimit = Row(std::max((x.lowest + cap.highest) / 2, cap.highest + b));
  cap.tolerance = Row(t2);
  x.upperLimit = Row(std::min((cap.line + x.line + 1) / 2 - 1, x.lowest - b));
  x.lowerLimit = Row(std::max(x.line + u + eighth, x.highest + b));
  x.tolerance = Row(t2);
  if (x.largestHeight == 0) {
    int hx = cap.largestHeight;
    if (hx == 0 && cap.count) hx = h0;
    if (hx) x.largestHeight = Row(hx - (hx + 4) / 8);
  }
  const int middle = (desc.line + base.line + 1) / 2;
  base.upperLimit = Row(std::min(base.lowest - eighth, base.lowest - b));
  base.lowerLimit = Row(std::max(middle, base.highest + b));
  base.tolerance = Row(t2);
  desc.upperLimit = Row(std::min(middle - 1, desc.lowest - b));
  desc.lowerLimit = Row(std::max(desc.line + eighth, desc.highest + b));
  desc.tolerance = Row(t2);
}

void RefRecordWiden(WordRefRecord* record, int distance) {
  const int k = distance / 200;
  for (RefBand& b : record->band) {
    b.upperLimit = Row(b.upperLimit - k);
    b.lowerLimit = Row(b.lowerLimit + k);
    b.tolerance = Row(b.tolerance / 4 + 2 * b.tolerance);
  }
}

bool WordRefBorrow(const std::vector<Box>& boxes, int self, int xDpi,
                   const std::function<bool(int, WordRefRecord*)>& build, WordRefRecord* record) {
  const Box& w = boxes[self];
  const int n = static_cast<int>(boxes.size());
  auto distance = [&](int i) {
    if (i < 0 || i >= n) return static_cast<int>(kRowNone);
    return i > self ? boxes[i].right - w.right : w.left - boxes[i].left;
  };
  int left = self - 1, right = self + 1;
  for (;;) {
    const int dl = distance(left), dr = distance(right);
    if (dl >= xDpi && dr >= xDpi) return false;
    const int taken = dr < dl ? right++ : left--;
    if (!build(taken, record)) continue;
    const Box& b = boxes[taken];
    RefRecordWiden(record, std::abs((w.left + w.right) / 2 - (b.left + b.right) / 2));
    return true;
  }
}

bool RefRecordSettle(WordRefRecord* record, uint16_t usableClass, bool own, const RefNeighbourVotes& votes,
                     bool exactBands) {
  const int t = (record->band[kBandTops].largestHeight + 4) / 8;
  const bool tops = RefSettleTops(record, usableClass, t, own, votes.topClass);
  const bool bottoms = RefSettleBottoms(record, usableClass, t, own, votes.bottomClass);
  const bool capSupplied = !record->band[kBandCap].count && record->band[kBandX].count;
  RefFinish(record, exactBands);
  RefLimits(record);
  // A word whose tops all sit at x-height gets a cap line supplied only a
  // quarter of its text height above them; the baseline allowance must not
  // stretch that band down to the x-height line, or a "C" read on a "c"
  // would fit it.
  RefBand& cap = record->band[kBandCap];
  const RefBand& x = record->band[kBandX];
  if (capSupplied && x.line > cap.line)
    cap.lowerLimit = std::min(cap.lowerLimit, static_cast<int16_t>(x.line - 1));
  return tops && bottoms;
}

}  // namespace tvk
