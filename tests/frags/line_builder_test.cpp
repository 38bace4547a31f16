// The line-segment builder on rendered text held against a naive reading
// of the same pixels (lines from the row profile, components from a naive
// labelling): every component comes out once, in the one line whose rows
// hold it; specks, rules and blots never reach a line. And the held list:
// its merges, its nearness test and the raw lines it swallows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/steps/engine_steps.h"
#include "core/strip_iter.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/rule_segments.h"
#include "pageprep/strip_reader.h"
#include "recog/line_seg_builder.h"
#include "recog/line_segments.h"
#include "recog/recog_services.h"
#include "recog/span_suppliers.h"
#include "recog/words.h"
#include "records/frag_held.h"
#include "records/frag_stream.h"
#include "records/line_seg_limits.h"
#include "records/span_pool.h"
#include "tests/frags/frag_images.h"
#include "tests/pageprep/zone_regions.h"
#include "tests/support/engine_fixture.h"
#include "tools/pagegen/page_renderer.h"

namespace tvk {
namespace {

using fragtest::BitImage;
using fragtest::SpanRun;

struct Emitted {
  std::vector<std::vector<Box>> chains;                 // the fragments' boxes of each line
  std::vector<std::vector<std::vector<SpanRun>>> runs;  // and their spans
  std::vector<int> zones;                               // the zone of each line
};

int Collect(void* argument, const Fragment* chain, const BlockStats*) {
  auto* e = static_cast<Emitted*>(argument);
  e->chains.emplace_back();
  e->runs.emplace_back();
  e->zones.push_back(chain->zoneId);
  for (const Fragment* f = chain; f; f = f->next) {
    e->chains.back().push_back(f->box);
    e->runs.back().emplace_back();
    const RowSpan* prev = nullptr;
    for (const RowSpan* s = f->firstSpan; s;) {
      e->runs.back().back().emplace_back(s->row, s->first, s->last);
      const RowSpan* next = RowSpanStep(s, prev);
      prev = s, s = next;
    }
  }
  return 0;
}

struct Rows {
  int top, bottom;
};

// The text lines as the row profile of the columns sees them: runs of
// rows with ink.
std::vector<Rows> ProfileLines(const BitImage& image, int left = 0, int right = 32767) {
  std::vector<Rows> lines;
  for (int y = 0; y < image.rows; ++y) {
    bool ink = false;
    for (int x = std::max(left, 0); x < std::min(right + 1, image.width) && !ink; ++x) ink = image.Get(x, y);
    if (!ink) continue;
    if (!lines.empty() && lines.back().bottom == y - 1) lines.back().bottom = y;
    else lines.push_back({y, y});
  }
  return lines;
}

Box BoxOfRuns(const std::vector<SpanRun>& runs) {
  Box b{32767, -32768, 32767, -32768};
  for (const auto& [row, first, last] : runs) {
    b.top = std::min<int16_t>(b.top, static_cast<int16_t>(row));
    b.bottom = std::max<int16_t>(b.bottom, static_cast<int16_t>(row));
    b.left = std::min<int16_t>(b.left, static_cast<int16_t>(first));
    b.right = std::max<int16_t>(b.right, static_cast<int16_t>(last));
  }
  return b;
}

Fragment* BoxOnly(int top, int bottom, int left, int right) {
  Fragment* f = FragmentAlloc();
  *f = Fragment{};
  f->box = Box{static_cast<int16_t>(top), static_cast<int16_t>(bottom), static_cast<int16_t>(left),
               static_cast<int16_t>(right)};
  f->pixelCount = static_cast<uint32_t>((bottom - top + 1) * (right - left + 1));
  return f;
}

std::vector<Box> HeldBoxes() {
  std::vector<Box> out;
  for (const Fragment* h = FragHeldFirst(); h; h = h->next) out.push_back(h->box);
  std::sort(out.begin(), out.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
  return out;
}

bool Same(const Box& a, const Box& b) {
  return a.top == b.top && a.bottom == b.bottom && a.left == b.left && a.right == b.right;
}

int LineOf(const std::vector<Rows>& lines, const Box& b) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (b.top >= lines[i].top && b.bottom <= lines[i].bottom) return static_cast<int>(i);
  return -1;
}

// A paragraph set in lines that fill the width between the margins (every
// inch column of the text holds many fragments), rendered at 300 dpi.
BitImage Rendered(int width, int rows, double points, int lineCount, int columns = 1) {
  tvkpagegen::PageLayout layout;
  layout.columns = columns;
  layout.gutter = 150;
  layout.width = width;
  layout.rows = rows;
  layout.dpi = 300;
  layout.margin = 200;
  layout.points = points;
  layout.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  const std::string paragraph =
      "The quick brown fox jumps over the lazy dog while seven wizards quietly boxed a jug of liquid "
      "mercury, and a pack of my box with five dozen liquor jugs sat on the shelf beside the old clock "
      "(near 10:45). Sphinx of black quartz, judge my vow; how vexingly quick daft zebras jump over the "
      "fences at the zoo. Amazingly few discotheques provide jukeboxes, but the five boxing wizards jump "
      "quickly when the bright vixens jump; dozy fowl quack and the job requires extra pluck and zeal "
      "from every young wage earner.";
  std::vector<std::string> lines;
  std::string error;
  EXPECT_TRUE(tvkpagegen::WrapParagraphs(layout, false, {paragraph}, lines, error)) << error;
  if (static_cast<int>(lines.size()) > lineCount) lines.resize(static_cast<size_t>(lineCount));
  tvkpagegen::Bitmap page;
  EXPECT_TRUE(tvkpagegen::RenderPage(layout, lines, page, error)) << error;
  BitImage image(width, rows);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.width; ++x)
      if ((page.bits[static_cast<size_t>(y) * page.BytesPerRow() + x / 8] >> (7 - x % 8)) & 1)
        image.Set(x, y);
  return image;
}

class LineBuilderTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(SpanPoolAlloc(), nullptr);
    FragSetResolution(300, 300);
    LineSegPageInit();
    LineSegBucketsFree();
    LineReceiverSet(Collect, &emitted_);
  }
  void TearDown() override {
    LineReceiverSet(nullptr, nullptr);
    LineSegBucketsFree();
    FragHeldListFree();
    RuleSegmentsFree();
    LineFreeAll();
    FragStreamFreeFront(LineSegPageStream());
    StripBufferFree();
    SpanPendingFree();
    SpanPoolFree();
    StartedEngineTest::TearDown();
  }
  // Runs the builder over the image, one zone over the text area, until
  // the end of input.
  void Build(const BitImage& image) {
    ASSERT_GE(testzones::AddZone(RectI16{150, 150, static_cast<int16_t>(image.width - 150),
                                         static_cast<int16_t>(image.rows - 50)},
                                 1, 1, 0),
              1);
    part_ = fragtest::ImagePart(image);
    ASSERT_EQ(FragSourceSelect(&part_, nullptr, nullptr), 0);
    int code = 0, calls = 0;
    while ((code = LineSegNextLine(&part_)) != kLineSourceEnd) {
      ASSERT_TRUE(code == 0 || code == kLineSourceZoneEnd || code == kLineSourceRetry) << code;
      ASSERT_LT(++calls, 10000);
    }
    EXPECT_EQ(LineSegNextLine(&part_), kLineSourceEnd);
  }
  // Every component of the naive labelling that lies in a profile line
  // comes out in exactly one emitted fragment (all of its pixels but the
  // lone pixels that open no fragment), and no pixel comes out twice; each
  // line of the emitted text lies in one profile line, and each profile
  // line is emitted as one line.
  void ExpectLinesOfText(const BitImage& image, const std::vector<Rows>& lines, int zone = -1, int left = 0,
                         int right = 32767) {
    const bool eight = LineSegPageStream()->mode != 0;
    std::vector<int> chainsPerLine(lines.size(), 0);
    for (size_t k = 0; k < emitted_.chains.size(); ++k) {
      if (zone >= 0 && emitted_.zones[k] != zone) continue;
      const auto& chain = emitted_.chains[k];
      Box all = chain.front();
      for (const Box& b : chain)
        all = {std::min(all.top, b.top), std::max(all.bottom, b.bottom), std::min(all.left, b.left),
               std::max(all.right, b.right)};
      if (all.right < left || all.left > right) continue;
      const int line = LineOf(lines, all);
      ASSERT_GE(line, 0) << "a line across profile lines, rows " << all.top << ".." << all.bottom;
      ++chainsPerLine[line];
    }
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(chainsPerLine[i], 1) << "profile line " << i;
    // Which emitted fragment holds each pixel.
    std::vector<int> owner(static_cast<size_t>(image.width) * image.rows, -1);
    int id = 0;
    for (const auto& chain : emitted_.runs)
      for (const auto& fragment : chain) {
        for (const auto& [row, first, last] : fragment)
          for (int x = first; x <= last; ++x) {
            int& o = owner[static_cast<size_t>(row) * image.width + x];
            EXPECT_EQ(o, -1) << "pixel " << x << "," << row << " emitted twice";
            o = id;
          }
        ++id;
      }
    int checked = 0;
    for (const auto& runs : fragtest::NaiveComponents(image, eight)) {
      const Box c = BoxOfRuns(runs);
      if (LineOf(lines, c) < 0 || c.left < left || c.right > right) continue;
      std::vector<int> owners;
      int pixels = 0, covered = 0;
      for (const auto& [row, first, last] : runs)
        for (int x = first; x <= last; ++x) {
          ++pixels;
          const int o = owner[static_cast<size_t>(row) * image.width + x];
          if (o < 0) continue;
          ++covered;
          if (std::find(owners.begin(), owners.end(), o) == owners.end()) owners.push_back(o);
        }
      EXPECT_EQ(owners.size(), 1u) << "component at " << c.left << "," << c.top;
      EXPECT_GE(covered + static_cast<int>(runs.size()) / 4 + 1, pixels)
          << "component at " << c.left << "," << c.top;
      ++checked;
    }
    EXPECT_GT(checked, 100);
  }
  Emitted emitted_;
  SpanPart part_{};
};

