// Zone tab-block pass.
#include "doc/zone_tab_blocks.h"

#include <cstdlib>

#include "core/state_vars.h"
#include "doc/column_align.h"
#include "doc/column_models.h"
#include "doc/doc_helpers.h"
#include "doc/gap_flags.h"
#include "doc/gutters.h"
#include "doc/para_classifiers.h"
#include "doc/para_descriptors.h"
#include "doc/para_list.h"
#include "doc/piece_groups.h"
#include "doc/tab_relations.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

constexpr int kWideGapQuarters = 10;   // 2.5 characters
constexpr int kGapSharePercent = 5;    // of the line's width, for one gap
constexpr int kGapsSharePercent = 15;  // of the line's width, for all wide gaps
constexpr int kFewWords = 4;
constexpr int kPiecesRoom = 59;  // the zone's list must hold fewer pieces
constexpr int kRightAlignedSlack = 60;

int Width(const WhiteMarkup* g) { return g->right - g->left; }

bool Aborted() { return StateWord() & kStOutputAbort; }

// A piece over the line alone with no columns yet.
ColumnPiece LinePiece(DocLine* L) {
  ColumnPiece p{};
  p.first = p.last = L;
  p.textLeft = L->left;
  p.textRight = L->right;
  return p;
}

ColumnEntry Column(int16_t left, int16_t right, uint16_t flags, const uint8_t* leader) {
  ColumnEntry c{};
  c.left = left;
  c.right = right;
  c.decimalRef = c.centreRef = kUnsetReference;
  c.flags = flags;
  if (leader) {
    c.leader[0] = leader[0];
    c.leader[1] = leader[1];
  }
  return c;
}

bool InsideChars(const DocLine* L, const WhiteMarkup* g) {
  return g->position > L->firstChar && g->position <= L->lastChar;
}

// The line's gaps inside its characters when more than half of its words
// are numeric, else 0.
int NumericCellGaps(const DocLine* L) {
  int gaps = 0, numeric = (L->flags & kLfNumericStart) ? 1 : 0;
  for (const WhiteMarkup* g = L->gapHead; g; g = g->next) {
    if (!InsideChars(L, g)) continue;
    ++gaps;
    numeric += (g->gapFlags & kGfNumericAfter) != 0;
  }
  return numeric * 2 > gaps + 1 ? gaps : 0;
}

// Columns from the line's gaps: the first from the line's start, each
// further one from a gap to the next.
void CellColumns(DocLine* L, ColumnPiece* p) {
  const WhiteMarkup* prev = nullptr;
  for (const WhiteMarkup* g = L->gapHead;; g = g->next) {
    while (g && !InsideChars(L, g)) g = g->next;
    const int16_t left = prev ? prev->right : L->left;
    const int16_t right = g ? g->left : L->right;
    p->columns[p->columnCount++] =
        prev ? Column(left, right, prev->gapFlags, prev->leader)
             : Column(left, right, L->flags & (kLfNumericStart | kLfLabelStart), nullptr);
    if (!g || p->columnCount >= kPieceColumns) break;
    prev = g;
  }
}

void AlignColumns(ColumnPiece* p) {
  for (int k = 0; k < p->columnCount; ++k) ColumnBestAlign(&p->columns[k], p->first, p->first->ordinal);
}

Relation* FittingRelation(const DocZone* zone, ColumnPiece* p) {
  return zone->pieces ? RelationForPiece(p) : nullptr;
}

// A one-column piece whose column is right-aligned and whose line is set
// flush right on the page's text box, by the test that finds right-aligned
// table cells: it stands at a right tab stop of its own, with or without a
// relation (a date or a signature line, often a zone of its own).
bool StandsFlushRight(const ColumnPiece& p) {
  const DocLine* L = p.first;
  const DocZone* z = L->zone;
  const DocPage& page = DocCurrentPage();
  const int lm = z->textLeft + L->left - page.textLeft;
  const int rm = page.textRight - (z->textLeft + L->right);
  return p.columns[0].mode == kColRight && lm > rm + kRightAlignedSlack && rm < kRightAlignedSlack;
}

// The node leaves the paragraph list: its line joins the pieces built for
// it, and its descriptor loses the use. False, with the node kept, when
// the zone's list takes no piece (full, or no memory for a layout): the
// line stays a paragraph rather than being lost.
bool ParaNodeToBlock(PieceList* temp, DocLine* L, ParaNode* prev, ParaNode* node) {
  DocZone* zone = L->zone;
  PieceMakeTpd(temp);
  for (int i = 0; i < temp->count; ++i)
    if (!temp->pieces[i]->tpd) return false;
  const int before = zone->pieces ? zone->pieces->count : 0;
  if (!PieceAssignTpd(temp, zone) || !zone->pieces || zone->pieces->count == before) return false;
  L->flags |= kLfSkipped;
  (prev ? prev->next : zone->paragraphs) = node->next;
  for (ParaCand* c = node->cands; c; c = c->next) {
    if (!c->ppd || c->ppd->compid < 1) continue;  // a private one goes with its candidate
    PpdDropUse(c->ppd);
    c->ppd = nullptr;
  }
  ParaNodeFree(node);
  return true;
}

void FreePieces(PieceList* temp) {
  for (int i = 0; i < temp->count; ++i) PieceFree(temp->pieces[i]);
  temp->count = 0;
}

