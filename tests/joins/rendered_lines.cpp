/*
 * Draws text into a bitmap, runs the word engine over it and lends the raw lines to a test's
 * callback while the engine still holds them. The other functions work on those borrowed lines:
 * they run the reference-line step, look words up by text, or flatten a word to a string that can
 * be compared before and after a step. Lines and words must not be kept once the callback returns.
 */
#include "joins/rendered_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "lang/lang_services.h"
#include "recog/word_steps.h"
#include "records/span_pool.h"
#include "tools/pagegen/page_renderer.h"
#include "tools/words/word_run.h"

namespace tvk {

namespace {

// Pixels are packed with the leftmost in the high bit: x = 10 reads byte 1 of the row, bit 5.
bool Bit(const tvkpagegen::Bitmap& b, int x, int y) {
  return (b.bits[static_cast<size_t>(y) * b.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1;
}

tvkpagegen::Bitmap Turned(const tvkpagegen::Bitmap& b) {
  tvkpagegen::Bitmap t = b;
  std::fill(t.bits.begin(), t.bits.end(), 0);
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.width; ++x)
      if (Bit(b, x, y)) {
        // Both axes flip and the size stays: on a page 10 wide, column 0 lands in column 9.
        const int tx = b.width - 1 - x, ty = b.rows - 1 - y;
        t.bits[static_cast<size_t>(ty) * t.BytesPerRow() + tx / 8] |= static_cast<uint8_t>(0x80 >> (tx % 8));
      }
  return t;
}

}  // namespace

void WithRenderedLines(const RenderedPage& spec, const std::function<void(std::vector<TextLine*>&)>& check) {
  tvkpagegen::PageLayout layout;
  layout.fontFile = spec.font;
  layout.points = spec.points;
  layout.dpi = spec.dpi;
  layout.margin = spec.dpi;
  // Sizes are given at 300 dpi and scaled in whole numbers: at 200 dpi the width is 1700, and two
  // lines of text give 800 * 200 / 300 = 533 rows.
  layout.width = 2550 * spec.dpi / 300;
  layout.rows = (300 + 100 * static_cast<int>(spec.text.size()) + 300) * spec.dpi / 300;
  tvkpagegen::Bitmap bitmap;
  std::string error;
  // A failed ASSERT leaves just this function, so the check is skipped while the calling test goes
  // on.
  ASSERT_TRUE(tvkpagegen::RenderPage(layout, spec.text, bitmap, error)) << error;
  if (spec.turned) bitmap = Turned(bitmap);
  tvkblocks::Page page;
  page.width = bitmap.width;
  page.rows = bitmap.rows;
  page.xDpi = page.yDpi = spec.dpi;
  page.bits = bitmap.bits;
  tvkblocks::Engine engine;
  ASSERT_TRUE(engine.Started());
  ASSERT_TRUE(tvkwords::LanguageLoad(std::string(std::getenv("TVK_BUILD_DIR")) + "/data", error)) << error;
  bool ran = false;
  const tvkwords::WordsResult run =
      tvkwords::WordsRun(engine, page, {}, [&](const std::vector<TextLine*>& raw) {
        std::vector<TextLine*> lines(raw.begin(), raw.end());
        std::sort(lines.begin(), lines.end(),
                  [](const TextLine* a, const TextLine* b) { return a->box.top < b->box.top; });
        for (size_t i = 0; i < lines.size(); ++i) {
          // Neighbours follow the sorted order, so sorting has to come first; the end lines get
          // null.
          lines[i]->previous = i > 0 ? lines[i - 1] : nullptr;
          lines[i]->next = i + 1 < lines.size() ? lines[i + 1] : nullptr;
        }
        ran = true;
        LexWorkspaceCreate();
        if (!lines.empty() && lines.front()->firstWord)
          LangUseWordRegion(lines.front()->firstWord->zoneId, lines.front()->firstWord->box);
        check(lines);
        for (TextLine* l : lines) l->next = l->previous = nullptr;
      });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ran);
}

void LineRefLines(TextLine* line) {
  for (WordChunk* w = line->firstWord; w;) {
    // The step receives the address of `slot` and may repoint it, so the successor is read
    // beforehand.
    WordChunk* next = w->next;
    WordChunk* slot = w;
    WordRefLines(&slot, 0);
    w = next;
  }
}

std::string WordText(const WordChunk* w) {
  std::string s;
  for (const Schunk* c = w->chunks; c; c = c->next) s += c->firstGuess ? c->firstGuess->text : "~";
  return s;
}

std::vector<std::string> LineTexts(const TextLine* line) {
  std::vector<std::string> out;
  for (const WordChunk* w = line->firstWord; w; w = w->next) out.push_back(WordText(w));
  return out;
}

WordChunk* FindWord(const TextLine* line, const std::string& text) {
  for (WordChunk* w = line->firstWord; w; w = w->next)
    if (WordText(w) == text) return w;
  return nullptr;
}

std::string WordSnapshot(const WordChunk* w) {
  std::string s = std::to_string(w->box.top) + "," + std::to_string(w->box.bottom) + "," +
                  std::to_string(w->box.left) + "," + std::to_string(w->box.right) + " p" +
                  std::to_string(w->pipelineFlags) + " f" + std::to_string(w->wordFlags) + " |";
  for (const Schunk* c = w->chunks; c; c = c->next) {
    // The chunk's address is part of the text, so a replaced chunk shows even with equal readings;
    // compare snapshots within one run.
    s += " [" + std::to_string(reinterpret_cast<uintptr_t>(c));
    for (const Guess* g = c->firstGuess; g; g = g->next)
      s += " " + std::string(g->text) + ":" + std::to_string(g->confidence);
    s += "]";
  }
  for (const Fragment* f = w->fragments; f; f = f->next) {
    s += " {" + std::to_string(f->box.left) + "," + std::to_string(f->box.top);
    const RowSpan* from = nullptr;
    for (const RowSpan* r = f->firstSpan; r;) {
      s += " " + std::to_string(r->row) + ":" + std::to_string(r->first) + "-" + std::to_string(r->last);
      // The step needs the span it came from, null at the start, so `from` moves on after the
      // call.
      const RowSpan* next = RowSpanStep(r, from);
      from = r;
      r = next;
    }
    s += "}";
  }
  return s;
}

}  // namespace tvk
