// One page through the block cursor to words: every block the cursor hands
// to recognition becomes a raw line of words (cut at word spaces), every
// word is chunked in mode 0 and its chunks read by the classifiers. The
// driver of tarvisk-words and its tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/blocks/block_run.h"
#include "tvk/types.h"

namespace tvk {
struct TextLine;
}

namespace tvkwords {

struct GuessRecord {
  std::string text;
  int confidence;
};

struct ChunkRecord {
  tvk::Box box;
  std::vector<GuessRecord> guesses;  // ranked, best first
};

struct WordRecord {
  tvk::Box box;
  std::string text;  // the chunks' best readings ('~' for a chunk without one)
  int confidence;    // the lowest best confidence of its chunks, at least 1
  std::vector<ChunkRecord> chunks;
};

struct LineRecord {
  int zone;
  tvk::Box box;
  std::vector<WordRecord> words;
};

struct WordsResult {
  int status = 0;  // 0, or the first failing step's code
  std::vector<LineRecord> lines;
  int droppedLines = 0;  // blocks whose fragments could not be copied
};

// The host's language id of English.
inline constexpr int kEnglishLanguage = 0;

// Loads the language files of dataDir for the language (a host language
// id, English unless given) into the engine started last; false with a
// reason.
bool LanguageLoad(const std::string& dataDir, std::string& error, int language = kEnglishLanguage);

// Sees every raw line of the page, its words read, before the lines are
// freed and the page is closed; it may change the lines' words.
using LinesVisitor = std::function<void(const std::vector<tvk::TextLine*>& lines)>;

// Runs the page (zones as for tarvisk-blocks) and reads every line.
WordsResult WordsRun(tvkblocks::Engine& engine, const tvkblocks::Page& page,
                     const std::vector<tvkblocks::ZoneBox>& zones, const LinesVisitor& visit = {});

}  // namespace tvkwords
