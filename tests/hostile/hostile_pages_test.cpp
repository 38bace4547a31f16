// Hostile pages through the real engine: random noise at several densities,
// one-pixel stripes with speckle, checkerboards, ordered-dither halftone
// (alone and above a text page), thousands of zones, nested zones and solid
// black zones. Every page must finish within the page budgets (2 s of
// processor time, the engine running on one core, and 64 MB for a 300-dpi
// letter page; memory unchecked under the sanitizer build, whose allocator
// holds memory of its own), work must grow no faster than the page, and what
// text the page holds must still be read.
//
// A loaded machine, or the sanitizer build, reads every page slower: the
// time limit is the budget or 40 times the sample page's time in the same
// run (the least of three runs), whichever is more. A quiet machine reads the
// sample page in about 0.05 s, so the limit is the budget there and grows
// with the load elsewhere; the costliest page here (specks in lines) takes
// about 18 times the sample page, and a step quadratic in the page, tens of
// times over, still fails.
#include <gtest/gtest.h>
#include <tiff.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "module/tarvisk.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

constexpr double kPageSeconds = 2.0, kSamplePagesPerBudget = 40;
// Beyond the stretch, the sanitizer build slows some steps more than others.
constexpr double kSanitizerSlack = kSanitized ? 2.0 : 1.0;
// A run taking longer than this is killed: the engine hangs.
constexpr double kHangSeconds = kSanitized ? 1200 : 120;
constexpr long kPeakKbLimit = 64 * 1024;
constexpr int32_t kLetterWidth = 2550, kLetterHeight = 3300;

// A 1-bit page, first pixel in the top bit of each row's first byte.
struct Page {
  Page(int32_t w, int32_t h) : width(w), height(h), stride((w + 7) / 8), bits(size_t(stride) * h, 0) {}
  void Set(int32_t x, int32_t y, bool black = true) {
    uint8_t& byte = bits[size_t(y) * stride + x / 8];
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    byte = black ? byte | bit : byte & uint8_t(~bit);
  }
  bool Get(int32_t x, int32_t y) const { return bits[size_t(y) * stride + x / 8] & (0x80 >> (x & 7)); }
  void Fill(const std::function<bool(int32_t, int32_t)>& black) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (black(x, y)) Set(x, y);
  }
  std::string Pbm() const {
    return "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
           std::string(bits.begin(), bits.end());
  }
  int32_t width, height, stride;
  std::vector<uint8_t> bits;
};

Page Noise(int32_t w, int32_t h, double density, uint32_t seed = 7) {
  Page p(w, h);
  std::mt19937 rng(seed);
  std::bernoulli_distribution black(density);
  p.Fill([&](int32_t, int32_t) { return black(rng); });
  return p;
}

// Ordered dither (4 x 4 Bayer) of a smooth grey picture.
Page Halftone(int32_t w, int32_t h) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Page p(w, h);
  p.Fill([](int32_t x, int32_t y) {
    const double grey = 0.5 + 0.45 * std::sin(x / 37.0) * std::cos(y / 23.0);
    return grey * 16 > kBayer[y & 3][x & 3] + 0.5;
  });
  return p;
}

// Error diffusion (Floyd and Steinberg) of a grey picture with fine detail.
Page Diffused(int32_t w, int32_t h) {
  Page p(w, h);
  std::vector<double> err(size_t(w) + 2, 0), next(size_t(w) + 2, 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const double grey = 0.5 + 0.4 * std::sin(x / 53.0) * std::cos(y / 41.0) + 0.1 * std::sin((x + y) / 7.0);
      const double v = grey + err[size_t(x) + 1], e = v < 0.5 ? v : v - 1;
      if (v < 0.5) p.Set(x, y);
      err[size_t(x) + 2] += e * 7 / 16, next[size_t(x)] += e * 3 / 16, next[size_t(x) + 1] += e * 5 / 16,
          next[size_t(x) + 2] += e / 16;
    }
    std::swap(err, next);
    std::fill(next.begin(), next.end(), 0);
  }
  return p;
}

