// A rendered table of contents: every dotted leader ("Chapter 3 ........ 27")
// becomes one leader word between the title and the page number, never a
// row of one-dot words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/pagegen/page_renderer.h"
#include "tools/words/word_run.h"

namespace tvk {
namespace {

// The titles give different word counts, with "Index" one word and "Chapter 3" two, so the test
// finds the leader by counting back from the end of the line.
const std::vector<std::string> kToc = {
    "Chapter 3 ........................ 27",
    "Chapter 4 ........................ 41",
    "Index ............................ 98",
};

// A failed render is recorded with EXPECT_TRUE, since gtest's ASSERT macros need a function
// returning void. The test therefore still gets a page back and goes on with it.
tvkblocks::Page RenderToc(const std::string& font, double points) {
  tvkpagegen::PageLayout layout;
  layout.fontFile = font;
  layout.points = points;
  layout.width = 2550;
  layout.rows = 900;
  tvkpagegen::Bitmap bitmap;
  std::string error;
  EXPECT_TRUE(tvkpagegen::RenderPage(layout, kToc, bitmap, error)) << error;
  tvkblocks::Page page;
  page.width = bitmap.width;
  page.rows = bitmap.rows;
  page.bits = bitmap.bits;
  return page;
}

TEST(Leaders, EachTableOfContentsLineHasOneLeaderWord) {
  const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
  for (const char* font : fonts) {
    SCOPED_TRACE(font);
    const tvkblocks::Page page = RenderToc(font, 12);
    tvkblocks::Engine engine;
    ASSERT_TRUE(engine.Started());
    std::string error;
    ASSERT_TRUE(tvkwords::LanguageLoad(std::string(std::getenv("TVK_BUILD_DIR")) + "/data", error)) << error;
    const tvkwords::WordsResult run = tvkwords::WordsRun(engine, page, {});
    ASSERT_EQ(run.status, 0);
    // The loop below pairs line i with entry i of kToc in its messages, so a wrong line count has
    // to stop the test first.
    ASSERT_EQ(run.lines.size(), kToc.size());
    for (size_t i = 0; i < run.lines.size(); ++i) {
      const tvkwords::LineRecord& line = run.lines[i];
      const int lineHeight = line.box.bottom - line.box.top + 1;
      int leaders = 0, leaderAt = -1, at = 0;
      for (const tvkwords::WordRecord& w : line.words) {
        const int height = w.box.bottom - w.box.top + 1, width = w.box.right - w.box.left + 1;
        // Less than a quarter of the line height, kept in whole numbers: on a 30-row line a 7-row
        // word passes (28 < 30) and an 8-row word does not (32).
        const bool dotHigh = 4 * height < lineHeight;
        // On that 30-row line a leader must be at least 91 columns wide, while a low word of up to
        // 30 columns fails the check below.
        if (dotHigh && width > 3 * lineHeight) ++leaders, leaderAt = at;
        ++at;
        EXPECT_FALSE(dotHigh && width <= lineHeight) << "a one-dot word on line " << i + 1;
      }
      EXPECT_EQ(leaders, 1) << "line " << i + 1;
      EXPECT_EQ(leaderAt, static_cast<int>(line.words.size()) - 2) << "the page number follows the leader";
    }
  }
}

}  // namespace
}  // namespace tvk
