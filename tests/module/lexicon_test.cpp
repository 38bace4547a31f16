// The lexicon pass against the host stand-in's lexicon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_control.h"
#include "module/lexicon_pass.h"

namespace {

// Records for the words of a line; '|' marks a line end after the
// preceding character, a space a word end.
std::vector<HostCharRecord> Line(const std::string& text) {
  // Separators add no record, they only set flags on the record before them, so the text must not
  // be empty or begin with a separator: out.back() needs an element. "ab|c" gives three records,
  // with b ending both word and line and c ending a word.
  std::vector<HostCharRecord> out;
  for (char c : text) {
    if (c == ' ' || c == '|') {
      out.back().flags |= kCharWordEnd;
      if (c == '|') out.back().flags |= kCharLineEnd;
      continue;
    }
    HostCharRecord r{};
    r.hostCode = static_cast<uint16_t>(0x2000 | static_cast<uint8_t>(c));
    // Bit 0x80 starts clear, so finding it set afterwards shows that the pass marked the
    // character.
    r.confidence = 10;
    out.push_back(r);
  }
  out.back().flags |= kCharWordEnd;
  return out;
}

class Lexicon : public ::testing::Test {
 protected:
  void SetUp() override {
    tvkhost::Reset();
    tvkhost::SetLexicon({{u"hello", 5}, {u"example", 9}, {u"well", 2}, {u"co-op", 4}});
  }
  // One entry per character, true where the pass left bit 0x80 of the confidence clear.
  std::vector<bool> Found(const std::vector<HostCharRecord>& rs) {
    std::vector<bool> f;
    for (const auto& r : rs) f.push_back(!(r.confidence & 0x80));
    return f;
  }
};

TEST_F(Lexicon, FoundWordsAreMarkedWithTheirResult) {
  auto rs = Line("hello world");
  tvk::LexiconPass(tvkhost::LexiconHandle(), rs);
  EXPECT_EQ(Found(rs), (std::vector<bool>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rs[0].lexiconResult, 5);
  EXPECT_EQ(rs[0].lexiconState, 0x0306);
  EXPECT_EQ(rs[0].confidence, 10);
  // Index 5 is the 'w' of "world", because the space took no record.
  EXPECT_EQ(rs[5].lexiconResult, 0xFFFF);
  EXPECT_EQ(rs[5].lexiconState, 0x0300);
  EXPECT_EQ(rs[5].reserved3, 0xFFFF);
}

TEST_F(Lexicon, NoLexiconLeavesEveryCharacterUnfound) {
  auto rs = Line("hello");
  tvk::LexiconPass(0, rs);
  for (const auto& r : rs) {
    EXPECT_EQ(r.confidence, 10 | 0x80);
    EXPECT_EQ(r.lexiconResult, 0xFFFF);
    EXPECT_EQ(r.lexiconState, 0x0300);
  }
}

TEST_F(Lexicon, HyphenAtLineEndIsTriedAsSoftHyphen) {
  auto rs = Line("exam-|ple");
  // One word across the line end: the line-end hyphen is a soft hyphen.
  rs[4].flags = kCharLineEnd;
  tvk::LexiconPass(tvkhost::LexiconHandle(), rs);
  EXPECT_EQ(Found(rs), std::vector<bool>(8, true));
  // The last letter, on the second line, carries the result of the joined word "example".
  EXPECT_EQ(rs[7].lexiconResult, 9);
}

TEST_F(Lexicon, HyphenatedWordsAreCheckedWholeThenByParts) {
  auto rs = Line("co-op well-known");
  tvk::LexiconPass(tvkhost::LexiconHandle(), rs);
  // "co-op" is found whole, although neither half is in the lexicon. "well-known" is not, so its
  // parts decide: "well" at 5 to 8 is found, while the hyphen at 9 and "known" at 10 to 14 stay
  // unfound.
  EXPECT_EQ(Found(rs), (std::vector<bool>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rs[5].lexiconResult, 2);
}

TEST_F(Lexicon, OverlongWordsAreNotLookedUp) {
  auto rs = Line(std::string(130, 'a') + " hello");
  // Counted as a difference, so only lookups made by this pass matter. Index 130 below is the 'h'
  // of "hello", right after the 130 letters.
  const int before = tvkhost::Log().lexiconFind;
  tvk::LexiconPass(tvkhost::LexiconHandle(), rs);
  EXPECT_EQ(tvkhost::Log().lexiconFind - before, 1);  // only "hello"
  EXPECT_TRUE(rs[0].confidence & 0x80);
  EXPECT_FALSE(rs[130].confidence & 0x80);
  // 64..127 units: looked up as parts only, never found whole.
  auto mid = Line(std::string(70, 'b'));
  tvk::LexiconPass(tvkhost::LexiconHandle(), mid);
  EXPECT_TRUE(mid[0].confidence & 0x80);
}

}  // namespace
