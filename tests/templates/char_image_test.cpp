// Label images: creation and growth, rendering from span chains (labels
// capped at 255), ink crop, paste and copy; area-coverage scaling against
// a naive overlap reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "lang/glyph_area_scale.h"
#include "records/frag_status_bits.h"
#include "templates_fixture.h"

namespace tvk {
namespace {

// Fragments with XOR-linked span chains, kept alive by the builder.
class FragmentBuilder {
 public:
  struct SpanSpec {
    int row, first, last;
  };
  Fragment* Make(const std::vector<SpanSpec>& specs) {
    std::vector<RowSpan>& spans = spans_.emplace_back(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
      spans[i] = RowSpan{0, static_cast<int16_t>(specs[i].row), static_cast<int16_t>(specs[i].first),
                         static_cast<int16_t>(specs[i].last)};
    for (size_t i = 0; i < spans.size(); ++i) {
      const uintptr_t prev = i ? reinterpret_cast<uintptr_t>(&spans[i - 1]) : 0;
      const uintptr_t next = i + 1 < spans.size() ? reinterpret_cast<uintptr_t>(&spans[i + 1]) : 0;
      spans[i].link = prev ^ next;
    }
    Fragment& f = fragments_.emplace_back();
    f = Fragment{};
    f.firstSpan = &spans.front();
    f.lastSpan = &spans.back();
    return &f;
  }

 private:
  std::deque<std::vector<RowSpan>> spans_;
  std::deque<Fragment> fragments_;
};

using CharImageTest = TemplatesTest;

TEST_F(CharImageTest, NewRefusesAnOccupiedSlotAndFreeClearsIt) {
  CharLabelImage* im = nullptr;
  ASSERT_EQ(CharImgNew(&im, 4, 3), 0);
  EXPECT_EQ(im->width, 4);
  EXPECT_EQ(im->height, 3);
  EXPECT_TRUE(std::all_of(im->pixels, im->pixels + 12, [](uint8_t v) { return v == 0; }));
  CharLabelImage* keep = im;
  EXPECT_EQ(CharImgNew(&im, 2, 2), 1);
  EXPECT_EQ(im, keep);
  CharImgFree(&im);
  EXPECT_EQ(im, nullptr);
  CharImgFree(&im);  // an empty slot is fine
}

TEST_F(CharImageTest, ReserveGrowsOnlyAndClears) {
  CharLabelImage* im = NewImage(2, 2);
  im->pixels[0] = 7;
  uint8_t* before = im->pixels;
  EXPECT_EQ(CharImgReserve(im, 3), 0);
  EXPECT_EQ(im->pixels, before);  // large enough: kept
  EXPECT_EQ(CharImgReserve(im, 100), 0);
  EXPECT_GE(im->capacity, 100u);
  EXPECT_EQ(im->pixels[0], 0);  // a new zero-filled buffer
}

TEST_F(CharImageTest, RenderWritesMemberLabelsInsideTheBox) {
  FragmentBuilder fb;
  // Box rows 10..12, columns 20..24; the second fragment sticks out left.
  Fragment* a = fb.Make({{10, 20, 21}, {11, 20, 20}});
  Fragment* b = fb.Make({{11, 18, 24}, {12, 23, 24}});
  Comb c2{nullptr, b}, c1{&c2, a};
  Schunk chunk{};
  chunk.box = Box{10, 12, 20, 24};
  chunk.firstComb = &c1;
  CharLabelImage* im = NewImage(0, 0);
  ASSERT_EQ(CharImgRender(&chunk, im), 0);
  EXPECT_EQ(im->width, 5);
  EXPECT_EQ(im->height, 3);
  const std::vector<uint8_t> want = {1, 1, 0, 0, 0,  //
                                     2, 2, 2, 2, 2,  // b overwrites a at (20, 11)
                                     0, 0, 0, 2, 2};
  EXPECT_EQ(std::vector<uint8_t>(im->pixels, im->pixels + 15), want);
  EXPECT_EQ(chunk.pixelCount, 10u);  // 3 of a + 7 - 2 clipped of b + 2
}

TEST_F(CharImageTest, TheTwoHundredFiftySixthMemberKeepsInk) {
  FragmentBuilder fb;
  std::vector<Comb> combs(300);
  for (int i = 0; i < 300; ++i) combs[i] = Comb{i + 1 < 300 ? &combs[i + 1] : nullptr, fb.Make({{0, i, i}})};
  Schunk chunk{};
  chunk.box = Box{0, 0, 0, 299};
  chunk.firstComb = &combs[0];
  CharLabelImage* im = NewImage(0, 0);
  ASSERT_EQ(CharImgRender(&chunk, im), 0);
  EXPECT_EQ(im->pixels[0], 1);
  EXPECT_EQ(im->pixels[254], 255);
  for (int x = 255; x < 300; ++x) ASSERT_EQ(im->pixels[x], 255) << x;
  EXPECT_EQ(chunk.pixelCount, 300u);
}

TEST_F(CharImageTest, RenderFragmentsNumbersSkippedEntriesAndStopsTheListAt255) {
  FragmentBuilder fb;
  Fragment* f1 = fb.Make({{0, 0, 0}});
  Fragment* f2 = fb.Make({{0, 1, 1}});
  Fragment* f3 = fb.Make({{0, 2, 2}});
  f2->status = kFragNotRendered;
  const Fragment* array[] = {f1, f2, f3};
  CharLabelImage* im = NewImage(0, 0);
  ASSERT_EQ(CharImgRenderFragments(Box{0, 0, 0, 2}, nullptr, im, 3, array), 0);
  EXPECT_EQ(std::vector<uint8_t>(im->pixels, im->pixels + 3), (std::vector<uint8_t>{1, 0, 3}));

  std::vector<Fragment*> list;
  for (int i = 0; i < 260; ++i) list.push_back(fb.Make({{0, i, i}}));
  for (int i = 0; i + 1 < 260; ++i) list[i]->next = list[i + 1];
  CharLabelImage* im2 = NewImage(0, 0);
  ASSERT_EQ(CharImgRenderFragments(Box{0, 0, 0, 259}, list[0], im2, 0, nullptr), 0);
  EXPECT_EQ(im2->pixels[254], 255);
  EXPECT_EQ(im2->pixels[255], 0);  // no 256th label
}

TEST_F(CharImageTest, InkBoxCropsInPlaceAndReportsTheCorner) {
  CharLabelImage* im = Draw({"......", "...#..", "..2#..", "......"});
  int top = -1, left = -1;
  ASSERT_EQ(CharImgInkBox(im, &top, &left), 1);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(im->width, 2);
  EXPECT_EQ(im->height, 2);
  EXPECT_EQ(std::vector<uint8_t>(im->pixels, im->pixels + 4), (std::vector<uint8_t>{0, 1, 2, 1}));
  CharLabelImage* blank = NewImage(3, 3);
  EXPECT_EQ(CharImgInkBox(blank, &top, &left), 0);
  EXPECT_EQ(blank->width, 3);
}

TEST_F(CharImageTest, PasteClipsToTheTargetAndCopyCarriesUserWords) {
  CharLabelImage* src = Draw({"##", "#3"});
  CharLabelImage* dst = NewImage(3, 3);
  CharImgPaste(src, dst, 2, -1);
  EXPECT_EQ(Rows(dst), (std::vector<std::string>{"..#", "...", "..."}));
  CharImgPaste(src, dst, 3, 0);  // starts beyond the width: nothing
  EXPECT_EQ(Rows(dst), (std::vector<std::string>{"..#", "...", "..."}));
  src->user1 = 5;
  src->user3 = 9;
  CharLabelImage* copy = NewImage(0, 0);
  ASSERT_EQ(CharImgCopy(copy, src), 0);
  EXPECT_EQ(copy->user1, 5);
  EXPECT_EQ(copy->user3, 9u);
  EXPECT_EQ(copy->pixels[3], 3);
}

TEST_F(CharImageTest, InkCountsMatchAByteByByteCount) {
  // Lengths around a block of 16 and around the 255 blocks after which the
  // byte counters are emptied, from an unaligned start.
  std::mt19937 rng(5);
  std::vector<uint8_t> bytes(9001);
  for (uint8_t& b : bytes) b = rng() % 3 ? static_cast<uint8_t>(rng()) : 0;
  for (size_t n : {0, 1, 15, 16, 17, 4079, 4080, 4081, 9000}) {
    const auto ink = static_cast<size_t>(
        std::count_if(bytes.begin() + 1, bytes.begin() + 1 + n, [](uint8_t b) { return b != 0; }));
    EXPECT_EQ(CharImgCountInk(bytes.data() + 1, n), ink) << n;
  }
  std::fill(bytes.begin(), bytes.end(), 255);
  EXPECT_EQ(CharImgCountInk(bytes.data(), 9001), 9001u) << "no byte counter wraps";
  CharLabelImage* im = Draw({"#.3", "..9"});
  EXPECT_EQ(CharImgInkCount(im), 3);
}

// Area scaling by the definition: overlaps of the source and target pixel
// intervals on the common scale, summed over inked source pixels. Each
// target pixel visits only the source pixels its interval can meet.
std::vector<uint8_t> NaiveAreaScale(const CharLabelImage* s, int tw, int th, const GlyphScaleCtx* ctx) {
  const int sw = s->width, sh = s->height;
  const int64_t n = static_cast<int64_t>(sw) * sh;
  int64_t ink = 0;
  for (int64_t i = 0; i < n; ++i) ink += s->pixels[i] != 0;
  const int64_t d = std::min<int64_t>((n / 2 + 100 * ink) / n, 99);
  const int64_t f = sh < 50 ? ctx->thresholdA[d] : ctx->thresholdB[d];
  const int64_t threshold = (n * f + 500) / 1000;
  auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
    return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
  };
  // Source pixels i of length m that target pixel j of length l can meet.
  auto reach = [](int j, int64_t l, int64_t m, int count) {
    return std::pair<int, int>{static_cast<int>(j * l / m),
                               std::min<int>(count, static_cast<int>((j + 1) * l / m + 1))};
  };
  std::vector<uint8_t> out(static_cast<size_t>(tw) * th);
  for (int ty = 0; ty < th; ++ty)
    for (int tx = 0; tx < tw; ++tx) {
      int64_t sum = 0;
      const auto [y0, y1] = reach(ty, sh, th, sh);
      const auto [x0, x1] = reach(tx, sw, tw, sw);
      for (int sy = y0; sy < y1; ++sy) {
        const int64_t oy =
            overlap(int64_t{sy} * th, int64_t{sy + 1} * th, int64_t{ty} * sh, int64_t{ty + 1} * sh);
        for (int sx = x0; sx < x1; ++sx)
          if (s->pixels[static_cast<size_t>(sy) * sw + sx])
            sum +=
                oy * overlap(int64_t{sx} * tw, int64_t{sx + 1} * tw, int64_t{tx} * sw, int64_t{tx + 1} * sw);
      }
      out[static_cast<size_t>(ty) * tw + tx] = sum >= threshold;
    }
  return out;
}

TEST_F(CharImageTest, AreaScaleMatchesTheOverlapDefinition) {
  std::mt19937 rng(19);
  // Scales a source with ink of the density (pixel 0 always inked, labels
  // up to 255) and compares every target pixel with the reference.
  auto check = [&](int sw, int sh, int tw, int th, double density) {
    CharLabelImage* src = NewImage(sw, sh);
    std::bernoulli_distribution ink(density);
    std::uniform_int_distribution<int> label(1, 255);
    for (size_t i = 0; i < static_cast<size_t>(sw) * sh; ++i) src->pixels[i] = ink(rng) ? label(rng) : 0;
    src->pixels[0] = 1;
    CharLabelImage* dst = NewImage(tw, th);
    ASSERT_EQ(GlyphAreaScale(GlyphScaleContext(), src, dst), 1);
    EXPECT_EQ(std::vector<uint8_t>(dst->pixels, dst->pixels + static_cast<size_t>(tw) * th),
              NaiveAreaScale(src, tw, th, GlyphScaleContext()))
        << sw << "x" << sh << " -> " << tw << "x" << th << " density " << density;
  };
  struct Size {
    int sw, sh, tw, th;
  };
  // Sides of 2^15 and more take the products' high-bit shares: a tall
  // source (column sums past 2^15) and a wide one on a wide target (x
  // overlaps past 2^15).
  const Size sizes[] = {{30, 40, 12, 12}, {5, 7, 12, 12},       {1, 1, 3, 3},       {12, 12, 12, 12},
                        {13, 60, 12, 12}, {200, 90, 12, 12},    {250, 260, 30, 30}, {7, 3, 21, 9},
                        {3, 40000, 5, 7}, {40000, 1, 33000, 2}, {1, 65535, 1, 3},   {700, 5, 1, 1}};
  for (const Size& z : sizes)
    for (double density : {0.1, 0.45, 0.8}) check(z.sw, z.sh, z.tw, z.th, density);
  // A tall column whose first target row holds column sums past 2^15 that
  // still fall short of the threshold: 60 % inked, the other rows solid.
  CharLabelImage* tall = NewImage(1, 65535);
  std::bernoulli_distribution some(0.6);
  for (int y = 0; y < 65535; ++y) tall->pixels[y] = y >= 21845 || some(rng);
  CharLabelImage* column = NewImage(1, 3);
  ASSERT_EQ(GlyphAreaScale(GlyphScaleContext(), tall, column), 1);
  EXPECT_EQ(std::vector<uint8_t>(column->pixels, column->pixels + 3),
            NaiveAreaScale(tall, 1, 3, GlyphScaleContext()));
  EXPECT_EQ(column->pixels[0], 0);
  // Random sources of 1 to 200 pixels a side onto grids of 1 to 30.
  std::uniform_int_distribution<int> side(1, 200), grid(1, 30);
  std::uniform_real_distribution<double> density(0.0, 1.0);
  for (int k = 0; k < 400; ++k) {
    const int sw = side(rng), sh = side(rng), tw = grid(rng), th = grid(rng);
    check(sw, sh, tw, th, density(rng));
  }
}

TEST_F(CharImageTest, AreaScaleOfAnInklessSourceLeavesTheTarget) {
  CharLabelImage* src = NewImage(10, 10);
  CharLabelImage* dst = NewImage(4, 4);
  std::fill(dst->pixels, dst->pixels + 16, 9);
  EXPECT_EQ(GlyphAreaScale(GlyphScaleContext(), src, dst), 0);
  EXPECT_TRUE(std::all_of(dst->pixels, dst->pixels + 16, [](uint8_t v) { return v == 9; }));
}

}  // namespace
}  // namespace tvk
