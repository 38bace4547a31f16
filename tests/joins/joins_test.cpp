// Word boundaries on rendered lines: the split step takes words that were
// run together apart at their word spaces, the join walks put pieces of one
// word back together across letter spaces and leave word spaces alone, a
// lone closing bracket attaches to its word, rows of marks become leader
// words, and a hyphenated line end joins its other half only when the
// lexicon knows the whole, with every reading restored when it does not.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/regions.h"
#include "joins/rendered_lines.h"
#include "lang/lang_services.h"
#include "lang/template_classify.h"
#include "recog/chunks.h"
#include "recog/font_identify.h"
#include "recog/line_assembly.h"
#include "recog/ref_estimates.h"
#include "recog/text_lines.h"
#include "recog/word_finish.h"
#include "recog/word_join.h"
#include "recog/word_join_fixes.h"
#include "recog/word_join_walk.h"
#include "recog/word_noise.h"
#include "recog/word_splits.h"
#include "recog/word_steps.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

using Texts = std::vector<std::string>;

bool Names(const Schunk* c, const Fragment* f) {
  for (const Comb* m = c->firstComb; m; m = m->next)
    if (m->fragment == f) return true;
  return false;
}

// Cuts the word after the chunks that read `head`: the rest becomes the
// next word of the line with the fragments its chunks name (what a wrong
// cut of line building leaves).
WordChunk* CutAfter(WordChunk* w, const std::string& head) {
  Schunk* last = w->chunks;
  std::string read = last->firstGuess->text;
  while (read.size() < head.size() && last->next) {
    last = last->next;
    read += last->firstGuess->text;
  }
  EXPECT_EQ(read, head);
  WordChunk* rest = WordNew();
  rest->line = w->line;
  rest->zoneId = w->zoneId;
  rest->pipelineFlags = w->pipelineFlags;
  rest->chunks = last->next;
  last->next = nullptr;
  Fragment** keep = &w->fragments;
  Fragment** moved = &rest->fragments;
  for (Fragment* f = w->fragments; f;) {
    Fragment* next = f->next;
    f->next = nullptr;
    bool theirs = false;
    for (const Schunk* c = rest->chunks; c && !theirs; c = c->next) theirs = Names(c, f);
    Fragment**& to = theirs ? moved : keep;
    *to = f;
    to = &f->next;
    f = next;
  }
  const auto boxOf = [](WordChunk* x) {
    x->box = x->chunks->box;
    for (const Schunk* c = x->chunks; c; c = c->next) {
      x->box.left = std::min(x->box.left, c->box.left);
      x->box.right = std::max(x->box.right, c->box.right);
      x->box.top = std::min(x->box.top, c->box.top);
      x->box.bottom = std::max(x->box.bottom, c->box.bottom);
    }
  };
  boxOf(w);
  boxOf(rest);
  rest->next = w->next;
  rest->previous = w;
  if (w->next) w->next->previous = rest;
  else w->line->lastWord = rest;
  w->next = rest;
  return rest;
}

// Joins every word of the line into its first (the line as one word).
void JoinAll(TextLine* line) {
  WordChunk* first = line->firstWord;
  while (first->next) WordJoinWithNeighbour(first, first->next);
}

void JoinForward(WordChunk* w, int mode) {
  if (!w) {
    ADD_FAILURE() << "the line does not hold the word to join";
    return;
  }
  JoinLimits limits;
  WordJoinLimits(w, &limits);
  WordJoinForward(w, &limits, mode);
}

void JoinBackward(WordChunk* w, int mode) {
  if (!w) {
    ADD_FAILURE() << "the line does not hold the word to join";
    return;
  }
  JoinLimits limits;
  WordJoinLimits(w, &limits);
  WordJoinBackward(w, &limits, mode);
}

int Split(WordChunk* w, int mode) {
  static GapTable table;
  GapTableFill(w, &table);
  int best = -1;
  return WordSplit(w, table, mode, &best);
}

// The line's words in lower case: the lexicon may prefer another case of a
// joined word.
Texts FoldedTexts(const TextLine* line) {
  Texts folded = LineTexts(line);
  for (std::string& t : folded)
    for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return folded;
}

