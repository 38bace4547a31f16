// Cleaning and judging a column set's members: conflicting members leave
// their cell, pieces of the same lines are merged, and each member is
// classified by its pitch, lines, width and neighbours as column text
// (kind 1), column-bound special text (kind 8) or not column text (kind
// 9, moved to the leftover cell).
#include <algorithm>

#include "layout/lay_analyzer.h"
#include "layout/lay_column_set.h"
#include "layout/lay_line_geometry.h"

namespace tvk {

namespace {

using Suspects = std::vector<LayTextElement*>;

// Cleared suspects are nulled in place while a pass runs over the list; the entries are erased
// only here, between passes, so the running loop's references stay valid.
void CompactSuspects(Suspects& s) { std::erase(s, nullptr); }

// The type test has to come before the cast to LayTextElement, since a neighbour link may point to
// an element of another type. Null gives false.
bool IsTextMember(const LayElement* x, const LayBandColumn& cell) {
  return x && x->Type() == kLtText && cell.Contains(static_cast<const LayTextElement*>(x));
}

bool InList(const LayElement* x, const Suspects& list) {
  return x && x->Type() == kLtText && IdInList(static_cast<const LayTextElement*>(x), list);
}

}  // namespace

// Of two conflicting members, the one that leaves: an edge element, the
// upper one under a much longer one, else by width; alike pairs are kept
// for the pending cell.
LayTextElement* LayBandColumn::ConflictMover(LayTextElement& e, LayTextElement& x, float t, int32_t w) {
  // Edge elements are decided before any size is compared, and e goes first when both are edge
  // elements. These two returns also skip the pending step below.
  if (IsEdgeElement(e, w)) return &e;
  if (IsEdgeElement(x, w)) return &x;
  LayTextElement* mover = nullptr;
  // SplitConflicts passes the pair in top order, so x is the lower one. With e at 3 lines and area
  // 1000, and x at 5 lines and area 600, e leaves, as 5 >= 3 + 2 and 500 < 600. Otherwise a member
  // narrower than t leaves, x being tested first. Failing that, e leaves only when it is less than
  // half as wide as x: widths 300 and 700 move e, 400 and 700 move x.
  if (x.LineCount() >= e.LineCount() + 2 && 0.5 * e.Area() < x.Area()) mover = &e;
  else if (static_cast<float>(x.Width()) < t) mover = &x;
  else if (static_cast<float>(e.Width()) < t) mover = &e;
  else mover = 2 * e.Width() >= x.Width() ? &x : &e;
  // Both elements of an alike pair are noted as pending, although only the mover is returned.
  // AbsorbNeighbours later gathers the pending elements of all cells and takes them out of the
  // columns together.
  if (ElementsAlike(e, x, 0.8f, 0.8f, 0.2f)) Pending().Add(&e), Pending().Add(&x);
  return mover;
}

// Moved members that stand inside the cell's box and conflict with no
// member come back.
void LayBandColumn::TakeBackFitting(LayBandColumn& scratch) {
  scratch.SortByTop();
  // A copy is walked because scratch loses elements inside the loop. An element taken back is a
  // member at once, so the later ones are tested against it too.
  const std::vector<LayTextElement*> moved = scratch.Elements();
  for (LayTextElement* m : moved) {
    // Only the horizontal extent is compared with the box; the height at which the element stands
    // does not matter.
    if (m->Left() < left_ || m->Right() > right_) continue;
    const bool conflicts = std::any_of(elements_.begin(), elements_.end(),
                                       [&](LayTextElement* x) { return Conflict(*this, *m, *x); });
    if (!conflicts) Add(m), scratch.Remove(m);
  }
}

// Sweeps the members from top to bottom and gathers the movers in scratch. The member list itself
// changes only after the sweep, so the scratch.Contains tests are what keeps an element already
// chosen to leave from pushing out another one.
void LayBandColumn::SplitConflicts(LayBandColumn& leftover, bool recheck) {
  // A tenth of the nominal range: 0 to 1500 gives 150. A cell without a range gets 0, which
  // switches off the narrow-element tests in ConflictMover.
  const float t = x0_ >= 0 ? 0.1f * static_cast<float>(x1_ - x0_) : 0.0f;
  const int32_t w = PageWidth();
  SortByTop();
  LayBandColumn scratch(band_, column_, owner_);
  const std::vector<LayTextElement*> order = elements_;
  for (size_t i = 0; i < order.size(); ++i) {
    LayTextElement& e = *order[i];
    if (scratch.Contains(&e)) continue;
    // The top order lets the loop stop at the first element that starts below e. With e ending at
    // 300, an element starting at 300 is still tested and one starting at 301 ends the search.
    for (size_t j = i + 1; j < order.size() && order[j]->Top() <= e.Bottom(); ++j) {
      LayTextElement& x = *order[j];
      if (scratch.Contains(&x) || !Conflict(*this, e, x)) continue;
      // A conflict found while either element lacks valid line geometry is provisional. The
      // missing geometry is measured and the pair tested again, and only a conflict that persists
      // moves an element.
      if (recheck && (!e.Lines().geometryValid || !x.Lines().geometryValid)) {
        if (!e.Lines().geometryValid) MeasureElement(e, false);
        if (!x.Lines().geometryValid) MeasureElement(x, false);
        if (!Conflict(*this, e, x)) continue;
      }
      LayTextElement* mover = ConflictMover(e, x, t, w);
      scratch.Add(mover);
      // Once e leaves it must not displace further members. When x leaves instead, e stays and is
      // compared with the next one.
      if (mover == &e) break;
    }
  }
  for (LayTextElement* m : scratch.Elements()) Remove(m);
  // Runs after all removals, so each mover is tested against the members that really stayed. What
  // still does not fit goes on to the leftover cell.
  TakeBackFitting(scratch);
  scratch.MoveAllTo(leftover);
}

// Merges one pair per round and then scans from the start, since the merged element may now match
// its new neighbour. Only members next to each other in top order are compared. Each round with a
// pair takes one member out, so the loop ends.
int LayBandColumn::MergeSameLinePieces() {
  SortByTop();
  LayElementStore& store = Store();
  for (int count = 0;;) {
    LayTextElement *kept = nullptr, *other = nullptr;
    for (size_t i = 0; i + 1 < elements_.size() && !kept; ++i) {
      LayTextElement &e = *elements_[i], &next = *elements_[i + 1];
      if (VOverlaps(e, next) && SameLinePieces(*this, e, next)) {
        // The lower id survives, whichever piece stands first.
        kept = e.Id() < next.Id() ? &e : &next;
        other = kept == &e ? &next : &e;
      }
    }
    if (!kept) return count;
    // The piece leaves the cell before the store absorbs it, so the cell keeps no pointer to an
    // absorbed element.
    Remove(other);
    if (store.AbsorbWithZones(kept, other)) {
      // Measuring is forced because the geometry held for the kept element predates the lines it
      // has just taken over.
      MeasureElement(*kept, true);
      ++count;
    }
  }
}

// Finds the closest member on each side of e; a side without one gives null, and on equal
// distances the earlier member stays.
void LayBandColumn::NearestAboveBelow(const LayTextElement& e, LayTextElement** aboveOut,
                                      LayTextElement** belowOut) const {
  LayTextElement *above = nullptr, *below = nullptr;
  int32_t bestA = 0, bestB = 0;
  for (LayTextElement* x : elements_) {
    if (x->Id() == e.Id()) continue;
    const int32_t dA = e.Top() - x->Bottom(), dB = x->Top() - e.Bottom();
    bool isAbove, isBelow;
    // Normally x must lie wholly above or below e. A stacked member that overlaps e vertically is
    // judged by its edges instead, so its distance can be negative and beats a clear gap: e from
    // 100 to 200 and x from 50 to 120 give dA = -20. A member that starts above e and ends below
    // it counts on both sides.
    if (!VOverlaps(*x, e) || !StackedInColumn(e, *x)) isAbove = dA >= 0, isBelow = dB >= 0;
    else isAbove = x->Top()<e.Top(), isBelow = x->Bottom()> e.Bottom();
    if (isAbove && (!above || dA < bestA)) above = x, bestA = dA;
    if (isBelow && (!below || dB < bestB)) below = x, bestB = dB;
  }
  *aboveOut = above, *belowOut = below;
}

bool LayBandColumn::ContinuesWith(LayTextElement& e, LayTextElement* x, int32_t lim, const Suspects& list) {
  return BelongsTogether(e, x, kLekBody, lim, 0.1f, 0.25f, list, true, *this);
}

// Decides whether a suspect of at most 10 lines is column text after all. It first asks whether e
// belongs to a neighbour, then whether it is enclosed by accepted text. ac and bc are the nearest
// members of this cell, an and bn the nearest elements on the page, which may lie outside the
// cell.
bool LayBandColumn::ContinuesText(LayTextElement& e, int32_t lim, const Suspects& list) {
  if (e.LineCount() > 10) return false;
  LayTextElement *ac = nullptr, *bc = nullptr;
  NearestAboveBelow(e, &ac, &bc);
  EnsureNeighbours(e);
  const LayElement *an = e.Lines().above, *bn = e.Lines().below;
  if (ac && bc && an && bn && !InList(an, list) && !InList(bn, list)) {
    const int32_t gA = e.Top() - an->Bottom(), gB = bn->Top() - e.Bottom();
    const auto p = static_cast<int32_t>(PitchOf(e, false));
    // When a gap exceeds the pitch and is more than twice the other, e is taken to belong to the
    // nearer side and the far neighbours are dropped. With pitch 40, 100 above and 30 below, the
    // upper side goes; 60 and 30 keep both.
    if (gA > p || gB > p) {
      if (gA > 2 * gB) ac = nullptr, an = nullptr;
      else if (gB > 2 * gA) bc = nullptr, bn = nullptr;
    }
  }
  if (ContinuesWith(e, ac, lim, list) || ContinuesWith(e, bc, lim, list)) return true;
  // The page neighbour gets its own try only if it differs from the cell's nearest member and is
  // itself a text member of this cell.
  if (an != ac && IsTextMember(an, *this) &&
      ContinuesWith(e, static_cast<LayTextElement*>(const_cast<LayElement*>(an)), lim, list))
    return true;
  if (bn != bc && IsTextMember(bn, *this) &&
      ContinuesWith(e, static_cast<LayTextElement*>(const_cast<LayElement*>(bn)), lim, list))
    return true;
  // From here on, e can be accepted only between two kind 1 members that are not suspects
  // themselves.
  if (!ac || !bc || ac->Kind() != kLekBody || bc->Kind() != kLekBody || IdInList(ac, list) ||
      IdInList(bc, list))
    return false;
  if (e.LineCount() > 2 && PitchOf(*ac, false) > static_cast<float>(e.Top() - ac->Bottom()) &&
      PitchOf(*bc, false) > static_cast<float>(bc->Top() - e.Bottom()))
    return true;
  // With the same pitch as both neighbours, e may also bridge a wider space if it covers the
  // middle of it. At pitch 40, ac ending at 100 and bc starting at 280 leave 180, less than 200,
  // with the middle at 190, so e from 150 to 230 is accepted.
  if (SamePitchOf(e, *bc, 0.1f) && SamePitchOf(e, *ac, 0.1f)) {
    const auto m = static_cast<int32_t>((ac->Bottom() + bc->Top()) * 0.5);
    return bc->Top() - ac->Bottom() < 5 * static_cast<int32_t>(PitchOf(e, false)) && e.Top() < m &&
           m < e.Bottom();
  }
  return false;
}

// A vote weighted by line count among the other members that have at least 5 lines and are not
// suspects. A voter agrees when both its edges lie within about 3% of e's width of e's edges, less
// than 24 for a width of 800. More than half must agree: 12 lines of 20 pass, 10 of 20 do not, and
// without voters the answer is false.
bool LayBandColumn::AlignedWithColumn(const LayTextElement& e, const Suspects& list) const {
  const auto t = static_cast<int32_t>(0.03 * e.Width() + 0.5);
  int32_t total = 0, aligned = 0;
  for (const LayTextElement* x : elements_) {
    if (x->Id() == e.Id() || IdInList(x, list) || x->LineCount() < 5) continue;
    total += x->LineCount();
    if (std::abs(x->Left() - e.Left()) < t && std::abs(x->Right() - e.Right()) < t) aligned += x->LineCount();
  }
  return total >= 1 && 2 * aligned > total;
}

// True makes ClassifyCell treat e as a suspect.
bool LayBandColumn::NearKind8Outside(LayTextElement& e, const Suspects& list, LayBandColumn& leftover) {
  if (e.Kind() != kLekKind4Zone || e.LineCount() >= 10) return false;
  LayTextElement *above = nullptr, *below = nullptr;
  int32_t dA = 0, dB = 0, s = 0;
  bool aboveOutside = false, belowOutside = false;
  const auto offer = [&](LayTextElement* x, bool outside) {
    const int32_t a = e.Top() - x->Bottom(), b = x->Top() - e.Bottom();
    if (a >= 0 && (!above || a < dA)) above = x, dA = a, aboveOutside = outside;
    if (b >= 0 && (!below || b < dB)) below = x, dB = b, belowOutside = outside;
  };
  for (LayTextElement* x : elements_) {
    if (x->Id() == e.Id()) continue;
    offer(x, false);
    if (x->Kind() == kLekBody && x->Top() > e.Bottom() && !IdInList(x, list)) s += x->LineCount();
  }
  // Without accepted kind 1 text further down in the cell, nothing holds e in the column, and its
  // neighbours are not looked at.
  if (s == 0) return true;
  // Leftover elements over or under e compete with the members for the nearest place. A member at
  // equal distance keeps it, as it was offered first.
  for (LayTextElement* x : leftover.elements_)
    if (HOverlaps(*x, e)) offer(x, true);
  const float p = PitchOf(e, false);
  if (above && above->Kind() == kLekKind4Zone && (aboveOutside || IdInList(above, list)) &&
      (static_cast<float>(dA) < p || SamePitchOf(e, *above, 0.1f)))
    return true;
  // A suspect member below is enough by itself. A leftover element must also be close or share the
  // pitch, and its own pitch is asked of the leftover cell, because a cell answers only for
  // elements it holds.
  if (below && below->Kind() == kLekKind4Zone && (belowOutside || IdInList(below, list)))
    return static_cast<float>(dB) < p || !belowOutside ||
           leftover.PitchOf(*below, false) > static_cast<float>(dB) || SamePitchOf(e, *below, 0.1f);
  return false;
}

bool LayBandColumn::AttachesToKind8(LayTextElement& e, const Suspects& list) {
  if (e.Kind() != kLekBody || e.LineCount() >= 11) return false;
  LayTextElement *ac = nullptr, *bc = nullptr;
  NearestAboveBelow(e, &ac, &bc);
  // A nearest member that overlaps e vertically settles the matter whatever its kind.
  if ((ac && VOverlaps(*ac, e)) || (bc && VOverlaps(*bc, e))) return true;
  return BelongsTogether(e, ac, kLekKind4Zone, 1, 0.1f, 0.25f, list, false, *this) ||
         BelongsTogether(e, bc, kLekKind4Zone, 1, 0.1f, 0.25f, list, false, *this);
}

bool LayBandColumn::ModeLineInColumn(LayTextElement& e, const Suspects& list) {
  if ((e.Kind() != kLekBody && e.Kind() != kLekKind4Zone) || !e.ModeFlag() || e.LineCount() >= 2)
    return false;
  EnsureNeighbours(e);
  LayTextElement *ac = nullptr, *bc = nullptr;
  NearestAboveBelow(e, &ac, &bc);
  // The nearest member must also be the nearest element on the page, so nothing from outside the
  // cell stands between it and the line.
  return (ac && e.Lines().above == ac && !IdInList(ac, list)) ||
         (bc && e.Lines().below == bc && !IdInList(bc, list));
}

void LayColumnSet::AbsorbNeighbours() {
  LayBandColumn collected(-1, -1, this);
  for (auto& c : cells_) c->FlushPending(collected);
  // The list grows while it is walked, so the index loop also visits elements added on the way,
  // and a chain of alike side neighbours is followed to its end.
  for (int i = 0; i < collected.Count(); ++i) {
    LayTextElement& e = *collected.Elements()[static_cast<size_t>(i)];
    EnsureNeighbours(e);
    for (LayElement* n : {e.Lines().left, e.Lines().right})
      if (n && n->Type() == kLtText) {
        auto* t = static_cast<LayTextElement*>(n);
        if (ElementsAlike(*t, e, 0.9f, 0.9f, 0.2f)) EnsureNeighbours(*t), collected.Add(t);
      }
  }
  // BandColumnSet calls this before ClassifyMembers, so the gathered elements no longer weigh in
  // the set's medians.
  for (LayTextElement* e : collected.Elements())
    for (auto& c : cells_) c->Remove(e);
  collected.MoveAllTo(*leftover_);
}

int LayColumnSet::MergeSameLinePieces() {
  int total = 0;
  for (auto& c : cells_) total += c->MergeSameLinePieces();
  if (total > 0) {
    // After a merge a neighbour link anywhere on the page may still point to an absorbed piece, so
    // the links of all result elements are reset, not just those of this set.
    int cursor = 0;
    for (LayTextElement* e = analyser_.FirstResult(cursor); e; e = analyser_.NextResult(cursor))
      ResetNeighbours(*e);
  }
  return total;
}

// Median over the members with at least minLines lines, weighted by line count, so a 10-line text
// at pitch 40 outweighs a 2-line one at 60. The answer -1 stands for both an unknown statistic and
// no matching member.
float ColumnStat(const LayColumnSet& set, int32_t minLines, int what) {
  if (what < 0 || what > 3) return -1.0f;
  std::vector<float> values, weights;
  for (int i = 0; i < set.CellCount(); ++i)
    for (LayTextElement* e : set.Cell(i)->Elements()) {
      if (e->LineCount() < minLines) continue;
      float v = 0;
      switch (what) {
        case 0: v = static_cast<float>(e->BandIndex()); break;
        case 1: v = LinePitch(*e, set.Analyser().Table(), false, nullptr); break;
        case 2: v = static_cast<float>(e->Left()); break;
        default: v = static_cast<float>(e->Right()); break;
      }
      values.push_back(v), weights.push_back(static_cast<float>(e->LineCount()));
    }
  if (values.empty()) return -1.0f;
  return WeightedMedian(values, &weights, nullptr);
}

void LayColumnSet::MedianStats(float* pitchOut, int32_t* bandOut, int32_t minLines) const {
  *pitchOut = ColumnStat(*this, minLines, 1);
  *bandOut = static_cast<int32_t>(ColumnStat(*this, minLines, 0));
}

// The first sorting of a member: a suspect, or column text (kind 1) by
// its pitch, or left alone.
bool LayColumnSet::IsSuspect(LayBandColumn& cell, LayTextElement& e, float pitch, int32_t band, int32_t lim) {
  // An element of another band is a suspect whatever its kind; a negative band index does not
  // count as another band.
  if (e.BandIndex() >= 0 && e.BandIndex() != band) return true;
  const float d0 = cell.PitchDeviationOf(e, pitch, false);
  if (e.Kind() != kLekBody && e.Kind() != kLekCell) return false;
  if (e.ModeFlag()) {
    cell.MeasureElement(e, false);
    return true;
  }
  const int32_t w = cell.BoxWidth();
  // Short members are doubtful: fewer than lim lines, or under 4 lines and narrower than a fifth
  // of the box, such as 3 lines of width 190 in a box of 1000.
  if (e.LineCount() < lim || (e.LineCount() < 4 && w > 0 && e.Width() < 0.2 * w)) return true;
  // The pitch at hand is tried first, and measuring happens only when it deviates by more than
  // 0.08. The measured pitch may deviate by up to 0.1.
  if (d0 <= 0.08f) {
    e.SetKind(kLekBody);
    return false;
  }
  const float d1 = cell.PitchDeviationOf(e, pitch, true);
  if (d1 <= 0.1f) {
    e.SetKind(kLekBody);
    return false;
  }
  // Kind 1 text of more than 10 lines is tolerated up to a deviation of 0.2 and keeps its kind. An
  // element of kind kLekCell gets no such allowance.
  return !(e.Kind() == kLekBody && e.LineCount() > 10 && d1 < 0.2f);
}

// Works by elimination: doubtful members are listed, those with support from their surroundings
// are struck off, and the rest leave for the leftover cell. The tests receive the current list, so
// a suspect does not count as accepted support for another.
void LayColumnSet::ClassifyCell(LayBandColumn& cell, float pitch, int32_t band, int32_t minLines,
                                int32_t extentHeight) {
  cell.EnsureAllNeighbours();
  const int c = cell.Count();
  const int32_t lim = std::min(minLines, 2);
  Suspects suspects;
  const std::vector<LayTextElement*> members = cell.Elements();
  for (LayTextElement* e : members)
    if (IsSuspect(cell, *e, pitch, band, lim)) suspects.push_back(e);
  int32_t lim2 = std::min(minLines, 2);
  // Every cleared suspect can support its neighbours, so passes repeat until one clears nothing.
  // Clearing a one-line element also lowers lim2 from 2 to 1 for the tests that follow.
  for (bool cleared = true; cleared;) {
    cleared = false;
    for (LayTextElement*& e : suspects) {
      if (!e) continue;
      if (cell.ContinuesText(*e, lim2, suspects)) {
        e->SetKind(kLekBody);
      } else if (!(e->LineCount() > 5 && cell.PitchDeviationOf(*e, pitch, false) < 0.2f &&
                   cell.AlignedWithColumn(*e, suspects))) {
        continue;
      }
      lim2 = std::min(lim2, e->LineCount());
      e = nullptr, cleared = true;
    }
    CompactSuspects(suspects);
  }
  // Runs only with several columns. A member that was alone in its cell at the start and fills
  // more than 80% of the set's height is exempt.
  if (CellCount() > 1)
    for (LayTextElement* e : cell.Elements())
      if (e->BandIndex() == band && e->Kind() == kLekKind4Zone && !IdInList(e, suspects) &&
          !(c == 1 && extentHeight > 0 && e->Height() > 0.8 * extentHeight) &&
          cell.NearKind8Outside(*e, suspects, *leftover_))
        suspects.push_back(e);
  // Each test runs until it clears nothing more, because an element it turns into kLekKind4Zone
  // can in turn draw in the next one.
  for (auto test : {&LayBandColumn::AttachesToKind8, &LayBandColumn::ModeLineInColumn})
    for (bool cleared = true; cleared;) {
      cleared = false;
      for (LayTextElement*& e : suspects)
        if (e && (cell.*test)(*e, suspects)) e->SetKind(kLekKind4Zone), e = nullptr, cleared = true;
      CompactSuspects(suspects);
    }
  for (LayTextElement* e : suspects) {
    e->SetKind(kLekCell);
    cell.Remove(e);
    leftover_->Add(e);
  }
}

void LayColumnSet::ClassifyMembers(int32_t minLines) {
  // Pieces are joined first, so that line counts, pitches and the medians below describe whole
  // lines.
  MergeSameLinePieces();
  float pitch = 0;
  int32_t band = 0;
  MedianStats(&pitch, &band, 2);
  const LayExtent x = Extent();
  // No member with two or more lines gives a pitch of -1; the cells then stay unclassified.
  if (pitch > 0)
    for (auto& c : cells_) ClassifyCell(*c, pitch, band, minLines, x.bottom - x.top);
  SplitOverlapping(true);
  // Leftovers must not keep a column text kind. Those of another band are left as they are, unless
  // there was no pitch to judge by.
  for (LayTextElement* e : leftover_->Elements())
    if ((e->Kind() == kLekBody || e->Kind() == kLekKind4Zone) && (pitch <= 0 || e->BandIndex() == band))
      e->SetKind(kLekCell);
}

}  // namespace tvk