// Whether the wide gaps of the line stay few and narrow: none of them,
// but the label gap, takes more than 5 % of the width, and together they
// take at most 15 %.
bool GapsLikeText(const DocLine* L) {
  const int w = L->right - L->left < 1 ? 1 : L->right - L->left;
  const int t = StyleScale(kWideGapQuarters, LineFont(L));
  int sum = 0;
  for (const WhiteMarkup* g = L->markedGaps; g; g = g->markedNext) {
    if (Width(g) <= t) continue;
    if (g != L->labelGap && Width(g) * 100 > w * kGapSharePercent) return false;
    sum += Width(g);
  }
  return sum * 100 <= w * kGapsSharePercent;
}

// The gutter scan of the line alone: its one piece when it has enough
// columns and the zone's list has room.
bool ScanLineIntoBlock(DocLine* L, const Ppd* p, PieceList* temp) {
  GutterScanState s{L, nullptr, nullptr, nullptr, kSpacingUnchecked, L};
  bool made = false;
  if (GutterScan(L, &s, false) && s.start == L) {
    ColumnSplitRange(s, temp);
    const PieceList* zoneList = L->zone->pieces;
    const int minColumns = p->slot[kSlotHanging] ? 2 : 1;
    made = temp->count == 1 && (zoneList ? zoneList->count : 0) < kPiecesRoom &&
           temp->pieces[0]->columnCount > minColumns;
  }
  GutterFreeAccepted(&s);
  return made;
}

// The one-line paragraph at node: into a piece when its words stand apart.
// True when the node was turned into a block (and freed).
bool OneLineToBlock(ParaNode* prev, ParaNode* node) {
  DocLine* L = node->first;
  const Ppd* p = node->cands->ppd;
  PieceList temp{};
  bool made = false;
  if (GapsLikeText(L)) made = LineToTabBlock(node, &temp) == 1;
  else made = ScanLineIntoBlock(L, p, &temp);
  made = made && ParaNodeToBlock(&temp, L, prev, node);
  FreePieces(&temp);
  return made;
}

// A label gap no column gap backs: the paragraph joins a richer layout of
// the same kind, or the gap is dropped when it stands for nothing.
void SettleLabelGap(ParaNode* node) {
  ParaCand* c = node->cands;
  Ppd* p = c->ppd;
  DocLine* L = node->first;
  FzDesc* hanging = p->slot[kSlotHanging];
  p->slot[kSlotHanging] = nullptr;
  Ppd* q = PpdPermanentHead();
  for (; q; q = q->next)
    if (q->type == kPpdLeftAligned && q->slot[kSlotNextLeft] && q->inst > p->inst && PpdSameKind(p, q)) break;
  p->slot[kSlotHanging] = hanging;
  if (q) {
    L->labelGap = nullptr;
    c->ppd = q;
    ++q->inst;
    PpdDropUse(p);
    return;
  }
  if (hanging && hanging == p->slot[kSlotNextLeft] && hanging == p->slot[kSlotFirstLeft]) {
    PpdReleaseSlot(p, kSlotHanging);
    L->labelGap = nullptr;
  }
  if (!p->slot[kSlotHanging]) L->labelGap = nullptr;
}

void FinishPieces(PieceList* list) {
  PiecesShareTpd(list);
  RelationBuild(list);
  PiecesMergeTpds(list);
  PiecesDropEmptyColumns(list);
}

}  // namespace

bool LineIsCentredInZone(const ParaNode* node) {
  const ParaCand* c = node->cands;
  if (!c || !c->ppd || c->ppd->type != kPpdCentred) return false;
  const DocLine* L = node->first;
  const DocZone* z = L->zone;
  const int width = z->textRight - z->textLeft;
  const int centre = (L->left + L->right) / 2;
  return std::abs(2 * centre - width) * 4 < 2 * width;
}

int LineToTabBlock(const ParaNode* node, PieceList* list) {
  DocLine* L = node->first;
  const DocZone* zone = L->zone;
  ColumnPiece p = LinePiece(L);
  if (LineWordsInRange(L, L->left - 1, L->right + 1) < kFewWords && !LineIsCentredInZone(node)) {
    p.columns[0] = Column(L->left, L->right, L->flags & (kLfNumericStart | kLfLabelStart), nullptr);
    p.columnCount = 1;
    AlignColumns(&p);
    const Relation* r = FittingRelation(zone, &p);
    if ((r && r->ncols > 0 && r->rtedge[0] < L->left) || StandsFlushRight(p))
      return PieceListAdd(p, list) ? 1 : 0;
  }
  const int k = NumericCellGaps(L);
  if (k < 1 || k >= kMaxColumns) return 0;
  p = LinePiece(L);
  CellColumns(L, &p);
  AlignColumns(&p);
  if (!FittingRelation(zone, &p)) return 0;
  return PieceListAdd(p, list) ? 1 : 0;
}

void ZoneTabBlockPass(DocZone* zone) {
  if (Aborted()) return;
  ParaNode* prev = nullptr;
  for (ParaNode* n = zone->paragraphs; n;) {
    ParaNode* next = n->next;
    ParaCand* c = n->cands;
    Ppd* p = c ? c->ppd : nullptr;
    if (!p || (p->type != kPpdLeftAligned && p->type != kPpdCentred)) {
      prev = n;
      n = next;
      continue;
    }
    DocLine* L = n->first;
    if (CandLast(c) == L && !p->slot[kSlotNextLeft] && !(L->flags & kLfDemotedPiece)) {
      if (OneLineToBlock(prev, n)) {
        n = next;
        continue;
      }
    } else if (L->labelGap && !(L->labelGap->gapFlags & kGfColumn)) {
      SettleLabelGap(n);
    }
    prev = n;
    n = next;
  }
  if (zone->pieces && zone->pieces->count > 0) FinishPieces(zone->pieces);
}

}  // namespace tvk
