// Bitmap-level morphology: every predefined element's erosion and dilation
// on the fast path, the portable path and the naive reference; opening and
// closing by their laws; segment and line operations against naive
// segments; failures of steps reported, and white margins afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/morph/morph_fixture.h"

namespace tvk {
namespace {

using morphref::InnerEqual;
using morphref::Template;
using testbench::WordImage;

struct Bitmaps {
  RastImage* src;
  RastImage* dst;
  ~Bitmaps() {
    RastFree(&src);
    RastFree(&dst);
  }
};

// Runs op on a copy of the image with the given margins; the result's
// pixels, and whether everything outside its image area stayed white.
WordImage Apply(const WordImage& image, const RastMargins& m,
                const std::function<int(RastImage*, RastImage*)>& op, bool inPlace = false,
                bool* outsideWhite = nullptr) {
  Bitmaps b{ToRast(image, m), nullptr};
  b.dst = inPlace ? b.src : RastCreate(image.width, image.height, m);
  if (inPlace) b.src = nullptr;
  RastImage* src = inPlace ? b.dst : b.src;
  EXPECT_EQ(op(src, b.dst), 0);
  if (outsideWhite) *outsideWhite = OutsideWhite(b.dst);
  if (!inPlace) {
    EXPECT_TRUE(OutsideWhite(src)) << "source margins touched";
  }
  return ToWord(b.dst);
}

void CheckEveryElement(const WordImage& image) {
  for (auto& [name, s] : AllPredefined()) {
    ASSERT_NE(s, nullptr) << name;
    const Template t = TemplateOf(*s);
    for (bool erode : {true, false}) {
      const WordImage expect = erode ? morphref::NaiveErode(image, t) : morphref::NaiveDilate(image, t);
      auto viaDispatch = [&](RastImage* a, RastImage* b) {
        return (erode ? MorphErode : MorphDilate)(a, b, s);
      };
      auto viaGeneric = [&](RastImage* a, RastImage* b) {
        return (erode ? MorphErodeGeneric : MorphDilateGeneric)(a, b, s);
      };
      struct Case {
        const char* what;
        RastMargins m;
        std::function<int(RastImage*, RastImage*)> op;
        bool inPlace;
      } cases[] = {{"fast", kWide, viaDispatch, false},
                   {"portable, wide margins", kWide, viaGeneric, false},
                   {"portable, no margins", kNarrow, viaDispatch, false},
                   {"in place", kWide, viaDispatch, true}};
      for (const Case& c : cases) {
        bool white = false;
        EXPECT_TRUE(InnerEqual(Apply(image, c.m, c.op, c.inPlace, &white), expect))
            << name << (erode ? " erode " : " dilate ") << c.what;
        EXPECT_TRUE(white) << name << (erode ? " erode " : " dilate ") << c.what << ": margins not white";
      }
    }
  }
}

TEST_F(MorphTest, EveryPredefinedElementAgreesOnEveryPath) {
  CheckEveryElement(RandomImage(77, 45, 11));
  CheckEveryElement(RandomImage(64, 40, 12, 0.85));
}

TEST_F(MorphTest, EveryPredefinedElementAgreesOnARenderedPage) {
  CheckEveryElement(testbench::FromPbm(testbench::RenderTextPage(150, 80, 14, 9)));
}

// Opening and closing by elements without white cells: the closing on the
// fast path is the padded closing (extensive, idempotent, and the naive
// closing of the page on white surroundings); the opening is
// anti-extensive and idempotent on both paths.
TEST_F(MorphTest, OpeningAndClosingFollowTheirLaws) {
  const WordImage image = RandomImage(70, 50, 21, 0.6);
  for (auto& [name, s] : AllPredefined()) {
    const Template t = TemplateOf(*s);
    if (std::find(t.cells.begin(), t.cells.end(), 2) != t.cells.end()) continue;
    auto open = [&](RastImage* a, RastImage* b) { return MorphOpen(a, b, s); };
    auto close = [&](RastImage* a, RastImage* b) { return MorphClose(a, b, s); };
    for (const RastMargins& m : {kWide, kNarrow}) {
      const WordImage opened = Apply(image, m, open);
      EXPECT_TRUE(InnerEqual(opened, morphref::NaiveDilate(morphref::NaiveErode(image, t), t))) << name;
      EXPECT_TRUE(InnerEqual(Apply(opened, m, open), opened)) << name << " opening twice";
      EXPECT_TRUE(InnerEqual(Apply(image, m, open, true), opened)) << name << " opening in place";
    }
    const WordImage closed = Apply(image, kWide, close);
    WordImage padded(image.width + 64, image.height + 64, 1, 32);
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) padded.Set(x + 32, y + 32, image.Get(x, y));
    const WordImage naive = morphref::NaiveErode(morphref::NaiveDilate(padded, t), t);
    bool same = true, extensive = true;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) {
        same &= closed.Get(x, y) == naive.Get(x + 32, y + 32);
        extensive &= !image.Get(x, y) || closed.Get(x, y);
      }
    EXPECT_TRUE(same) << name << " closing";
    EXPECT_TRUE(extensive) << name << " closing lost pixels (edge shapes eaten?)";
    EXPECT_TRUE(InnerEqual(Apply(closed, kWide, close), closed)) << name << " closing twice";
    EXPECT_TRUE(InnerEqual(Apply(image, kWide, close, true), closed)) << name << " closing in place";
  }
}