TEST_F(LineBuilderTest, RenderedLinesComeOutOnceWithEveryComponent) {
  for (const double points : {10.0, 12.0, 16.0}) {
    emitted_ = Emitted{};
    RegionDeleteAll();
    LineSegPageInit();
    LineSegBucketsFree();
    const BitImage image = Rendered(2400, 1100, points, 8);
    Build(image);
    ExpectLinesOfText(image, ProfileLines(image));
  }
}

TEST_F(LineBuilderTest, SpecksRulesAndBlotsNeverReachALine) {
  BitImage image = Rendered(2400, 2000, 12, 8);
  const std::vector<Rows> text = ProfileLines(image);
  // Specks scattered below the text, a long thin rule and a solid blot.
  for (int i = 0; i < 400; ++i) {
    const int x = 250 + (i * 97) % 1900, y = 1000 + (i * 53) % 120;
    image.Fill(x, y, x + 1, y + 1);
  }
  image.Fill(250, 1200, 2100, 1202);
  image.Fill(600, 1260, 1300, 1900);
  Build(image);
  for (const auto& chain : emitted_.chains)
    for (const Box& b : chain) EXPECT_LT(b.bottom, 1000) << "left " << b.left << " top " << b.top;
  ExpectLinesOfText(image, text);
  ASSERT_NE(FragHeldFirst(), nullptr);
  EXPECT_TRUE(FragHeldContains(Box{1300, 1400, 700, 1200}));
}

