// Whole-page recognition: a 300-dpi US Letter page of about 3,000
// characters (the evaluation prose in DejaVu Serif 11 pt, rendered by the
// page generator). page_300dpi/tarvisk loads the module as the cli does and
// starts the engine once, then times one TarviskRec per iteration;
// page_300dpi/tesseract starts Tesseract's LSTM engine (English, one thread)
// once and times one recognition of the same image through its C API.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/module_loader.h"
#include "host/host_control.h"
#include "tools/pagegen/page_renderer.h"

#ifdef TVK_HAVE_TESSERACT
#include <tesseract/capi.h>
#endif

namespace {

constexpr int kDpi = 300;
constexpr size_t kPageChars = 3000;
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char kProse[] = TVK_SOURCE_DIR "/tools/eval/prose.txt";

// The prose's first paragraphs up to kPageChars characters.
std::vector<std::string> PageParagraphs() {
  std::ifstream in(kProse);
  std::vector<std::string> paragraphs;
  size_t chars = 0;
  for (std::string line; chars < kPageChars && std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    chars += line.size() + 1;
    paragraphs.push_back(line);
  }
  return paragraphs;
}

// The benchmark page, rendered once; empty (width 0) when it cannot be made.
const tvkpagegen::Bitmap& Page(std::string& error) {
  static std::string failure;
  static const tvkpagegen::Bitmap page = [] {
    tvkpagegen::PageLayout layout;
    layout.dpi = kDpi;
    layout.points = 11;
    layout.fontFile = kFont;
    std::vector<std::string> lines;
    tvkpagegen::Bitmap bitmap;
    if (!tvkpagegen::WrapParagraphs(layout, false, PageParagraphs(), lines, failure) ||
        !tvkpagegen::RenderPage(layout, lines, bitmap, failure))
      bitmap = {};
    return bitmap;
  }();
  error = failure;
  return page;
}

// The module, loaded and started once for the whole run.
struct Engine {
  tvkcli::Module module;
  std::string error;
  Engine() {
    if (!module.Load(TVK_BENCH_MODULE, error)) return;
    tvkhost::SetDataDirectory(TVK_BENCH_DATA);
    tvkhost::SetLanguages({0});
    if (const int status = module.init(); status != 0)
      error = "the module did not start (status " + std::to_string(status) + ")";
  }
  ~Engine() {
    if (error.empty()) module.quit();
  }
};

int64_t& PageCharacters() {
  static int64_t count = 0;
  return count;
}
void CountCharacter(HostCharRecord*) { ++PageCharacters(); }
void IgnoreProgress(ProgressRecord*) {}

void BM_PageTarvisk(benchmark::State& state) {
  std::string error;
  const tvkpagegen::Bitmap& page = Page(error);
  if (page.width == 0) return state.SkipWithError(("cannot render the page: " + error).c_str());
  static Engine engine;
  if (!engine.error.empty()) return state.SkipWithError(engine.error.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    tvkhost::SetPage(page.bits.data(), page.width, page.rows, page.BytesPerRow(), kDpi, kDpi);
    tvkhost::SetZones({});
    PageCharacters() = 0;
    int32_t stats[6] = {};
    state.ResumeTiming();
    const int status = engine.module.rec(tvkhost::Image(), tvkhost::LexiconHandle(), stats, IgnoreProgress,
                                         CountCharacter, 0);
    if (status != 0) return state.SkipWithError(("TarviskRec answered " + std::to_string(status)).c_str());
  }
  state.counters["chars"] = static_cast<double>(PageCharacters());
}
BENCHMARK(BM_PageTarvisk)->Name("page_300dpi/tarvisk")->Unit(benchmark::kMillisecond);

#ifdef TVK_HAVE_TESSERACT
// Tesseract wants whole bytes per pixel here: the page as 8-bit grey.
std::vector<uint8_t> GreyPixels(const tvkpagegen::Bitmap& page) {
  std::vector<uint8_t> grey(static_cast<size_t>(page.width) * static_cast<size_t>(page.rows));
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t byte =
          page.bits[static_cast<size_t>(y) * page.BytesPerRow() + static_cast<size_t>(x / 8)];
      grey[static_cast<size_t>(y) * page.width + x] = (byte & (0x80 >> (x % 8))) ? 0 : 255;
    }
  return grey;
}

void BM_PageTesseract(benchmark::State& state) {
  std::string error;
  const tvkpagegen::Bitmap& page = Page(error);
  if (page.width == 0) return state.SkipWithError(("cannot render the page: " + error).c_str());
  setenv("OMP_THREAD_LIMIT", "1", 0);
  TessBaseAPI* api = TessBaseAPICreate();
  if (TessBaseAPIInit2(api, nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
    TessBaseAPIDelete(api);
    return state.SkipWithError("Tesseract cannot start its English LSTM engine (tesseract-ocr-eng)");
  }
  const std::vector<uint8_t> grey = GreyPixels(page);
  int64_t chars = 0;
  for (auto _ : state) {
    TessBaseAPISetImage(api, grey.data(), page.width, page.rows, 1, page.width);
    TessBaseAPISetSourceResolution(api, kDpi);
    char* text = TessBaseAPIGetUTF8Text(api);
    chars = text ? static_cast<int64_t>(std::string(text).size()) : 0;
    TessDeleteText(text);
  }
  state.counters["chars"] = static_cast<double>(chars);
  TessBaseAPIEnd(api);
  TessBaseAPIDelete(api);
}
#else
void BM_PageTesseract(benchmark::State& state) {
  state.SkipWithError("Tesseract's library is not installed (libtesseract-dev); make bench installs it");
}
#endif
BENCHMARK(BM_PageTesseract)->Name("page_300dpi/tesseract")->Unit(benchmark::kMillisecond);

}  // namespace
