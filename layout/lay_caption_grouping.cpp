// The captions of one picture on one side (above, below, left, right),
// often the lines of one caption cut apart, merged into one element.
#include <algorithm>

#include "layout/lay_analyzer.h"

namespace tvk {

// Joins the caption pieces that belong to one picture and lie on the same side of it. ListPass
// sorts the captions already linked to an area into four id lists, and MergeCaptionList joins a
// list into its first element unless OverlapAtLeast60 finds two blocks standing next to each
// other. The links come from the caption scoring, so that must have run before.
bool LayAnalyzer::OverlapAtLeast60(const LayList<int32_t>& ids) const {
  int32_t largest = 0, second = 0;
  std::vector<const LayTextElement*> elements;
  for (int i = 0; i < ids.Count(); ++i) {
    const LayTextElement* t = store_.FindText(ids.At(i));
    if (!t) continue;
    elements.push_back(t);
    // On a tie the old maximum moves down to second, so two texts of five lines each give second =
    // 5.
    if (t->LineCount() >= largest) second = largest, largest = t->LineCount();
    else if (t->LineCount() > second) second = t->LineCount();
  }
  // Unless at least two texts have four lines or more, the pieces are taken as mergeable whatever
  // their overlap.
  if (second < 4) return false;
  for (size_t i = 0; i < elements.size(); ++i)
    for (size_t j = i + 1; j < elements.size(); ++j) {
      const LayTextElement &x = *elements[i], &y = *elements[j];
      const int32_t ov = std::min(x.Bottom(), y.Bottom()) - std::max(x.Top(), y.Top()) + 1;
      // Measured against the taller text: heights of 100 and 200 need an overlap of 120, which the
      // shorter one cannot reach. Texts with a gap between them give zero or less and fail.
      if (int64_t{ov} * 100 >= int64_t{std::max(x.Height(), y.Height())} * 60) return true;
    }
  return false;
}

void LayAnalyzer::MergeCaptionList(LayList<int32_t>& ids) {
  if (OverlapAtLeast60(ids)) return;
  // The order decides which caption becomes the target that takes in the rest.
  SortLeftConstrained(ids);
  LayTextElement* first = ids.Count() > 0 ? store_.FindText(ids.At(0)) : nullptr;
  // The check against first keeps a repeated id from merging the element with itself.
  for (int i = 1; first && i < ids.Count(); ++i)
    if (LayTextElement* x = store_.FindText(ids.At(i)); x && x != first) MergeElements(first, x);
}

void LayAnalyzer::ListPass() {
  Note("ListPass");
  if (Crowded()) return;
  LayList<int32_t> sides[4];  // above, below, left, right
  for (int cursor = 0; const LayAreaElement* a = store_.NextArea(cursor, false);) {
    for (LayList<int32_t>& s : sides) s.Clear();
    for (int i = 0; i < store_.TextCount(); ++i) {
      const LayTextElement* t = store_.Text().At(i);
      // ScoreArea stored the picture's id in this index, so a caption without a table reference
      // belongs to no list here.
      if (t->Kind() != kLekCellIndexed || !t->TableRef() || t->TableRef()->index != a->Id()) continue;
      const int32_t cy = (t->Top() + t->Bottom()) / 2;
      // Above and below are decided first, by the text's vertical middle. Only a middle within the
      // picture's height goes on to left or right, and equal centres count as right.
      int side = 3;
      if (cy < a->Top()) side = 0;
      else if (cy > a->Bottom()) side = 1;
      else if (t->XSum() < a->XSum()) side = 2;
      sides[side].Append(t->Id());
    }
    for (LayList<int32_t>& s : sides) {
      int resolvable = 0;
      for (int i = 0; i < s.Count(); ++i) resolvable += store_.FindText(s.At(i)) ? 1 : 0;
      if (resolvable > 1) MergeCaptionList(s);
    }
  }
  StatsFromText();
}

}  // namespace tvk