// A chain with tall fragments: a tall one takes the short ones before it
// along only when at most five lie between it and the previous tall one;
// the short ones before the first tall one stay.
TEST_F(LineBuilderTest, TallFragmentsOfAnEmittedLineGoToTheHeldList) {
  const int tall = RecogLimitsGet().maxCharHeight + 20;
  const auto make = [](int left, int top, int bottom) {
    Fragment* f = FragmentAlloc();
    *f = Fragment{};
    f->box = Box{static_cast<int16_t>(top), static_cast<int16_t>(bottom), static_cast<int16_t>(left),
                 static_cast<int16_t>(left + 30)};
    f->pixelCount = 400;
    f->zoneId = 1;
    return f;
  };
  // Short, short, TALL, short x3, TALL, then six short ones, each short
  // one with a loop (the line reads as text).
  std::vector<std::pair<int, bool>> layout = {{300, false}, {340, false}, {400, true}};
  for (int i = 0; i < 3; ++i) layout.push_back({450 + 40 * i, false});
  layout.push_back({570, true});
  for (int i = 0; i < 6; ++i) layout.push_back({620 + 40 * i, false});
  LineSegment* s = nullptr;
  for (const auto& [left, isTall] : layout) {
    Fragment* f = make(left, 400, isTall ? 400 + tall : 440);
    f->loops = isTall ? 0 : 1;
    if (!s) s = LineSegNew(f, 0, 0);
    else LineSegAddFragment(f, s);
  }
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(LineSegEmitOne(s), 1);
  ASSERT_EQ(emitted_.chains.size(), 1u);
  std::vector<int> lefts;
  for (const Box& b : emitted_.chains[0]) lefts.push_back(b.left);
  EXPECT_EQ(lefts, (std::vector<int>{300, 340, 620, 660, 700, 740, 780, 820}));
  // The first tall one alone, the second with the three before it.
  const std::vector<Box> held = HeldBoxes();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].left, 400);
  EXPECT_EQ(held[0].right, 430);
  EXPECT_EQ(held[1].left, 450);
  EXPECT_EQ(held[1].right, 600);
}

