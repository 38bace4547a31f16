// Every element of one analysis: nine typed lists, the results list that
// becomes the reading order, lookups by id, and the element merges with
// their chain bookkeeping. A text element merged into another only in the
// analysis (not in zone storage) stays listed with its neighbour set
// flagged notPlain; the absorbing element leads a chain of chained ids.
// The store owns its elements. An element removed during the analysis
// leaves its list at once but is freed only with the store, so that ids or
// pointers the passes still hold never dangle.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "layout/lay_elements.h"
#include "layout/lay_list.h"

namespace tvk {

struct ZoneAccessTable;

class LayElementStore {
 public:
  LayElementStore();
  ~LayElementStore();
  LayElementStore(const LayElementStore&) = delete;
  LayElementStore& operator=(const LayElementStore&) = delete;

  void SetTable(ZoneAccessTable* table) { table_ = table; }
  ZoneAccessTable* Table() const { return table_; }
  // Deletes every element (the lists keep their arrays).
  void DeleteAll();

  void AddArea(LayAreaElement* a) { areas_.Append(a); }
  void AddText(LayTextElement* t) {
    text_.Append(t);
    textIndexStale_ = true;
  }
  void AddGroup(LayGroupElement* g);
  void AddHRule(LayHRule* r) { hRules_.Append(r); }
  void AddVRule(LayVRule* r) { vRules_.Append(r); }
  void AddComposite(LayCompositeElement* c) { composites_.Append(c); }
  void AddMember(LayMemberElement* m) { members_.Append(m); }
  void AddGathered(LayMemberElement* m) { gathered_.Append(m); }

  bool IsNewGroup(int32_t id) const { return FindGroup(id) == nullptr; }
  // Appends to the results; a result that is not text-like becomes the
  // last marker.
  void AppendResult(LayTextElement* e);
  // Keeps the results up to the last marker (all of them go without one).
  void TrimResults();
  void ClearResults();

  LayAreaElement* FirstArea(int& cursor, bool includeMerged) const;
  LayAreaElement* NextArea(int& cursor, bool includeMerged) const;
  // The members (list 7) or gathered members (list 8) of one table.
  LayMemberElement* FirstMemberOf(int& cursor, int32_t tableId) const;
  LayMemberElement* NextMemberOf(int& cursor, int32_t tableId) const;
  LayMemberElement* FirstGatheredOf(int& cursor, int32_t tableId) const;
  LayMemberElement* NextGatheredOf(int& cursor, int32_t tableId) const;
  // Live areas, then text, then horizontal and vertical rules.
  LayElement* FirstAny(int& cursor, int& phase) const;
  LayElement* NextAny(int& cursor, int& phase) const;

  LayList<LayAreaElement*>& Areas() { return areas_; }
  LayList<LayTextElement*>& Text() { return text_; }
  const LayList<LayTextElement*>& Results() const { return results_; }
  LayList<LayGroupElement*>& Groups() { return groups_; }
  LayList<LayHRule*>& HRules() { return hRules_; }
  LayList<LayVRule*>& VRules() { return vRules_; }
  LayList<LayCompositeElement*>& Composites() { return composites_; }
  LayList<LayMemberElement*>& Members() { return members_; }
  LayList<LayMemberElement*>& Gathered() { return gathered_; }
  const LayList<LayTextElement*>& Text() const { return text_; }
  const LayList<LayHRule*>& HRules() const { return hRules_; }
  const LayList<LayVRule*>& VRules() const { return vRules_; }
  int AreaCount() const { return areas_.Count(); }
  int TextCount() const { return text_.Count(); }
  int ResultCount() const { return results_.Count(); }
  int HRuleCount() const { return hRules_.Count(); }
  int VRuleCount() const { return vRules_.Count(); }
  int32_t LastMarkerId() const { return lastMarkerId_; }

  LayAreaElement* FindArea(int32_t id, bool includeMerged) const;
  LayTextElement* FindText(int32_t id) const;
  LayGroupElement* FindGroup(int32_t id) const;
  bool HasResult(int32_t id) const { return resultIds_.count(id) != 0; }
  LayTextElement* NextChained(const LayTextElement* e) const;

  // The element that leads e's merge chain.
  LayTextElement* Representative(LayTextElement* e) const;
  // The last element of the chain that starts at e.
  LayTextElement* ChainTail(LayTextElement* e) const;
  bool MergeZonesOf(LayTextElement* a, LayTextElement* b);
  bool AbsorbWithZones(LayTextElement* a, LayTextElement* b);
  void AbsorbLocal(LayTextElement* a, LayTextElement* b);
  void MarkMerged(LayTextElement* a, LayTextElement* b);
  // After the listed zones were merged in zone storage: the first absorbs
  // the others, which leave the store.
  void MergeList(const LayList<int32_t>& ids);
  void RemoveIdEverywhere(int32_t id, bool unchain);
  void RemoveElement(int32_t id);
  void MergeAreas(LayAreaElement* a, LayAreaElement* b);
  void MergeAreasById(int32_t idA, int32_t idB);
  void MoveLeftEdge(LayElement* e, int32_t left);
  void CopyBox(LayElement* e, const LayElement& other);
  void FitToFrame(LayElement* e, const LayElement& frame);
  // Recognises the zone on its own; when the result does not look like
  // text there, retypes the zone and removes the element (true).
  bool RecheckZone(int32_t id, LayTextElement* e, int32_t pageWidth);
  static bool ShouldRetype(const LayElement& e, const int32_t counts[4], int32_t pageWidth);

 private:
  // One standing of id less in the results' count.
  void ForgetResultId(int32_t id);
  // Repairs the chain after b was absorbed: t (the old tail of a's chain)
  // links to r (b's representative) or to what followed b.
  static void RepairChain(LayTextElement* t, LayTextElement* r, LayTextElement* b);
  void WriteBox(const LayElement& e);

  int32_t lastMarkerId_ = 0;
  LayList<LayAreaElement*> areas_;
  LayList<LayTextElement*> text_;
  LayList<LayTextElement*> results_;
  std::unordered_map<int32_t, int32_t> resultIds_;  // how often each id stands in results_
  LayList<LayGroupElement*> groups_;
  LayList<LayHRule*> hRules_;
  LayList<LayVRule*> vRules_;
  LayList<LayCompositeElement*> composites_;
  LayList<LayMemberElement*> members_;
  LayList<LayMemberElement*> gathered_;
  ZoneAccessTable* table_ = nullptr;
  std::vector<std::unique_ptr<LayElement>> removed_;
  // Text elements by id (the first listed of an id), rebuilt after the
  // text list changes: lookups inside the passes' loops stay constant.
  mutable std::unordered_map<int32_t, LayTextElement*> textIndex_;
  mutable bool textIndexStale_ = true;
};

}  // namespace tvk