// Makes the words' zone one whose contents are read, with child regions
// of these boxes (a table's cells, a merged zone's parts) on its chain.
void AddSubRegions(const WordChunk* w, const std::vector<Box>& boxes) {
  const int zone = w->zoneId;
  ASSERT_EQ(RegionPropSet(zone, kRpType, 17), zone);
  int previous = zone;
  for (const Box& b : boxes) {
    PointI16 points[2] = {{b.left, b.top}, {b.right, b.bottom}};
    PointList outline{2, RectI16{b.left, b.top, b.right, b.bottom}, points};
    const PropRecord kind{kRpKind, kRegionKindUserZone, 0, nullptr};
    const int child = RegionPropsSet(kRegionNew, 1, &kind, &outline);
    ASSERT_GT(child, 0);
    ASSERT_EQ(RegionPropSet(previous, kRpChild, child), previous);
    previous = child;
  }
}

// A box from the left of a to the right of b, with the line's rows.
Box Across(const WordChunk* a, const WordChunk* b) {
  return Box{static_cast<int16_t>(a->box.top - 20), static_cast<int16_t>(a->box.bottom + 20), a->box.left,
             b->box.right};
}

// A word in one cell of a read zone keeps to its cell: the join walk stops
// at the cell's edge, and a lone mark in a cell is not noise.
TEST(WordBoundaries, SubRegionsOfAZoneKeepTheirWordsApart) {
  WithRenderedLines({{"understanding of it"}}, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    LineRefLines(line);
    WordChunk* under = line->firstWord;
    WordChunk* standing = CutAfter(under, "under");
    const int16_t cut = static_cast<int16_t>((under->box.right + standing->box.left) / 2);
    Box left = Across(under, under), right = Across(standing, line->lastWord);
    left.right = cut;
    right.left = static_cast<int16_t>(cut + 1);
    AddSubRegions(under, {left, right});
    JoinForward(under, 1);
    EXPECT_EQ(FoldedTexts(line), (Texts{"under", "standing", "of", "it"}));
    JoinBackward(standing, 1);
    EXPECT_EQ(FoldedTexts(line), (Texts{"under", "standing", "of", "it"}));
  });
  WithRenderedLines({{"one x it"}}, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    WordChunk* of = line->firstWord->next;
    ASSERT_EQ(WordSnapshot(of).empty(), false);
    // A lone speck of one chunk is noise, unless it has a cell of its own.
    ASSERT_EQ(of->chunks->next, nullptr);
    of->wordFlags = static_cast<uint16_t>((of->wordFlags | kWordSpeck) & ~kWordNearLarge);
    EXPECT_EQ(WordNoiseTest(of, 1), 1);
    Box cell = Across(of, of);
    cell.left = static_cast<int16_t>(line->firstWord->box.right + 1);
    cell.right = static_cast<int16_t>(of->box.right + 5);
    AddSubRegions(of, {cell});
    EXPECT_EQ(WordNoiseTest(of, 1), 0);
  });
}

// A word reaching the split and join step on a line not yet measured is
// placed first: its line gets its estimate and joins its zone's lines.
TEST(WordBoundaries, TheSplitAndJoinStepPlacesAWordOnAnUnmeasuredLine) {
  WithRenderedLines({{"understanding of it"}}, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    LineRefLines(line);
    void* measured = line->estimate;
    line->estimate = nullptr;
    WordChunk* w = line->firstWord;
    WordSplitJoin(&w, 1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->line, line);
    EXPECT_NE(line->estimate, nullptr);
    EXPECT_TRUE(ZoneHoldsLine(line->zoneId, line));
    EXPECT_EQ(LineTexts(line), (std::vector<std::string>{"understanding", "of", "it"}));
    EstimateFree(static_cast<Estimate*>(measured));
  });
}

