// Page statistics of the layout analyser.
#include "layout/lay_page_stats.h"

#include <algorithm>

#include "layout/lay_elements.h"

namespace tvk {

// Keeps running bounds and size sums of the page's areas and text, and answers questions about
// width, position and mean size from them. AddArea and AddText only widen the bounds, so removed
// or shrunken elements need a reset and a fresh count. MeanSize and Position compute their values
// on first use and keep them until ResetText, so all text must be added before either is asked.
LayPageStats::LayPageStats(int32_t pageWidth, int32_t pageHeight)
    : pageWidth_(pageWidth), pageHeight_(pageHeight) {
  ResetAreas();
  ResetText();
}

void LayPageStats::ResetAreas() {
  areaMinLeft_ = kLayUnset, areaMaxRight_ = 0, hasArea_ = false;
  areaMinTop_ = kLayUnset, areaMaxBottom_ = 0;
}

void LayPageStats::ResetText() {
  textMinLeft_ = kLayUnset, hasText_ = false;
  plainMinLeft_ = kLayUnset, hasPlain_ = false;
  textMaxRight_ = plainMaxRight_ = 0;
  textMinTop_ = kLayUnset, textMaxBottom_ = 0;
  plainMinTop_ = kLayUnset, plainMaxBottom_ = 0;
  footerMinTop_ = kLayUnset, kind5MaxBottom_ = 0;
  positionLimit1_ = positionLimit2_ = kLayUnset;
  // Extent ends are dropped together with the text and must be noted again after a reset.
  maxExtentEnd_ = 0;
  footer_ = header_ = EdgeSpan{kLayUnset, false, 0, false};
  meanSize5_ = -1;
  sumSizeLines_ = sumLines_ = 0;
}

void LayPageStats::AddArea(const LayAreaElement& a) {
  hasArea_ = true;
  areaMinTop_ = std::min(areaMinTop_, a.Top()), areaMaxBottom_ = std::max(areaMaxBottom_, a.Bottom());
  areaMinLeft_ = std::min(areaMinLeft_, a.Left()), areaMaxRight_ = std::max(areaMaxRight_, a.Right());
}

void LayPageStats::AddText(const LayTextElement& t) {
  hasText_ = true;
  textMinLeft_ = std::min(textMinLeft_, t.Left()), textMaxRight_ = std::max(textMaxRight_, t.Right());
  if (t.Kind() == kLekNoNeighbours) kind5MaxBottom_ = std::max(kind5MaxBottom_, t.Bottom());
  // The size is a 16-bit field whose all-ones value means unknown.
  if (static_cast<uint16_t>(t.TextSize()) < 65535) {
    sumLines_ += t.LineCount();
    // The product is formed in 64 bits, so long elements cannot overflow it.
    sumSizeLines_ += int64_t{t.LineCount()} * static_cast<uint16_t>(t.TextSize());
  }
  textMinTop_ = std::min(textMinTop_, t.Top()), textMaxBottom_ = std::max(textMaxBottom_, t.Bottom());
  if (t.IsPlain()) {
    hasPlain_ = true;
    plainMinLeft_ = std::min(plainMinLeft_, t.Left()), plainMaxRight_ = std::max(plainMaxRight_, t.Right());
    plainMinTop_ = std::min(plainMinTop_, t.Top()), plainMaxBottom_ = std::max(plainMaxBottom_, t.Bottom());
  }
  if (t.Kind() != kLekFooter && t.Kind() != kLekHeader) return;
  if (t.Kind() == kLekFooter) footerMinTop_ = std::min(footerMinTop_, t.Top());
  EdgeSpan& s = t.Kind() == kLekFooter ? footer_ : header_;
  // Each alignment moves only its own end of the span; other alignments leave both ends alone.
  if (t.Alignment() == kLayAlignLeft) s.hasLeft = true, s.leftMin = std::min(s.leftMin, t.Left());
  if (t.Alignment() == kLayAlignRight) s.hasRight = true, s.rightMax = std::max(s.rightMax, t.Right());
}

void LayPageStats::NoteExtentEnd(int32_t v) { maxExtentEnd_ = std::max(maxExtentEnd_, v); }

int32_t LayPageStats::TextWidth() const { return hasText_ ? textMaxRight_ - textMinLeft_ + 1 : 0; }

int32_t LayPageStats::MinLeft() const {
  if (!hasText_ && !hasArea_) return 0;
  // A side without elements still holds kLayUnset, which drops out of the minimum.
  return std::min(textMinLeft_, areaMinLeft_);
}

int32_t LayPageStats::MaxRight() const { return std::max(textMaxRight_, areaMaxRight_); }

int32_t LayPageStats::ContentWidth() const { return !hasText_ && !hasArea_ ? 0 : MaxRight() - MinLeft() + 1; }

// Takes plain text and areas only, whereas ContentWidth counts all text.
int32_t LayPageStats::ContentHeight() const {
  if (!hasText_ && !hasArea_) return 0;
  return std::max(plainMaxBottom_, areaMaxBottom_) - std::min(plainMinTop_, areaMinTop_) + 1;
}

// The bottom of the kLekNoNeighbours elements comes first; failing that an area's top wins, even
// if text starts higher.
int32_t LayPageStats::ContentTop() const {
  if (kind5MaxBottom_ != 0) return kind5MaxBottom_;
  if (hasArea_) return areaMinTop_;
  return hasText_ ? textMinTop_ : 0;
}

int32_t LayPageStats::MaxExtentEnd() const { return std::max(maxExtentEnd_, MaxRight()); }

// Half the line count is added to round: 10 lines of size 10 and 5 of size 12 give (800 + 7) / 15
// = 53.
int32_t LayPageStats::MeanSize() {
  if (meanSize5_ == -1)
    meanSize5_ = static_cast<int16_t>(sumLines_ < 1 ? 50 : (5 * sumSizeLines_ + sumLines_ / 2) / sumLines_);
  return meanSize5_;
}

// Limits and s are sums of two edges, that is twice a centre. Text over 100..1099 gives c = 1199
// and d = 400, so the limits are 799 and 1599: an element at 100..600 (700) is left, one at
// 700..1099 (1799) is right.
int32_t LayPageStats::Position(int32_t left, int32_t right) {
  if (positionLimit1_ == kLayUnset || positionLimit2_ == kLayUnset) {
    const int32_t minLeft = hasText_ ? textMinLeft_ : 0;
    const int32_t c = minLeft + textMaxRight_, w = textMaxRight_ - minLeft + 1, d = (2 * w) / 5;
    positionLimit1_ = c - d, positionLimit2_ = c + d;
  }
  const int32_t s = left + right;
  if (s <= positionLimit1_) return kLayAlignLeft;
  return s >= positionLimit2_ ? kLayAlignRight : kLayAlignCentre;
}

// The wider type keeps the subtraction from overflowing while the top is still unset.
bool LayPageStats::IsShort() const { return int64_t{textMaxBottom_} - textMinTop_ + 1 < 850; }

// Each end falls back separately, first to the bounds of all text, then to those of the whole
// content.
std::pair<int32_t, int32_t> LayPageStats::SpanOf(const EdgeSpan& s) const {
  const int32_t start = s.hasLeft ? s.leftMin : hasText_ ? textMinLeft_ : MinLeft();
  const int32_t end = s.hasRight ? s.rightMax : hasText_ ? textMaxRight_ : MaxRight();
  return {start, end};
}

std::pair<int32_t, int32_t> LayPageStats::HeaderSpan() const { return SpanOf(header_); }
std::pair<int32_t, int32_t> LayPageStats::FooterSpan() const { return SpanOf(footer_); }

}  // namespace tvk