// Segments of one bucket with the same bottom row: a vertical merge puts
// the survivor back behind the others of its bottom, where the walk up
// the bucket meets it again; the pass must end with one segment.
TEST_F(LineBuilderTest, SegmentsOfOneBottomRowMergeIntoOne) {
  for (int top : {100, 104, 108}) {
    Fragment* f = BoxOnly(top, 140, 400 + top, 420 + top);
    f->zoneId = 1;
    ASSERT_NE(LineSegNew(f, 0, 0), nullptr);
  }
  LineSegProcessRows(kRowAll);
  const int bucket = LineSegBucketOf(500, 530);
  ASSERT_NE(LineSegBucketHead(bucket), nullptr);
  EXPECT_EQ(LineSegBucketHead(bucket)->next, nullptr);
  EXPECT_EQ(LineSegBucketHead(bucket)->count, 3);
}

// A segment no taller than a character is suppressed when two picture-like
// segments have their middle rows inside its rows, in its own bucket or in
// either neighbour; one is not enough.
TEST_F(LineBuilderTest, ASegmentAmongPicturesIsSuppressed) {
  struct Case {
    const char* what;
    int pictureBucketShift, pictures;
    bool suppressed;
  };
  const int b = RecogLimitsGet().bucketWidth;
  for (const Case& c : {Case{"own bucket", 0, 2, true}, Case{"right bucket", 1, 2, true},
                        Case{"left bucket", -1, 2, true}, Case{"one picture", 0, 1, false}}) {
    LineSegBucketsFree();
    const int centre = 5 * b + b / 2;
    Fragment* text = BoxOnly(100, 200, centre - 10, centre + 10);
    text->zoneId = 1;
    LineSegment* s = LineSegNew(text, 0, 0);
    ASSERT_NE(s, nullptr);
    for (int k = 0; k < c.pictures; ++k) {
      const int at = centre + c.pictureBucketShift * b;
      Fragment* f = BoxOnly(120 + 40 * k, 130 + 40 * k, at - 5, at + 5);
      f->zoneId = 2;  // of another zone: never merged with the text
      LineSegment* p = LineSegNew(f, 0, 0);
      ASSERT_NE(p, nullptr);
      p->flags |= kSegPictureLike;
    }
    LineSegProcessRows(kRowAll);
    EXPECT_EQ((s->flags & kSegSuppressed) != 0, c.suppressed) << c.what;
  }
}

