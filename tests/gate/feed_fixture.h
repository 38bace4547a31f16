// Words and chunks over the committed language data for the tests of the
// dictionary feed, the finish gate and the grid matcher's readings: the
// engine started, English current, a dictionary context at 300 dpi, and
// chunks whose label images are drawn from small block patterns.
#pragma once

#include <string>
#include <vector>

#include "lang/grid_match.h"
#include "lang/mpd_dictionary.h"
#include "recog/chunks.h"
#include "recog/ref_estimates.h"
#include "tests/lexicon/lex_word_fixture.h"

namespace tvk::feedtest {

using lextest::Readings;

inline const std::vector<std::string> kRing = {".####.", "##..##", "#....#", "#....#", "##..##", ".####."};
inline const std::vector<std::string> kBar = {"#####.", "..#...", "..#...", "..#...", "..#...", "..#..."};
inline const std::vector<std::string> kHook = {"####..", "...##.", "....#.", "....#.", "...##.", "####.."};
inline const std::vector<std::string> kStem = {"##....", "##....", "##....", "##....", "##....", "##...."};

class FeedTest : public lextest::LexWordTest {
 protected:
  void SetUp() override {
    LexWordTest::SetUp();
    LoadData(true);
    MpdContext* c = &MpdContextTable()[0];
    c->xResolution = c->yResolution = 300;
    c->selected = true;
    MpdCurrentSet(c);
    GridMatchCellsInit();
    GridMatchInit();
  }
  void TearDown() override {
    for (Schunk* c : loose_) SchunkFree(c);
    for (Estimate* e : estimates_) EstimateFree(e);
    LexWordTest::TearDown();
  }
  // Draws the pattern (each cell scale × scale pixels) as the chunk's label
  // image, the box's top left at (left, top).
  static void Draw(Schunk* c, const std::vector<std::string>& rows, int scale, int left, int top) {
    const int h = int(rows.size()) * scale, w = int(rows[0].size()) * scale;
    c->box = {int16_t(top), int16_t(top + h - 1), int16_t(left), int16_t(left + w - 1)};
    ASSERT_EQ(SchunkCharImageAlloc(c, w, h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) c->image->pixels[size_t(y) * w + x] = rows[y / scale][x / scale] == '#';
  }
  // A chunk of no word with the pattern and readings, freed with the test.
  Schunk* Chunk(const std::vector<std::string>& rows, const Readings& readings, int left = 100,
                int top = 10) {
    Schunk* c = SchunkInit(SchunkNew());
    for (const auto& [text, conf] : readings) GuessAdd(c, text.c_str(), nullptr, conf, 0, 1);
    Draw(c, rows, 5, left, top);
    loose_.push_back(c);
    return c;
  }
  // A word whose chunks carry the patterns side by side, alone on a line
  // with an estimate.
  WordChunk* DrawnWord(const std::vector<Readings>& readings,
                       const std::vector<std::vector<std::string>>& shapes, uint32_t pipelineFlags,
                       int left = 100) {
    WordChunk* w = Word(readings);
    int x = left;
    size_t i = 0;
    for (Schunk* c = w->chunks; c; c = c->next, ++i) {
      Draw(c, shapes[i % shapes.size()], 5, x, 10);
      x += 36;
    }
    w->box = {10, 39, int16_t(left), int16_t(x - 7)};
    w->pipelineFlags = pipelineFlags;
    lines_.push_back(std::make_unique<TextLine>());
    TextLine* line = lines_.back().get();
    line->box = w->box;
    line->spacing.height = 30;
    line->spacing.width = 30;
    line->estimate = EstimateFromBox(w->box);
    estimates_.push_back(static_cast<Estimate*>(line->estimate));
    line->firstWord = line->lastWord = nullptr;  // the word is not its line's last
    w->line = line;
    return w;
  }
  std::vector<Schunk*> loose_;
  std::vector<Estimate*> estimates_;
  std::vector<std::unique_ptr<TextLine>> lines_;
};

}  // namespace tvk::feedtest
