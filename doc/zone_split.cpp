// The zone split. The cut is planned and everything it needs allocated
// before the zone is touched, so a refusal leaves it as it was. Font
// changes are rebuilt as one chain per zone from the lines' stretches,
// with a record in front of a part that starts in another font than the
// one in effect at the end of its zone's chain so far. After the page
// moved to zone-relative values, lines' edges count from the zone's text
// left and baselines from its top; the extents are placed accordingly.
#include "doc/zone_split.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/memory.h"
#include "doc/doc_helpers.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"
#include "doc/zone_records.h"

namespace tvk {

namespace {

constexpr int16_t kNoLines = -1;

int PointSize(int font) {
  return font >= 0 && font <= kMaxFontIndex ? DocFontTable()[font].pointSize : DocFontTable()[0].pointSize;
}

// A zone's font-change chain as it is rebuilt line by line.
struct Chain {
  FontChange* head = nullptr;
  FontChange* tail = nullptr;
  uint16_t font = 0;  // in effect at the chain's end

  void Append(FontChange* f) {
    f->next = nullptr;
    (tail ? tail->next : head) = f;
    tail = f;
    font = f->font;
  }
};

// The span of a line's records a part takes, [from, to), moved by shift;
// first is the part's first character (-1: it has none).
struct FontSpan {
  int32_t from, to, shift, first;
};

FontChange* Lead(std::vector<FontChange*>& spares, uint16_t font, FontSpan span) {
  FontChange* f = spares.back();
  spares.pop_back();
  *f = FontChange{nullptr, font, nullptr, span.first + span.shift};
  return f;
}

// Gives a part its records, led by one naming its start font when the
// chain ends in another and no record stands at its first character.
void TakeFonts(Chain& c, DocLine* part, const std::vector<FontChange*>& records, FontSpan span,
               uint16_t startFont, std::vector<FontChange*>& spares) {
  part->fontHead = part->fontTail = nullptr;
  auto take = [&](FontChange* f) {
    f->line = part;
    c.Append(f);
    if (!part->fontHead) part->fontHead = f;
    part->fontTail = f;
  };
  bool led = span.first < 0 || startFont == c.font;
  for (FontChange* f : records) {
    if (f->position < span.from || f->position >= span.to) continue;
    if (!led && f->position != span.first) take(Lead(spares, startFont, span));
    led = true;
    f->position += span.shift;
    take(f);
  }
  if (!led) take(Lead(spares, startFont, span));
}

// The records of the line's stretch of the zone chain.
std::vector<FontChange*> LineFonts(const DocLine* l) {
  std::vector<FontChange*> out;
  for (FontChange* f = l->fontHead; f && f->line == l; f = f->next) {
    out.push_back(f);
    if (f == l->fontTail) break;
  }
  return out;
}

void Shift(DocLine* l, int32_t shift) {
  if (l->firstChar >= 0) l->firstChar += shift, l->lastChar += shift;
  if (l->receivedFirst >= 0) l->receivedFirst += shift, l->receivedLast += shift;
  for (WhiteMarkup* g = l->gapHead; g; g = g->next)
    if (g->position >= 0) g->position += shift;
  for (InlineMarker* m = l->markerHead; m; m = m->next)
    if (m->position >= 0) m->position += shift;
}

void CopyCodes(DocChar* to, const DocChar* from, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i].code = from[i].code, to[i].confidence = from[i].confidence;
}

void Grow(int& lo, int& hi, int a, int b) {
  if (a == kUnsetI16 || b == kUnsetI16) return;
  lo = std::min(lo, a);
  hi = std::max(hi, b);
}

// Left, right and bottom of a zone from its shown lines (the line below
// variant); false when it shows none.
bool ExtentsFromLines(DocZone* z, int xOrigin, int yOrigin) {
  const DocLine* first = ZoneFirstLine(z);
  if (!first) {
    z->textLeft = z->textRight = z->leftmostStart = z->largestEnd = kUnsetI16;
    return false;
  }
  int lo = 1 << 30, hi = -(1 << 30);
  const DocLine* last = first;
  for (const DocLine* l = first; l; l = ZoneNextLine(l)) {
    last = l;
    Grow(lo, hi, l->left, l->right);
    for (const WhiteMarkup* g = l->gapHead; g; g = g->next) {
      if (g->leader[0] != 0) Grow(lo, hi, g->leaderLeft, g->leaderRight);
      else Grow(lo, hi, g->right, g->left);
    }
  }
  z->textLeft = z->leftmostStart = static_cast<int16_t>(lo + xOrigin);
  z->textRight = z->largestEnd = static_cast<int16_t>(hi + xOrigin);
  z->textBottom =
      static_cast<int16_t>(yOrigin + last->baseline + FontDescentFromSize(PointSize(last->dominantFont)));
  return true;
}

void BoundsFromTextBox(DocZone* z) {
  z->boxLeft = z->textLeft, z->boxRight = z->textRight, z->boxTop = z->textTop, z->boxBottom = z->textBottom;
}

// The new zone's values from the old one; linked after it.
void LinkAfter(DocPage& page, DocZone* a, DocZone* n, int id) {
  n->id = static_cast<int16_t>(id);
  n->codePage = a->codePage;
  n->initialZoneRef = a->initialZoneRef;
  n->order = a->order;
  n->layoutKind = a->layoutKind;
  n->mode = 1;
  std::memset(a->languages, 0, sizeof(a->languages));
  std::memset(n->languages, 0, sizeof(n->languages));
  n->next = a->next;
  a->next = n;
  if (page.zoneTail == a) page.zoneTail = n;
  a->faFlags |= kZfaReshaped;
  n->faFlags |= kZfaReshaped;
}

struct Alloc {
  DocZone* zone = nullptr;
  DocChar* left = nullptr;
  DocChar* right = nullptr;
  std::vector<DocLine*> lines;
  std::vector<FontChange*> fonts;

