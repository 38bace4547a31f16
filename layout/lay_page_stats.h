// The analyser's running summary of the page: page size, bounds of the
// areas, of all text and of plain text, of headers and footers by
// alignment, the largest extent end and the line-weighted mean text size.
// A minimum not yet seen is kLayUnset, a maximum 0. Lengths in 0.1 mm.
#pragma once

#include <cstdint>
#include <utility>

namespace tvk {

class LayAreaElement;
class LayTextElement;

class LayPageStats {
 public:
  LayPageStats(int32_t pageWidth, int32_t pageHeight);
  void ResetAreas();
  void ResetText();
  void AddArea(const LayAreaElement& a);
  void AddText(const LayTextElement& t);
  void NoteExtentEnd(int32_t v);

  int32_t PageWidth() const { return pageWidth_; }
  int32_t PageHeight() const { return pageHeight_; }
  int32_t TextWidth() const;
  int32_t MinLeft() const;
  int32_t MaxRight() const;
  int32_t ContentWidth() const;
  int32_t ContentHeight() const;
  int32_t TextMinLeft() const { return hasText_ ? textMinLeft_ : 0; }
  int32_t TextMaxRight() const { return hasText_ ? textMaxRight_ : 0; }
  int32_t PlainMinLeft() const { return hasPlain_ ? plainMinLeft_ : 0; }
  int32_t ContentTop() const;
  int32_t PlainMinTop() const { return hasPlain_ ? plainMinTop_ : 0; }
  int32_t PlainMaxBottom() const { return plainMaxBottom_; }
  int32_t PlainMaxRight() const { return plainMaxRight_; }
  int32_t MaxExtentEnd() const;
  // Five times the line-weighted mean text size (50 without sizes); cached.
  int32_t MeanSize();
  // 1 left, 2 centre, 3 right for an element spanning left..right.
  int32_t Position(int32_t left, int32_t right);
  int32_t InnerWidth() const { return MaxRight() - MinLeft() - 149; }
  bool IsShort() const;
  int32_t SpanCount() const { return 1; }
  std::pair<int32_t, int32_t> HeaderSpan() const;
  std::pair<int32_t, int32_t> FooterSpan() const;
  bool HasText() const { return hasText_; }
  bool HasArea() const { return hasArea_; }

 private:
  struct EdgeSpan {
    int32_t leftMin;
    bool hasLeft;
    int32_t rightMax;
    bool hasRight;
  };
  std::pair<int32_t, int32_t> SpanOf(const EdgeSpan& s) const;

  int32_t pageWidth_, pageHeight_;
  int32_t areaMinLeft_, areaMaxRight_;
  bool hasArea_;
  int32_t textMinLeft_;
  bool hasText_;
  int32_t plainMinLeft_;
  bool hasPlain_;
  int32_t textMaxRight_, plainMaxRight_;
  int32_t areaMinTop_, areaMaxBottom_;
  int32_t textMinTop_, textMaxBottom_;
  int32_t plainMinTop_, plainMaxBottom_;
  int32_t footerMinTop_;
  int32_t kind5MaxBottom_;
  int32_t positionLimit1_, positionLimit2_;
  int32_t maxExtentEnd_;
  EdgeSpan footer_, header_;
  int16_t meanSize5_;
  int64_t sumSizeLines_, sumLines_;
};

}  // namespace tvk
