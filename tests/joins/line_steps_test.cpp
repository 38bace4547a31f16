// The half-turn test, the line pass and the noise test on rendered lines:
// an upright page votes upright and a turned one upside down, with every
// word as it was after the turn; the row window follows each page; quotes
// take the language's forms, hyphens at line ends become soft hyphens
// unless both words are confirmed, rules under or between words mark
// underlines or become underscore words, and specks are made literal while
// list bullets stay.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "core/regions.h"
#include "core/state_vars.h"
#include "doc/doc_services.h"
#include "joins/rendered_lines.h"
#include "lang/lang_services.h"
#include "pageprep/pageprep_services.h"
#include "recog/chunks.h"
#include "recog/line_post.h"
#include "recog/ref_estimates.h"
#include "recog/upside_down.h"
#include "recog/word_noise.h"
#include "recog/word_underlines.h"
#include "recog/words.h"
#include "records/fragments.h"
#include "records/guesses.h"

namespace tvk {
namespace {

using Texts = std::vector<std::string>;
constexpr uint32_t kClassLettersDigits = 0x3800;
constexpr const char* kPangram = "The quick brown fox jumps over the lazy dog";

void VerdictClear() { StateVarSet(kStateUpsideDownVote, 0); }

TEST(HalfTurn, TheVoteFollowsTheOrientationAndEveryWordIsRestored) {
  struct TurnCase {
    const char* name;
    bool turned;
    int verdict;
  };
  const std::vector<TurnCase> cases = {{"upright", false, 2}, {"upside down", true, -2}};
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenderedPage page{{kPangram, kPangram}};
    page.turned = c.turned;
    WithRenderedLines(page, [&](std::vector<TextLine*>& lines) {
      VerdictClear();
      UpDownReset();
      std::vector<std::string> before;
      for (const TextLine* l : lines)
        for (const WordChunk* w = l->firstWord; w; w = w->next) before.push_back(WordSnapshot(w));
      for (TextLine* l : lines) {
        WordChunk* w = l->firstWord;
        UpDownTest(&w, 1);
        EXPECT_EQ(w, l->firstWord);
      }
      EXPECT_EQ(StateVarGet(kStateUpsideDownVote), c.verdict);
      size_t i = 0;
      for (const TextLine* l : lines)
        for (const WordChunk* w = l->firstWord; w; w = w->next, ++i) {
          std::string now = WordSnapshot(w);
          // Only the step's own mark is new.
          ASSERT_LT(i, before.size());
          EXPECT_TRUE(w == l->firstWord || now == before[i]);
        }
      VerdictClear();
    });
  }
}

TEST(HalfTurn, MarksOutsideTheRowsAndTheForcedVerdict) {
  WithRenderedLines({{kPangram}}, [](std::vector<TextLine*>& lines) {
    VerdictClear();
    UpDownReset();
    WordChunk* w = lines[0]->firstWord;
    // A word of a zone outside the page's rows sets the mark, tests nothing.
    w->wordFlags |= kWordOutsideRows;
    UpDownTest(&w, 1);
    EXPECT_NE(w->pipelineFlags & 0x40, 0u);
    EXPECT_EQ(lines[0]->flags & 1, 0);
    EXPECT_EQ(UpDownStateGet().vote, 0);
    // In the last pass the sign of the vote decides at once, 0 upright.
    w->wordFlags &= ~kWordOutsideRows;
    UpDownTest(&w, 2);
    EXPECT_EQ(StateVarGet(kStateUpsideDownVote), 2);
    VerdictClear();
  });
}

// The row window is taken for every page, so a later page of another
// height is voted with its own margins.
TEST(HalfTurn, TheRowWindowFollowsEachPage) {
  struct WindowCase {
    int height, dpi;
    int16_t top, bottom;
  };
  const std::vector<WindowCase> cases = {
      {3300, 300, 150, 3150},  // letter page: half an inch off either end
      {1800, 300, 150, 1650},  // a shorter page later in the same run of the engine
      {500, 300, 0, 500},      // under two inches: the whole page
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.height);
    DocPageVars page{};
    page.height = c.height;
    page.yResolution = page.xResolution = c.dpi;
    DocPageVarsSet(page);
    UpDownReset();
    EXPECT_EQ(UpDownStateGet().windowTop, c.top);
    EXPECT_EQ(UpDownStateGet().windowBottom, c.bottom);
  }
  // Image set-up keeps the window of the page.
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStImageSetup));
  DocPageVars other{};
  other.height = 900;
  other.yResolution = 300;
  DocPageVarsSet(other);
  UpDownReset();
  EXPECT_EQ(UpDownStateGet().windowBottom, 500);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStImageSetup));
}

