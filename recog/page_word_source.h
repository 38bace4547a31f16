// The page word source as the document producer reads it: PageNextWord
// behind the producer's word-source interface, with each word shown as the
// producer's view of it (boxes, flags, best readings, its line).
#pragma once

#include <vector>

#include "doc/doc_services.h"

namespace tvk {

struct TextLine;
struct WordChunk;

class PageWordSource final : public WordSource {
 public:
  // The next word of the page (0) or a status of PageNextWord.
  int NextWord(ProducerWord** word, int* zone) override;
  // Frees the word handed out last.
  void Release(ProducerWord* word) override;
  // The line estimate's baseline at column x: its weight (0 when none).
  int BaselineAt(const TextLineView& line, int x, int* y) override;
  // The font table's page pass.
  void FontsFinish() override;
  // A font of the font table, by id.
  bool FontGet(int id, FontView* font) override;

 private:
  struct LineSlot {
    TextLineView view{};
    TextLine* line = nullptr;
  };
  void ShowWord(WordChunk* word);

  WordChunk* word_ = nullptr;
  ProducerWord shown_{};
  std::vector<WordChunkView> chunks_;
  std::vector<WordReading> readings_;
  LineSlot slots_[2];
  int slot_ = 0;
  int lastStatus_ = 0;
};

}  // namespace tvk
