// Whole-page recognition: a 300-dpi US Letter page of about 3,000
// characters (the evaluation prose in DejaVu Serif 11 pt, rendered by the
// page generator). page_300dpi/tarvisk loads the module as the cli does and
// starts the engine once, then times one TarviskRec per iteration;
// page_300dpi/tesseract starts Tesseract's LSTM engine (English, one thread)
// once and times one recognition of the same image through its C API.
//
// page_300dpi/tarvisk_setup reads the same page as tarvisk does by default:
// with the image set-up, automatic zoning and the page layout pass.
// page_tilted reads it turned 1.5 degrees as a scanner would, with one host
// zone of the whole page, without (tarvisk) and with the image set-up
// (tarvisk_setup): the set-up's cost on a tilted page is their difference.
//
// Hostile pages of the same size: page_noise (20 % random black pixels) and
// page_halftone (an ordered-dither picture over the whole page). Their
// reference is the memcpy of the bitmap: the engine's budget on such pages
// is a small multiple of touching every byte once, not a reading.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/prose_paragraphs.h"
#include "cli/module_loader.h"
#include "host/host_control.h"
#include "tools/pagegen/page_degrade.h"
#include "tools/pagegen/page_renderer.h"

#ifdef TVK_HAVE_TESSERACT
#include <tesseract/capi.h>
#endif

