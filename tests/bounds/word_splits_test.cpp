// Splitting words at word spaces left inside them: the gap table's overhang
// widening, the threshold, and the split cases (kept whole, a forced try
// without its bonus, a strong gap, a hyphen next to a later point), with
// the word restored exactly whenever the split is refused.
#include <string>
#include <vector>

#include "recog/chunks.h"
#include "recog/word_splits.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

constexpr int kTop = 100, kBottom = 129, kBaseline = 129;

// One letter: its reading and its columns.
struct Letter {
  const char* text;
  int left, right;
};

class WordSplits : public WordsTest {
 protected:
  // A word of one rectangle per letter on a line of its own (or after and
  // before the given neighbour words).
  WordChunk* MakeWord(const std::vector<Letter>& letters) {
    std::vector<Fragment*> frags;
    Schunk* first = nullptr;
    Schunk* last = nullptr;
    for (const Letter& l : letters) {
      Fragment* f = FragmentRect(kTop, l.left, kBottom, l.right);
      frags.push_back(f);
    }
    WordChunk* w = WordNewForFragments(ChainOf(frags));
    for (size_t i = 0; i < letters.size(); ++i) {
      Schunk* c = SchunkFromFragment(frags[i]);
      GuessAdd(c, letters[i].text, nullptr, 900, 0, 1);
      if (last) last->next = c;
      else first = c;
      last = c;
    }
    w->chunks = first;
    w->baseline = kBaseline;
    w->box = Box{kTop, kBottom, static_cast<int16_t>(letters.front().left),
                 static_cast<int16_t>(letters.back().right)};
    return w;
  }
  TextLine* LineOf(const std::vector<WordChunk*>& words) {
    TextLine* line = LineNewForWord(words.front());
    for (size_t i = 1; i < words.size(); ++i) {
      words[i - 1]->next = words[i];
      words[i]->previous = words[i - 1];
      words[i]->line = line;
    }
    line->lastWord = words.back();
    line->spacing.gap = 3;
    line->spacing.space = 8;
    line->spacing.spaceLow = 10;
    line->spacing.width = 20;
    return line;
  }
  static std::vector<std::string> Texts(const TextLine* line) {
    std::vector<std::string> out;
    for (const WordChunk* w = line->firstWord; w; w = w->next) {
      std::string s;
      for (const Schunk* c = w->chunks; c; c = c->next) s += c->firstGuess->text;
      out.push_back(s);
    }
    return out;
  }
  int Split(WordChunk* w) {
    GapTable table;
    GapTableFill(w, &table);
    int best = -1;
    return WordSplit(w, table, 0, &best);
  }
};