// Lines of glyph-like specks: filled boxes of 3 to 6 pixels a side in
// groups of two to eight, a few pixels apart, on lines 32 pixels apart; far
// more and denser than a page's characters, each still read as one.
Page SpeckLines(int32_t w, int32_t h, uint32_t seed = 1) {
  Page p(w, h);
  std::mt19937 rng(seed);
  auto between = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  for (int32_t y = 150; y < h - 200; y += 32)
    for (int32_t x = 150; x < w - 200; x += 16)
      for (int k = between(2, 8); k > 0; --k) {
        const int sw = between(3, 6), sh = between(3, 6), bottom = y + 16 + between(-1, 1);
        for (int32_t yy = bottom - sh; yy < bottom; ++yy)
          for (int32_t xx = x; xx < std::min(x + sw, w); ++xx) p.Set(xx, yy);
        x += sw + between(1, std::max(1, 8 - sw));
      }
  return p;
}

// The page each pixel of which becomes a square of factor pixels a side.
Page Enlarged(const Page& page, int32_t factor) {
  Page p(page.width * factor, page.height * factor);
  p.Fill([&](int32_t x, int32_t y) { return page.Get(x / factor, y / factor); });
  return p;
}

// The w x h page tiled with the part of page from (x0, y0).
Page Tiled(const Page& page, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t tileWidth,
           int32_t tileHeight) {
  Page p(w, h);
  p.Fill([&](int32_t x, int32_t y) { return page.Get(x0 + x % tileWidth, y0 + y % tileHeight); });
  return p;
}

Page ReadPbm(const std::string& path) {
  const std::string bytes = ReadFile(path);
  int32_t w = 0, h = 0, used = 0;
  EXPECT_EQ(std::sscanf(bytes.c_str(), "P4 %d %d%n", &w, &h, &used), 2) << path;
  Page p(w, h);
  std::copy_n(bytes.begin() + used + 1, p.bits.size(), p.bits.begin());
  return p;
}

struct Outcome {
  ProcessResult run;
  std::string stats;  // the --stats line
};

class HostilePages : public ::testing::Test {
 protected:
  // tarvisk --stats on the page (with the zones, when given; without the
  // image set-up when setup is false).
  Outcome Read(const Page& page, const std::vector<std::string>& zones = {}, bool setup = true,
               int dpi = 300) {
    const std::string pagePath = dir_.Path("page.pbm"), zonePath = dir_.Path("zones.txt");
    WriteFile(pagePath, page.Pbm());
    std::vector<std::string> argv = {BuildPath("cli/tarvisk"), "--quiet", "--stats", "--data",
                                     BuildPath("data")};
    if (!zones.empty()) {
      std::string text;
      for (const std::string& z : zones) text += z + "\n";
      WriteFile(zonePath, text);
      argv.insert(argv.end(), {"--zones", zonePath});
    }
    if (!setup) argv.push_back("--no-setup");
    argv.insert(argv.end(), {"--dpi", std::to_string(dpi), pagePath});
    Outcome o{RunProgram(argv, {}, "/dev/null", kHangSeconds), ""};
    for (const std::string& line : Lines(o.run.err))
      if (line.rfind("characters ", 0) == 0) o.stats = line;
    return o;
  }

  // The page budget, stretched by this machine's pace on the sample page.
  double SecondsLimit() {
    static const double limit = [this] {
      const Page text = ReadPbm(SourcePath("samples/sample-page.pbm"));
      double least = 1e9;
      for (int round = 0; round < 3; ++round) least = std::min(least, Read(text).run.cpuSeconds);
      std::printf("sample page %.3f s\n", least);
      return std::max(kPageSeconds, kSamplePagesPerBudget * least) * kSanitizerSlack;
    }();
    return limit;
  }