namespace {

constexpr int kDpi = 300;
constexpr size_t kPageChars = 3000;
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// The benchmark page, rendered once (tilted by the given degrees when not
// 0); empty (width 0) when it cannot be made.
const tvkpagegen::Bitmap& RenderOnce(double degrees, std::string& error) {
  static std::string failure;
  static std::vector<std::pair<double, tvkpagegen::Bitmap>> made;
  for (const auto& [d, bitmap] : made)
    if (d == degrees) {
      error = failure;
      return bitmap;
    }
  tvkpagegen::PageLayout layout;
  layout.dpi = kDpi;
  layout.points = 11;
  layout.fontFile = kFont;
  std::vector<std::string> lines;
  tvkpagegen::Bitmap bitmap;
  tvkpagegen::Greymap grey;
  const bool wrapped = tvkpagegen::WrapParagraphs(layout, degrees != 0,
                                                  tvk::bench::ProseParagraphs(kPageChars), lines, failure);
  if (degrees == 0) {
    if (!wrapped || !tvkpagegen::RenderPage(layout, lines, bitmap, failure)) bitmap = {};
  } else if (wrapped && tvkpagegen::RenderPageGrey(layout, lines, grey, failure)) {
    tvkpagegen::Degradation tilt;
    tilt.rotateDegrees = degrees;
    bitmap = tvkpagegen::Degrade(grey, tilt);
  }
  made.emplace_back(degrees, std::move(bitmap));
  error = failure;
  return made.back().second;
}

const tvkpagegen::Bitmap& Page(std::string& error) { return RenderOnce(0, error); }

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

// Letter-size pages at kDpi of noise and of an ordered-dither picture.
constexpr int32_t kLetterWidth = 85 * kDpi / 10, kLetterRows = 11 * kDpi;

tvkpagegen::Bitmap LetterOf(bool (*black)(int32_t x, int32_t y, std::mt19937& rng)) {
  tvkpagegen::Bitmap page;
  page.width = kLetterWidth, page.rows = kLetterRows;
  page.bits.assign(static_cast<size_t>(page.BytesPerRow()) * static_cast<size_t>(page.rows), 0);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < page.rows; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if (black(x, y, rng))
        page.bits[static_cast<size_t>(y) * page.BytesPerRow() + static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
  return page;
}

const tvkpagegen::Bitmap& NoisePage() {
  static const tvkpagegen::Bitmap page =
      LetterOf([](int32_t, int32_t, std::mt19937& rng) { return rng() % 5 == 0; });
  return page;
}

const tvkpagegen::Bitmap& HalftonePage() {
  static const tvkpagegen::Bitmap page = LetterOf([](int32_t x, int32_t y, std::mt19937&) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double grey = 0.5 + 0.45 * std::sin(x / 37.0) * std::cos(y / 23.0);
    return grey * 16 > kBayer[y & 3][x & 3] + 0.5;
  });
  return page;
}

// One TarviskRec of the page per iteration, with the given zones and flag.
void RecognisePage(benchmark::State& state, const tvkpagegen::Bitmap& page,
                   const std::vector<tvkhost::ZoneSpec>& zones = {}, uint8_t flag = 0) {
  static Engine engine;
  if (!engine.error.empty()) return state.SkipWithError(engine.error.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    tvkhost::SetPage(page.bits.data(), page.width, page.rows, page.BytesPerRow(), kDpi, kDpi);
    tvkhost::SetZones(zones);
    PageCharacters() = 0;
    int32_t stats[6] = {};
    state.ResumeTiming();
    const int status = engine.module.rec(tvkhost::Image(), tvkhost::LexiconHandle(), stats, IgnoreProgress,
                                         CountCharacter, flag);
    if (status != 0) return state.SkipWithError(("TarviskRec answered " + std::to_string(status)).c_str());
  }
  state.counters["chars"] = static_cast<double>(PageCharacters());
}

void BM_PageTarvisk(benchmark::State& state) {
  std::string error;
  const tvkpagegen::Bitmap& page = Page(error);
  if (page.width == 0) return state.SkipWithError(("cannot render the page: " + error).c_str());
  RecognisePage(state, page);
}
BENCHMARK(BM_PageTarvisk)->Name("page_300dpi/tarvisk")->Unit(benchmark::kMillisecond);

void BM_PageTarviskSetup(benchmark::State& state) {
  std::string error;
  const tvkpagegen::Bitmap& page = Page(error);
  if (page.width == 0) return state.SkipWithError(("cannot render the page: " + error).c_str());
  RecognisePage(state, page, {}, kTarviskSetupFlag);
}
BENCHMARK(BM_PageTarviskSetup)->Name("page_300dpi/tarvisk_setup")->Unit(benchmark::kMillisecond);

void TiltedPage(benchmark::State& state, uint8_t flag) {
  std::string error;
  const tvkpagegen::Bitmap& page = RenderOnce(1.5, error);
  if (page.width == 0) return state.SkipWithError(("cannot render the page: " + error).c_str());
  RecognisePage(state, page, {{0, 0, page.width, page.rows}}, flag);
}
BENCHMARK_CAPTURE(TiltedPage, plain, 0)->Name("page_tilted/tarvisk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TiltedPage, setup, kTarviskSetupFlag)
    ->Name("page_tilted/tarvisk_setup")
    ->Unit(benchmark::kMillisecond);

void BM_NoiseTarvisk(benchmark::State& state) { RecognisePage(state, NoisePage()); }
BENCHMARK(BM_NoiseTarvisk)->Name("page_noise/tarvisk")->Unit(benchmark::kMillisecond);

void BM_HalftoneTarvisk(benchmark::State& state) { RecognisePage(state, HalftonePage()); }
BENCHMARK(BM_HalftoneTarvisk)->Name("page_halftone/tarvisk")->Unit(benchmark::kMillisecond);

// The reference: one copy of the page's bytes.
void CopyPage(benchmark::State& state, const tvkpagegen::Bitmap& page) {
  std::vector<uint8_t> copy(page.bits.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), page.bits.data(), page.bits.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.bits.size()));
}

void BM_NoiseMemcpy(benchmark::State& state) { CopyPage(state, NoisePage()); }
BENCHMARK(BM_NoiseMemcpy)->Name("page_noise/memcpy")->Unit(benchmark::kMillisecond);

void BM_HalftoneMemcpy(benchmark::State& state) { CopyPage(state, HalftonePage()); }
BENCHMARK(BM_HalftoneMemcpy)->Name("page_halftone/memcpy")->Unit(benchmark::kMillisecond);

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