// Quotes take the language's opening and closing forms (English: 145 146
// 147 148) by their place before or after the word's letters. After the
// reference-line step a raised mark never reads as a comma (its place rules
// that out); the classifiers' best reading of it varies with the templates,
// so the marks' chunks are then given the straight readings the page shows.
TEST(LinePass, QuotesTakeTheLanguagesForms) {
  struct QuoteCase {
    const char* line;
    std::vector<const char*> marks;  // the straight marks, left to right
    std::string expected;
  };
  const std::vector<QuoteCase> cases = {
      // Each straight double mark is two ticks: the two single marks merge.
      {"\"Yes\" he said", {"'", "'", "'", "'"}, "\x93Yes\x94"},
      {"he said 'no' then", {"'", "'"}, "\x91no\x92"},
      {"we don't know", {"'"}, "don\x92t"},
      // A stroke of a double mark misread as another mark beside its twin
      // read as a quote (superscript one, ordinal, asterisk, middle dot)
      // still makes one double quote with it.
      {"\"Yes\" he said", {"'", "\xB9", "\xAA", "'"}, "\x93Yes\x94"},
      {"\"Yes\" he said", {"*", "'", "'", "\xB7"}, "\x93Yes\x94"},
      // A mark whose box differs from the quote's is left as it is.
      {"the dogs'. Then", {"'", "."}, "dogs\x92."},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.line);
    WithRenderedLines({{c.line}}, [&](std::vector<TextLine*>& lines) {
      LineRefLines(lines[0]);
      const auto isMark = [](const Schunk* k) {
        return k->firstGuess && k->firstGuess->text[0] &&
               !CharClassTest(static_cast<unsigned char>(k->firstGuess->text[0]), kClassLettersDigits);
      };
      WordChunk* w = nullptr;
      for (WordChunk* x = lines[0]->firstWord; x && !w; x = x->next)
        for (const Schunk* k = x->chunks; k && !w; k = k->next)
          if (isMark(k)) w = x;
      ASSERT_NE(w, nullptr) << ::testing::PrintToString(LineTexts(lines[0]));
      EXPECT_EQ(WordText(w).find(','), std::string::npos) << WordText(w);
      size_t mark = 0;
      for (Schunk* k = w->chunks; k; k = k->next)
        if (isMark(k) && mark < c.marks.size()) GuessSetText(k->firstGuess, c.marks[mark++]);
      ASSERT_EQ(mark, c.marks.size()) << WordText(w);
      QuoteNormalise(w, lines[0]->spacing.width);
      std::string text = WordText(w);
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::string expected = c.expected;
      for (char& ch : expected) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(text, expected);
    });
  }
}

TEST(LinePass, TwoSingleQuotesInOneReadingBecomeADoubleQuote) {
  WithRenderedLines({{"he said Yes"}}, [](std::vector<TextLine*>& lines) {
    WordChunk* w = FindWord(lines[0], "Yes");
    ASSERT_NE(w, nullptr);
    GuessSetText(w->chunks->firstGuess, "''Y");
    QuoteNormalise(w, lines[0]->spacing.width);
    EXPECT_EQ(WordText(w), "\x93Yes");
  });
}

// English has no guillemets; a language that has them is stood in for by
// marking them present in the active set while the test runs.
struct GuillemetsPresent {
  uint8_t* table = const_cast<uint8_t*>(CharPresenceTable());
  uint8_t was[2] = {table[0xAB], table[0xBB]};
  GuillemetsPresent() { table[0xAB] = table[0xBB] = 1; }
  ~GuillemetsPresent() { table[0xAB] = was[0], table[0xBB] = was[1]; }
};

// The chunks of the line's third word (the one in guillemets) and the word.
std::vector<Schunk*> ThirdWordChunks(const TextLine* line, WordChunk** word) {
  WordChunk* w = line->firstWord;
  for (int i = 0; i < 2 && w; ++i) w = w->next;
  *word = w;
  std::vector<Schunk*> chunks;
  for (Schunk* k = w ? w->chunks : nullptr; k; k = k->next) chunks.push_back(k);
  return chunks;
}