// Held boxes at 300 dpi (margin 10, neighbour gap 33): two boxes given in
// turn and what the list holds after.
TEST_F(LineBuilderTest, HeldBoxesMergeWithTheirNeighbours) {
  struct Case {
    const char* what;
    Box first, second;
    std::vector<Box> held;
  };
  const std::vector<Case> cases = {
      {"inside the first", {200, 600, 300, 700}, {300, 400, 400, 500}, {{200, 600, 300, 700}}},
      {"holding the first", {300, 400, 400, 500}, {200, 600, 300, 700}, {{200, 600, 300, 700}}},
      {"touching, little area added", {200, 600, 300, 700}, {200, 600, 705, 1100}, {{200, 600, 300, 1100}}},
      {"a small one beside", {200, 600, 300, 700}, {605, 608, 705, 708}, {{200, 608, 300, 708}}},
      {"far apart",
       {200, 600, 300, 700},
       {200, 600, 1500, 1900},
       {{200, 600, 300, 700}, {200, 600, 1500, 1900}}},
      {"within reach, but the union much larger",
       {200, 300, 300, 1200},
       {305, 1300, 1205, 1300},
       {{200, 300, 300, 1200}, {305, 1300, 1205, 1300}}},
  };
  for (const Case& c : cases) {
    FragHeldListFree();
    FragHeldAdd(BoxOnly(c.first.top, c.first.bottom, c.first.left, c.first.right));
    FragHeldAdd(BoxOnly(c.second.top, c.second.bottom, c.second.left, c.second.right));
    const std::vector<Box> got = HeldBoxes();
    ASSERT_EQ(got.size(), c.held.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], c.held[i])) << c.what;
  }
  // Fragments handed together absorb the ones that follow within the gap;
  // flushed ones and those at the left page edge are dropped.
  FragHeldListFree();
  Fragment* a = BoxOnly(200, 260, 300, 400);
  a->next = BoxOnly(200, 260, 430, 500);
  a->next->next = BoxOnly(200, 260, 2000, 2100);
  a->next->next->status = kFragFlushed;
  a->next->next->next = BoxOnly(200, 260, 20, 100);
  FragHeldAdd(a);
  const std::vector<Box> got = HeldBoxes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Same(got[0], Box{200, 260, 300, 500}));
  // Nearness: within the margin of a held box.
  Fragment* near = BoxOnly(265, 280, 505, 520);
  Fragment* far = BoxOnly(300, 320, 600, 620);
  EXPECT_EQ(FragHeldNear(near), 1);
  EXPECT_EQ(FragHeldNear(far), 0);
  near->next = far;
  EXPECT_EQ(FragHeldNear(far), 0);
  EXPECT_EQ(FragHeldNear(near), 1);
  FragmentFree(near);
  FragmentFree(far);
}

