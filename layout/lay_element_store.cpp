// The element store: lists, lookups, iterations and merge chains. Every
// chain walk is bounded by the number of text elements, so that a chain
// that closes on itself ends the walk instead of looping.
#include "layout/lay_element_store.h"

#include <algorithm>

#include "layout/zone_access_table.h"

namespace tvk {

// Keeps the lists of elements in step with what is derived from them: a count per result id, an id
// index of the text list and the links between merged elements. In a merge the representative of
// one element absorbs the other, and then either the other leaves the store or its chain is hung
// behind the first one's tail. Which of the two happens in AbsorbWithZones depends on whether zone
// storage merged the zones as well. Box edits are written to the zone table at once.
LayElementStore::LayElementStore() = default;

LayElementStore::~LayElementStore() { DeleteAll(); }

namespace {
template <typename T>
void DeleteEntries(LayList<T*>& list) {
  for (int i = 0; i < list.Count(); ++i) delete list.At(i);
  list.Clear();
}
}  // namespace

// Groups are freed through the text list, so their own list is only cleared; deleting there too
// would free them twice. The index is marked stale because it still holds the freed pointers.
void LayElementStore::DeleteAll() {
  DeleteEntries(areas_);
  DeleteEntries(text_);  // groups too
  DeleteEntries(hRules_);
  DeleteEntries(vRules_);
  DeleteEntries(composites_);
  DeleteEntries(members_);
  ClearResults();
  groups_.Clear(), gathered_.Clear();
  removed_.clear();
  textIndexStale_ = true;
  lastMarkerId_ = 0;
}

void LayElementStore::AddGroup(LayGroupElement* g) {
  text_.Append(g);
  textIndexStale_ = true;
  groups_.Append(g);
}

// The count is needed because one id may be appended more than once.
void LayElementStore::AppendResult(LayTextElement* e) {
  results_.Append(e);
  ++resultIds_[e->Id()];
  if (!e->IsTextLike()) lastMarkerId_ = e->Id();
}

// With ids 5, 9, 12, 13 and marker 9, keep is 2, and 13 and then 12 are dropped. If the marker's
// id is no longer among the results, all of them go. The id is read before the entry is removed.
void LayElementStore::TrimResults() {
  int keep = 0;
  if (lastMarkerId_ != 0)
    for (int i = 0; i < results_.Count(); ++i)
      if (results_.At(i)->Id() == lastMarkerId_) keep = i + 1;
  while (results_.Count() > keep) {
    ForgetResultId(results_.At(results_.Count() - 1)->Id());
    int cursor = results_.Count();
    results_.RemoveAtCursor(cursor);
  }
}

void LayElementStore::ClearResults() {
  results_.Clear();
  resultIds_.clear();
}

// The entry is erased at zero because HasResult tests only whether the id is present. An unknown
// id is ignored.
void LayElementStore::ForgetResultId(int32_t id) {
  if (auto it = resultIds_.find(id); it != resultIds_.end() && --it->second == 0) resultIds_.erase(it);
}

LayAreaElement* LayElementStore::FirstArea(int& cursor, bool includeMerged) const {
  cursor = 0;
  return NextArea(cursor, includeMerged);
}

LayAreaElement* LayElementStore::NextArea(int& cursor, bool includeMerged) const {
  while (LayAreaElement* a = areas_.Next(cursor))
    if (includeMerged || !a->MergedFlag()) return a;
  return nullptr;
}

namespace {
LayMemberElement* NextOfTable(const LayList<LayMemberElement*>& list, int& cursor, int32_t tableId) {
  while (LayMemberElement* m = list.Next(cursor))
    if (m->ParentTableId() == tableId) return m;
  return nullptr;
}
}  // namespace

LayMemberElement* LayElementStore::FirstMemberOf(int& cursor, int32_t tableId) const {
  cursor = 0;
  return NextOfTable(members_, cursor, tableId);
}
LayMemberElement* LayElementStore::NextMemberOf(int& cursor, int32_t tableId) const {
  return NextOfTable(members_, cursor, tableId);
}
LayMemberElement* LayElementStore::FirstGatheredOf(int& cursor, int32_t tableId) const {
  cursor = 0;
  return NextOfTable(gathered_, cursor, tableId);
}
LayMemberElement* LayElementStore::NextGatheredOf(int& cursor, int32_t tableId) const {
  return NextOfTable(gathered_, cursor, tableId);
}

LayElement* LayElementStore::FirstAny(int& cursor, int& phase) const {
  cursor = 0, phase = 0;
  return NextAny(cursor, phase);
}

// The cursor restarts at 0 with each list, so a caller must keep cursor and phase together and
// change neither between calls. Groups turn up in the text phase; areas already merged are
// skipped.
LayElement* LayElementStore::NextAny(int& cursor, int& phase) const {
  for (; phase < 4; ++phase, cursor = 0) {
    LayElement* e = nullptr;
    switch (phase) {
      case 0: e = NextArea(cursor, false); break;
      case 1: e = text_.Next(cursor); break;
      case 2: e = hRules_.Next(cursor); break;
      default: e = vRules_.Next(cursor); break;
    }
    if (e) return e;
  }
  return nullptr;
}

namespace {
template <typename T>
T* FindById(const LayList<T*>& list, int32_t id) {
  for (int i = 0; i < list.Count(); ++i)
    if (T* e = list.At(i); e && e->Id() == id) return e;
  return nullptr;
}
}  // namespace

LayAreaElement* LayElementStore::FindArea(int32_t id, bool includeMerged) const {
  LayAreaElement* a = FindById(areas_, id);
  return a && (includeMerged || !a->MergedFlag()) ? a : nullptr;
}
// Rebuilds the index on the first lookup after a change. Code that alters the text list must set
// textIndexStale_, or lookups miss new elements and still find removed ones.
LayTextElement* LayElementStore::FindText(int32_t id) const {
  if (textIndexStale_) {
    textIndex_.clear();
    for (int i = 0; i < text_.Count(); ++i)
      if (LayTextElement* e = text_.At(i)) textIndex_.try_emplace(e->Id(), e);
    textIndexStale_ = false;
  }
  const auto found = textIndex_.find(id);
  return found == textIndex_.end() ? nullptr : found->second;
}
LayGroupElement* LayElementStore::FindGroup(int32_t id) const { return FindById(groups_, id); }

LayTextElement* LayElementStore::NextChained(const LayTextElement* e) const {
  const LayNeighbourSet* n = e ? e->Neighbours() : nullptr;
  return n && n->ChainedId() != 0 ? FindText(n->ChainedId()) : nullptr;
}

// Links point only forward, so each step searches the text list for the element that chains to e.
// With A linked to B and B to C, both flagged, C leads to B and then to A, which is not flagged
// and ends the walk.
LayTextElement* LayElementStore::Representative(LayTextElement* e) const {
  for (int steps = text_.Count(); steps > 0 && e->Neighbours() && e->Neighbours()->NotPlain(); --steps) {
    LayTextElement* leader = nullptr;
    for (int i = 0; i < text_.Count() && !leader; ++i) {
      LayTextElement* t = text_.At(i);
      if (t != e && t->Neighbours() && t->Neighbours()->ChainedId() == e->Id()) leader = t;
    }
    if (!leader) break;
    e = leader;
  }
  return e;
}

LayTextElement* LayElementStore::ChainTail(LayTextElement* e) const {
  LayTextElement* t = e;
  for (int steps = text_.Count(); steps > 0; --steps) {
    LayTextElement* next = NextChained(t);
    if (!next || next->Id() == e->Id()) break;
    t = next;
  }
  return t;
}

// The absorption in the analysis happens in either case; false means only that zone storage still
// has two zones. Table zones are never merged there.
bool LayElementStore::MergeZonesOf(LayTextElement* a, LayTextElement* b) {
  Representative(a)->Absorb(*b);
  if (a->Kind() == kLekTableZone || b->Kind() == kLekTableZone) return false;
  return ZatMergeZones(table_, a->Id(), b->Id());
}

// If b leads its own chain, a link to b would point at an element about to be removed, so its
// successor is used: chains a, c and b, d become a, c, d. Without a successor, t keeps its link.
void LayElementStore::RepairChain(LayTextElement* t, LayTextElement* r, LayTextElement* b) {
  if (!t->Neighbours()) return;
  if (r != b) t->Neighbours()->SetChainedId(r->Id());
  else if (b->Neighbours() && b->Neighbours()->ChainedId() != 0)
    t->Neighbours()->SetChainedId(b->Neighbours()->ChainedId());
}

// Representative and tail are looked up while both chains are still as they were before the merge.
bool LayElementStore::AbsorbWithZones(LayTextElement* a, LayTextElement* b) {
  LayTextElement* r = Representative(b);
  LayTextElement* t = ChainTail(a);
  if (MergeZonesOf(a, b)) {
    RepairChain(t, r, b);
    RemoveElement(b->Id());
    return true;
  }
  MarkMerged(a, b);
  return false;
}

// Chains a, c and b, d become a, c, b, d, with b flagged as no longer plain. The test t != r
// prevents an element from linking to itself. The id leaves the results with unchain false,
// because the link just made has to last.
void LayElementStore::MarkMerged(LayTextElement* a, LayTextElement* b) {
  LayTextElement* r = Representative(b);
  LayTextElement* t = ChainTail(a);
  if (t->Neighbours() && t != r) t->Neighbours()->SetChainedId(r->Id());
  if (r->Neighbours()) r->Neighbours()->SetNotPlain(true);
  RemoveIdEverywhere(b->Id(), false);
}

void LayElementStore::AbsorbLocal(LayTextElement* a, LayTextElement* b) {
  Representative(a)->Absorb(*b);
  MarkMerged(a, b);
}

// The first id that is found absorbs the rest; unknown ids are passed over. For 7, 8, 9, 8 with 7
// unknown, 8 absorbs 9, and the second 8 is skipped so that it neither absorbs nor removes itself.
void LayElementStore::MergeList(const LayList<int32_t>& ids) {
  if (ids.Count() < 2) return;
  LayTextElement* first = nullptr;
  int i = 0;
  while (i < ids.Count() && !(first = FindText(ids.At(i)))) ++i;
  for (++i; first && i < ids.Count(); ++i) {
    LayTextElement* x = FindText(ids.At(i));
    if (!x || x == first) continue;
    LayTextElement* r = Representative(x);
    LayTextElement* t = ChainTail(first);
    Representative(first)->Absorb(*x);
    RepairChain(t, r, x);
    RemoveElement(x->Id());
  }
}

void LayElementStore::RemoveIdEverywhere(int32_t id, bool unchain) {
  for (int cursor = 0; LayTextElement* e = results_.Next(cursor);)
    if (e->Id() == id) results_.RemoveAtCursor(cursor), ForgetResultId(id);
  for (int i = 0; i < text_.Count(); ++i)
    if (LayNeighbourSet* n = text_.At(i)->Neighbours()) n->RemoveId(id, unchain);
}

// References to the id go first, then the element itself. A group stands in two lists and must
// leave both. Ownership passes to removed_, which DeleteAll empties. An id without a text element
// loses only its references.
void LayElementStore::RemoveElement(int32_t id) {
  RemoveIdEverywhere(id, true);
  for (int cursor = 0; LayTextElement* e = text_.Next(cursor);) {
    if (e->Id() != id) continue;
    text_.RemoveAtCursor(cursor);
    textIndexStale_ = true;
    if (auto* g = dynamic_cast<LayGroupElement*>(e)) groups_.RemoveValue(g);
    removed_.emplace_back(e);
    break;
  }
}

// The merged area stays in its list with the flag set, which hides it from walks and lookups that
// do not ask for merged areas.
void LayElementStore::MergeAreas(LayAreaElement* a, LayAreaElement* b) {
  a->Unite(*b);
  b->SetMergedFlag(true);
}

void LayElementStore::MergeAreasById(int32_t idA, int32_t idB) {
  LayAreaElement* a = FindArea(idA, true);
  LayAreaElement* b = FindArea(idB, true);
  if (a && b && a != b) MergeAreas(a, b);
}

// The zone table call takes right before bottom, while SetBox takes bottom before right; swapping
// them would compile without complaint.
void LayElementStore::WriteBox(const LayElement& e) {
  ZatSetZoneBox(table_, e.Id(), e.Top(), e.Left(), e.Right(), e.Bottom());
}

void LayElementStore::MoveLeftEdge(LayElement* e, int32_t left) {
  e->SetBox(e->Top(), left, e->Bottom(), e->Right());
  WriteBox(*e);
}

void LayElementStore::CopyBox(LayElement* e, const LayElement& other) {
  e->SetBox(other.Top(), other.Left(), other.Bottom(), other.Right());
  WriteBox(*e);
}

void LayElementStore::FitToFrame(LayElement* e, const LayElement& frame) {
  CopyBox(e, frame);
  ZatSetZoneBoxB(table_, e->Id(), 1, 1, 1, 1);
}

}  // namespace tvk