  void ExpectWithinBudget(const Outcome& o, const std::string& what) {
    const double limit = SecondsLimit();
    std::printf("%-36s %6.2f s of %.2f, %4ld MB\n", what.c_str(), o.run.cpuSeconds, limit,
                o.run.maxRssKb / 1024);
    EXPECT_FALSE(o.run.timedOut) << what;
    EXPECT_EQ(o.run.exitCode, 0) << what << ": " << o.run.err;
    EXPECT_LE(o.run.cpuSeconds, limit) << what;
    if (!kSanitized) {
      EXPECT_LE(o.run.maxRssKb, kPeakKbLimit) << what;
    }
  }

  TempDir dir_;
};

// The count after a name in the --stats line, 0 when it is missing.
long StatOf(const std::string& stats, const std::string& name) {
  const size_t at = stats.find(name + " ");
  return at == std::string::npos ? 0 : std::stol(stats.substr(at + name.size() + 1));
}

TEST_F(HostilePages, LetterPagesOfNoisePatternsAndPicturesFinishWithinBudget) {
  struct Case {
    const char* what;
    std::function<Page()> make;
    bool setAside;  // far more components than text can hold
  };
  const Case cases[] = {
      {"noise 2 %", [] { return Noise(kLetterWidth, kLetterHeight, 0.02); }, false},
      {"noise 5 %", [] { return Noise(kLetterWidth, kLetterHeight, 0.05); }, true},
      {"noise 20 %", [] { return Noise(kLetterWidth, kLetterHeight, 0.2); }, true},
      {"noise 50 %", [] { return Noise(kLetterWidth, kLetterHeight, 0.5); }, true},
      {"noise 80 %", [] { return Noise(kLetterWidth, kLetterHeight, 0.8); }, false},
      {"one-pixel stripes with speckle",
       [] {
         Page p = Noise(kLetterWidth, kLetterHeight, 0.03);
         for (int32_t y = 0; y < p.height; ++y)
           for (int32_t x = 0; x < p.width; x += 2) p.Set(x, y, !p.Get(x, y));
         return p;
       },
       true},
      {"one-pixel horizontal stripes",
       [] {
         Page p(kLetterWidth, kLetterHeight);
         p.Fill([](int32_t, int32_t y) { return y % 2 == 0; });
         return p;
       },
       false},
      {"one-pixel checkerboard",
       [] {
         Page p(kLetterWidth, kLetterHeight);
         p.Fill([](int32_t x, int32_t y) { return (x + y) % 2 == 0; });
         return p;
       },
       false},
      {"halftone picture", [] { return Halftone(kLetterWidth, kLetterHeight); }, true},
      {"error-diffused picture", [] { return Diffused(kLetterWidth, kLetterHeight); }, true},
  };
  for (const Case& c : cases) {
    const Outcome o = Read(c.make());
    ExpectWithinBudget(o, c.what);
    if (c.setAside) {
      EXPECT_GT(StatOf(o.stats, "noise_components"), 0) << c.what << ": " << o.stats;
    }
  }
}

// Time and memory grow with the page: a page four times the area costs
// under eight times the small one (processor time, the least of three runs
// each), where a step quadratic in the page shows as sixteen times. The
// wide margin keeps a loaded machine's jitter on the small page's tenth of a
// second from failing a linear engine.
TEST_F(HostilePages, CostGrowsLinearlyWithANoisePage) {
  for (double density : {0.1, 0.5}) {
    double seconds[2] = {1e9, 1e9};
    long peak[2] = {0, 0};
    for (int large : {0, 1}) {
      const Page page = Noise(kLetterWidth, kLetterHeight / 2 * (large ? 4 : 1), density);
      for (int round = 0; round < 3; ++round) {
        const Outcome o = Read(page);
        ASSERT_EQ(o.run.exitCode, 0) << o.run.err;
        seconds[large] = std::min(seconds[large], o.run.cpuSeconds);
        peak[large] = o.run.maxRssKb;
      }
    }
    EXPECT_LT(seconds[1], 8 * seconds[0]) << "density " << density;
    if (!kSanitized) {
      EXPECT_LT(peak[1], 6 * peak[0]) << "density " << density;
    }
  }
}

