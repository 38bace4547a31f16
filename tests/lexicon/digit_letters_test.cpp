// Digits read for Cyrillic letters, over the committed Cyrillic shape set:
// a lone zero between words of letters and one digit starting a word of
// small Cyrillic letters read as the letter the chunk also reads.
#include <gtest/gtest.h>

#include "core/state_vars.h"
#include "recog/word_digit_letters.h"
#include "tests/lexicon/lex_word_fixture.h"

namespace tvk::lextest {
namespace {

// Code page 1251 letters: В, О, ы, к, а, т, о, м.
const std::string kVe = "\xC2", kO = "\xCE", kYery = "\xFB", kKa = "\xEA", kA = "\xE0", kTe = "\xF2",
                  kSmallO = "\xEE", kEm = "\xEC";

class DigitLetters : public LexWordTest {
 protected:
  void SetUp() override {
    LexWordTest::SetUp();
    LoadFiles(DataFile("cyrillic.shp"), {});
    ASSERT_EQ(StateVarGet(kStateShapeCodePage), 1251);
  }
};

TEST_F(DigitLetters, ADigitStartingAWordOfSmallLettersReadsAsItsLetter) {
  const struct {
    const char* name;
    std::vector<Readings> chunks;
    std::string bestAfter;
  } kCases[] = {
      {"a capital read as 8",
       {{{"8", 900}, {kVe, 700}}, {{kYery, 900}}, {{kKa, 900}}, {{kA, 900}}},
       kVe + kYery + kKa + kA},
      {"a number's ending needs three letters",
       {{{"8", 900}, {kVe, 700}}, {{kYery, 900}}, {{kKa, 900}}},
       "8" + kYery + kKa},
      {"a capital after it keeps the digit",
       {{{"8", 900}, {kVe, 700}}, {{kO, 900}}, {{kKa, 900}}, {{kA, 900}}},
       "8" + kO + kKa + kA},
      {"two digits stay",
       {{{"18", 900}, {kVe, 700}}, {{kYery, 900}}, {{kKa, 900}}, {{kA, 900}}},
       "18" + kYery + kKa + kA},
      {"no letter reading",
       {{{"8", 900}}, {{kYery, 900}}, {{kKa, 900}}, {{kA, 900}}},
       "8" + kYery + kKa + kA},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WordChunk* word = Word(c.chunks);
    WordLeadingDigitLetter(word);
    EXPECT_EQ(Best(word), c.bestAfter);
  }
}

TEST_F(DigitLetters, ALoneZeroBetweenLetterWordsReadsAsTheLetter) {
  WordChunk* before = Word({{{kTe, 900}}, {{kSmallO, 900}}, {{kTe, 900}}});
  WordChunk* zero = Word({{{"0", 950}, {"O", 800}, {kO, 780}}});
  WordChunk* after = Word({{{kTe, 900}}, {{kSmallO, 900}}, {{kEm, 900}}});
  before->next = zero, zero->previous = before, zero->next = after, after->previous = zero;
  EXPECT_EQ(WordLoneZeroLetter(zero), 1);
  EXPECT_EQ(Best(zero), kO) << "the Cyrillic letter, not the Latin one";

  WordChunk* number = Word({{{"1", 900}}, {{"2", 900}}});
  WordChunk* second = Word({{{"0", 950}, {kO, 780}}});
  second->previous = number, number->next = second;
  EXPECT_EQ(WordLoneZeroLetter(second), 0) << "a number beside it";
  EXPECT_EQ(Best(second), "0");
  before->next = zero->previous = zero->next = after->previous = nullptr;
  second->previous = number->next = nullptr;
}

}  // namespace
}  // namespace tvk::lextest
