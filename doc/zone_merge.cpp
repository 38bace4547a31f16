// The zone merge. Everything the merge needs is allocated and checked
// before either zone is touched, so a refusal or a failed allocation
// leaves both zones as they were. Font changes form one chain per zone,
// each line owning a stretch of it; the merged chain is relinked line by
// line in the new order, with a record added where a line starts in
// another font than the one in effect before it.
#include "doc/zone_merge.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "doc/doc_helpers.h"
#include "doc/fa_pools.h"

namespace tvk {

namespace {

// Layout kind 4: a zone of this kind takes the kind of the zone it merges with.
constexpr uint16_t kKindAny = 4;

// The merge state of one call: the font-change chain built so far, the
// font in effect and the records allocated ahead.
struct MergeState {
  // The zone that survives the merge; every copied line is pointed at it.
  DocZone* a = nullptr;
  FontChange* head = nullptr;
  // Null until the first record is linked; LinkFonts uses that to tell a new chain from one it
  // must extend.
  FontChange* lastLinked = nullptr;
  // Starts as a's firstFont and is renewed after each merged line. StartRecord compares the next
  // line's font with it.
  uint16_t font = 0;
  // Holds one record per source line. StartRecord runs once for each source line and takes at most
  // one, so the store cannot run dry. Leftovers are freed at the end.
  std::vector<FontChange*> spare;
  std::unordered_map<const DocLine*, std::pair<DocLine*, int32_t>> moved;  // old line -> new line, offset