// An estimate made by placing an unfinished word takes no other word's
// early readings: they would stay in it, marked fed, after later passes
// read the words again. Once a word of the line leaves finished, the
// others feed it.
TEST(WordBoundaries, APlacedLineTakesNoFeedUntilAWordOfItIsFinished) {
  WithRenderedLines({{"understanding of it"}}, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    WordChunk* w = line->firstWord;
    WordSplitJoin(&w, 1);
    ASSERT_TRUE(w && w->line == line && line->estimate);
    const auto* e = static_cast<const Estimate*>(line->estimate);
    WordChunk* other = w->next;
    ASSERT_NE(other, nullptr);
    const int placedRight = e->box.right;
    EXPECT_LT(placedRight, other->box.left);
    WordMpdFeed(other, 3);
    EXPECT_EQ(e->box.right, placedRight);
    EXPECT_FALSE(other->chunks->firstGuess->kind & kGuessKindFedEstimate);
    ASSERT_EQ(LineAddWord(w), 1);
    WordMpdFeed(other, 3);
    EXPECT_GE(e->box.right, other->chunks->box.right);
    EXPECT_TRUE(other->chunks->firstGuess->kind & kGuessKindFedEstimate);
  });
}

// Each case renders one line, breaks or fuses its words as a wrong line
// building would, runs one step and expects the words of the line.
struct BoundaryCase {
  const char* name;
  const char* line;
  std::function<void(TextLine*)> step;
  Texts words;
};

TEST(WordBoundaries, SplitAndJoinCases) {
  const std::vector<BoundaryCase> cases = {
      {"words run together split back at their word spaces",
       "of the cat",
       [](TextLine* l) {
         JoinAll(l);
         EXPECT_EQ(LineTexts(l), (Texts{"ofthecat"}));
         EXPECT_EQ(Split(l->firstWord, 1), 1);
       },
       {"of", "the", "cat"}},
      {"a lone letter standing a word space apart is a word of its own",
       "of a cat",
       [](TextLine* l) {
         WordJoinWithNeighbour(l->firstWord, l->firstWord->next);
         EXPECT_EQ(LineTexts(l), (Texts{"ofa", "cat"}));
         EXPECT_EQ(Split(l->firstWord, 1), 1);
       },
       {"of", "a", "cat"}},
      {"a word cut at a letter space joins back",
       "understanding of it",
       [](TextLine* l) {
         CutAfter(l->firstWord, "under");
         EXPECT_EQ(LineTexts(l), (Texts{"under", "standing", "of", "it"}));
         JoinForward(l->firstWord, 1);
       },
       {"understanding", "of", "it"}},
      {"the same cut joins from its second half",
       "understanding of it",
       [](TextLine* l) { JoinBackward(CutAfter(l->firstWord, "under"), 1); },
       {"understanding", "of", "it"}},
      {"a lone word cut at every letter joins whole",
       "understanding",
       [](TextLine* l) { JoinForward(l->firstWord, 1); },
       {"understanding"}},
      {"a word space joins when the lexicon knows the whole",
       "under standing of it",
       [](TextLine* l) { JoinForward(l->firstWord, 1); },
       {"understanding", "of", "it"}},
      {"two words a word space apart stay two",
       "the cat sat on it",
       [](TextLine* l) { JoinForward(l->firstWord, 1); },
       {"the", "cat", "sat", "on", "it"}},
      {"a closing bracket standing apart attaches to the word before it",
       "see )    next",
       [](TextLine* l) { JoinBackward(FindWord(l, ")"), 1); },
       {"see)", "next"}},
  };
  for (const BoundaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithRenderedLines({{c.line}}, [&](std::vector<TextLine*>& lines) {
      ASSERT_EQ(lines.size(), 1u);
      TextLine* line = lines[0];
      LineRefLines(line);
      c.step(line);
      EXPECT_EQ(FoldedTexts(line), c.words);
      // The line's links and every word's ink stay whole.
      int fragments = 0, chunks = 0;
      for (const WordChunk* w = line->firstWord; w; w = w->next) {
        EXPECT_EQ(w->line, line);
        if (w->next) EXPECT_EQ(w->next->previous, w);
        else EXPECT_EQ(line->lastWord, w);
        fragments += WordFragmentCount(w);
        for (const Schunk* k = w->chunks; k; k = k->next) chunks += k->memberCount;
      }
      EXPECT_EQ(fragments, chunks);
    });
  }
}

