// Gaps between words on their ink: a hook reaching left below the left
// word's last letter is left out, ink higher up is not, and a left word
// whose letter reaches as low keeps the boxes' gap.
#include <string>
#include <vector>

#include "recog/word_gaps.h"
#include "recog/words.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

// A right word of one "j": a stem at columns 130..135, rows 100..129, and
// a hook on rows 130..139 reaching left to column 110.
Fragment* Jay() {
  std::vector<std::string> picture(40, std::string(26, '.'));
  for (int row = 0; row < 40; ++row)
    for (int x = 110; x <= 135; ++x)
      if (x >= 130 || row >= 30) picture[row][x - 110] = '#';
  return FragmentDraw(100, 110, picture);
}

class WordGaps : public WordsTest {};

TEST_F(WordGaps, TheHookBelowTheLeftWordIsLeftOut) {
  Fragment* jay = Jay();
  EXPECT_EQ(FragmentLeftAbove(jay, 129), 130);
  EXPECT_EQ(FragmentLeftAbove(jay, 139), 110);
  EXPECT_EQ(FragmentLeftAbove(jay, 99), 110) << "no ink that high: the box";

  WordChunk right{};
  right.box = jay->box;
  right.fragments = jay;
  const struct {
    const char* name;
    int bottom;  // the left word's bottom row
    int gap;
  } cases[] = {{"letters on the baseline", 129, 130 - 115}, {"a descender as low", 139, 110 - 115}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordChunk left{};
    left.box = Box{100, static_cast<int16_t>(c.bottom), 60, 115};
    EXPECT_EQ(WordInkGap(&left, &right), c.gap);
  }
  FragmentFree(jay);
}

}  // namespace
}  // namespace tvk