  bool Get(int32_t leftChars, int32_t rightChars, size_t lineCount, size_t fontCount) {
    zone = ZoneRecordNew();
    left = static_cast<DocChar*>(FaAllocZero(sizeof(DocChar) * static_cast<size_t>(std::max(leftChars, 1))));
    right =
        static_cast<DocChar*>(FaAllocZero(sizeof(DocChar) * static_cast<size_t>(std::max(rightChars, 1))));
    if (!zone || !left || !right) return false;
    for (size_t i = 0; i < lineCount; ++i) {
      auto* l = static_cast<DocLine*>(FaAllocZero(sizeof(DocLine)));
      if (!l) return false;
      lines.push_back(l);
    }
    for (size_t i = 0; i < fontCount; ++i) {
      auto* f = static_cast<FontChange*>(FaAllocZero(sizeof(FontChange)));
      if (!f) return false;
      fonts.push_back(f);
    }
    return true;
  }
  void Free() {
    DocZoneFree(zone);
    MemFree(left);
    MemFree(right);
    for (DocLine* l : lines) MemFree(l);
    for (FontChange* f : fonts) MemFree(f);
  }
};

// The zone's chain as its lines' stretches in line order.
void ChainFromLines(DocZone* z) {
  z->fontHead = z->fontTail = nullptr;
  for (DocLine* l = z->lineHead; l; l = l->next) {
    if (!l->fontHead) continue;
    if (!l->fontTail) l->fontTail = l->fontHead;
    (z->fontTail ? z->fontTail->next : z->fontHead) = l->fontHead;
    z->fontTail = l->fontTail;
    l->fontTail->next = nullptr;
  }
}

// Zone-reference changes by line, so each follows its line's part.
using RefsByLine = std::unordered_map<const DocLine*, std::vector<ZoneRefChange*>>;

RefsByLine RefsOf(const DocZone* a) {
  RefsByLine out;
  for (ZoneRefChange* c = a->refHead; c; c = c->next) out[c->line].push_back(c);
  return out;
}

// Sends the changes now on the new zone's lines there, keeping the order.
void PartitionRefs(DocZone* a, DocZone* n) {
  ZoneRefChange *keep = nullptr, *keepTail = nullptr;
  for (ZoneRefChange* c = a->refHead; c;) {
    ZoneRefChange* next = c->next;
    c->next = nullptr;
    const bool moves = c->line && c->line->zone == n;
    ZoneRefChange*& head = moves ? n->refHead : keep;
    ZoneRefChange*& tail = moves ? n->refTail : keepTail;
    (tail ? tail->next : head) = c;
    tail = c;
    c = next;
  }
  a->refHead = keep, a->refTail = keepTail;
}

int SplitBelow(DocPage& page, DocZone* a, int32_t position, int id) {
  DocLine* f = a->lineHead;
  int32_t base = 0;
  uint16_t font = a->firstFont;  // in effect where the new zone starts
  for (; f && f->baseline <= position; f = f->next) {
    base += LineCharCount(f);
    const std::vector<FontChange*> records = LineFonts(f);
    if (!records.empty()) font = records.back()->font;
  }
  if (!f || f == a->lineHead) return -1;
  int32_t n = 0;
  for (const DocLine* l = f; l; l = l->next) n += LineCharCount(l);
  if (base == 0 || n == 0) return -1;
  Alloc r;
  if (!r.Get(base, n, 0, 0)) {
    r.Free();
    return -1;
  }
  DocZone* z = r.zone;
  CopyCodes(r.left, a->chars, base);
  CopyCodes(r.right, a->chars + base, n);
  const bool relative = page.relativeDone != 0;
  const int xOrigin = relative ? a->textLeft : 0, yOrigin = relative ? a->textTop : 0;
  RefsByLine refs = RefsOf(a);
  int16_t ordinal = 0;
  for (DocLine* l = f; l; l = l->next) {
    l->zone = z;
    l->ordinal = ordinal++;
    Shift(l, -base);
    for (FontChange* c : LineFonts(l)) c->position -= base;
    for (ZoneRefChange* c : refs[l]) c->position -= base;
  }
  z->lineHead = f, z->lineTail = a->lineTail;
  a->lineTail = f->prev;
  a->lineTail->next = nullptr;
  f->prev = nullptr;
  MemFree(a->chars);
  a->chars = r.left, a->charCount = a->charCapacity = base;
  z->chars = r.right, z->charCount = z->charCapacity = n;
  z->firstFont = font;
  ChainFromLines(a);
  ChainFromLines(z);
  PartitionRefs(a, z);
  ExtentsFromLines(a, xOrigin, yOrigin);
  if (const DocLine* first = ZoneFirstLine(z)) {
    const int top = yOrigin + first->baseline - FontAscentFromSize(PointSize(first->dominantFont));
    if (relative)
      for (DocLine* l = z->lineHead; l; l = l->next)
        l->baseline = static_cast<int16_t>(l->baseline + yOrigin - top);
    z->textTop = static_cast<int16_t>(top);
    ExtentsFromLines(z, xOrigin, relative ? top : 0);
  }
  BoundsFromTextBox(a);
  BoundsFromTextBox(z);
  LinkAfter(page, a, z, id);
  return id;
}

// Where one line is cut: its characters, the right part's start (-1:
// the line stays left) and the gap item cut away (null: the line goes
// whole to one side).
struct LineCut {
  DocLine* line;
  int32_t first, count, rightStart;
  WhiteMarkup* item;
};

LineCut PlanCut(DocLine* l, int32_t x) {
  LineCut c{l, std::max(l->receivedFirst, 0), LineCharCount(l), -1, nullptr};
  if (c.count == 0) return c;
  bool leftMarked = false, decided = false;
  for (WhiteMarkup* g = l->gapHead; g && !decided; g = g->next) {
    if (g->position < 0) continue;
    if (g->right < x) {
      leftMarked = true;
    } else if (g->right > x) {
      decided = true;
      if (leftMarked) c.rightStart = g->position, c.item = g;
      else c.rightStart = c.first;
    }
  }
  // A line no gap places goes by its left edge.
  if (!decided && !leftMarked && l->left >= x) c.rightStart = c.first;
  if (c.item && c.rightStart <= c.first) c.item = nullptr, c.rightStart = c.first;
  if (c.item && c.rightStart >= c.first + c.count) c.item = nullptr, c.rightStart = -1;
  return c;
}

template <typename T, typename Pred>
void Partition(T*& head, T*& tail, T*& head2, T*& tail2, T* T::*link, Pred second) {
  T *keep = nullptr, *keepTail = nullptr;
  for (T* m = head; m;) {
    T* next = m->*link;
    m->*link = nullptr;
    const bool two = second(m);
    T*& h = two ? head2 : keep;
    T*& t = two ? tail2 : keepTail;
    (t ? t->*link : h) = m;
    t = m;
    m = next;
  }
  head = keep, tail = keepTail;
}

// The right part of a cut line from the gap item on; the item is freed.
void CutLine(const LineCut& c, DocLine* l, DocLine* right, uint16_t fontAtCut) {
  WhiteMarkup* item = c.item;
  *right = *l;
  right->attr = nullptr;
  right->labelGap = nullptr;
  right->markedGaps = nullptr;
  right->markerHead = right->markerTail = nullptr;
  right->lineFont = static_cast<int16_t>(fontAtCut);
  right->left = right->savedLeft = item->right;
  right->boxLeft = item->boxLeft, right->boxRight = item->boxRight;
  right->boxTop = item->boxTop, right->boxBottom = item->boxBottom;
  right->gapHead = item->next;
  right->gapTail = item->next ? l->gapTail : nullptr;
  for (WhiteMarkup* g = right->gapHead; g; g = g->next) g->line = right;
  WhiteMarkup* before = WhiteMarkupPrev(item);
  (before ? before->next : l->gapHead) = nullptr;
  l->gapTail = before;
  WhiteMarkup* markedTail = nullptr;
  WhiteMarkup* rightTail = nullptr;
  Partition(l->markedGaps, markedTail, right->markedGaps, rightTail, &WhiteMarkup::markedNext,
            [right](const WhiteMarkup* g) { return g->line == right; });
  WhiteMarkup* dropTail = nullptr;
  WhiteMarkup* dropped = nullptr;
  Partition(l->markedGaps, markedTail, dropped, dropTail, &WhiteMarkup::markedNext,
            [item](const WhiteMarkup* g) { return g == item; });
  if (l->labelGap && l->labelGap->line == right) right->labelGap = l->labelGap, l->labelGap = nullptr;
  if (l->labelGap == item) l->labelGap = nullptr;
  Partition(l->markerHead, l->markerTail, right->markerHead, right->markerTail, &InlineMarker::next,
            [&c](const InlineMarker* m) { return m->position >= c.rightStart; });
  l->right = l->savedRight = item->left;
  right->firstChar = right->receivedFirst = c.rightStart;
  right->lastChar = right->receivedLast = c.first + c.count - 1;
  l->lastChar = l->receivedLast = c.rightStart - 1;
  WhiteMarkupFree(item);
}

void SetTextRight(DocZone* z, const DocLine* head, int xOrigin) {
  int hi = -(1 << 30);
  for (const DocLine* l = head; l; l = l->next) hi = std::max<int>(hi, l->right);
  z->textRight = z->largestEnd = static_cast<int16_t>(head ? hi + xOrigin : kNoLines);
}

// The split across as it walks the lines: the two zones' line lists,
// font-change chains and next free character positions.
struct Across {
  Alloc& r;
  DocZone *a, *z;
  RefsByLine refs;
  DocLine *leftHead = nullptr, *leftTail = nullptr, *rightHead = nullptr, *rightTail = nullptr;
  Chain cl, cr;
  uint16_t inEffect;  // the font at the source line's start
  int32_t leftPos = 0, rightPos = 0;
  size_t partIndex = 0;