// In the seriffed faces the gap after an overhanging letter (the arm of
// "r", the bar of "T") measures as wide as the line's smaller word spaces;
// the lexicon knows every letter and many two-letter names ("he", "ed",
// "es"), so such a gap must split no word. A lone letter a word space
// apart is a word of its own.
TEST(WordBoundaries, OverhangingLettersSplitOnlyAtWordSpaces) {
  constexpr const char* kGentiumPlus = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  constexpr const char* kGentium = "/usr/share/fonts/truetype/gentium/Gentium-R.ttf";
  for (const auto& [font, points] : {std::pair{kGentiumPlus, 9.5}, std::pair{kGentium, 12.0}}) {
    SCOPED_TRACE(std::string(font) + " " + std::to_string(points));
    const RenderedPage page{{"The red forest covers every area", "then if a cat"}, font, points};
    WithRenderedLines(page, [](std::vector<TextLine*>& lines) {
      ASSERT_EQ(lines.size(), 2u);
      const Texts before = LineTexts(lines[0]);
      for (WordChunk* w = lines[0]->firstWord; w; w = w->next) EXPECT_EQ(Split(w, 1), 0) << WordText(w);
      EXPECT_EQ(LineTexts(lines[0]), before);
      // Line building may have run "if a" together already.
      WordChunk* pair = lines[1]->firstWord->next;
      if (WordText(pair) == "if") WordJoinWithNeighbour(pair, pair->next);
      EXPECT_EQ(Split(pair, 1), 1);
      EXPECT_EQ(LineTexts(lines[1]), (Texts{"then", "if", "a", "cat"}));
    });
  }
  // At 200 dpi the arm of "f" reaches over most of the space after it: the
  // lone "a" still stands a word space apart.
  RenderedPage low{{"then if a cat"}, kGentium, 9.5};
  low.dpi = 200;
  WithRenderedLines(low, [](std::vector<TextLine*>& lines) {
    ASSERT_EQ(lines.size(), 1u);
    LineRefLines(lines[0]);
    WordChunk* pair = FindWord(lines[0], "ifa");
    ASSERT_NE(pair, nullptr) << "line building keeps \"if a\" one word at 200 dpi";
    EXPECT_EQ(Split(pair, 1), 1);
    EXPECT_EQ(LineTexts(lines[0]), (Texts{"then", "if", "a", "cat"}));
  });
}

// A word the lexicon found only with doubt (here a British spelling) is
// split only into words: the forced try at the widened gap after the arm
// of "r" ("kilometr" + "es") must not count the unknown piece as found.
TEST(WordBoundaries, AWordFoundWithDoubtSplitsOnlyIntoWords) {
  constexpr const char* kGentiumPlus = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  constexpr uint32_t kFoundWithDoubt = 0x2000;
  const RenderedPage page{{"the kilometres"}, kGentiumPlus, 12};
  WithRenderedLines(page, [](std::vector<TextLine*>& lines) {
    ASSERT_EQ(lines.size(), 1u);
    LineRefLines(lines[0]);
    const Texts before = LineTexts(lines[0]);
    ASSERT_EQ(before.size(), 2u);
    WordChunk* w = lines[0]->lastWord;
    w->pipelineFlags |= kFoundWithDoubt;
    EXPECT_EQ(Split(w, 1), 0);
    EXPECT_EQ(LineTexts(lines[0]), before);
  });
}