// Ten letters a..j, 20 columns wide with 3-column gaps, one gap widened.
std::vector<Letter> TenLetters(int wideAfter, int wide, int x = 0) {
  std::vector<Letter> out;
  static const char* kTexts[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  for (int i = 0; i < 10; ++i) {
    out.push_back({kTexts[i], x, x + 19});
    x += 20 + (i == wideAfter ? wide : 3);
  }
  return out;
}

TEST_F(WordSplits, AnOverhangingLetterWidensItsGapOnBothSides) {
  Fake().chars['f'].shape = 0x100;
  Fake().Refresh();
  WordChunk* w = MakeWord({{"o", 0, 19}, {"f", 22, 35}, {"a", 40, 57}});
  TextLine* line = LineOf({w});
  GapTable t;
  GapTableFill(w, &t);
  ASSERT_EQ(t.count, 4);
  EXPECT_EQ(t.entries[0].gap, kGapNoPrevious);
  EXPECT_EQ(t.entries[1].gap, 2);  // o|f: no overhang
  // Height 30: d = ((29 + 9) / 8 + 1) / 2 = 2 on each side.
  EXPECT_EQ(t.entries[2].gap, 40 + 2 - (35 - 2) - 1);
  EXPECT_EQ(t.entries[1].right, 35 - 2);
  EXPECT_EQ(t.entries[3].gap, kGapNoNext);
  LineFree(line);
}

// An overhanging letter whose top stands at the x-height ("y") shows its
// gap truly: a letter gap up to the line's typical gap (3) after it stays,
// a wider one is widened as after an "f".
TEST_F(WordSplits, AnXHeightOverhangWidensOnlyAGapWiderThanTheTypical) {
  Fake().chars['y'].shape = 0x100;
  Fake().chars['y'].position = 4 | 64;
  Fake().Refresh();
  WordChunk* w = MakeWord({{"y", 0, 19}, {"a", 23, 40}, {"y", 44, 63}, {"a", 68, 85}});
  TextLine* line = LineOf({w});
  GapTable t;
  GapTableFill(w, &t);
  EXPECT_EQ(t.entries[1].gap, 3);  // y|a at the typical gap
  EXPECT_EQ(t.entries[2].gap, 3);  // a|y: no overhang
  // Height 30: d = 2 on each side of the 4-column gap.
  EXPECT_EQ(t.entries[3].gap, 4 + 2 + 2);
  LineFree(line);
}

TEST_F(WordSplits, ThresholdOfALoneWordFollowsItsOwnGaps) {
  WordChunk* w = MakeWord(TenLetters(4, 9));
  TextLine* line = LineOf({w});
  // Line space low 10 against the average gap (8 x 3 + 9) / 9 = 3: 3 + 3/4.
  EXPECT_EQ(SplitThreshold(w), 3);
  WordChunk* other = MakeWord({{"x", 300, 319}});
  line->lastWord->next = other;
  other->previous = line->lastWord;
  other->line = line;
  line->lastWord = other;
  EXPECT_EQ(SplitThreshold(w), 10);  // with a neighbour: the line's space low
  LineFree(line);
}

struct SplitCase {
  const char* name;
  std::vector<Letter> letters;
  bool overhangF;
  int result;
  std::vector<std::string> words;
};

TEST_F(WordSplits, SplitCases) {
  const std::vector<SplitCase> cases = {
      // "of a" without a lexicon: the gap under the f is a word space, but
      // the short "of" is no known word, so the forced try has no bonus and
      // the lone "a" (a word of its own by its class) is not enough.
      {"of a", {{"o", 0, 19}, {"f", 22, 35}, {"a", 40, 57}}, true, 0, {"ofa"}},
      // Without the overhang the 4-column gap is no word space in 3 letters.
      {"ofa", {{"o", 0, 19}, {"f", 22, 35}, {"a", 40, 57}}, false, 0, {"ofa"}},
      // A lone word with a gap three times its neighbours: no piece is a
      // known word, so the word stays whole.
      {"abcde fghij", TenLetters(4, 9), false, 0, {"abcdefghij"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fake().chars['f'].shape = c.overhangF ? 0x100 : 0;
    Fake().chars['a'].classes |= 0x20;
    Fake().Refresh();
    WordChunk* w = MakeWord(c.letters);
    TextLine* line = LineOf({w});
    const Box box = w->box;
    std::vector<const Schunk*> chain;
    for (const Schunk* k = w->chunks; k; k = k->next) chain.push_back(k);
    EXPECT_EQ(Split(w), c.result);
    EXPECT_EQ(Texts(line), c.words);
    if (c.result == 0) {
      std::vector<const Schunk*> after;
      for (const Schunk* k = w->chunks; k; k = k->next) after.push_back(k);
      EXPECT_EQ(after, chain);
      EXPECT_EQ(w->box.left, box.left);
      EXPECT_EQ(w->box.right, box.right);
      EXPECT_EQ(WordFragmentCount(w), static_cast<int>(c.letters.size()));
      EXPECT_FALSE(w->wordFlags & kWordSplit);
    } else {
      for (const WordChunk* p = line->firstWord; p; p = p->next) {
        EXPECT_TRUE(p->wordFlags & kWordSplit);
        EXPECT_EQ(WordFragmentCount(p), WordChunkCount(p));
        EXPECT_EQ(p->box.left, p->chunks->box.left);
        EXPECT_EQ(p->line, line);
      }
      EXPECT_EQ(line->lastWord->next, nullptr);
      EXPECT_EQ(line->lastWord->previous->next, line->lastWord);
    }
    LineFree(line);
  }
}

// Between two neighbours 12 columns away, an inner gap of 14 is at least
// both word gaps: the split is strong and stays without the lexicon; a
// hyphen next to a later point refuses the whole split.
TEST_F(WordSplits, StrongGapSplitsAndAHyphenAtALaterPointRefuses) {
  Fake().chars['-'].classes |= 8;
  Fake().Refresh();
  for (const bool hyphen : {false, true}) {
    SCOPED_TRACE(hyphen ? "hyphen" : "plain");
    std::vector<Letter> letters = TenLetters(4, 14, 40);
    if (hyphen) {
      // A second wide gap after a hyphen at the seventh letter.
      letters = {{"a", 40, 59},   {"b", 63, 82},   {"c", 86, 105},  {"d", 109, 128}, {"e", 132, 151},
                 {"f", 166, 185}, {"-", 189, 208}, {"h", 223, 242}, {"i", 246, 265}, {"j", 269, 288}};
    }
    const int right = letters.back().right;
    WordChunk* before = MakeWord({{"x", 0, 27}});
    WordChunk* w = MakeWord(letters);
    WordChunk* after = MakeWord({{"y", right + 13, right + 40}});
    TextLine* line = LineOf({before, w, after});
    const int result = Split(w);
    if (hyphen) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Texts(line), (std::vector<std::string>{"x", "abcdef-hij", "y"}));
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(Texts(line), (std::vector<std::string>{"x", "abcde", "fghij", "y"}));
      EXPECT_EQ(after->previous->next, after);
    }
    LineFree(line);
  }
}

}  // namespace
}  // namespace tvk