// Double marks at x-height (where guillemets sit) become guillemets; raised
// ones stay double quotes. Each guillemet's two chevrons are given the
// readings of two single marks, which merge.
TEST(LinePass, LowDoubleQuotesBecomeGuillemets) {
  WithRenderedLines({{"he said \u00ABjaja\u00BB then \"Yes\""}}, [](std::vector<TextLine*>& lines) {
    const GuillemetsPresent present;
    WordChunk* w = nullptr;
    const std::vector<Schunk*> chunks = ThirdWordChunks(lines[0], &w);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(chunks.size(), 6u) << WordText(w);
    for (Schunk* k : {chunks[0], chunks[1], chunks[chunks.size() - 2], chunks.back()})
      ASSERT_NE(k->firstGuess, nullptr) << "a chevron without readings: " << WordText(w);
    WordChunk* quoted = w->next ? w->next->next : nullptr;
    ASSERT_NE(quoted, nullptr);
    Schunk* end = quoted->chunks;
    ASSERT_NE(end, nullptr);
    while (end->next) end = end->next;
    ASSERT_TRUE(quoted->chunks->firstGuess && end->firstGuess)
        << "a quote without readings: " << WordText(quoted);
    // The line's estimate: the cap line at the word's top, the baseline at
    // the first "a"'s bottom and the x-height line 4 rows above the
    // chevrons (its band reaches 2 rows below the line).
    const Box a = chunks[3]->box;
    EstEntry base{}, xline{}, cap{};
    base.y = a.bottom, xline.y = static_cast<int16_t>(chunks[0]->box.top - 4), cap.y = w->box.top;
    base.count = xline.count = cap.count = 2;
    Estimate estimate{};
    estimate.lists[kEstBaseline] = &base;
    estimate.lists[kEstXHeight] = &xline;
    estimate.lists[kEstCap] = &cap;
    void* const kept = lines[0]->estimate;
    lines[0]->estimate = &estimate;
    for (Schunk* k : {chunks[0], chunks[1], chunks[chunks.size() - 2], chunks.back()})
      GuessSetText(k->firstGuess, "'");
    QuoteNormalise(w, lines[0]->spacing.width);
    const std::string text = WordText(w);
    EXPECT_EQ(text.front(), '\xAB') << text;
    EXPECT_EQ(text.back(), '\xBB') << text;
    EXPECT_EQ(text.size(), chunks.size() - 2) << text;
    GuessSetText(quoted->chunks->firstGuess, "\"");
    GuessSetText(end->firstGuess, "\"");
    QuoteNormalise(quoted, lines[0]->spacing.width);
    const std::string raised = WordText(quoted);
    EXPECT_EQ(raised.front(), '\x93') << raised;
    EXPECT_EQ(raised.back(), '\x94') << raised;
    lines[0]->estimate = kept;
  });
}

// The two chevrons of a guillemet read as single guillemets or as "<" and
// ">" merge into the guillemet.
TEST(LinePass, ChevronPairsBecomeGuillemets) {
  WithRenderedLines({{"he said \u00ABjaja\u00BB then"}}, [](std::vector<TextLine*>& lines) {
    const GuillemetsPresent present;
    WordChunk* w = nullptr;
    const std::vector<Schunk*> chunks = ThirdWordChunks(lines[0], &w);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(chunks.size(), 6u) << WordText(w);
    const std::vector<std::pair<Schunk*, const char*>> chevrons = {
        {chunks[0], "\x8B"}, {chunks[1], "<"}, {chunks[chunks.size() - 2], "\x9B"}, {chunks.back(), "\x9B"}};
    for (const auto& [k, mark] : chevrons) {
      ASSERT_NE(k->firstGuess, nullptr) << "a chevron without readings: " << WordText(w);
      GuessSetText(k->firstGuess, mark);
    }
    QuoteNormalise(w, lines[0]->spacing.width);
    const std::string text = WordText(w);
    EXPECT_EQ(text.front(), '\xAB') << text;
    EXPECT_EQ(text.back(), '\xBB') << text;
    EXPECT_EQ(text.size(), chunks.size() - 2) << text;
  });
}