  Across(Alloc& alloc, DocZone* from, DocZone* to)
      : r(alloc), a(from), z(to), refs(RefsOf(from)), inEffect(from->firstFont) {
    cl.font = cr.font = inEffect;
  }

  static void Append(DocLine*& head, DocLine*& tail, DocLine* l, DocZone* owner) {
    l->zone = owner;
    l->next = nullptr;
    l->prev = tail;
    (tail ? tail->next : head) = l;
    tail = l;
  }

  void Line(const LineCut& c) {
    constexpr int32_t kAll = 1 << 30;
    DocLine* l = c.line;
    const std::vector<FontChange*> records = LineFonts(l);
    uint16_t atCut = inEffect;
    for (const FontChange* f : records)
      if (f->position < c.rightStart) atCut = f->font;
    const int32_t leftCount = c.rightStart < 0 ? c.count : c.rightStart - c.first;
    const int32_t rightCount = c.count - leftCount;
    // A line without characters stays left, its positions counted from
    // the characters before it.
    const int32_t shiftLeft = c.count ? leftPos - c.first : -rightPos;
    const int32_t shiftRight = rightPos - std::max(c.rightStart, 0);
    DocLine* right = c.item ? r.lines[partIndex++] : nullptr;
    for (ZoneRefChange* ref : refs[l]) {
      const bool toRight = c.rightStart >= 0 && ref->position >= c.rightStart;
      ref->position += toRight ? shiftRight : shiftLeft;
      if (toRight && right) ref->line = right;
    }
    if (c.rightStart >= 0 && !c.item) {
      CopyCodes(r.right + rightPos, a->chars + c.first, c.count);
      Shift(l, shiftRight);
      TakeFonts(cr, l, records, FontSpan{-kAll, kAll, shiftRight, c.first}, inEffect, r.fonts);
      Append(rightHead, rightTail, l, z);
    } else {
      CopyCodes(r.left + leftPos, a->chars + c.first, leftCount);
      if (right) CutLine(c, l, right, atCut);
      Shift(l, shiftLeft);
      TakeFonts(cl, l, records,
                FontSpan{-kAll, right ? c.rightStart : kAll, shiftLeft, c.count ? c.first : -1}, inEffect,
                r.fonts);
      Append(leftHead, leftTail, l, a);
      if (right) {
        CopyCodes(r.right + rightPos, a->chars + c.rightStart, rightCount);
        Shift(right, shiftRight);
        TakeFonts(cr, right, records, FontSpan{c.rightStart, kAll, shiftRight, c.rightStart}, atCut, r.fonts);
        Append(rightHead, rightTail, right, z);
      }
    }
    leftPos += leftCount, rightPos += rightCount;
    if (!records.empty()) inEffect = records.back()->font;
  }

