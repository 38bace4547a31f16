// The gap finder's rule separation: before the row profile (every
// component of the region) and after the lines are measured (the wide flat
// components of each line).
#include <algorithm>
#include <vector>

#include "blocks/gap_finder.h"
#include "blocks/rule_split.h"

namespace tvk {
namespace {

constexpr int32_t kLongRunUnits = 8;
constexpr int32_t kUnderlineAspect = 20;
constexpr int64_t kMaxUnderlinedArea = 2000000;

// A component that may be a word on its underline: it reaches below the
// line's base row and up through at least half of its text height.
bool OnUnderline(const SpanObject& c, int32_t base, int32_t th) {
  return c.Kind() != kKindRuleSplitText && c.box.Bottom() + c.shift > base &&
         c.box.Top() + c.shift < base - th / 2;
}

// The row most letters of the line end on (sheared), the highest of equals;
// INT32_MIN for a line without letters at least half the text height.
int32_t ModalBottom(const SpanList& line, int32_t th) {
  std::vector<int32_t> bottoms;
  for (const SpanRef& c : line.items)
    if (2 * c->box.Height() >= th) bottoms.push_back(c->box.Bottom() + c->shift);
  std::sort(bottoms.begin(), bottoms.end());
  int32_t mode = INT32_MIN;
  size_t best = 0;
  for (size_t i = 0, j = 0; i < bottoms.size(); i = j) {
    while (j < bottoms.size() && bottoms[j] == bottoms[i]) ++j;
    if (j - i > best) best = j - i, mode = bottoms[i];
  }
  return mode;
}

}  // namespace

void GapFinder::AnalyzeRuns() {
  auto* vector = dynamic_cast<SpanVector*>(components_);
  if (!vector) return;
  const int32_t u = std::max(dpi25_, 1), longRun = kLongRunUnits * u;
  int32_t minText = 3;
  for (SpanRef& c : vector->items) {
    LabelledRunTable table;
    if (c->box.Width() < longRun || !HasLongRunBand(c.get(), longRun, u) ||
        !RuleSplitTable(c.get(), longRun, u, &table)) {
      pending_.Append(c);
      continue;
    }
    SpanVector rules, text;
    SpanBuildFromLabel(table, source_, &rules, kRunLong, nullptr, nullptr);
    ResolveTouchingRuns(&table, u);
    SpanBuildFromLabel(table, source_, &text, kRunShort, KeepTallPiece, &minText);
    RestoreCrossingStrokes(source_, c.get(), &text, &rules);
    for (const SpanRef& r : rules.items) ruleParts_.Append(r), AddRuleSegment(*r.get(), region_);
    for (const SpanRef& t : text.items) pending_.Append(t);
  }
  vector->items.clear();
}

void GapFinder::BlockPass() {
  for (Block* b : blockSet_->blocks) SplitUnderlinedWords(b);
}

void GapFinder::SplitUnderlinedWords(Block* b) {
  xDpi_ = std::max(xDpi_, 1), yDpi_ = std::max(yDpi_, 1);
  const int32_t base = b->stats.baseline, th = b->stats.textHeight, bottom = b->stats.bottom;
  const int32_t minWidth = std::max(xDpi_, 5 * xDpi_ * th / yDpi_), thX = xDpi_ * th / yDpi_;
  // A rule under a letter lies below the bottoms of the line's letters,
  // wherever the measured base line fell.
  const int32_t letterBase = std::max(base, ModalBottom(b->components, th));
  SpanList text, underlines;
  auto& items = b->components.items;
  for (auto it = items.begin(); it != items.end();) {
    SpanObject* c = it->get();
    // The block's rows are sheared; the component's are its own.
    const int32_t shift = c->shift, w = c->box.Width(), h = c->box.Height();
    const bool flat =
        w > minWidth && int64_t{w} * yDpi_ > 4 * int64_t{h} * xDpi_ && int64_t{h} * w < kMaxUnderlinedArea;
    const bool split =
        flat ? SplitUnderlined(c, base - th / 3 - shift, bottom - shift, minWidth, thX, kUnderlineAspect,
                               th / 6, xDpi_, yDpi_, &text, &underlines)
             : OnUnderline(*c, base, th) &&
                   SplitUnderlinedWord(c, base - th / 3 - shift, letterBase - shift, bottom - shift, th / 6,
                                       xDpi_, yDpi_, &text, &underlines);
    if (split) it = items.erase(it);
    else ++it;
  }
  // The underlines join the line's set-aside pieces and the page's rule
  // segments, through which the words above them are marked underlined.
  for (const SpanRef& u : underlines.items) AddRuleSegment(*u.get(), region_);
  b->secondary.items.splice(b->secondary.items.end(), underlines.items);
  if (text.items.empty()) return;
  items.splice(items.begin(), text.items);
  b->components.SortByLeft();
}

}  // namespace tvk
