// List items that adopt another item's descriptor.
#include "doc/para_list_items.h"

#include <initializer_list>

#include "doc/fuzzy_average.h"
#include "doc/para_classifiers.h"
#include "doc/para_descriptors.h"
#include "doc/para_list.h"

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

void ParaListItemPass(DocZone* zone) {
  for (ParaNode* n = zone->paragraphs; n; n = n->next) {
    ParaCand* c = n->cands;
    Ppd* p = c ? c->ppd : nullptr;
    if (!p || p->type != kPpdLeftAligned || !n->first->gapHead || n->first->labelGap) continue;
    if (ParaAdoptLabelPpd(n)) PpdDropUse(p);
  }
}

}  // namespace tvk