// A dithered photograph across the top of a text page: the picture is set
// aside and the text under it reads as it does alone.
TEST_F(HostilePages, TextUnderAHalftonePhotographStillReads) {
  const Page text = ReadPbm(SourcePath("samples/sample-page.pbm"));
  const int32_t photo = 1020;
  Page page(text.width, text.height + photo);
  const Page picture = Halftone(text.width, photo);
  std::copy(picture.bits.begin(), picture.bits.end(), page.bits.begin());
  std::copy(text.bits.begin(), text.bits.end(), page.bits.begin() + ptrdiff_t(picture.bits.size()));
  const Outcome alone = Read(text), below = Read(page);
  ExpectWithinBudget(below, "text under a photograph");
  EXPECT_GT(StatOf(below.stats, "noise_components"), 0) << below.stats;
  std::map<std::string, int> words;
  for (const std::string& w : Words(below.run.out)) ++words[w];
  const std::vector<std::string> want = Words(alone.run.out);
  size_t found = 0;
  for (const std::string& w : want)
    if (words[w]-- > 0) ++found;
  ASSERT_GT(want.size(), 100u);
  EXPECT_GE(found, want.size() * 97 / 100) << below.run.out;
}

TEST_F(HostilePages, ThousandsOfZonesAndNestedZonesFinishWithinBudget) {
  Page black(kLetterWidth, kLetterHeight);
  std::fill(black.bits.begin(), black.bits.end(), 0xFF);
  std::vector<std::string> grid, nested;
  for (int i = 0; i < 5000; ++i) {
    const int x = i % 50 * 50, y = i / 50 * 33;
    grid.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 45) + " " +
                   std::to_string(y + 28));
  }
  for (int i = 0; i < 1000; ++i)
    nested.push_back(std::to_string(i) + " " + std::to_string(i) + " " +
                     std::to_string(kLetterWidth - 1 - i) + " " + std::to_string(kLetterHeight - 1 - i));
  ExpectWithinBudget(Read(black, grid), "5000 zones on a black page");
  ExpectWithinBudget(Read(black, nested), "1000 nested zones on a black page");
  // Over print each nested zone but the innermost is a one-pixel frame
  // through the text, listed outermost first (each lying under the next)
  // or innermost first; the text inside the innermost still reads.
  const Page text = ReadPbm(SourcePath("samples/sample-page.pbm"));
  ExpectWithinBudget(Read(text, grid), "5000 zones on a text page");
  const Outcome rings = Read(text, nested);
  ExpectWithinBudget(rings, "1000 nested zones on a text page");
  EXPECT_GT(StatOf(rings.stats, "characters"), 100) << rings.stats;
  std::reverse(nested.begin(), nested.end());
  ExpectWithinBudget(Read(text, nested), "1000 nested zones on a text page, innermost first");
}

// Pages of the shapes the command line accepts at their extremes: far
// wider or taller than a page, one pixel tall or wide, a text page at 600
// dpi, a letter page of glyph-like specks in lines (whose look-ahead buffer
// of thousands of words was sorted once per word taken), and the largest
// blank page the command line takes.
TEST_F(HostilePages, PagesOfExtremeShapesFinishWithinBudget) {
  const Page text = ReadPbm(SourcePath("samples/sample-page.pbm"));
  struct Case {
    const char* what;
    std::function<Page()> make;
    int dpi;
  };
  const Case cases[] = {
      {"text lines 30600 pixels wide",
       [&] { return Tiled(text, 0, 600, 12 * text.width, 200, text.width, 200); }, 300},
      {"a text column 29700 pixels tall",
       [&] { return Tiled(text, 300, 0, 200, 9 * text.height, 200, text.height); }, 300},
      {"one pixel tall through text", [&] { return Tiled(text, 0, 650, 12 * text.width, 1, text.width, 1); },
       300},
      {"one pixel wide through text", [&] { return Tiled(text, 400, 0, 1, 9 * text.height, 1, text.height); },
       300},
      {"a text page at 600 dpi", [&] { return Enlarged(text, 2); }, 600},
      {"specks in lines", [] { return SpeckLines(kLetterWidth, kLetterHeight); }, 300},
      {"a blank page of the largest size taken",
       [] { return Page(10000, int32_t(kTarviskMaxPagePixels / 10000)); }, 900},
  };
  for (const Case& c : cases) ExpectWithinBudget(Read(c.make(), {}, true, c.dpi), c.what);
}

