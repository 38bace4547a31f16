// List items that adopt another item's descriptor.
#include "doc/para_list_items.h"

#include <initializer_list>

#include "doc/doc_helpers.h"
#include "doc/fuzzy_average.h"
#include "doc/para_classifiers.h"
#include "doc/para_descriptors.h"
#include "doc/para_list.h"
#include "doc/para_tests.h"
#include "doc/piece_groups.h"

namespace tvk {

namespace {

constexpr uint8_t kEmDash = 151;

// The word before the gap: from the gap before it (or the line's start).
const DocChar* WordBefore(const DocLine* line, const WhiteMarkup* gap, int* n) {
  const DocZone* z = line->zone;
  *n = 0;
  int32_t first = line->firstChar;
  for (const WhiteMarkup* g = line->gapHead; g && g != gap; g = g->next) first = g->position;
  const int32_t last = gap->position - 1;
  if (!z->chars || first < 0 || last >= z->charCount || last < first) return nullptr;
  *n = last - first + 1;
  return &z->chars[first];
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool DigitsOnly(const DocChar* w, int n) {
  for (int i = 0; i < n; ++i)
    if (!IsDigit(w[i].code)) return false;
  return n > 0;
}

// The code just before the gap, or 0.
uint8_t CodeBefore(const DocLine* line, const WhiteMarkup* gap) {
  const DocZone* z = line->zone;
  const int32_t i = gap->position - 1;
  return z->chars && i >= line->firstChar && i >= 0 && i < z->charCount ? z->chars[i].code : 0;
}

bool EndsAlike(uint8_t c) { return c == ':' || c == '.' || c == '-' || c == ')' || c == kEmDash; }

int GapCount(const DocLine* line) {
  int n = 0;
  for (const WhiteMarkup* g = line->gapHead; g; g = g->next) ++n;
  return n;
}

// Whether the gap g of node's line stands where m's label gap G2 stands.
bool LabelGapsMatch(const DocLine* line, const WhiteMarkup* g, const DocLine* mLine, const WhiteMarkup* g2) {
  if (g == line->gapHead) return LabelsSameKind(line, g, mLine, g2);
  if (GapCount(mLine) < 2 || g2 == mLine->gapHead) return false;
  const uint8_t c = CodeBefore(line, g);
  return c == CodeBefore(mLine, g2) && EndsAlike(c);
}

// Lends q's hanging-indent slot (and, for a one-line paragraph, its
// spacing and following-line slots) to p for the comparison; restored by
// the caller from the saved slots.
void Lend(Ppd* p, const Ppd* q, bool oneLine, FzDesc* saved[kPpdSlots]) {
  for (int s = 0; s < kPpdSlots; ++s) saved[s] = p->slot[s];
  p->slot[kSlotHanging] = q->slot[kSlotHanging];
  if (!oneLine) return;
  p->slot[kSlotSpacing] = q->slot[kSlotSpacing];
  p->slot[kSlotNextLeft] = q->slot[kSlotNextLeft];
}

// The words of the line within a column.
bool TextIn(const DocLine* line, const ColumnEntry& col) {
  return LineWordsInRange(line, col.left - 1, col.right + 1) > 0;
}

// The last gap of the line that starts left of the column: the one before
// an item's text.
WhiteMarkup* GapBefore(const DocLine* line, const ColumnEntry& col) {
  WhiteMarkup* found = nullptr;
  for (WhiteMarkup* g = line->gapHead; g && g->left < col.left; g = g->next) found = g;
  return found;
}

// Adds the value to the slot when the slot takes it (or is still empty).
bool AddIfAccepted(int value, Ppd* p, int s) {
  if (p->slot[s] && !FzAccepts(value, p->slot[s])) return false;
  PpdAddValue(value, p, s);
  return true;
}

// The list descriptor of the piece's lines: item lines (text in the label
// column) give the first-line left edge, the ragged right edge and the
// text start after the label; the other lines the left edge they run on.
// False when a line does not fit the others.
bool LearnListLines(const ColumnPiece& piece, Ppd* p) {
  const ColumnEntry& labels = piece.columns[0];
  const ColumnEntry& text = piece.columns[1];
  for (const DocLine* l = piece.first; l; l = ZoneNextLine(l)) {
    if (TextIn(l, labels)) {
      const WhiteMarkup* g = GapBefore(l, text);
      if (!AddIfAccepted(l->left, p, kSlotFirstLeft) || !TextIn(l, text) || !g) return false;
      if (p->slot[kSlotRagged] && !FzAccepts(l->right, p->slot[kSlotRagged])) return false;
      PpdAddRagged(l->right, LineEndWithNextWord(l), p);
      if (!AddIfAccepted(g->right, p, kSlotHanging)) return false;
    } else if (!AddIfAccepted(l->left, p, kSlotNextLeft)) {
      return false;
    }
    if (l == piece.last) break;
  }
  return true;
}

int TestResult(const ParaCand* c, int number) {
  const int r = ParaTestTable()[number - 1].test(c);
  return r == kTestVeto ? 0 : r;
}

// Closes an item's candidate after line: done, with its break vote for the
// rule from the sentence end, the short first line and the short last
// line, unless the justified (short-line) or ragged (fit) test says the
// break is plain.
void CloseItem(ParaCand* c, DocLine* line, int rule) {
  c->current = line;
  c->done = 1;
  const int v = (TestResult(c, 6) >> 2) + TestResult(c, 19) + TestResult(c, 18);
  if (rule == kJruleJustified) c->vote1 = static_cast<int16_t>(TestResult(c, 11) + v < 100 ? v : kVoteBreak);
  else if (rule == kJruleRagged) c->vote2 = static_cast<int16_t>(TestResult(c, 9) + v < 100 ? v : kVoteBreak);
}

// The candidate of a new node gives up its own descriptor for q.
void TakePpd(ParaCand* c, Ppd* q) {
  PpdFree(c->ppd);
  c->ppd = q;
  ++q->inst;
}

// A descriptor q shares with r: r takes a user of it.
void ShareSlot(Ppd* r, const Ppd* q, int s) {
  if (!q->slot[s]) return;
  PpdReleaseSlot(r, s);
  r->slot[s] = q->slot[s];
  ++r->slot[s]->privateUsers;
}

// The piece's first line continues an item begun above it: its node
// takes a permanent descriptor of its left edge and spacing. Answers its
// candidate, null when memory fails.
ParaCand* OpenContinuation(DocLine* line, const Tpd* tpd, const Ppd* q) {
  ParaNode* n = ParaListInsert(line, kPpdLeftAligned);
  if (!n) return nullptr;
  ParaCand* c = n->cands;
  Ppd* r = c->ppd;
  PpdReleaseSlot(r, kSlotFirstLeft);
  PpdAddValue(line->left, r, kSlotNextLeft);
  if (tpd->ivspfz) PpdAddValue(FzMean(tpd->ivspfz), r, kSlotSpacing);
  if (Ppd* e = PpdFindEqual(r)) {
    PpdMergeInto(r, e);
    c->ppd = e;
    ++e->inst;
    return c;
  }
  ShareSlot(r, q, kSlotJustified);
  ShareSlot(r, q, kSlotRagged);
  if (q->jrule != kUnsetU16) r->jrule = q->jrule;
  PpdIntern(r);
  return c;
}

// Each item line of the piece opens a paragraph of q, with the gap before
// its text as its label gap; the lines leave the piece.
void OpenItems(const ColumnPiece& piece, Ppd* q) {
  const ColumnEntry& labels = piece.columns[0];
  const ColumnEntry& text = piece.columns[1];
  for (DocLine* l = piece.first; l; l = ZoneNextLine(l)) {
    l->flags &= ~kLfSkipped;
    if (l == piece.last) break;
  }
  ParaCand* open = nullptr;
  for (DocLine* l = piece.first; l; l = ZoneNextLine(l)) {
    if (TextIn(l, labels)) {
      if (open) CloseItem(open, ZonePrevLine(l), q->jrule);
      ParaNode* n = ParaListInsert(l, kPpdLeftAligned);
      open = n ? n->cands : nullptr;
      if (open) {
        TakePpd(open, q);
        l->labelGap = GapBefore(l, text);
      }
    } else if (l == piece.first) {
      open = OpenContinuation(l, piece.tpd, q);
    }
    if (l == piece.last) break;
  }
  if (open) CloseItem(open, piece.last, q->jrule);
}

}  // namespace

bool LabelsSameKind(const DocLine* a, const WhiteMarkup* ga, const DocLine* b, const WhiteMarkup* gb) {
  int na = 0, nb = 0;
  const DocChar* wa = WordBefore(a, ga, &na);
  const DocChar* wb = WordBefore(b, gb, &nb);
  if (!wa || !wb) return false;
  const uint8_t ea = wa[na - 1].code, eb = wb[nb - 1].code;
  if (WordLabelKind(wa, na) != kLabelNone && WordLabelKind(wb, nb) != kLabelNone &&
      ((IsDigit(ea) && IsDigit(eb)) || ea == eb))
    return true;
  const bool romanWhole = WordIsRoman(wa, na) && WordIsRoman(wb, nb);
  const bool romanBeforeEnd =
      ea == eb && na > 1 && nb > 1 && WordIsRoman(wa, na - 1) && WordIsRoman(wb, nb - 1);
  return romanWhole || romanBeforeEnd || (DigitsOnly(wa, na) && DigitsOnly(wb, nb));
}

bool ParaAdoptLabelPpd(ParaNode* node) {
  DocLine* line = node->first;
  ParaCand* c = node->cands;
  Ppd* p = c->ppd;
  const bool oneLine = CandLast(c) == line;
  for (const ParaNode* m = line->zone->paragraphs; m; m = m->next) {
    Ppd* q = m->cands ? m->cands->ppd : nullptr;
    const WhiteMarkup* g2 = m->first->labelGap;
    if (m == node || !q || q->type != kPpdLeftAligned || !g2 || !q->slot[kSlotHanging]) continue;
    FzDesc* saved[kPpdSlots];
    Lend(p, q, oneLine, saved);
    const bool same = PpdSameKind(p, q) != 0;
    for (int s = 0; s < kPpdSlots; ++s) p->slot[s] = saved[s];
    if (!same) continue;
    WhiteMarkup* g = line->gapHead;
    while (g && !FzAccepts(g->right, q->slot[kSlotHanging])) g = g->next;
    if (!g || !LabelGapsMatch(line, g, m->first, g2)) continue;
    PpdShareUnset(p, q);
    for (int s : {kSlotNextLeft, kSlotSpacing})
      if (!q->slot[s] && p->slot[s]) PpdAddValue(FzMean(p->slot[s]), q, s);
    c->ppd = q;
    ++q->inst;
    line->labelGap = g;
    return true;
  }
  return false;
}

bool BlockToListPpd(ColumnPiece* piece) {
  const Tpd* tpd = piece->tpd;
  if (!tpd || piece->columnCount != 2) return false;
  Ppd* p = PpdNewLocal(kPpdLeftAligned);
  if (!p) return false;
  PpdSetFont(p, tpd->primfont);
  if (tpd->ivspfz) PpdAddValue(FzMean(tpd->ivspfz), p, kSlotSpacing);
  PpdAddValue(piece->columns[1].right, p, kSlotJustified);
  Ppd* q = nullptr;
  if (LearnListLines(*piece, p) && p->slot[kSlotHanging]) q = PpdFindEqual(p);
  if (!q) {
    PpdFree(p);
    return false;
  }
  if (q->jrule != kUnsetU16) PpdSetJrule(p, q->jrule);
  OpenItems(*piece, q);
  PpdMergeInto(p, q);
  return true;
}

void ParaListItemPass(DocZone* zone) {
  PieceList* pieces = zone->pieces;
  for (int i = 0; pieces && i < pieces->count;) {
    ColumnPiece* piece = pieces->pieces[i];
    if (piece->columnCount != 2 || !BlockToListPpd(piece)) {
      ++i;
      continue;
    }
    Tpd* tpd = piece->tpd;
    const bool permanent = tpd && tpd->compid >= 1;
    PieceRemoveAt(pieces, i, true);
    if (permanent && tpd->inst > 0 && --tpd->inst == 0) {
      TpdUnlinkPermanent(tpd);
      TpdFree(tpd);
    }
  }
  for (ParaNode* n = zone->paragraphs; n; n = n->next) {
    ParaCand* c = n->cands;
    Ppd* p = c ? c->ppd : nullptr;
    if (!p || p->type != kPpdLeftAligned || !n->first->gapHead || n->first->labelGap) continue;
    if (ParaAdoptLabelPpd(n)) PpdDropUse(p);
  }
}

}  // namespace tvk