Template Segment(int32_t n, int32_t anchor) { return {n, 1, anchor, 0, std::vector<uint8_t>(size_t(n), 1)}; }

// The naive erosion (dilation) by an n-pixel segment equal to the result
// for some anchor, in the columns left of `ignoreRight` last ones.
bool IsSegmentResult(const WordImage& image, const WordImage& result, int32_t n, bool erode,
                     int32_t ignoreRight = 0) {
  for (int32_t a = 0; a < n; ++a) {
    const Template t = Segment(n, a);
    const WordImage naive = erode ? morphref::NaiveErode(image, t) : morphref::NaiveDilate(image, t);
    bool same = true;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x + ignoreRight < image.width; ++x) same &= naive.Get(x, y) == result.Get(x, y);
    if (same) return true;
  }
  return false;
}

TEST_F(MorphTest, SegmentOperationsMatchNaiveSegments) {
  const WordImage image = RandomImage(90, 30, 31, 0.8);
  for (int32_t n : {1, 2, 3, 4, 5, 7, 16, 31, 62}) {
    const Template t = Segment(n, n / 2);
    const WordImage opened = morphref::NaiveDilate(morphref::NaiveErode(image, t), t);
    for (const RastMargins& m : {kWide, kNarrow})
      for (bool inPlace : {false, true}) {
        const std::string what =
            "n " + std::to_string(n) + (m.left ? " fast" : " portable") + (inPlace ? " in place" : "");
        EXPECT_TRUE(IsSegmentResult(
            image,
            Apply(
                image, m, [&](RastImage* a, RastImage* b) { return MorphErodeN(a, b, n); }, inPlace),
            n, true))
            << what;
        // Right-anchored steps only pull from the right and are exact; the
        // first left-anchored step pushes past the right edge what later
        // steps would pull back, so the last n columns may differ.
        for (bool right : {false, true})
          EXPECT_TRUE(IsSegmentResult(
              image,
              Apply(
                  image, m, [&](RastImage* a, RastImage* b) { return MorphDilateN(a, b, n, right); },
                  inPlace),
              n, false, right ? 0 : n))
              << what << " right " << right;
        EXPECT_TRUE(InnerEqual(
            Apply(
                image, m, [&](RastImage* a, RastImage* b) { return MorphOpenN(a, b, n); }, inPlace),
            opened))
            << what;
      }
    // The fast closing pads left and right, so shapes at the side edges stay.
    WordImage padded(image.width + 64, image.height, 1, 32);
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) padded.Set(x + 32, y, image.Get(x, y));
    const WordImage naive = morphref::NaiveErode(morphref::NaiveDilate(padded, t), t);
    const WordImage closed =
        Apply(image, kWide, [&](RastImage* a, RastImage* b) { return MorphCloseN(a, b, n); });
    bool same = true;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) same &= closed.Get(x, y) == naive.Get(x + 32, y);
    EXPECT_TRUE(same) << "closing n " << n;
  }
  auto erode = [](int32_t n) { return [n](RastImage* a, RastImage* b) { return MorphErodeN(a, b, n); }; };
  EXPECT_TRUE(InnerEqual(Apply(image, kWide, erode(100)), Apply(image, kWide, erode(62))));
  Bitmaps b{ToRast(image, kWide), RastCreate(image.width, image.height, kWide)};
  EXPECT_EQ(MorphErodeN(b.src, b.dst, 0), -1);
  EXPECT_EQ(MorphOpenN(b.src, b.dst, -3), -1);
}