// A thousand tiny pages in one multi-page TIFF: each is read, and memory
// stays that of one page.
TEST_F(HostilePages, AThousandTinyPagesInOneFileHoldNoMoreMemoryThanOne) {
  const std::string path = dir_.Path("tiny.tif");
  const RowFiller mark = [](uint32_t y, std::vector<uint8_t>& row) {
    std::fill(row.begin(), row.end(), uint8_t(y >= 4 && y < 12 ? 0x1E : 0));
  };
  ASSERT_TRUE(WriteBilevelTiff(path, 16, 16, COMPRESSION_CCITTFAX4, mark, 300, 1000));
  const ProcessResult run =
      RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--stats", "--data", BuildPath("data"), path}, {},
                 "/dev/null", 10 * kHangSeconds);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  size_t pages = 0;
  for (const std::string& line : Lines(run.err)) pages += line.rfind("characters ", 0) == 0;
  EXPECT_EQ(pages, 1000u);
  EXPECT_LE(run.cpuSeconds, 1000 * SecondsLimit() / 100) << "a hundredth of the page budget each";
  if (!kSanitized) {
    EXPECT_LE(run.maxRssKb, kPeakKbLimit);
  }
}

// A solid black block, page or zone, is no text: nothing is read, and read
// as given it is counted as set aside (the image set-up inverts the dark
// page first). Long thin solids (I, l, rules) are still glyphs.
TEST_F(HostilePages, SolidBlackBlocksReadNothing) {
  Page black(kLetterWidth, kLetterHeight);
  std::fill(black.bits.begin(), black.bits.end(), 0xFF);
  for (const char* zone : {"0 0 49 49", "100 100 400 300", "10 10 60 40"}) {
    const Outcome o = Read(black, {zone}, false);
    ExpectWithinBudget(o, zone);
    EXPECT_EQ(StatOf(o.stats, "characters"), 0) << zone << ": " << o.run.out;
    EXPECT_GT(StatOf(o.stats, "noise_components"), 0) << zone << ": " << o.stats;
    EXPECT_EQ(StatOf(Read(black, {zone}).stats, "characters"), 0) << zone << " set up";
  }
  Page block(600, 600);
  block.Fill([](int32_t x, int32_t y) { return x >= 100 && x < 300 && y >= 200 && y < 300; });
  const Outcome o = Read(block);
  EXPECT_EQ(StatOf(o.stats, "characters"), 0) << o.run.out;
}

// A page of more pixels than the budgets hold is refused, naming the limit,
// and the page after it in the same file is read as it is alone.
TEST_F(HostilePages, APageBeyondThePixelLimitIsRefusedAndTheNextPageRuns) {
  const Page text = ReadPbm(SourcePath("samples/sample-page.pbm"));
  const Page huge(10000, int32_t(kTarviskMaxPagePixels / 10000 + 1));
  const std::string path = dir_.Path("pages.pbm");
  WriteFile(path, huge.Pbm() + text.Pbm());
  const ProcessResult both =
      RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data"), path});
  EXPECT_EQ(both.exitCode, 1) << both.err;
  EXPECT_NE(both.err.find("10000 x " + std::to_string(huge.height)), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("at most " + std::to_string(kTarviskMaxPagePixels) + " pixels"), std::string::npos)
      << both.err;
  EXPECT_EQ(both.out, Read(text).run.out);
}

// A text page reads as before: no component of it is set aside.
TEST_F(HostilePages, ATextPageSetsNothingAside) {
  const Outcome o = Read(ReadPbm(SourcePath("samples/sample-page.pbm")));
  ExpectWithinBudget(o, "sample page");
  EXPECT_EQ(StatOf(o.stats, "noise_components"), 0) << o.stats;
  EXPECT_GT(StatOf(o.stats, "characters"), 1000) << o.stats;
}

}  // namespace
}  // namespace tvkclitest
