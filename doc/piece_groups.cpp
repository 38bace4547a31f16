// The column group pass: pieces from gutter runs, their tab layouts, and
// the agreement of a zone's pieces with each other and their relations.
#include "doc/piece_groups.h"

#include <algorithm>

#include "core/memory.h"
#include "core/state_vars.h"
#include "doc/column_align.h"
#include "doc/column_models.h"
#include "doc/doc_helpers.h"
#include "doc/fa_pools.h"
#include "doc/gutters.h"
#include "doc/para_classifiers.h"
#include "doc/tab_layouts.h"
#include "doc/tab_relations.h"
#include "doc/unit_scales.h"

namespace tvk {

namespace {

// Finds the column pieces of a zone and settles their tab layouts. ParaGroupPass scans for gutter
// runs, splits each into a local list of pieces, builds a layout for each piece and moves the
// pieces to the zone's list. Over that list neighbours then vote on column modes, richer layouts
// are passed to poorer ones, related pieces are unified, equal layouts are merged and empty
// columns dropped. The order matters, since the steps up to the last rely on a piece's columns and
// its layout's stops sharing the same index. A layout with compid below 1 still belongs to its
// piece and may be freed with it.
constexpr int kUnifyDeviation = 25;
constexpr int kVoteSlack = 30;

int SizeMeasure(int font) { return FontUsable(font) ? DocFontTable()[font].lineHeight : 0; }

// The position a column is aligned on, which is what tab stops and merging compare; modes other
// than right and decimal use the left edge.
int Reference(const ColumnEntry& c) {
  if (c.mode == kColRight) return c.right;
  if (c.mode == kColDecimal) return c.decimalRef;
  return c.left;
}

template <typename F>
void ForPieceLines(const ColumnPiece& p, F f) {
  for (DocLine* l = p.first; l && l->ordinal <= p.last->ordinal; l = ZoneNextLine(l)) f(l);
}

void TpdAddLineSpacing(Tpd* tpd, const ColumnPiece& p) {
  const int h = SizeMeasure(tpd->primfont);
  for (DocLine* l = p.first; l && l != p.last; l = ZoneNextLine(l)) {
    const DocLine* n = ZoneNextLine(l);
    if (!n || n->ordinal > p.last->ordinal) break;
    const int s = n->baseline - l->baseline;
    // Baselines closer than a quarter of the line height count as one full line height: with h =
    // 40 a distance of 9 is entered as 40, a distance of 10 as it is.
    TpdAddSpacing(s * 4 < h ? h : s, tpd, 0);
  }
}

// A layout of the piece's columns: stops at their reference positions.
Tpd* TpdForColumns(const ColumnPiece& p, int font) {
  // Returns null when no layout can be had. Single stops may be null too, while count still covers
  // them, so readers have to test each stop.
  Tpd* tpd = TpdNewLocal();
  if (!tpd) return nullptr;
  tpd->inst = 1;
  tpd->primfont = static_cast<int16_t>(font);
  tpd->count = p.columnCount;
  for (int k = 0; k < p.columnCount && k < kTpdStops; ++k) {
    const ColumnEntry& c = p.columns[k];
    TpdCol* col = tpd->stops[k] = TpdColNew();
    if (!col) continue;
    col->lfcol = c.left;
    col->rtcol = c.right;
    col->tstype = c.mode;
    col->leader[0] = c.leader[0];
    col->leader[1] = c.leader[1];
    // A column without a reference keeps its extent but gets no tab descriptor;
    // PiecesDropEmptyColumns removes stops whose ts is still null.
    if (Reference(c) != kUnsetReference) TpdNewTabDesc(Reference(c), tpd, k, c.mode);
  }
  return tpd;
}

// Frees the layout only while it is private to the piece (compid below 1); the pointer is cleared
// in either case.
void ReleaseLocal(ColumnPiece* p) {
  if (p->tpd && p->tpd->compid < 1) TpdFree(p->tpd);
  p->tpd = nullptr;
}

// The list is made on first use, so a zone without pieces has none; null also when the allocation
// fails.
PieceList* ZoneList(DocZone* zone) {
  if (!zone->pieces) zone->pieces = static_cast<PieceList*>(FaAllocZero(sizeof(PieceList)));
  return zone->pieces;
}

bool SameStop(const Tpd* a, int i, const Tpd* b, int j) {
  const TpdCol* x = a->stops[i];
  const TpdCol* y = b->stops[j];
  return x && y && x->ts && y->ts && FzCompare(x->ts, y->ts) && x->tstype == y->tstype;
}

bool Leaders(const TpdCol* x, const TpdCol* y) {
  return x->leader[0] == y->leader[0] && x->leader[1] == y->leader[1];
}
// Shared end points count: 10..20 touches 20..30.
bool Touch(const TpdCol* x, const TpdCol* y) { return x->lfcol <= y->rtcol && y->lfcol <= x->rtcol; }

// Tells whether b can take over the column set of a, which has more columns. Font, spacing and
// each described stop of b must agree with a.
bool Compatible(const ColumnPiece& a, const ColumnPiece& b) {
  const Tpd* ta = a.tpd;
  const Tpd* tb = b.tpd;
  if (a.columnCount > b.columnCount + 7 || ta->primfont != tb->primfont) return false;
  // Checked up front because the loops below, and Adopt after them, use the stops of a without
  // testing them.
  for (int i = 0; i < a.columnCount; ++i)
    if (!ta->stops[i] || !ta->stops[i]->ts) return false;
  bool overlap = false;
  for (int i = 0; i < a.columnCount; ++i)
    for (int j = 0; j < b.columnCount; ++j)
      if (tb->stops[j] && Touch(ta->stops[i], tb->stops[j])) overlap = true;
  if (!overlap || !FzCompare(ta->ivspfz, tb->ivspfz)) return false;
  for (int j = 0; j < b.columnCount; ++j) {
    const TpdCol* y = tb->stops[j];
    if (!y || !y->ts) continue;
    // Skips the columns of a that end left of y, then tries those overlapping it; this relies on
    // columns running from left to right.
    int i = 0;
    while (i < a.columnCount && ta->stops[i]->rtcol < y->lfcol) ++i;
    bool found = false;
    for (; i < a.columnCount && ta->stops[i]->lfcol <= y->rtcol && !found; ++i)
      found =
          FzCompare(ta->stops[i]->ts, y->ts) && ta->stops[i]->tstype == y->tstype && Leaders(ta->stops[i], y);
    if (!found) return false;
    // Refuses a column of b that starts inside one column of a and reaches into the next: with
    // 0..40 and 50..90 in a, a column 10..60 would straddle both.
    for (int k = 0; k + 1 < a.columnCount; ++k)
      if (y->lfcol < ta->stops[k]->rtcol && ta->stops[k + 1]->lfcol < y->rtcol &&
          y->lfcol >= ta->stops[k]->lfcol)
        return false;
  }
  return true;
}

// Rebuilds b's stops and columns on the pattern of a, from right to left. A stop of b that matches
// is kept with its column entry; the other places get a new stop with a's extent, mode and leaders
// but without a tab descriptor. A stop that does not match is tried again against the next column
// to the left.
void Adopt(const ColumnPiece& a, ColumnPiece* b) {
  Tpd* tb = b->tpd;
  TpdCol* stops[kTpdStops] = {};
  ColumnEntry cols[kPieceColumns] = {};
  int j = b->columnCount - 1;
  for (int i = a.columnCount - 1; i >= 0; --i) {
    const TpdCol* x = a.tpd->stops[i];
    TpdCol* y = j >= 0 ? tb->stops[j] : nullptr;
    if (y && y->ts && FzCompare(x->ts, y->ts) && Touch(x, y) && x->tstype == y->tstype && Leaders(x, y)) {
      stops[i] = y;
      cols[i] = b->columns[j];
      // Taken out of the old array so that the clean-up below does not free a stop that lives on.
      tb->stops[j--] = nullptr;
      continue;
    }
    TpdCol* fresh = TpdColNew();
    if (fresh) {
      fresh->lfcol = x->lfcol;
      fresh->rtcol = x->rtcol;
      fresh->tstype = x->tstype;
      fresh->leader[0] = x->leader[0];
      fresh->leader[1] = x->leader[1];
    }
    stops[i] = fresh;
    cols[i] = a.columns[i];
  }
  // What is left here found no partner. Its tab is released by index, so this must happen before
  // the new stops are copied over the array.
  for (TpdCol*& s : tb->stops) {
    if (s) TpdReleaseTab(tb, static_cast<int>(&s - tb->stops));
    MemFree(s);
    s = nullptr;
  }
  std::copy(stops, stops + kTpdStops, tb->stops);
  std::copy(cols, cols + kPieceColumns, b->columns);
  // The piece and its layout must keep the same count, as later passes index both together.
  b->columnCount = tb->count = a.columnCount;
}

// Tries another mode on a copy of the column and keeps it unless the deviation grows by kVoteSlack
// or more: from 10, a result of 39 is accepted and 40 refused. The piece must have a layout.
void RevoteColumn(ColumnPiece* p, int k, uint16_t mode) {
  ColumnEntry trial = p->columns[k];
  const int old = trial.deviation;
  ColumnModeDeviation(&trial, p->first, mode, p->last->ordinal);
  if (trial.deviation >= old + kVoteSlack) return;
  p->columns[k] = trial;
  TpdCol* col = p->tpd->stops[k];
  if (!col) return;
  col->tstype = mode;
  if (Reference(trial) != kUnsetReference) TpdNewTabDesc(Reference(trial), p->tpd, k, mode);
}

// Columns of two models merged by reference position; false when they
// clash or the result has no more columns than either.
bool ColumnsMerge(const ColumnPiece& a, const ColumnPiece& b, ColumnPiece* out) {
  *out = a;
  out->columnCount = 0;
  // Within this distance two references that do not match count as a clash, as their order cannot
  // be told.
  const int t = StyleScale(4, b.tpd ? b.tpd->primfont : LineFont(b.first));
  bool ok = true;
  auto emit = [&](ColumnEntry c) {
    if (out->columnCount >= kMaxColumns) {
      ok = false;
      return;
    }
    if (out->columnCount > 0) {
      ColumnEntry& prev = out->columns[out->columnCount - 1];
      const int16_t oldRight = prev.right;
      // The earlier column gives way to the new one. That fails when nothing of it is left, when a
      // right-aligned column would lose its edge, or when a decimal column would lose its
      // reference.
      prev.right = std::min(prev.right, c.left);
      if (prev.right <= prev.left || (prev.mode == kColRight && prev.right < oldRight) ||
          (prev.mode == kColDecimal && prev.right < prev.decimalRef))
        ok = false;
    }
    out->columns[out->columnCount++] = c;
  };
  int i = 0, j = 0;
  while (ok && i < a.columnCount && j < b.columnCount) {
    const ColumnEntry& ca = a.columns[i];
    const ColumnEntry& cb = b.columns[j];
    const FzDesc* db = b.tpd && b.tpd->stops[j] ? b.tpd->stops[j]->ts : nullptr;
    const int ra = Reference(ca), rb = Reference(cb);
    // Columns are one and the same when mode and leaders agree and b's descriptor accepts a's
    // reference; the result spans both extents.
    if (ca.mode == cb.mode && db && FzAccepts(ra, db) && ca.leader[0] == cb.leader[0] &&
        ca.leader[1] == cb.leader[1]) {
      ColumnEntry u = ca;
      u.left = std::min(ca.left, cb.left);
      u.right = std::max(ca.right, cb.right);
      emit(u);
      ++i;
      ++j;
    } else if (rb < ra - t) {
      emit(cb);
      ++j;
    } else if (ra < rb - t) {
      emit(ca);
      ++i;
    } else {
      return false;
    }
  }
  for (; ok && i < a.columnCount; ++i) emit(a.columns[i]);
  for (; ok && j < b.columnCount; ++j) emit(b.columns[j]);
  return ok && out->columnCount > std::max(a.columnCount, b.columnCount);
}

// Checks a model against the lines from first to last. It trims overlapping columns in the model
// itself, so callers pass a copy: left columns give way on the right, right columns on the left,
// and in other modes an overlap is a refusal.
bool ModelFitsLines(DocLine* first, DocLine* last, ColumnPiece* model) {
  for (int k = 0; k < model->columnCount; ++k) {
    ColumnEntry& c = model->columns[k];
    ColumnEntry* next = k + 1 < model->columnCount ? &model->columns[k + 1] : nullptr;
    const ColumnEntry* prev = k > 0 ? &model->columns[k - 1] : nullptr;
    if (c.mode == kColLeft && next && c.right > next->left) c.right = next->left;
    if (c.mode == kColRight && prev && c.left < prev->right) c.left = prev->right;
    if (c.mode != kColLeft && c.mode != kColRight &&
        ((next && c.right > next->left) || (prev && c.left < prev->right)))
      return false;
    // Measured on a copy, so the model keeps its own extents and deviation.
    ColumnEntry trial = c;
    ColumnModeDeviation(&trial, first, c.mode, last->ordinal);
    if (trial.deviation > kUnifyDeviation) return false;
    const int ref = Reference(c);
    if (ref != kUnsetReference && (ref < c.left || ref > c.right)) return false;
  }
  return true;
}

Tpd* PieceTpdFromModel(ColumnPiece* p, const ColumnPiece& model) {
  Tpd* old = p->tpd;
  p->columnCount = model.columnCount;
  std::copy(model.columns, model.columns + kPieceColumns, p->columns);
  Tpd* tpd = TpdForColumns(*p, LineFont(p->first));
  if (tpd) TpdAddLineSpacing(tpd, *p);
  if (old && old->compid < 1) TpdFree(old);
  p->tpd = tpd;
  // The flag records that the layout no longer stems from the piece's own columns.
  p->flags |= kPieceRebuilt;
  return tpd;
}

// Gives the members of a relation one common column model. The model is built and tested against
// all members before a piece is changed, so a refusal leaves the relation as it was.
void UnifyRelation(Relation* r, PieceList* list) {
  ColumnPiece model = *r->members[0];
  if (PieceTwoColumnCheck(model) == 2) return;
  for (int m = 1; m < r->memberCount; ++m) {
    if (PieceTwoColumnCheck(*r->members[m]) == 2) return;
    ColumnPiece merged;
    // Each member has to add a column to the model so far; one that clashes or brings nothing new
    // ends the attempt.
    if (!ColumnsMerge(model, *r->members[m], &merged)) return;
    model = merged;
  }
  for (int m = 0; m < r->memberCount; ++m) {
    ColumnPiece fit = model;
    if (!ModelFitsLines(r->members[m]->first, r->members[m]->last, &fit)) return;
  }
  if (r->ntpds >= kRelationTpds || r->memberCount >= kRelationMembers) return;
  for (int m = 0; m < r->memberCount; ++m) {
    ColumnPiece* p = r->members[m];
    const Tpd* old = p->tpd;
    Tpd* now = PieceTpdFromModel(p, model);
    if (now) RelationReplaceTpd(r, old, now);
  }
  // The count is taken before the loop because merging single lines into r can change it.
  const int members = r->memberCount;
  for (int m = 0; m + 1 < members; ++m) {
    DocLine* between = ZoneNextLine(r->members[m]->last);
    DocLine* after = between ? ZoneNextLine(between) : nullptr;
    // Only a gap of exactly one line between two members is filled, and only if that line fits the
    // model.
    if (!after || after != r->members[m + 1]->first) continue;
    ColumnPiece fit = model;
    if (!ModelFitsLines(between, between, &fit)) continue;
    ColumnPiece one{};
    one.first = one.last = between;
    one.textLeft = between->left;
    one.textRight = between->right;
    PieceTpdFromModel(&one, model);
    ColumnPiece* added = PieceListAdd(one, list);
    if (!added) {
      // The list refused the piece, so its layout has no other owner and is released here.
      ReleaseLocal(&one);
      break;
    }
    between->flags |= kLfSkipped;
    Relation* single = added->tpd ? RelationOfOnePiece(list, added) : nullptr;
    // Without a relation of its own the line stays a piece in the list but does not join r.
    if (!single) continue;
    RelationMerge(r, single, false);
    MemFree(single);
  }
  RelationSplit(r, false);
}

}  // namespace

void PieceMakeTpd(PieceList* list) {
  for (int i = 0; i < list->count; ++i) {
    ColumnPiece* p = list->pieces[i];
    // Pieces that already have a layout keep it, so the pass can be repeated.
    if (p->tpd) continue;
    p->tpd = TpdForColumns(*p, LineFont(p->first));
    if (p->tpd) TpdAddLineSpacing(p->tpd, *p);
  }
}

namespace {

// A piece whose lines lie far apart becomes one piece per line, each
// after the first with a layout of the same stops and spacing; false when
// the list refused one.
bool SplitIntoLines(ColumnPiece* p, PieceList* list) {
  Tpd* tpd = p->tpd;
  // The mean is read first because the next call releases the spacing.
  const int spacing = FzMean(tpd->ivspfz);
  TpdReleaseSpacing(tpd);
  tpd->primfont = static_cast<int16_t>(LineFont(p->first));
  p->flags |= kPieceRebuilt;
  // The layout passes to the first line's piece; clearing it here prevents a second owner if
  // adding fails.
  p->tpd = nullptr;
  bool firstLine = true;
  for (DocLine* l = p->first; l && l->ordinal <= p->last->ordinal; l = ZoneNextLine(l)) {
    ColumnPiece one = *p;
    one.first = one.last = l;
    one.tpd = tpd;
    // Later lines need a layout of their own, with their own font but the mean spacing and mean
    // stop positions of the original.
    if (!firstLine && (one.tpd = TpdForColumns(one, LineFont(l)))) {
      TpdAddSpacing(spacing, one.tpd, 0);
      for (int k = 0; k < one.columnCount && k < kTpdStops; ++k)
        if (one.tpd->stops[k] && tpd->stops[k] && tpd->stops[k]->ts)
          TpdNewTabDesc(FzMean(tpd->stops[k]->ts), one.tpd, k, one.columns[k].mode);
    }
    if (!PieceListAdd(one, list)) {
      ReleaseLocal(&one);
      return false;
    }
    firstLine = false;
  }
  return true;
}

}  // namespace

// Moves the pieces that have a layout from the local list to the zone's. It returns false at the
// first refusal, leaving the remaining pieces with the local list.
bool PieceAssignTpd(PieceList* local, DocZone* zone) {
  PieceList* list = ZoneList(zone);
  if (!list) return false;
  for (int i = 0; i < local->count; ++i) {
    ColumnPiece* p = local->pieces[i];
    Tpd* tpd = p->tpd;
    if (!tpd) continue;
    const int h = SizeMeasure(tpd->primfont);
    // Pieces with a mean spacing under two and a half line heights stay whole: with h = 40 a mean
    // of 99 passes and 100 is split into lines.
    if (!tpd->ivspfz || FzMean(tpd->ivspfz) * 4 < 10 * h) {
      p->flags &= ~kPieceRebuilt;
      if (!PieceListAdd(*p, list)) return false;
      // The zone's copy now holds the layout, so the local piece must let go of it before it is
      // freed.
      p->tpd = nullptr;
    } else if (!SplitIntoLines(p, list)) {
      return false;
    }
  }
  return true;
}

// Corrects a piece from its two neighbours when all three have the same number of columns, more
// than two. A corrected piece serves as the earlier neighbour in the next round.
void PiecesAlignVote(PieceList* list) {
  for (int k = 1; k + 1 < list->count; ++k) {
    ColumnPiece* mid = list->pieces[k];
    const ColumnPiece* before = list->pieces[k - 1];
    const ColumnPiece* after = list->pieces[k + 1];
    const int n = mid->columnCount;
    if (n <= 2 || before->columnCount != n || after->columnCount != n) continue;
    if (!mid->tpd || !before->tpd || !after->tpd) continue;
    int agree = 0;
    int revote[kPieceColumns];
    int r = 0;
    for (int c = 0; c < n; ++c) {
      agree += SameStop(mid->tpd, c, after->tpd, c);
      agree += SameStop(mid->tpd, c, before->tpd, c);
      // A column is up for change when both neighbours agree on its stop but its mode differs from
      // theirs.
      if (SameStop(before->tpd, c, after->tpd, c) && mid->columns[c].mode != before->columns[c].mode)
        revote[r++] = c;
    }
    // There are up to 2n matches, one per column and neighbour; with 4 columns at least 4 of the 8
    // must hold, so that a piece unlike its surroundings is left alone.
    if (agree < n) continue;
    for (int i = 0; i < r; ++i) RevoteColumn(mid, revote[i], before->columns[revote[i]].mode);
  }
}

void PiecesShareTpd(PieceList* list) {
  for (int i = 0; i < list->count; ++i)
    for (int j = 0; j < list->count; ++j) {
      ColumnPiece* a = list->pieces[i];
      ColumnPiece* b = list->pieces[j];
      // Layouts with a compid of 1 or more are left out because Adopt rewrites stops in place.
      if (a == b || !a->tpd || !b->tpd || b->tpd->compid >= 1 || b->columnCount >= a->columnCount) continue;
      if (Compatible(*a, *b)) Adopt(*a, b);
    }
}

void RelationsUnifyPieces(PieceList* list) {
  for (Relation* r = RelationZoneHead(); r; r = r->next)
    if (r->memberCount > 1) UnifyRelation(r, list);
}

void PiecesMergeTpds(PieceList* list) {
  for (int i = 0; i < list->count; ++i) {
    ColumnPiece* p = list->pieces[i];
    Tpd* dup = p->tpd;
    if (!dup || dup->compid >= 1) continue;
    Tpd* match = TpdMatchInRelations(list, dup);
    if (!match) {
      TpdIntern(dup);
      continue;
    }
    // All pieces and then all relations must be turned to the match before the duplicate is merged
    // away, or they would go on pointing at it.
    for (int k = 0; k < list->count; ++k)
      if (list->pieces[k]->tpd == dup) list->pieces[k]->tpd = match;
    Relation* held = RelationOfTpdInZone(dup);
    // Replacing the layout takes it out of the relation found, so the search moves on until no
    // relation holds it.
    while (held) {
      RelationReplaceTpd(held, dup, match);
      RelationDedupeTpds(held);
      RelationSplit(held, false);
      held = RelationOfTpdInZone(dup);
    }
    TpdMergeInto(dup, match);
  }
}

// Works in two passes because pieces may share a layout: packing its stops during the first pass
// would shift the indexes under the next piece that uses it. With stop 1 of 0, 1, 2 empty, columns
// 0 and 2 become 0 and 1.
void PiecesDropEmptyColumns(PieceList* list) {
  for (int i = 0; i < list->count; ++i) {
    ColumnPiece* p = list->pieces[i];
    if (!p->tpd) continue;
    int n = 0;
    for (int k = 0; k < p->columnCount; ++k) {
      const TpdCol* col = k < kTpdStops ? p->tpd->stops[k] : nullptr;
      if (col && col->ts) p->columns[n++] = p->columns[k];
    }
    p->columnCount = static_cast<uint16_t>(n);
  }
  for (int i = 0; i < list->count; ++i) {
    Tpd* t = list->pieces[i]->tpd;
    if (!t) continue;
    int n = 0;
    for (int k = 0; k < t->count && k < kTpdStops; ++k) {
      TpdCol* col = t->stops[k];
      // Cleared before the stop is stored again, as n may equal k; a second visit to a shared
      // layout then changes nothing.
      t->stops[k] = nullptr;
      if (col && col->ts) t->stops[n++] = col;
      else MemFree(col);
    }
    t->count = static_cast<uint16_t>(n);
  }
}

void ParaGroupPass(DocZone* zone) {
  DocLine* first = ZoneFirstVisibleLine(zone);
  if (!first) return;
  GutterScanState state{first, nullptr, nullptr, nullptr, kSpacingUnseen, nullptr};
  DocLine* backLimit = first;
  // A full zone list drops the further pieces; the scan goes on.
  while (GutterScan(backLimit, &state, true)) {
    PieceList local{};
    ColumnSplitRange(state, &local);
    DocLine* next = ZoneNextVisibleLine(state.end);
    // A trailing piece of one line is taken back, and the next scan starts at that line, so it can
    // join what follows. The ordinal test keeps the scan from restarting where it began.
    if (local.count > 1 && local.pieces[local.count - 1]->first == local.pieces[local.count - 1]->last) {
      DocLine* single = local.pieces[local.count - 1]->first;
      if (single->ordinal > state.start->ordinal) next = single;
      PieceListRemove(&local, local.count - 1);
    }
    backLimit = next;
    if (local.count > 0) {
      PieceMakeTpd(&local);
      PieceAssignTpd(&local, zone);
      // The back limit is the line after the last piece kept, which can lie before the next start.
      if (DocLine* after = ZoneNextVisibleLine(local.pieces[local.count - 1]->last)) backLimit = after;
    }
    // The accepted gutters must be freed before state is overwritten for the next run.
    GutterFreeAccepted(&state);
    for (int i = 0; i < local.count; ++i) PieceFree(local.pieces[i]);
    if (!next || (StateWord() & kStOutputAbort)) break;
    state = GutterScanState{next, nullptr, nullptr, nullptr, kSpacingUnseen, nullptr};
  }
  GutterFreeAccepted(&state);
  PieceList* list = zone->pieces;
  if (!list) return;
  PiecesAlignVote(list);
  PiecesShareTpd(list);
  RelationBuild(list);
  RelationsUnifyPieces(list);
  PiecesMarkLines(list, zone);
  // When no pieces are left, the relations are finished first and the list then freed; the zone's
  // pointer is cleared so that it does not dangle.
  if (list->count == 0) {
    RelationFinishZone(zone);
    PieceListFree(list);
    zone->pieces = nullptr;
    return;
  }
  PiecesMergeTpds(list);
  PiecesDropEmptyColumns(list);
}

}  // namespace tvk