  FontChange* Take() {
    FontChange* f = spare.back();
    spare.pop_back();
    return f;
  }
};

// Repoints the gaps as well as shifting them, since the line they named is freed in Commit. A
// negative position is no character index and stays as it is.
void ShiftGaps(WhiteMarkup* head, DocLine* owner, int32_t off) {
  for (WhiteMarkup* g = head; g; g = g->next) {
    g->line = owner;
    if (g->position >= 0) g->position += off;
  }
}

void ShiftMarkers(InlineMarker* head, int32_t off) {
  for (InlineMarker* m = head; m; m = m->next)
    if (m->position >= 0) m->position += off;
}

// Gives the records head..tail to the line, moved by off, and links them
// after the chain built so far.
void LinkFonts(MergeState& st, DocLine* dst, FontChange* head, FontChange* tail, int32_t off) {
  if (!head) return;
  // Stops at tail or at the end of the list, whichever comes first, and takes that record as the
  // real tail.
  for (FontChange* f = head;; f = f->next) {
    f->line = dst;
    f->position += off;
    if (f == tail || !f->next) {
      tail = f;
      break;
    }
  }
  // Cuts the stretch off from the following source line's records, which hang on the same
  // zone-wide chain; they are linked again when their own line is handled.
  tail->next = nullptr;
  (st.lastLinked ? st.lastLinked->next : st.head) = head;
  st.lastLinked = tail;
  // The head is set only when the line has none. The second part of a joined line therefore
  // extends the stretch begun by the first part.
  if (!dst->fontHead) dst->fontHead = head;
  dst->fontTail = tail;
}

// The records of src led by one naming its start font when that is not
// the font in effect before it.
void StartRecord(MergeState& st, const DocLine* src, uint16_t fontBefore, FontChange*& head,
                 FontChange*& tail) {
  head = src->fontHead, tail = src->fontTail;
  // A line without characters has no place for a record, and one starting in the font already in
  // effect needs none.
  if (src->firstChar < 0 || static_cast<uint16_t>(src->lineFont) == fontBefore) return;
  // A record already standing on the first character names the start font itself.
  if (head && head->position == src->firstChar) return;
  // The new record goes in front of the line's own ones. Its position is still in the old
  // numbering, because LinkFonts adds the offset to the whole stretch afterwards.
  FontChange* f = st.Take();
  *f = FontChange{head, static_cast<uint16_t>(src->lineFont), nullptr, src->firstChar};
  head = f;
  if (!tail) tail = f;
}

void CopyLineInto(MergeState& st, int32_t off, DocLine* src, DocLine* dst) {
  // The caller numbers the new line before this call, and the structure copy would overwrite that
  // number with the old one.
  const int16_t ordinal = dst->ordinal;
  *dst = *src;
  dst->next = dst->prev = nullptr;
  dst->zone = st.a;
  dst->ordinal = ordinal;
  // The copied font pointers must go before LinkFonts runs, or it would take them for a stretch
  // already begun. StartRecord reads the records from src instead.
  dst->fontHead = dst->fontTail = nullptr;
  // The copy is shallow: gaps, markers and attr are the same objects as before and now belong to
  // dst. That is why the old line is later freed without them.
  ShiftGaps(dst->gapHead, dst, off);
  ShiftMarkers(dst->markerHead, off);
  FontChange *head, *tail;
  StartRecord(st, src, st.font, head, tail);
  LinkFonts(st, dst, head, tail, off);
  if (src->firstChar >= 0) dst->firstChar += off, dst->lastChar += off;
  if (src->receivedFirst >= 0) dst->receivedFirst += off, dst->receivedLast += off;
  // MoveZoneRefs looks up this entry to carry references from the old line to the new one.
  st.moved[src] = {dst, off};
}

// The gap item between the two parts of a joined line.
void FillJoinGap(WhiteMarkup* g, DocLine* line, const DocLine* lb, int32_t position) {
  // Must run while line->right is still the right edge of the first part. JoinLinesInto moves that
  // edge to lb's only later.
  g->line = line;
  g->left = line->right;
  g->right = lb->left;
  g->leaderLeft = g->leaderRight = kUnsetI16;
  g->position = position;
  g->value = lb->lineNumber;
  g->valueV = lb->valueV;
  g->valueW = lb->valueW, g->wZero = lb->wZero, g->vUnset = lb->vUnset;
  g->boxLeft = lb->boxLeft, g->boxRight = lb->boxRight, g->boxTop = lb->boxTop, g->boxBottom = lb->boxBottom;
  g->boxFoot = lb->boxFoot;
}

void JoinLinesInto(MergeState& st, int32_t offA, int32_t offB, DocLine* la, DocLine* lb, DocLine* line,
                   WhiteMarkup* gap, int32_t posB, int32_t countB) {
  // The joined line keeps la's attr through the copy, and lb's structure is later freed on its
  // own, so lb's attr has to be released here.
  MemFree(lb->attr);
  lb->attr = nullptr;
  CopyLineInto(st, offA, la, line);
  FillJoinGap(gap, line, lb, posB);
  (line->gapTail ? line->gapTail->next : line->gapHead) = gap;
  line->gapTail = gap;
  ShiftGaps(lb->gapHead, line, offB);
  // Gap order becomes la's gaps, the join gap, then lb's gaps. Without gaps in lb the join gap
  // remains the tail.
  if (lb->gapHead) gap->next = lb->gapHead, line->gapTail = lb->gapTail;
  ShiftMarkers(lb->markerHead, offB);
  if (lb->markerHead) {
    (line->markerTail ? line->markerTail->next : line->markerHead) = lb->markerHead;
    line->markerTail = lb->markerTail;
  }
  // The font in force where lb's text begins: the last change in la's part, else la's start font,
  // else, when la has no characters, the font carried in from the line before.
  const uint16_t fontAtEnd = line->fontTail         ? line->fontTail->font
                             : line->firstChar >= 0 ? static_cast<uint16_t>(line->lineFont)
                                                    : st.font;
  FontChange *head, *tail;
  StartRecord(st, lb, fontAtEnd, head, tail);
  LinkFonts(st, line, head, tail, offB);
  if (lb->firstChar >= 0) {
    // The first character comes from lb only if la's part had none; the last one is taken from lb
    // whenever it has characters.
    if (line->firstChar < 0) line->firstChar = lb->firstChar + offB;
    line->lastChar = lb->lastChar + offB;
  }
  if (countB > 0) {
    if (line->receivedFirst < 0) line->receivedFirst = posB;
    line->receivedLast = posB + countB - 1;
  }
  line->right = lb->right;
  line->savedRight = lb->savedRight;
  // Both parts must be of a single font, and of the same one, for the joined line to count as
  // such.
  line->singleFont = la->singleFont && lb->singleFont && la->lineFont == lb->lineFont ? 1 : 0;
  st.moved[lb] = {line, offB};
}

// Allocations of one merge, freed together when one fails or the merge
// is refused.
struct MergeRecords {
  DocChar* chars = nullptr;
  std::vector<DocLine*> lines;
  std::vector<WhiteMarkup*> gaps;