  // Both zones take their lines, characters and chains; extents and
  // bounds from the lines.
  void Finish(int xOrigin) {
    for (DocLine* head : {leftHead, rightHead}) {
      int16_t ordinal = 0;
      for (DocLine* l = head; l; l = l->next) l->ordinal = ordinal++;
    }
    MemFree(a->chars);
    a->chars = r.left, a->charCount = a->charCapacity = leftPos;
    z->chars = r.right, z->charCount = z->charCapacity = rightPos;
    a->lineHead = leftHead, a->lineTail = leftTail;
    z->lineHead = rightHead, z->lineTail = rightTail;
    a->fontHead = cl.head, a->fontTail = cl.tail;
    z->fontHead = cr.head, z->fontTail = cr.tail;
    z->firstFont = a->firstFont;
    PartitionRefs(a, z);
    SetTextRight(a, leftHead, xOrigin);
    int lo = 1 << 30;
    for (const DocLine* l = rightHead; l; l = l->next) lo = std::min<int>(lo, l->left);
    z->textLeft = z->leftmostStart = static_cast<int16_t>(rightHead ? lo + xOrigin : kNoLines);
    SetTextRight(z, rightHead, xOrigin);
    z->textTop = a->textTop, z->textBottom = a->textBottom;
    BoundsFromTextBox(a);
    BoundsFromTextBox(z);
  }
};

int SplitAcross(DocPage& page, DocZone* a, int32_t x, int id) {
  std::vector<LineCut> cuts;
  int32_t leftChars = 0, rightChars = 0;
  size_t parts = 0;
  for (DocLine* l = a->lineHead; l; l = l->next) {
    cuts.push_back(PlanCut(l, x));
    const LineCut& c = cuts.back();
    const int32_t right = c.rightStart < 0 ? 0 : c.first + c.count - c.rightStart;
    leftChars += c.count - right, rightChars += right;
    parts += c.item ? 1 : 0;
  }
  if (leftChars == 0 || rightChars == 0) return -1;
  Alloc r;
  if (!r.Get(leftChars, rightChars, parts, 2 * cuts.size())) {
    r.Free();
    return -1;
  }
  Across walk(r, a, r.zone);
  for (const LineCut& c : cuts) walk.Line(c);
  for (FontChange* f : r.fonts) MemFree(f);
  walk.Finish(page.relativeDone != 0 ? a->textLeft : 0);
  LinkAfter(page, a, r.zone, id);
  return id;
}

}  // namespace

int ZoneSplitAt(int32_t id, int32_t direction, int32_t position) {
  DocPage& page = DocCurrentPage();
  DocZone* a = ZoneFindById(id);
  if (!a || a->paragraphs || a->pieces || !ZoneCharsInLineOrder(a)) return -1;
  const int newId = ZoneNewId(1, nullptr);
  if (newId < 1) return -1;
  return direction == kZoneSplitBelow ? SplitBelow(page, a, position, newId)
                                      : SplitAcross(page, a, position, newId);
}

}  // namespace tvk