// A raised ring, a slash and a ring on the baseline are one percent sign;
// hyphens become a long dash when they touch or one is a dash wide.
TEST(LinePass, PercentAndDashes) {
  struct MarkCase {
    const char* name;
    const char* line;
    const char* word;
    std::function<void(WordChunk*)> prepare;
    int width;  // the long-dash width (0: the line's character width)
    std::string expected;
  };
  const auto touching = [](WordChunk* w) {
    Schunk* first = w->chunks->next;
    first->next->box.left = static_cast<int16_t>(first->box.right + 1);
  };
  // Set tight, as a percent sign's pieces are: each ring reaches over the
  // slash by a few columns.
  const auto tight = [](WordChunk* w) {
    Schunk* ring = w->chunks;
    Schunk* slash = ring->next;
    Schunk* last = slash->next;
    ring->box.left = static_cast<int16_t>(ring->box.left + (slash->box.left + 2 - ring->box.right));
    ring->box.right = static_cast<int16_t>(slash->box.left + 2);
    last->box.left = static_cast<int16_t>(slash->box.right - 2);
  };
  const std::vector<MarkCase> cases = {
      {"a raised degree, a slash and a ring set tight", "50 \xC2\xB0/o off", "\xB0/o", tight, 0, "%"},
      {"the same marks apart stay", "50 \xC2\xB0/o off", "\xB0/o", nullptr, 0, "\xB0/o"},
      // The position checks read a small raised ring as the ordinal's ring
      // and the low one as a period.
      {"a raised ordinal ring, a slash and a ring read as a period", "50 \xC2\xB0/o off", "\xB0/o",
       [&tight](WordChunk* w) {
         tight(w);
         GuessSetText(w->chunks->firstGuess, "\xBA");
         GuessSetText(w->chunks->next->next->firstGuess, ".");
       },
       0, "%"},
      {"two hyphens apart stay", "a--b and", "a--b", nullptr, 0, "a--b"},
      {"touching hyphens become a long dash", "a--b and", "a--b", touching, 0,
       "a\x97"
       "b"},
      {"a hyphen as wide as a letter reads a long dash", "a-b and", "a-b", nullptr, 1,
       "a\x97"
       "b"},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithRenderedLines({{c.line}}, [&](std::vector<TextLine*>& lines) {
      WordChunk* w = FindWord(lines[0], c.word);
      ASSERT_NE(w, nullptr) << ::testing::PrintToString(LineTexts(lines[0]));
      if (c.prepare) c.prepare(w);
      const int members = [w] {
        int n = 0;
        for (const Schunk* k = w->chunks; k; k = k->next) n += k->memberCount;
        return n;
      }();
      PercentMerge(w, lines[0]);
      DashNormalise(w, c.width ? c.width : lines[0]->spacing.width);
      EXPECT_EQ(WordText(w), c.expected);
      int after = 0;
      for (const Schunk* k = w->chunks; k; k = k->next) after += k->memberCount;
      EXPECT_EQ(after, members) << "no member fragment is lost";
    });
  }
}

// A hyphen ending a line becomes the soft hyphen unless the lexicon
// confirmed the word and the next line's first word too.
TEST(LinePass, LineEndHyphen) {
  struct HyphenCase {
    const char* name;
    bool lastConfirmed, nextConfirmed;
    int code;
  };
  const std::vector<HyphenCase> cases = {
      {"both confirmed", true, true, '-'},
      {"the next word unconfirmed", true, false, 173},
      {"the last word unconfirmed", false, true, 173},
  };
  for (const HyphenCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithRenderedLines({{"a well-", "known fact"}}, [&](std::vector<TextLine*>& lines) {
      WordChunk* last = lines[0]->lastWord;
      if (c.lastConfirmed) last->pipelineFlags |= 0x80;
      if (c.nextConfirmed) lines[1]->firstWord->pipelineFlags |= 0x80;
      LineEndSoftHyphen(lines[0]);
      const std::string text = WordText(last);
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(static_cast<unsigned char>(text.back()), c.code) << text;
    });
  }
}

// A rule segment drawn from a rectangle of ink: its box's middle row.
RuleSegment* Rule(int left, int right, int row, int thickness = 3) {
  Fragment* f = FragmentAlloc();
  *f = Fragment{};
  f->box = Box{static_cast<int16_t>(row - thickness / 2), static_cast<int16_t>(row + thickness / 2),
               static_cast<int16_t>(left), static_cast<int16_t>(right)};
  RuleSegmentAdd(f, 0);
  FragmentFree(f);
  RuleSegment* r = RuleSegmentFirstH();
  while (r->next) r = r->next;
  return r;
}