// Joins across word spaces that the lexicon decides, at the line's own
// limits and with every gap tried as a leader neighbour: two short words
// whose joined text the lexicon knows only as a name or an acronym ("Ina",
// "ISS", "ISO") read without its capital stay two words, and so do words
// whose joined text it does not know; pieces of one word still join.
TEST(WordBoundaries, LexiconDecidesJoinsAcrossWordSpaces) {
  struct LexJoinCase {
    const char* line;
    bool everyGap;  // every gap is tried and is wide
    Texts words;
  };
  const std::vector<LexJoinCase> cases = {
      {"in a cat", false, {"in", "a", "cat"}},         {"is a cat", false, {"is", "a", "cat"}},
      {"if it was", false, {"if", "it", "was"}},       {"under standing of", false, {"understanding", "of"}},
      {"some thing was", false, {"something", "was"}}, {"in a cat", true, {"in", "a", "cat"}},
      {"is a cat", true, {"is", "a", "cat"}},          {"if it was", true, {"if", "it", "was"}},
      {"for a cat", true, {"for", "a", "cat"}},        {"under standing of", true, {"understanding", "of"}},
  };
  for (const char* font : {kSansFont, kSerifFont}) {
    for (const LexJoinCase& c : cases) {
      SCOPED_TRACE(std::string(font) + ": " + c.line + (c.everyGap ? " (every gap)" : ""));
      RenderedPage page;
      page.text = {c.line};
      page.font = font;
      WithRenderedLines(page, [&](std::vector<TextLine*>& lines) {
        TextLine* line = lines[0];
        ASSERT_EQ(LineTexts(line).size(), 3u);  // each line is three words as built
        JoinLimits limits;
        WordJoinLimits(line->firstWord, &limits);
        if (c.everyGap) {
          limits.join = limits.digits = 0;
          limits.leader = 32767;
        }
        WordJoinForward(line->firstWord, &limits, 1);
        EXPECT_EQ(FoldedTexts(line), c.words);
      });
    }
  }
}

// Two words the lexicon found each as read join across a word space only
// when the joined word keeps close to their best readings: "to test" is not
// re-read as "iciest" or "latest" through readings hundreds of points below
// the best, while a re-reading that gives up little still joins.
TEST(WordBoundaries, FoundWordsAreNotReReadAsOneFarBelowTheirReadings) {
  constexpr uint32_t kFound = 0x2080;  // surely or with doubt
  struct Weaker {
    int chunk;
    const char* text;
    int below;  // points below the chunk's best reading
  };
  struct ReReadCase {
    std::vector<Weaker> readings;
    Texts words;
  };
  const std::vector<ReReadCase> cases = {
      {{{0, "i", 180}, {1, "c", 360}, {2, "i", 150}}, {"to", "test", "the"}},
      {{{0, "l", 120}, {1, "a", 450}}, {"to", "test", "the"}},
      {{{0, "i", 20}, {1, "c", 40}, {2, "i", 20}}, {"iciest", "the"}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const RenderedPage page{{"to test the"}, kSansFont, 12};
    WithRenderedLines(page, [&](std::vector<TextLine*>& lines) {
      TextLine* line = lines[0];
      ASSERT_EQ(FoldedTexts(line), (Texts{"to", "test", "the"}));
      for (WordChunk* w = line->firstWord; w; w = w->next) {
        WordChunk* slot = w;
        LexCheckWord(&slot, 1);
        ASSERT_TRUE(w->pipelineFlags & kFound) << "each word is found as read";
      }
      std::vector<Schunk*> chunks;  // the chunks of "to" and "test"
      for (const WordChunk* w : {line->firstWord, line->firstWord->next})
        for (Schunk* c = w->chunks; c; c = c->next) chunks.push_back(c);
      for (const Weaker& r : cases[k].readings) {
        ASSERT_LT(r.chunk, static_cast<int>(chunks.size()));
        GuessAdd(chunks[r.chunk], r.text, nullptr, chunks[r.chunk]->firstGuess->confidence - r.below, 0, 1);
      }
      JoinLimits limits;
      WordJoinLimits(line->firstWord, &limits);
      limits.join = limits.digits = 0;
      limits.leader = 32767;
      WordJoinForward(line->firstWord, &limits, 1);
      EXPECT_EQ(FoldedTexts(line), cases[k].words);
    });
  }
}

// "in a" joins into the name "Ina" only through the capital that a weaker
// reading of the "i" offers (Gentium reads its "i" as "I" 60 points lower):
// a name the best readings do not begin with a capital joins nothing.
TEST(WordBoundaries, ANameReachedThroughAWeakerCapitalJoinsNothing) {
  const RenderedPage page{{"in a cat"}, "/usr/share/fonts/truetype/gentium/Gentium-R.ttf", 12};
  WithRenderedLines(page, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    ASSERT_EQ(LineTexts(line), (Texts{"in", "a", "cat"}));
    Schunk* i = line->firstWord->chunks;
    ASSERT_NE(i->firstGuess, nullptr);
    GuessAdd(i, "I", nullptr, i->firstGuess->confidence - 60, 0, 1);
    JoinLimits limits;
    WordJoinLimits(line->firstWord, &limits);
    WordJoinForward(line->firstWord, &limits, 1);
    EXPECT_EQ(LineTexts(line), (Texts{"in", "a", "cat"}));
  });
}

