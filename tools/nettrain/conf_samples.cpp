// tvk-confsamples: the line-confidence trainer's samples. Runs each page
// through the engine's word stream and writes every best reading that the
// line pass scores, with the network's input vector:
//   page N DPI PATH
//   TEXT CONFIDENCE x0 .. x60
// (TEXT in hexadecimal bytes, CONFIDENCE the reading's before the pass).
//
//   tvk-confsamples [--data DIR] [--lang ID] --out FILE PAGE.pbm[@DPI] ...
//
// --lang chooses the language the pages are read in by its host id
// (English by default); its script group's shape set reads them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "recog/line_confidence.h"
#include "tools/image/pbm.h"
#include "tools/words/stream_mode.h"
#include "tools/words/word_run.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tvk-confsamples [--data DIR] [--lang ID] --out FILE PAGE.pbm[@DPI] ...\n");
  return 2;
}

// Receives the open output file as argument. The cast to uint8_t keeps bytes from 0x80 up at two
// digits where char is signed; without it 0xE9 would print as ffffffe9.
void Sample(void* argument, const tvk::Schunk*, const tvk::Guess* g, const int32_t* inputs, int count) {
  auto* out = static_cast<std::FILE*>(argument);
  for (const char* c = g->text; *c; ++c) std::fprintf(out, "%02x", static_cast<uint8_t>(*c));
  std::fprintf(out, " %d", g->confidence);
  for (int i = 0; i < count; ++i) std::fprintf(out, " %d", inputs[i]);
  std::fprintf(out, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir = TVK_DEFAULT_DATA_DIR, outPath;
  std::vector<std::string> pages;
  int language = tvkwords::kEnglishLanguage;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) dataDir = argv[++i];
    else if (a == "--lang" && i + 1 < argc) language = std::atoi(argv[++i]);
    else if (a == "--out" && i + 1 < argc) outPath = argv[++i];
    else if (!a.empty() && a[0] != '-') pages.push_back(a);
    else return Usage();
  }
  if (outPath.empty() || pages.empty()) return Usage();
  std::FILE* out = std::fopen(outPath.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "tvk-confsamples: cannot write %s\n", outPath.c_str());
    return 1;
  }
  std::string error;
  tvkblocks::Engine engine;
  if (!engine.Started() || !tvkwords::LanguageLoad(dataDir, error, language)) {
    std::fprintf(stderr, "tvk-confsamples: %s\n", error.empty() ? "the engine did not start" : error.c_str());
    std::fclose(out);
    return 1;
  }
  tvk::ConfSampleReceiverSet(Sample, out);
  int status = 0, number = 0;
  for (const std::string& spec : pages) {
    const size_t at = spec.rfind('@');
    const std::string path = spec.substr(0, at);
    const int dpi = at == std::string::npos ? 300 : std::atoi(spec.c_str() + at + 1);
    tvk::PbmImage image;
    if (dpi < 70 || dpi > 900 || !tvk::PbmRead(path, image, error)) {
      std::fprintf(stderr, "tvk-confsamples: %s: %s\n", path.c_str(),
                   error.empty() ? "bad resolution" : error.c_str());
      status = 1;
      continue;
    }
    std::fprintf(out, "page %d %d %s\n", ++number, dpi, path.c_str());
    const tvkblocks::Page page{image.width, image.height, dpi, dpi, image.bits};
    if (tvkwords::StreamRun(engine, page, {}).status != 0) {
      std::fprintf(stderr, "tvk-confsamples: %s: the page run failed\n", path.c_str());
      status = 1;
    }
  }
  tvk::ConfSampleReceiverSet(nullptr, nullptr);
  if (std::fclose(out) != 0) status = 1;
  return status;
}