TEST_F(MorphTest, LineLengthsRoundToExistingLines) {
  const WordImage image = RandomImage(40, 90, 41, 0.9);
  auto line = [](int32_t n) { return [n](RastImage* a, RastImage* b) { return MorphErodeLine(a, b, n); }; };
  auto with = [](Strel* s) { return [s](RastImage* a, RastImage* b) { return MorphErode(a, b, s); }; };
  EXPECT_TRUE(InnerEqual(Apply(image, kWide, line(0)), Apply(image, kWide, with(StrelGetLine(1)))));
  EXPECT_TRUE(InnerEqual(Apply(image, kWide, line(23)), Apply(image, kWide, with(StrelGetLine(21)))));
  EXPECT_TRUE(InnerEqual(Apply(image, kWide, line(26)), Apply(image, kWide, with(StrelGetLine(24)))));
  EXPECT_TRUE(InnerEqual(Apply(image, kWide, line(50)), Apply(image, kWide, with(StrelGetLine(39)))));
  Bitmaps b{ToRast(image, kWide), RastCreate(image.width, image.height, kWide)};
  EXPECT_EQ(MorphDilateLine(b.src, b.dst, -1), -1);
}

// Opening and closing by vertical lines against the naive operations by a
// column of n hit cells (the anchor taken from the element): the opening
// straight, the closing on white surroundings 32 rows deep, as the fast
// closing pads. Lengths without their own line take the next shorter one.
TEST_F(MorphTest, LineOpeningAndClosingMatchNaiveLines) {
  const WordImage image = RandomImage(45, 100, 61, 0.7);
  struct Case {
    const char* why;
    int32_t n, line;
  } cases[] = {{"shortest line", 2, 2},
               {"odd line", 7, 7},
               {"last of the dense lengths", 21, 21},
               {"sparse length", 24, 24},
               {"missing length takes 24", 26, 24},
               {"longest line", 39, 39},
               {"above the longest", 60, 39}};
  for (const Case& c : cases) {
    const Strel* element = StrelGetLine(c.line);
    ASSERT_NE(element, nullptr) << c.why;
    const Template t = TemplateOf(*element);
    ASSERT_EQ(t.columns, 1) << c.why;
    ASSERT_EQ(t.rows, c.line) << c.why;
    ASSERT_EQ(std::count(t.cells.begin(), t.cells.end(), 1), c.line) << c.why << ": all hits";
    const int32_t n = c.n;
    auto open = [n](RastImage* a, RastImage* b) { return MorphOpenLine(a, b, n); };
    auto close = [n](RastImage* a, RastImage* b) { return MorphCloseLine(a, b, n); };
    const WordImage naiveOpen = morphref::NaiveDilate(morphref::NaiveErode(image, t), t);
    for (const RastMargins& m : {kWide, kNarrow})
      for (bool inPlace : {false, true}) {
        bool white = false;
        EXPECT_TRUE(InnerEqual(Apply(image, m, open, inPlace, &white), naiveOpen)) << c.why;
        EXPECT_TRUE(white) << c.why << ": margins not white after opening";
      }
    WordImage padded(image.width, image.height + 64, 1, 32);
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) padded.Set(x, y + 32, image.Get(x, y));
    const WordImage naiveClose = morphref::NaiveErode(morphref::NaiveDilate(padded, t), t);
    for (bool inPlace : {false, true}) {
      const WordImage closed = Apply(image, kWide, close, inPlace);
      bool same = true;
      for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) same &= closed.Get(x, y) == naiveClose.Get(x, y + 32);
      EXPECT_TRUE(same) << c.why << (inPlace ? ": closing in place" : ": closing");
    }
  }
  Bitmaps b{ToRast(image, kWide), RastCreate(image.width, image.height, kWide)};
  EXPECT_EQ(MorphOpenLine(b.src, b.dst, -1), -1);
  EXPECT_EQ(MorphCloseLine(b.src, b.dst, -5), -1);
}