// The pipeline step as a whole: it marks the word done, mends a wrong cut
// and leaves a leader word alone.
TEST(WordBoundaries, TheSplitAndJoinStep) {
  WithRenderedLines({{"understanding of it"}}, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    for (WordChunk* w = line->firstWord; w; w = w->next) w->pipelineFlags &= ~kPipeUnreleased;
    CutAfter(line->firstWord, "under");
    line->lastWord->pipelineFlags &= ~kPipeUnreleased;
    WordChunk* w = line->firstWord;
    WordSplitJoin(&w, 1);
    EXPECT_EQ(w, line->firstWord);
    EXPECT_NE(w->pipelineFlags & 0x10, 0u);
    const Texts texts = LineTexts(line);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "of");
    EXPECT_EQ(texts[2], "it");
    WordChunk* leader = line->lastWord;
    leader->wordFlags |= kWordDottedLeader;
    leader->pipelineFlags |= 0x10;  // the step's own mark
    const std::string before = WordSnapshot(leader);
    WordSplitJoin(&leader, 1);
    EXPECT_EQ(WordSnapshot(leader), before);
  });
}

// A refused join leaves both words exactly as they were.
TEST(WordBoundaries, RefusedJoinUndoesEveryTentativeLink) {
  WithRenderedLines({{"the cat sat"}}, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    WordChunk* a = line->firstWord;
    WordChunk* b = a->next;
    const std::string before = WordSnapshot(a) + WordSnapshot(b);
    // A word-space gap within the leader limit is tried and refused.
    JoinLimits limits;
    WordJoinLimits(a, &limits);
    limits.join = 0;
    limits.leader = 32767;
    WordJoinForward(a, &limits, 1);
    EXPECT_EQ(WordSnapshot(a) + WordSnapshot(b), before);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(line->lastWord, b->next);
  });
}

// The spacing kind of a line: spaced single letters, else ordinary.
TEST(WordBoundaries, LineSpacingKind) {
  WithRenderedLines({{"S    P    A    C    E    D", "ordinary words here"}},
                    [](std::vector<TextLine*>& lines) {
                      EXPECT_EQ(LineTexts(lines[0]).size(), 6u);
                      LineSpacingKind(lines[0]->firstWord);
                      LineSpacingKind(lines[1]->firstWord);
                      EXPECT_EQ(lines[0]->spacing.pitchKind, kLineKindSpacedLetters);
                      EXPECT_EQ(lines[1]->spacing.pitchKind, kLineKindOrdinary);
                    });
}

// Storing the line kind keeps the measured pitch kind: the words' font
// samples still vote fixed or proportional pitch by it.
TEST(WordBoundaries, LineKindLeavesThePitchKindTheFontsVoteBy) {
  for (const int pitch : {kPitchFixed, kPitchProportional}) {
    SCOPED_TRACE(pitch == kPitchFixed ? "fixed" : "proportional");
    WithRenderedLines({{"ordinary words here"}}, [pitch](std::vector<TextLine*>& lines) {
      TextLine* line = lines[0];
      line->spacing.pitchKind = line->spacing.pitchMeasured = static_cast<int16_t>(pitch);
      LineSpacingKind(line->firstWord);
      ASSERT_EQ(line->spacing.pitchKind, kLineKindOrdinary);
      EXPECT_EQ(line->spacing.pitchMeasured, pitch);
      FontRec sample;
      FontRecInit(&sample);
      FontSampleWord(line->firstWord, &sample, true, false);
      ASSERT_GT(sample.fixedVotes.total, 0);
      EXPECT_EQ(sample.fixedVotes.yes, pitch == kPitchFixed ? sample.fixedVotes.total : 0);
      EXPECT_EQ(sample.fixedVotes.no, pitch == kPitchFixed ? 0 : sample.fixedVotes.total);
    });
  }
}

