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

// The sheared bottom rows of the line's letters (components at least half
// as tall as the tallest), INT32_MIN for the others, in the line's order.
std::vector<int32_t> LetterBottoms(const SpanList& line, int32_t tallest) {
  std::vector<int32_t> bottoms;
  for (const SpanRef& c : line.items)
    bottoms.push_back(2 * c->box.Height() >= tallest ? c->box.Bottom() + c->shift : INT32_MIN);
  return bottoms;
}

// The row the letters next to letter i end on: the lower median of up to
// two letters on either side (INT32_MIN for none), so that the tilt of a
// long line and a neighbour on its own underline do not move it.
int32_t NeighbourBottom(const std::vector<int32_t>& bottoms, size_t i) {
  std::vector<int32_t> near;
  for (size_t k = i, n = 0; k-- > 0 && n < 2;)
    if (bottoms[k] != INT32_MIN) near.push_back(bottoms[k]), ++n;
  for (size_t k = i + 1, n = 0; k < bottoms.size() && n < 2; ++k)
    if (bottoms[k] != INT32_MIN) near.push_back(bottoms[k]), ++n;
  if (near.empty()) return INT32_MIN;
  std::sort(near.begin(), near.end());
  return near[(near.size() - 1) / 2];
}

}  // namespace

void GapFinder::AnalyzeRuns() {
  auto* vector = dynamic_cast<SpanVector*>(components_);
  if (!vector) return;
  const int32_t u = std::max(dpi25_, 1), longRun = kLongRunUnits * u;
  // Every text piece enters the stroke restoration, so that the part of a
  // mark below the rule (a comma's tail, shorter than a descender) joins
  // its head again; pieces still under three rows after it are dropped
  // there.
  int32_t minText = 1;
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
    RuleEndMarksDrop(&text, rules);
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
  int32_t tallest = 0;
  for (const SpanRef& c : b->components.items) tallest = std::max(tallest, c->box.Height());
  // A rule under a letter lies below the bottoms of the letters beside it,
  // wherever the measured base line fell; a line of one word may have its
  // measured base line on its underline.
  const std::vector<int32_t> bottoms = LetterBottoms(b->components, tallest);
  const auto letters =
      std::count_if(bottoms.begin(), bottoms.end(), [](int32_t y) { return y != INT32_MIN; });
  SpanList text, underlines;
  auto& items = b->components.items;
  size_t index = 0;
  for (auto it = items.begin(); it != items.end(); ++index) {
    SpanObject* c = it->get();
    // The block's rows are sheared; the component's are its own.
    const int32_t shift = c->shift, w = c->box.Width(), h = c->box.Height();
    const bool flat =
        w > minWidth && int64_t{w} * yDpi_ > 4 * int64_t{h} * xDpi_ && int64_t{h} * w < kMaxUnderlinedArea;
    bool split = false;
    if (flat)
      split = SplitUnderlined(c, base - th / 3 - shift, bottom - shift, minWidth, thX, kUnderlineAspect,
                              th / 6, xDpi_, yDpi_, &text, &underlines);
    else if (OnUnderline(*c, base, th))
      split = SplitUnderlinedWord(c, base - th / 3 - shift,
                                  std::max(base, NeighbourBottom(bottoms, index)) - shift, bottom - shift,
                                  th / 6, xDpi_, yDpi_, &text, &underlines);
    if (!flat && !split && letters == 1 && h == tallest)
      split = SplitUnderlinedLineWord(c, th > 0 ? th / 6 : h, xDpi_, yDpi_, &text, &underlines);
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