// A raw line inside a held box is taken by the held test: its fragments
// join the held list, the line never reaches the word stream.
TEST_F(LineBuilderTest, ARawLineInsideAHeldBoxIsSwallowed) {
  FragHeldAdd(BoxOnly(200, 600, 300, 900));
  Fragment* chain = BoxOnly(300, 330, 400, 430);
  chain->next = BoxOnly(300, 330, 440, 470);
  chain->zoneId = chain->next->zoneId = 1;
  WordChunk* word = WordNewForFragments(chain);
  ASSERT_NE(word, nullptr);
  TextLine* line = LineNewForWord(word);
  ASSERT_NE(line, nullptr);
  line->box = Box{300, 330, 400, 470};
  EXPECT_TRUE(LineHeldTest(line));
  ASSERT_EQ(HeldBoxes().size(), 1u);
  EXPECT_TRUE(Same(HeldBoxes()[0], Box{200, 600, 300, 900}));
  Fragment* outside = BoxOnly(700, 730, 400, 430);
  outside->zoneId = 1;
  WordChunk* w2 = WordNewForFragments(outside);
  TextLine* l2 = LineNewForWord(w2);
  l2->box = outside->box;
  EXPECT_FALSE(LineHeldTest(l2));
  LineFree(l2);
}

// A span pool whose first block holds a few hundred spans: the supply
// check grows it as the builder holds the page's open lines, and the text
// comes out whole.
TEST_F(LineBuilderTest, ASmallSpanPoolLosesNothing) {
  const PropRecord init[1] = {{kInitSpanBlock, 4000, 0, nullptr}};
  StartEngine(1, init);
  ASSERT_NE(SpanPoolAlloc(), nullptr);
  FragSetResolution(300, 300);
  LineSegPageInit();
  LineSegBucketsFree();
  LineReceiverSet(Collect, &emitted_);
  const BitImage image = Rendered(2400, 1100, 12, 8);
  Build(image);
  ExpectLinesOfText(image, ProfileLines(image));
}

// Two columns in one zone: each column's lines come out on their own,
// every component once.
TEST_F(LineBuilderTest, TwoColumnsOfOneZoneComeOutAsTheirOwnLines) {
  const BitImage page = Rendered(2400, 1000, 12, 100, 2);
  Build(page);
  const int half = page.width / 2;
  ExpectLinesOfText(page, ProfileLines(page, 0, half), -1, 0, half);
  ExpectLinesOfText(page, ProfileLines(page, half, page.width), -1, half, page.width);
}

// Two columns read as two zones through the strip reader: the first zone's
// lines, a zone end, then the second zone's; each column's text comes out
// once in lines of its own zone.
TEST_F(LineBuilderTest, EachZoneIsReadInTurnAndEndsWithAZoneEnd) {
  const BitImage page = Rendered(2400, 1000, 12, 100, 2);
  PageFrameSet(page.width, page.rows);
  const int half = page.width / 2;
  const int first = testzones::AddZone(RectI16{150, 150, static_cast<int16_t>(half - 10), 950}, 1, 1, 0);
  const int second = testzones::AddZone(
      RectI16{static_cast<int16_t>(half + 10), 150, static_cast<int16_t>(page.width - 150), 950}, 2, 1, 0);
  const PrepPageImage image = fragtest::PageImageOf(page);
  StripIter list{};
  ASSERT_EQ(fragtest::ZoneReaderSelect(image, list, part_), 0);
  std::vector<size_t> linesAtZoneEnd;
  for (int code = 0, calls = 0; (code = LineSegNextLine(&part_)) != kLineSourceEnd;) {
    ASSERT_TRUE(code == 0 || code == kLineSourceZoneEnd) << code;
    if (code == kLineSourceZoneEnd) linesAtZoneEnd.push_back(emitted_.chains.size());
    ASSERT_LT(++calls, 10000);
  }
  ASSERT_EQ(linesAtZoneEnd.size(), 1u);
  for (size_t k = 0; k < emitted_.zones.size(); ++k)
    EXPECT_EQ(emitted_.zones[k], k < linesAtZoneEnd[0] ? first : second);
  ExpectLinesOfText(page, ProfileLines(page, 0, half), first, 0, half);
  ExpectLinesOfText(page, ProfileLines(page, half, page.width), second, half, page.width);
}

}  // namespace
}  // namespace tvk
