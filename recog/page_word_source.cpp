// The producer's view of recognised words. Each word handed out by
// PageNextWord is shown with its chunks and best readings; the word is
// freed when the producer releases it. A line's view stays valid until the
// call after its line end, when PageNextWord frees the line; two views
// alternate so that consecutive lines never share one.
#include "recog/page_word_source.h"

#include <cstring>

#include "blocks/block_services.h"
#include "recog/font_table.h"
#include "recog/recog_services.h"
#include "recog/ref_estimates.h"
#include "recog/text_lines.h"
#include "recog/word_steps.h"
#include "recog/words.h"

namespace tvk {

namespace {

// Adapts the block cursor to the callback type that WordSourceSet takes; the argument is ignored.
int BlockLineSource(void*) { return BlockCursorPull(); }

PageWordSource g_source;

}  // namespace

// Rebuilds the producer's view from the word's chunk chain. The view's arrays are members reused
// for each word, so its chunk and reading pointers hold only until the next word is shown.
void PageWordSource::ShowWord(WordChunk* w) {
  chunks_.clear();
  readings_.clear();
  for (const Schunk* c = w->chunks; c; c = c->next) {
    if (const Guess* r = c->firstGuess)
      readings_.push_back({reinterpret_cast<const uint8_t*>(r->text),
                           static_cast<int32_t>(strnlen(r->text, kGuessTextBytes)), r->confidence, r->kind});
  }
  // A second walk, because growing readings_ can move its elements: addresses are taken only once
  // it is complete. The index advances only on chunks with a best reading, matching the order of
  // the first walk; the others show null.
  size_t reading = 0;
  for (const Schunk* c = w->chunks; c; c = c->next)
    chunks_.push_back({c->box.top, c->box.bottom, c->box.left, c->box.right, c->flags,
                       c->firstGuess ? &readings_[reading++] : nullptr});
  LineSlot& s = slots_[slot_];
  // The slot flips only when the line changes, so words of one line share a view address and the
  // previous line's view stays intact in the other slot.
  if (w->line && s.line != w->line) {
    slot_ ^= 1;
    LineSlot& fresh = slots_[slot_];
    const auto* e = static_cast<const Estimate*>(w->line->estimate);
    fresh.line = w->line;
    fresh.view = {w->line->box.top,   w->line->box.bottom,           w->line->box.left,
                  w->line->box.right, e ? EstimateEntryCount(e) : 0, e ? e->slope : kSlopeFlat};
  }
  shown_ = ProducerWord{};
  shown_.top = w->box.top;
  shown_.bottom = w->box.bottom;
  shown_.left = w->box.left;
  shown_.right = w->box.right;
  shown_.fontId = w->fontId;
  shown_.pipelineFlags = w->pipelineFlags;
  shown_.wordFlags = w->wordFlags;
  shown_.zoneId = w->zoneId;
  shown_.baseline = w->baseline;
  shown_.lexResult = w->lexiconResult;
  shown_.lexResult2 = w->lexiconFlags;
  shown_.wordValue = WordConfidence(w);
  shown_.underlineRef = static_cast<int32_t>(w->rule);
  shown_.chunks = chunks_.data();
  shown_.chunkCount = static_cast<int32_t>(chunks_.size());
  shown_.line = w->line ? &slots_[slot_].view : nullptr;
}

int PageWordSource::NextWord(ProducerWord** word, int* zone) {
  *word = nullptr;
  // A word the producer has not released is freed here, before its replacement is fetched.
  if (word_) Release(&shown_);
  // Must precede PageNextWord, which frees the finished line. Clearing the pointer stops
  // BaselineAt from using the freed estimate, and makes a new line allocated at the same address
  // count as new in ShowWord.
  if (lastStatus_ == kPageLineEnd) slots_[slot_].line = nullptr;
  WordChunk* w = nullptr;
  lastStatus_ = PageNextWord(&w, zone);
  if (lastStatus_ != kPageWord || !w) return lastStatus_;
  word_ = w;
  ShowWord(w);
  *word = &shown_;
  return kPageWord;
}

// Only the current view is accepted, and a repeated release does nothing because word_ is null by
// then.
void PageWordSource::Release(ProducerWord* word) {
  if (word != &shown_ || !word_) return;
  WordFree(word_);
  word_ = nullptr;
}

// The line is recognised by the address of its view, so a copy of the view finds nothing. When 0
// is returned from the end, *y is left unwritten.
int PageWordSource::BaselineAt(const TextLineView& view, int x, int* y) {
  for (const LineSlot& s : slots_) {
    if (&s.view != &view || !s.line || !s.line->estimate) continue;
    int weight = 0;
    *y = EstimateQueryAt(kEstBaseline, static_cast<const Estimate*>(s.line->estimate), x, &weight);
    return weight;
  }
  return 0;
}

void PageWordSource::FontsFinish() { FontTabFinish(); }

bool PageWordSource::FontGet(int id, FontView* font) {
  const FontRec* f = FontTabGet(id);
  if (!f) return false;
  *font = FontView{};
  std::memcpy(font->family, f->family, sizeof font->family);
  // The copy has a fixed size, so the last byte is set to end a name that fills the field.
  font->family[sizeof font->family - 1] = '\0';
  font->pointSize = FontTabGetPointSize(id);
  font->widthPercent = FontTabGetWidthPercent(id);
  font->pitch = FontTabGetPitch(id);
  font->metric[0] = FontTabMetric1(id);
  font->metric[1] = FontTabMetric2(id);
  font->metric[2] = FontTabMetric3(id);
  font->bold = FontTabIsBold(id);
  font->italic = FontTabIsItalic(id);
  font->serif = FontTabIsSerif(id);
  font->fixedPitch = FontTabIsFixedPitch(id);
  return true;
}

void PageWordSourceInstall() {
  WordSourceSet(BlockLineSource, nullptr);
  PlyxWordSourceSet(&g_source);
}

}  // namespace tvk