// Every template candidate of every chunk of the line, with its confidence.
std::string LineTemplateCands(const TextLine* line) {
  std::string s;
  for (const WordChunk* w = line->firstWord; w; w = w->next)
    for (Schunk* c = w->chunks; c; c = c->next) {
      TemplateCandList list;
      TemplateClassify(&list, c, w, 0);
      for (const TemplateCand* t = list.first; t; t = t->next)
        s += std::to_string(t->code) + ":" + std::to_string(t->confidence) + " ";
      TemplateCandListClear(&list);
      s += "| ";
    }
  return s;
}

// The template classifier reads the line's measured pitch: a fixed-pitch
// line keeps its fixed flag for the glyphs classified after its line kind
// is stored, as for those before.
TEST(WordBoundaries, LineKindLeavesTheTemplatePassItsFixedPitch) {
  RenderedPage page{{"minimal width tilted lines ill fit"}};
  page.font = kMonoFont;
  WithRenderedLines(page, [](std::vector<TextLine*>& lines) {
    TextLine* line = lines[0];
    ASSERT_EQ(line->spacing.pitchMeasured, kPitchFixed);
    const std::string fixed = LineTemplateCands(line);
    LineSpacingKind(line->firstWord);
    ASSERT_EQ(line->spacing.pitchKind, kLineKindOrdinary);
    EXPECT_EQ(LineTemplateCands(line), fixed);
    line->spacing.pitchMeasured = kPitchProportional;
    EXPECT_NE(LineTemplateCands(line), fixed) << "the fixed flag changes some glyph's candidates";
  });
}

struct LeaderCase {
  const char* name;
  const char* line;
  uint16_t wordFlags;
  int result;
};

// Three equal marks beside a large fragment are a leader row whose chunks
// all read the mark; without the neighbourhood, or with a letter among
// them, the word is no leader.
TEST(WordBoundaries, LeaderRows) {
  const std::vector<LeaderCase> cases = {
      {"three stars beside a large fragment", "*** 27", kWordNearLarge, 1},
      {"three stars on their own", "*** 27", 0, 0},
      {"a letter between the stars", "*x* 27", kWordNearLarge, 0},
  };
  for (const LeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithRenderedLines({{c.line}}, [&](std::vector<TextLine*>& lines) {
      WordChunk* w = lines[0]->firstWord;
      w->wordFlags =
          static_cast<uint16_t>((w->wordFlags & ~(kWordNearLarge | kWordLargeFragment)) | c.wordFlags);
      EXPECT_EQ(WordIsLeader(w), c.result);
      if (c.result) {
        EXPECT_TRUE(w->wordFlags & 0x800);
        EXPECT_EQ(WordText(w), "***");
      }
    });
  }
}

