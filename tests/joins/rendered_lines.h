// Rendered fixtures of the join and line-step tests: text lines drawn with
// FreeType onto a page, built into raw lines of words by the engine and
// read with the English language data, handed to the test before they are
// freed; and small readers of what the words say.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "records/chunk.h"

namespace tvk {

inline constexpr const char* kSansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kSerifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline constexpr const char* kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct RenderedPage {
  std::vector<std::string> text;
  const char* font = kSansFont;
  double points = 12;
  bool turned = false;  // the page is turned by half a turn before reading
  int dpi = 300;
};

// Renders the page and runs `check` over its raw lines, top to bottom; the
// lines are linked to their neighbours (previous and next) as a zone's lines.
void WithRenderedLines(const RenderedPage& page, const std::function<void(std::vector<TextLine*>&)>& check);

// Runs the reference-line step (mode 0) over every word of the line, as
// the word pipeline does before its split, join and line steps: readings
// that only size and place tell apart (case twins, comma and apostrophe)
// are decided there, not by chunking.
void LineRefLines(TextLine* line);

// The best readings of a word's chunks ('~' for a chunk without one).
std::string WordText(const WordChunk* word);
std::vector<std::string> LineTexts(const TextLine* line);
// The word of the line whose text is `text`, null when none.
WordChunk* FindWord(const TextLine* line, const std::string& text);
// Every reading of the word's chunks in order, with confidences, and the
// geometry of its box, fragments and spans: equal snapshots mean the word
// is as it was.
std::string WordSnapshot(const WordChunk* word);

}  // namespace tvk