  // Serves failure and success alike. After a commit chars is null and the caller has emptied
  // lines and gaps, so only unused font records remain to be released.
  void Free(MergeState& st) {
    MemFree(chars);
    for (DocLine* l : lines) MemFree(l);
    for (WhiteMarkup* g : gaps) WhiteMarkupFree(g);
    for (FontChange* f : st.spare) MemFree(f);
    st.spare.clear();
  }
};

bool Allocate(const DocZone* a, const DocZone* b, const std::vector<ZoneLinePair>& pairs, MergeRecords& r,
              MergeState& st) {
  // The two extra zeroed entries match the capacity Commit records, which is the character count
  // plus 2.
  const int32_t total = a->charCount + b->charCount + 2;
  r.chars = static_cast<DocChar*>(FaAllocZero(sizeof(DocChar) * static_cast<size_t>(total)));
  if (!r.chars) return false;
  int joined = 0;
  for (const ZoneLinePair& p : pairs) {
    auto* l = static_cast<DocLine*>(FaAllocZero(sizeof(DocLine)));
    if (!l) return false;
    // Each object is stored as soon as it exists, so that a false return at any point leaves
    // nothing that Free cannot find.
    r.lines.push_back(l);
    if (p.a && p.b) {
      WhiteMarkup* g = WhiteMarkupAlloc();
      if (!g) return false;
      r.gaps.push_back(g);
      ++joined;
    }
  }
  // Pairs plus joined pairs equals the number of source lines: 5 merged lines of which 2 are
  // joined come from 7 lines and get 7 records.
  for (size_t i = 0; i < pairs.size() + static_cast<size_t>(joined); ++i) {
    auto* f = static_cast<FontChange*>(FaAllocZero(sizeof(FontChange)));
    if (!f) return false;
    st.spare.push_back(f);
  }
  return true;
}

// The smaller or larger of two values, an unset one giving way.
template <typename T>
T Unite(T x, T y, bool larger) {
  // The unset marker depends on the width of the type. Without the two tests below it would be
  // compared as if it were a coordinate; two unset values give unset.
  constexpr T kUnset = sizeof(T) == 2 ? static_cast<T>(kUnsetI16) : static_cast<T>(kUnsetI32);
  if (x == kUnset) return y;
  if (y == kUnset) return x;
  return larger ? std::max(x, y) : std::min(x, y);
}

void UniteExtents(DocZone* a, const DocZone* b) {
  a->textLeft = Unite(a->textLeft, b->textLeft, false),
  a->textRight = Unite(a->textRight, b->textRight, true);
  a->textTop = Unite(a->textTop, b->textTop, false),
  a->textBottom = Unite(a->textBottom, b->textBottom, true);
  a->boxLeft = Unite(a->boxLeft, b->boxLeft, false), a->boxRight = Unite(a->boxRight, b->boxRight, true);
  a->boxTop = Unite(a->boxTop, b->boxTop, false), a->boxBottom = Unite(a->boxBottom, b->boxBottom, true);
  a->leftmostStart = Unite(a->leftmostStart, b->leftmostStart, false);
  a->largestEnd = Unite(a->largestEnd, b->largestEnd, true);
}

void Unlink(DocPage& page, DocZone* a, DocZone* b) {
  if (a->next == b) {
    a->next = b->next;
    if (page.zoneTail == b) page.zoneTail = a;
    return;
  }
  // b must be on the page's list. The walk ends at b with its predecessor, which is null when b is
  // the head, and then the head itself moves on.
  DocZone* before = nullptr;
  for (DocZone* z = page.zoneHead; z && z != b; z = z->next) before = z;
  (before ? before->next : page.zoneHead) = b->next;
  if (page.zoneTail == b) page.zoneTail = before;
}

// Zone-reference changes of both zones follow their lines; B's join A's.
void MoveZoneRefs(MergeState& st, DocZone* a, DocZone* b) {
  for (DocZone* z : {a, b})
    for (ZoneRefChange* c = z->refHead; c; c = c->next) {
      // References whose line was not part of the merge keep their line and position.
      const auto it = st.moved.find(c->line);
      if (it == st.moved.end()) continue;
      c->line = it->second.first;
      c->position += it->second.second;
    }
  if (!b->refHead) return;
  (a->refTail ? a->refTail->next : a->refHead) = b->refHead;
  a->refTail = b->refTail;
  b->refHead = b->refTail = nullptr;
}

void FreeOldLines(DocLine* head) {
  for (DocLine* l = head; l;) {
    // Read before the line is freed. Only the structures go, as their gaps, markers and font
    // records now hang on the merged lines.
    DocLine* next = l->next;
    MemFree(l);
    l = next;
  }
}

// Nothing here can refuse or run out of memory; all checks and allocations are over. References
// are moved before the old lines are freed, so none is left naming a freed line.
void Commit(DocPage& page, MergeState& st, DocZone* a, DocZone* b, MergeRecords& r) {
  MemFree(a->chars);
  a->chars = r.chars;
  r.chars = nullptr;
  Unlink(page, a, b);
  MoveZoneRefs(st, a, b);
  FreeOldLines(a->lineHead);
  FreeOldLines(b->lineHead);
  b->lineHead = b->lineTail = nullptr;
  a->lineHead = r.lines.front();
  a->lineTail = r.lines.back();
  a->charCount += b->charCount;
  a->charCapacity = a->charCount + 2;
  UniteExtents(a, b);
  a->firstFont = static_cast<uint16_t>(a->lineHead->lineFont);
  a->flags |= b->flags & (kZfNoBreakAfter | kZfMergeCarried);
  a->fontHead = st.head;
  a->fontTail = st.lastLinked;
  // These lines are not paired or copied; they only change owner and are appended to a's second
  // list.
  for (DocLine* l = b->line2Head; l; l = l->next) l->zone = a;
  if (b->line2Head) {
    (a->line2Tail ? a->line2Tail->next : a->line2Head) = b->line2Head;
    a->line2Tail = b->line2Tail;
  }
  b->line2Head = b->line2Tail = nullptr;
  // The records were relinked into a's chain, so b must drop them before DocZoneFree.
  b->fontHead = b->fontTail = nullptr;
  b->chars = nullptr;
  DocZoneFree(b);
  a->faFlags |= kZfaMerged | kZfaReshaped;
}

}  // namespace

bool LinesSideBySide(const DocLine* la, const DocLine* lb) {
  // The test is one-sided: lb must be the right-hand line. Baselines 100 and 114 match, 100 and
  // 115 do not.
  return lb->left > la->left && std::abs(la->baseline - lb->baseline) < kMergeBaselineNear;
}

bool ZoneCanMerge(DocZone* a, DocZone* b) {
  if (!a->lineHead || !b->lineHead || a->mode == 1 || b->mode == 1) return false;
  // Passes only when exactly one of the two has the adaptable kind; two zones of that kind need no
  // change.
  if ((a->layoutKind == kKindAny || b->layoutKind == kKindAny) && a->layoutKind != b->layoutKind) {
    if (SettingGet(kSettingMSwitch) == 1) return false;
    if (a->layoutKind == kKindAny) a->layoutKind = b->layoutKind;
    else b->layoutKind = a->layoutKind;
  }
  const DocLine* firstB = b->lineHead;
  if (firstB->baseline > a->lineTail->baseline) return true;
  if (b->textLeft > a->textRight) return true;
  // b may start above a only within the tolerance: with a's first baseline at 200, a start at 185
  // goes on to the last test and 184 is refused.
  if (firstB->baseline < a->lineHead->baseline - kMergeBaselineNear) return false;
  return firstB->boxLeft > a->textRight;
}

int ZonePairLines(const DocZone* a, const DocZone* b, ZoneLinePair* pairs) {
  int n = 0;
  DocLine* la = a->lineHead;
  DocLine* lb = b->lineHead;
  // Works like the merge step of a merge sort, using up at least one line per turn. Baselines 100,
  // 140 against 105 (to the right), 180 give three pairs: 100 with 105, 140 alone, 180 alone.
  while (la && lb) {
    if (LinesSideBySide(la, lb)) {
      pairs[n++] = ZoneLinePair{la, lb, LineCharCount(la), LineCharCount(lb)};
      la = la->next, lb = lb->next;
    } else if (lb->baseline > la->baseline) {
      pairs[n++] = ZoneLinePair{la, nullptr, LineCharCount(la), 0};
      la = la->next;
    } else if (lb->baseline < la->baseline) {
      pairs[n++] = ZoneLinePair{nullptr, lb, 0, LineCharCount(lb)};
      lb = lb->next;
    } else {
      // Equal baselines with lb not to the right of la leave no order to choose.
      return -1;
    }
  }
  for (; la; la = la->next) pairs[n++] = ZoneLinePair{la, nullptr, LineCharCount(la), 0};
  for (; lb; lb = lb->next) pairs[n++] = ZoneLinePair{nullptr, lb, 0, LineCharCount(lb)};
  return n;
}

int ZoneMergePair(int idA, int idB) {
  if (!DocCurrentPage().zoneHead) return -1;
  // An id without a zone is turned away by the null test in ZoneMergeZones.
  return ZoneMergeZones(ZoneFindById(idA), ZoneFindById(idB));
}

int ZoneMergeZones(DocZone* a, DocZone* b) {
  DocPage& page = DocCurrentPage();
  if (!a || !b || a == b) return -1;
  // Paragraph nodes hold pointers to lines, and the merge frees the old lines.
  if (a->paragraphs || b->paragraphs || a->pieces || b->pieces) return -1;
  if (!ZoneCanMerge(a, b) || !ZoneCharsInLineOrder(a) || !ZoneCharsInLineOrder(b)) return -1;
  size_t room = 1;
  for (const DocZone* z : {a, b})
    for (const DocLine* l = z->lineHead; l; l = l->next) ++room;
  std::vector<ZoneLinePair> pairs(room);
  const int n = ZonePairLines(a, b, pairs.data());
  if (n < 1) return -1;
  pairs.resize(static_cast<size_t>(n));
  MergeState st;
  st.a = a;
  st.font = a->firstFont;
  MergeRecords r;
  if (!Allocate(a, b, pairs, r, st)) {
    r.Free(st);
    return -1;
  }
  int32_t pos = 0, sumA = 0, sumB = 0;
  size_t gaps = 0;
  DocLine* prev = nullptr;
  for (int i = 0; i < n; ++i) {
    const ZoneLinePair& p = pairs[static_cast<size_t>(i)];
    DocLine* line = r.lines[static_cast<size_t>(i)];
    // An absent line has count 0, and a line without characters may have a negative receivedFirst,
    // which is clamped so that no pointer before the array is formed.
    std::copy_n(a->chars + (p.a ? std::max(p.a->receivedFirst, 0) : 0), p.countA, r.chars + pos);
    std::copy_n(b->chars + (p.b ? std::max(p.b->receivedFirst, 0) : 0), p.countB, r.chars + pos + p.countA);
    // Each line moves by the other zone's characters placed before it. With a's lines of 10 and 12
    // characters and b's of 5 and 7, all paired, the second pair gets offA 5 and offB 22: a's
    // 10..21 become 15..26, b's 5..11 become 27..33.
    const int32_t offA = sumB, offB = sumA + p.countA;
    line->ordinal = static_cast<int16_t>(i);
    if (p.a && p.b) {
      JoinLinesInto(st, offA, offB, p.a, p.b, line, r.gaps[gaps++], pos + p.countA, p.countB);
    } else {
      CopyLineInto(st, p.a ? offA : offB, p.a ? p.a : p.b, line);
    }
    st.font = line->fontTail ? line->fontTail->font : static_cast<uint16_t>(line->lineFont);
    line->prev = prev;
    if (prev) prev->next = line;
    prev = line;
    // Updated last, because the offsets above need the sums of the earlier lines only.
    sumA += p.countA, sumB += p.countB, pos += p.countA + p.countB;
  }
  Commit(page, st, a, b, r);
  // The zone owns these objects now; emptying the vectors keeps Free from releasing them.
  r.lines.clear();
  r.gaps.clear();
  r.Free(st);
  return 0;
}

}  // namespace tvk
