// A word's reference lines from its line's estimate: bands around the
// first entries that were counted at least twice, finished like a word's
// own record. Rows are worked out by hand.
#include <gtest/gtest.h>

#include "recog/ref_estimates.h"
#include "recog/ref_profile.h"
#include "records/chunk.h"

namespace tvk {
namespace {

struct Entry {
  int y, count;
};

// A word of rows 96..144 (height 49: bands of 3 rows each side) on a line
// whose estimate holds one entry per list (count 0: none).
struct ProfiledWord {
  TextLine line{};
  WordChunk word{};
  Estimate estimate{};
  EstEntry entries[4]{};

  ProfiledWord(Entry base, Entry x, Entry cap, Entry descender) {
    const Entry given[4] = {base, x, cap, descender};
    const EstimateListId lists[4] = {kEstBaseline, kEstXHeight, kEstCap, kEstDescender};
    for (int i = 0; i < 4; ++i) {
      if (!given[i].count) continue;
      entries[i].y = static_cast<int16_t>(given[i].y);
      entries[i].count = static_cast<uint16_t>(given[i].count);
      estimate.lists[lists[i]] = &entries[i];
    }
    line.estimate = &estimate;
    word.line = &line;
    word.box = Box{96, 144, 10, 200};
  }
};

TEST(WordProfile, BandsComeFromTheLinesEstimate) {
  ProfiledWord p({140, 3}, {110, 2}, {100, 2}, {0, 0});
  WordRefRecord r;
  ASSERT_EQ(WordProfileLines(&p.word, &r), 1);
  const RefBand* b = r.band;
  EXPECT_EQ(b[kBandBaseline].lowest, 137);
  EXPECT_EQ(b[kBandBaseline].highest, 143);
  EXPECT_EQ(b[kBandBaseline].line, 140);
  EXPECT_EQ(b[kBandBaseline].count, 3);
  EXPECT_EQ(b[kBandX].line, 110);
  EXPECT_EQ(b[kBandCap].line, 100);
  // Heights from the baseline's lowest row to each band's highest.
  EXPECT_EQ(b[kBandX].largestHeight, 143 - 107 + 1);
  EXPECT_EQ(b[kBandCap].largestHeight, 143 - 97 + 1);
  // The tops band joins cap and x-height, the bottoms band copies the baseline.
  EXPECT_EQ(b[kBandTops].count, 4);
  EXPECT_EQ(b[kBandTops].lowest, 97);
  EXPECT_EQ(b[kBandTops].highest, 113);
  EXPECT_EQ(b[kBandBottoms].count, 3);
  // The missing descender line lies a quarter of x-height-to-baseline below.
  EXPECT_EQ(b[kBandDescender].line, 140 + 30 / 4);
  EXPECT_EQ(b[kBandCap].upperLimit, 0);
  EXPECT_EQ(b[kBandX].tolerance, std::max(2, (b[kBandTops].largestHeight + 4) / 8));
}

TEST(WordProfile, TooFewCountsOrABadXHeightMeasureNothing) {
  struct Case {
    const char* why;
    ProfiledWord word;
    int want;
  } cases[] = {
      {"cap and baseline suffice", ProfiledWord({140, 2}, {110, 1}, {100, 2}, {0, 0}), 1},
      {"x-height and descender with the baseline", ProfiledWord({140, 2}, {110, 5}, {0, 0}, {150, 2}), 1},
      {"a baseline counted once", ProfiledWord({140, 1}, {110, 2}, {100, 2}, {0, 0}), 0},
      {"no top line counted twice", ProfiledWord({140, 4}, {110, 1}, {100, 1}, {0, 0}), 0},
      {"an x-height line far below the baseline", ProfiledWord({120, 2}, {140, 2}, {0, 0}, {0, 0}), 0},
  };
  for (Case& c : cases) {
    WordRefRecord r;
    EXPECT_EQ(WordProfileLines(&c.word.word, &r), c.want) << c.why;
  }
}

Estimate* g_seen = nullptr;
int g_calls = 0;

TEST(WordProfile, TheCallbackSeesTheEstimateFirst) {
  const auto note = [](WordChunk*, Estimate* e) {
    g_seen = e;
    ++g_calls;
  };
  ProfiledWord p({140, 3}, {110, 2}, {0, 0}, {0, 0});
  WordRefRecord r;
  EXPECT_EQ(WordProfileLines(&p.word, &r, note), 1);
  EXPECT_EQ(g_seen, &p.estimate);
  WordChunk lineless{};
  EXPECT_EQ(WordProfileLines(&lineless, &r, note), 0);
  EXPECT_EQ(g_seen, nullptr);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(r.band[kBandBaseline].count, 0);
}

}  // namespace
}  // namespace tvk
