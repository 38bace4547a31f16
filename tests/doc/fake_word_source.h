// A scripted word source for the document tests: zones of lines of words,
// each word a string whose characters become one chunk each, laid out left
// to right on a fixed baseline. Code 2 marks a chunk without a reading; an
// entry of a line may also end a zone early (-5).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doc/word_source.h"

namespace doctest {

struct FakeWord {
  std::string text;    // one chunk per byte; byte 2: no reading
  int32_t confidence;  // of every reading
  uint16_t wordFlags = 0;
  uint32_t kind = 0;  // reading kind bits
  int16_t x = -1;     // left pixel; -1: one word space after the word before
  uint16_t font = 0;  // font id (0: none)
};

struct FakeLine {
  std::vector<FakeWord> words;
  int16_t baseline;  // page row of the line's baseline
  int16_t left;      // left pixel of the first word
};

struct FakeZone {
  int id;
  std::vector<FakeLine> lines;
};

// Glyph cell of the layout: chunk width, gap inside a word, word space.
inline constexpr int kCharWidth = 20, kCharGap = 3, kWordGap = 25, kCharHeight = 30;

class FakeWordSource final : public tvk::WordSource {
 public:
  explicit FakeWordSource(std::vector<FakeZone> zones) : zones_(std::move(zones)) { Build(); }

  int NextWord(tvk::ProducerWord** word, int* zone) override {
    if (next_ >= script_.size()) return tvk::kWordInputEnd;
    const Step& s = script_[next_++];
    *zone = s.zone;
    if (s.status != tvk::kWordReady) return s.status;
    *word = &words_[s.word]->word;
    ++handedOut_;
    return tvk::kWordReady;
  }
  void Release(tvk::ProducerWord*) override { ++released_; }
  int BaselineAt(const tvk::TextLineView&, int, int*) override { return 0; }
  void FontsFinish() override { ++fontPasses_; }
  bool FontGet(int id, tvk::FontView* font) override {
    const auto f = fonts_.find(id);
    if (f == fonts_.end()) return false;
    *font = f->second;
    return true;
  }

  // The page's fonts by id.
  void SetFonts(std::map<int, tvk::FontView> fonts) { fonts_ = std::move(fonts); }
  int fontPasses() const { return fontPasses_; }
  int handedOut() const { return handedOut_; }
  int released() const { return released_; }

 private:
  struct Step {
    int status, zone;
    size_t word;
  };
  struct Word {
    tvk::ProducerWord word{};
    std::vector<tvk::WordChunkView> chunks;
    std::vector<tvk::WordReading> readings;
    std::string text;
  };

  void Build() {
    for (const FakeZone& z : zones_) {
      for (const FakeLine& l : z.lines) {
        auto line = std::make_unique<tvk::TextLineView>();
        int x = l.left;
        for (const FakeWord& fw : l.words) {
          auto w = std::make_unique<Word>();
          if (fw.x >= 0) x = fw.x;
          w->text = fw.text;
          w->readings.reserve(fw.text.size());
          const int top = l.baseline - kCharHeight + 1;
          for (size_t i = 0; i < fw.text.size(); ++i) {
            const int left = x + static_cast<int>(i) * (kCharWidth + kCharGap);
            tvk::WordChunkView c{static_cast<int16_t>(top),
                                 l.baseline,
                                 static_cast<int16_t>(left),
                                 static_cast<int16_t>(left + kCharWidth - 1),
                                 0,
                                 nullptr};
            if (fw.text[i] != 2) {
              w->readings.push_back(tvk::WordReading{reinterpret_cast<const uint8_t*>(w->text.data()) + i, 1,
                                                     fw.confidence, fw.kind});
              c.best = &w->readings.back();
            }
            w->chunks.push_back(c);
          }
          const int right = x + static_cast<int>(fw.text.size()) * (kCharWidth + kCharGap) - kCharGap - 1;
          w->word = tvk::ProducerWord{static_cast<int16_t>(top),
                                      l.baseline,
                                      static_cast<int16_t>(x),
                                      static_cast<int16_t>(right),
                                      fw.font,
                                      0,
                                      fw.wordFlags,
                                      static_cast<uint16_t>(z.id),
                                      l.baseline,
                                      0,
                                      0,
                                      static_cast<uint16_t>(fw.confidence),
                                      0,
                                      w->chunks.data(),
                                      static_cast<int32_t>(w->chunks.size()),
                                      line.get()};
          line->top = std::min<int16_t>(line->top ? line->top : w->word.top, w->word.top);
          line->bottom = l.baseline;
          line->left = l.left;
          line->right = w->word.right;
          script_.push_back(Step{tvk::kWordReady, z.id, words_.size()});
          words_.push_back(std::move(w));
          x = right + 1 + kWordGap;
        }
        script_.push_back(Step{tvk::kWordLineEnd, z.id, 0});
        lines_.push_back(std::move(line));
      }
      script_.push_back(Step{tvk::kWordZoneEmpty, z.id, 0});
    }
  }

  std::vector<FakeZone> zones_;
  std::vector<std::unique_ptr<Word>> words_;
  std::vector<std::unique_ptr<tvk::TextLineView>> lines_;
  std::vector<Step> script_;
  std::map<int, tvk::FontView> fonts_;
  size_t next_ = 0;
  int handedOut_ = 0, released_ = 0, fontPasses_ = 0;
};

}  // namespace doctest
