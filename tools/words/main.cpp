// tarvisk-words: runs one PBM page through engine start, page declaration,
// the block cursor and word reading, and prints per block line its words,
// each with its best reading and confidence; with --guesses each word's
// chunks with their ranked readings follow it.
//
//   tarvisk-words PAGE.pbm [--dpi N] [--zones FILE] [--data DIR] [--guesses]
//
// Output: "line N zone Z box LEFT TOP RIGHT BOTTOM" for each line, then one
// "  TEXT CONFIDENCE box LEFT TOP RIGHT BOTTOM" per word ('~' stands for a
// chunk without a reading), and with --guesses "    [TEXT CONF ...]" per
// chunk.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/image/pbm.h"
#include "tools/words/stream_mode.h"
#include "tools/words/word_run.h"

namespace {

int Usage() {
  std::fprintf(
      stderr, "usage: tarvisk-words PAGE.pbm [--dpi N] [--zones FILE] [--data DIR] [--guesses] [--stream]\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvisk-words: %s\n", message.c_str());
  return 1;
}

void Print(const tvkwords::WordsResult& run, bool guesses) {
  int number = 0;
  for (const tvkwords::LineRecord& line : run.lines) {
    std::printf("line %d zone %d box %d %d %d %d\n", ++number, line.zone, line.box.left, line.box.top,
                line.box.right, line.box.bottom);
    for (const tvkwords::WordRecord& word : line.words) {
      std::printf("  %s %d box %d %d %d %d\n", word.text.c_str(), word.confidence, word.box.left,
                  word.box.top, word.box.right, word.box.bottom);
      if (!guesses) continue;
      for (const tvkwords::ChunkRecord& chunk : word.chunks) {
        std::printf("    [");
        for (size_t i = 0; i < chunk.guesses.size(); ++i)
          std::printf("%s%s %d", i ? " " : "", chunk.guesses[i].text.c_str(), chunk.guesses[i].confidence);
        std::printf("]\n");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string pagePath, zonesPath, dataDir = TVK_DEFAULT_DATA_DIR;
  int dpi = 300;
  bool guesses = false, stream = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--dpi" && more) {
      dpi = std::atoi(argv[++i]);
    } else if (a == "--zones" && more) {
      zonesPath = argv[++i];
    } else if (a == "--data" && more) {
      dataDir = argv[++i];
    } else if (a == "--guesses") {
      guesses = true;
    } else if (a == "--stream") {
      stream = true;
    } else if (!a.empty() && a[0] != '-' && pagePath.empty()) {
      pagePath = a;
    } else {
      return Usage();
    }
  }
  if (pagePath.empty() || dpi < 50 || dpi > 1200) return Usage();
  tvk::PbmImage image;
  std::string error;
  if (!tvk::PbmRead(pagePath, image, error)) return Fail(error);
  std::vector<tvkblocks::ZoneBox> zones;
  if (!zonesPath.empty() && !tvkblocks::ReadZones(zonesPath, zones, error)) return Fail(error);
  tvkblocks::Engine engine;
  if (!engine.Started()) return Fail("the engine did not start");
  if (!tvkwords::LanguageLoad(dataDir, error)) return Fail(error);
  const tvkblocks::Page page{image.width, image.height, dpi, dpi, image.bits};
  if (stream) {
    const tvkwords::StreamResult s = tvkwords::StreamRun(engine, page, zones);
    if (s.status != 0) return Fail("the page run failed with " + std::to_string(s.status));
    tvkwords::StreamPrint(s);
    return 0;
  }
  const tvkwords::WordsResult run = tvkwords::WordsRun(engine, page, zones);
  if (run.status != 0) return Fail("the page run failed with " + std::to_string(run.status));
  if (run.droppedLines)
    std::fprintf(stderr, "tarvisk-words: %d lines dropped (spans short)\n", run.droppedLines);
  Print(run, guesses);
  return 0;
}