TEST(Underlines, RulesUnderAndBetweenWords) {
  struct RuleCase {
    const char* name;
    // The rule's columns and row from the first two words' boxes.
    std::function<RuleSegment*(const WordChunk* a, const WordChunk* b)> rule;
    Texts words;
    std::vector<bool> underlined;
  };
  const std::vector<RuleCase> cases = {
      {"a word-length underline marks only its word",
       [](const WordChunk* a, const WordChunk*) {
         return Rule(a->box.left, a->box.right, a->box.bottom + 4);
       },
       {"Name", "Date"},
       {true, false}},
      {"a rule from a blank up to the value joins label, blank and value",
       [](const WordChunk* a, const WordChunk* b) {
         return Rule(a->box.right + 14, b->box.left - 2, a->box.bottom);
       },
       {"Name__Date"},
       {false}},
      {"a rule across the whole page under little text is no underline",
       [](const WordChunk* a, const WordChunk*) { return Rule(10, 2540, a->box.bottom + 4); },
       {"Name", "Date"},
       {false, false}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithRenderedLines({{"Name   Date"}}, [&](std::vector<TextLine*>& lines) {
      UnderlinePageRange(2550);
      TextLine* line = lines[0];
      ASSERT_EQ(LineTexts(line), (Texts{"Name", "Date"}));
      c.rule(line->firstWord, line->firstWord->next);
      for (WordChunk* w = line->firstWord; w; w = w->next) WordUnderline(w);
      LineRules(line);
      Texts texts = LineTexts(line);
      // Underscores: one or more, counted as one run.
      for (std::string& t : texts) {
        const size_t first = t.find('_');
        if (first != std::string::npos) t.replace(first, t.find_last_of('_') - first + 1, "__");
      }
      EXPECT_EQ(texts, c.words);
      std::vector<bool> marked;
      for (const WordChunk* w = line->firstWord; w; w = w->next)
        marked.push_back((w->wordFlags & kWordUnderlined) != 0);
      EXPECT_EQ(marked, c.underlined);
      RuleSegmentsFree();
    });
  }
}

// A rule of another part of the page, level with a line but outside the
// box of the line's zone (a drawing's edge beside a text column), makes no
// underscores; the same rule is a fill-in after the words when the zone
// reaches over it.
TEST(Underlines, ARuleOutsideTheZoneBoxIsNoFillIn) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "the zone reaches over the rule" : "the rule lies beside the zone");
    WithRenderedLines({{"Name   Date"}}, [&](std::vector<TextLine*>& lines) {
      UnderlinePageRange(2550);
      TextLine* line = lines[0];
      const WordChunk* last = line->lastWord;
      const int16_t right = static_cast<int16_t>(wide ? last->box.right + 900 : last->box.right + 40);
      PointI16 corners[2] = {{0, 0}, {right, 3000}};  // one rectangle
      const PointList outline{2, RectI16{0, 0, right, 3000}, corners};
      constexpr int zone = 77;
      ASSERT_GT(RegionPropsSet(zone, 0, nullptr, &outline), 0);
      for (WordChunk* w = line->firstWord; w; w = w->next) w->zoneId = static_cast<uint16_t>(zone);
      Rule(last->box.right + 200, last->box.right + 800, last->box.bottom);
      for (WordChunk* w = line->firstWord; w; w = w->next) WordUnderline(w);
      LineRules(line);
      const Texts texts = LineTexts(line);
      const bool underscores = texts.back().find('_') != std::string::npos;
      EXPECT_EQ(underscores, wide);
      RuleSegmentsFree();
      RegionDeleteTree(zone);
    });
  }
}

// A speck word is made literal; a bullet opening each line of a list stays
// with its reading promoted.
TEST(NoiseWords, SpecksAreLiteralAndBulletsStay) {
  WithRenderedLines({{"\xE2\x80\xA2 First item", "\xE2\x80\xA2 Second item", "\xE2\x80\xA2 Third item"}},
                    [](std::vector<TextLine*>& lines) {
                      WordChunk* bullet = lines[1]->firstWord;
                      ASSERT_EQ(WordText(bullet), "\x95");
                      EXPECT_EQ(WordNoiseTest(bullet, 2), 0);
                      EXPECT_EQ(bullet->chunks->firstGuess->confidence, 1000);
                      EXPECT_EQ(bullet->pipelineFlags & 0x1080, 0x1080u);
                      WordChunk* item = lines[1]->lastWord;
                      EXPECT_EQ(WordNoiseTest(item, 2), 0);
                      EXPECT_NE(item->wordFlags & kWordLargeFragment, 0);
                      // The same bullet as a lone speck of status 128.
                      bullet->wordFlags = static_cast<uint16_t>((bullet->wordFlags & ~kWordNearLarge) | 0x80);
                      ASSERT_EQ(WordNoiseTest(bullet, 2), 1);
                      WordMakeLiteral(bullet);
                      EXPECT_EQ(bullet->chunks->firstGuess->text[0], 1);
                      EXPECT_EQ(bullet->chunks->firstGuess->confidence, 1000);
                      EXPECT_EQ(bullet->pipelineFlags & 0x109F, 0x109Fu);
                    });
}

}  // namespace
}  // namespace tvk