// The first half of a hyphenated word ends one line, the second starts the
// next: joined when the lexicon knows the whole, with the hyphen read as
// the soft hyphen; otherwise every reading is as before.
TEST(WordBoundaries, HyphenJoinAtALineEnd) {
  struct HyphenCase {
    const char* name;
    Texts lines;
    bool joined;
  };
  const std::vector<HyphenCase> cases = {
      {"a known word", {"in recog-", "nition of"}, true},
      {"no such word", {"in recog-", "zqxvw of"}, false},
  };
  for (const HyphenCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithRenderedLines({c.lines}, [&](std::vector<TextLine*>& lines) {
      ASSERT_EQ(lines.size(), 2u);
      WordChunk* a = lines[0]->lastWord;
      WordChunk* b = lines[1]->firstWord;
      // Rival hyphen readings of the last chunk, which a refusal must keep.
      Schunk* k = a->chunks;
      while (k->next) k = k->next;
      GuessAdd(k, "~", nullptr, 300, 0, 1);
      GuessAdd(k, "-", nullptr, 200, 0, 1);
      const std::string before = WordSnapshot(a) + WordSnapshot(b);
      const Box boxA = a->box, boxB = b->box;
      WordHyphenJoin(a, 1);
      EXPECT_EQ(a->box.left, boxA.left);
      EXPECT_EQ(b->box.right, boxB.right);
      EXPECT_EQ(k->next, nullptr);
      if (c.joined) {
        EXPECT_EQ(WordText(a), "recog\xAD");
        EXPECT_EQ(a->state, 4);
        EXPECT_EQ(b->state, 4);
        EXPECT_EQ(a->lexiconResult, b->lexiconResult);
        EXPECT_NE(a->pipelineFlags & 0x80, 0u);
      } else {
        EXPECT_EQ(WordSnapshot(a) + WordSnapshot(b), before);
      }
    });
  }
}

// Letters or digits: readings of the other kind leave every chunk once
// the confident ones vote for one kind.
TEST(WordBoundaries, LettersOrDigits) {
  struct ClassCase {
    const char* line;
    const char* word;
    bool digits;
  };
  const std::vector<ClassCase> cases = {{"in 2019 we", "2019", true}, {"the pen is", "pen", false}};
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.line);
    WithRenderedLines({{c.line}}, [&](std::vector<TextLine*>& lines) {
      // The middle word, found by place: before the vote it may hold a
      // reading of the other kind already, as "20l9".
      ASSERT_NE(lines[0]->firstWord, nullptr);
      WordChunk* w = lines[0]->firstWord->next;
      ASSERT_NE(w, nullptr) << ::testing::PrintToString(LineTexts(lines[0]));
      // A look-alike of the other kind on every chunk, as "O" for "0".
      for (Schunk* k = w->chunks; k; k = k->next) GuessAdd(k, c.digits ? "O" : "0", nullptr, 500, 0, 1);
      WordClassDecide(w);
      EXPECT_EQ((w->pipelineFlags & 0x280) == 0x280, c.digits);
      for (const Schunk* k = w->chunks; k; k = k->next)
        for (const Guess* g = k->firstGuess; g; g = g->next) {
          const bool digit = g->text[0] >= '0' && g->text[0] <= '9';
          const bool letter = std::isalpha(static_cast<unsigned char>(g->text[0])) != 0;
          EXPECT_FALSE(c.digits ? letter : digit) << g->text;
        }
      EXPECT_EQ(WordText(w), c.word);
    });
  }
}

// A word marked to run on into the next is verified with it: both keep
// the joined result when the lexicon knows the whole; otherwise the step
// runs again later. Either way each keeps its own chunks.
TEST(WordBoundaries, LexiconContinuation) {
  struct ContinueCase {
    const char* line;
    bool known;
  };
  for (const ContinueCase& c : {ContinueCase{"some thing", true}, ContinueCase{"the cat", false}}) {
    SCOPED_TRACE(c.line);
    WithRenderedLines({{c.line}}, [&](std::vector<TextLine*>& lines) {
      WordChunk* w = lines[0]->firstWord;
      WordChunk* n = w->next;
      w->pipelineFlags |= 0x4000 | 0x10;
      Schunk* last = w->chunks;
      while (last->next) last = last->next;
      WordLexContinue(w, 1);
      EXPECT_EQ(last->next, nullptr);
      if (c.known) {
        EXPECT_EQ(w->pipelineFlags & 0xC081, 0xC081u);
        EXPECT_EQ(n->pipelineFlags & 0x8081, 0x8081u);
        EXPECT_EQ(n->pipelineFlags & 0x4000, 0u);
        EXPECT_EQ(w->lexiconResult, n->lexiconResult);
      } else {
        EXPECT_EQ(w->pipelineFlags & 0x10, 0u);
        EXPECT_EQ(n->pipelineFlags & 0x8000, 0u);
      }
    });
  }
}

}  // namespace
}  // namespace tvk