TEST_F(MorphTest, FailuresOfStepsAreReported) {
  const WordImage image = RandomImage(50, 40, 51);
  Bitmaps b{ToRast(image, kWide), RastCreate(50, 40, kWide)};
  // An element the kernel refuses (no columns): both closing paths say so.
  Strel bad = *StrelGetStd(1);
  bad.columns = 0;
  EXPECT_EQ(MorphClose(b.src, b.dst, &bad), -8);
  EXPECT_EQ(MorphOpen(b.src, b.dst, &bad), -8);
  Bitmaps narrow{ToRast(RandomImage(50, 40, 52), kNarrow), RastCreate(50, 40, kNarrow)};
  // Segment chains without their elements (sets released) fail every step.
  StrelQuit();
  for (RastImage* src : {b.src, narrow.src}) {
    RastImage* dst = src == b.src ? b.dst : narrow.dst;
    EXPECT_EQ(MorphErodeN(src, dst, 5), -1);
    EXPECT_EQ(MorphDilateN(src, dst, 2, true), -1);
    EXPECT_EQ(MorphOpenN(src, dst, 9), -1);
    EXPECT_EQ(MorphCloseN(src, dst, 3), -1);
    EXPECT_EQ(MorphErodeLine(src, dst, 4), -1);
  }
  EXPECT_TRUE(InnerEqual(ToWord(b.src), image)) << "source converted back after the failures";
  // Padded copies that cannot be made.
  Bitmaps wide{RastCreate(65500, 2, kWide), RastCreate(65500, 2, kWide)};
  EXPECT_EQ(MorphClose(wide.src, wide.dst, StrelGetNamed("unit")), -1) << "no element after release";
  ASSERT_EQ(StrelBuildAll(), 0);
  EXPECT_EQ(MorphClose(wide.src, wide.dst, StrelGetStd(1)), -2);
  EXPECT_EQ(MorphCloseN(wide.src, wide.dst, 4), -2);
}

TEST_F(MorphTest, BadArgumentsAreRefused) {
  Bitmaps b{RastCreate(50, 40, kWide), RastCreate(51, 40, kWide)};
  Strel* s = StrelGetStd(1);
  EXPECT_EQ(MorphErode(b.src, b.dst, s), -3);
  EXPECT_EQ(MorphClose(b.src, b.dst, s), -3);
  EXPECT_EQ(MorphErodeN(b.src, b.dst, 4), -3);
  EXPECT_EQ(MorphDilate(b.src, nullptr, s), -1);
  EXPECT_EQ(MorphDilate(b.src, b.src, nullptr), -1);
  EXPECT_EQ(MorphErodePortable(b.src, b.src, s), -1) << "the portable kernel needs two bitmaps";
  ASSERT_EQ(StateVarSet(kStateRasterCodePath, 2), 0);
  EXPECT_EQ(MorphSelectImpl(), -8);
  EXPECT_EQ(MorphErode(b.src, b.src, s), 0) << "slots kept";
  Bitmaps c{RastCreate(50, 40, kWide), RastCreate(50, 40, kWide)};
  EXPECT_EQ(MorphDilate(c.src, c.dst, s), -8) << "the fast path needs a known code path";
}

}  // namespace
}  // namespace tvk
