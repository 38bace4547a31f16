// The page word source over a scripted word source: reading order across
// zones (list 3520, not slot order), every word exactly once with -3 after
// each line, -5 for a zone whose words were all discarded, -6 at the end;
// the set-aside fragments read as a last line; split points; abort; and no
// records left behind over many pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "recog/chunks.h"
#include "recog/line_assembly.h"
#include "recog/text_lines.h"
#include "recog/words.h"
#include "records/fragments.h"
#include "tests/stream/fake_words.h"
#include "tests/stream/stream_fixture.h"

namespace tvk {
namespace {

using PageStream = StreamTest;

// Checks the page word source from end to end by comparing the full sequence of words and statuses
// with an expected list. Each test adds zones, queues raw lines for them and lets Drain call
// PageNextWord until the page ends, freeing each word once its text is noted. The split tests skip
// the queue and give a word built by hand to PageWordDeliver. The last test repeats whole pages
// and compares record counts.
std::string Text(const WordChunk* w) {
  std::string s;
  for (const Schunk* c = w->chunks; c; c = c->next)
    if (c->firstGuess) s += c->firstGuess->text;
  return s;
}

// The statuses and words of a whole page, as "zone:word", "-3", "-5:zone", "-6".
std::vector<std::string> Drain(int limit = 1000) {
  std::vector<std::string> out;
  // The limit turns a source that never ends into a failed comparison with "no end" instead of a
  // hanging test.
  for (int i = 0; i < limit; ++i) {
    WordChunk* w = nullptr;
    int zone = 0;
    const int s = PageNextWord(&w, &zone);
    if (s == kPageWord) {
      out.push_back(std::to_string(zone) + ":" + Text(w));
      WordFree(w);
    } else if (s == kPageZoneEmpty) {
      out.push_back("-5:" + std::to_string(zone));
    } else {
      out.push_back(std::to_string(s));
      if (s == kPageEnd) return out;
    }
  }
  out.push_back("no end");
  return out;
}

using Seq = std::vector<std::string>;

// The lines of a are queued first although b has the lower slot, and c holds only a blank word.
// That word gives neither an entry nor a -3, while -5 is expected for each zone, also after one
// that delivered words.
TEST_F(PageStream, ZonesComeInReadingOrderLineByLineAndEmptyZonesAnswerMinusFive) {
  const int b = AddZone(2, 0, 400);  // slot 1, read second
  const int a = AddZone(1, 0, 400);  // slot 2, read first
  const int c = AddZone(3, 500, 600);
  // The expected list relies on the slots running against the reading order, so this is checked
  // first.
  ASSERT_EQ(a, 2);
  fakewords::QueueLine(a, 100, 130, {{10, "the"}, {60, "cat"}});
  fakewords::QueueLine(a, 150, 180, {{10, "sat"}});
  fakewords::QueueLine(b, 100, 130, {{500, "dog"}});
  fakewords::QueueLine(c, 520, 550, {{10, std::string(1, '\1')}});
  const std::string A = std::to_string(a), B = std::to_string(b), C = std::to_string(c);
  EXPECT_EQ(Drain(), (Seq{A + ":the", A + ":cat", "-3", A + ":sat", "-3", "-5:" + A, B + ":dog", "-3",
                          "-5:" + B, "-5:" + C, "-6"}));
  EXPECT_EQ(Drain(), (Seq{"-6"})) << "the end stays the end";
}

TEST_F(PageStream, AnEmptySecondZoneBetweenTwoZonesIsReportedOnce) {
  const int a = AddZone(1, 0, 300), b = AddZone(2, 300, 600), c = AddZone(3, 600, 900);
  fakewords::QueueLine(a, 100, 130, {{10, "one"}});
  fakewords::QueueLine(b, 400, 430, {{10, std::string(2, '\1')}, {60, std::string(1, '\1')}});
  fakewords::QueueLine(c, 700, 730, {{10, "two"}});
  const std::string A = std::to_string(a), B = std::to_string(b), C = std::to_string(c);
  // Both words of b are blank, so b shows up only through its -5, which is expected after the line
  // of c and not before it.
  EXPECT_EQ(Drain(), (Seq{A + ":one", "-3", "-5:" + A, C + ":two", "-3", "-5:" + B, "-5:" + C, "-6"}));
}

TEST_F(PageStream, EveryWordOfManyLinesComesOutExactlyOnce) {
  const int a = AddZone(1, 0, 3000);
  std::vector<std::string> want;
  for (int line = 0; line < 40; ++line) {
    std::vector<std::pair<int, std::string>> words;
    for (int k = 0; k < 7; ++k) {
      std::string t = "w" + std::to_string(line) + "x" + std::to_string(k);
      // Names have at most five characters, as in "w39x6", so a word is at most 58 columns wide
      // and fits the spacing of 80.
      t = t.substr(0, 5);
      words.push_back({10 + 80 * k, t});
      want.push_back(std::to_string(a) + ":" + t);
    }
    want.push_back("-3");
    fakewords::QueueLine(a, 60 * line + 10, 60 * line + 40, words);
  }
  want.push_back("-5:" + std::to_string(a));
  want.push_back("-6");
  // The list has 280 words, 40 line ends and 2 closing entries, 322 in all, which stays below
  // Drain's limit of 1000.
  EXPECT_EQ(Drain(), want);
}

TEST_F(PageStream, SetAsideFragmentsAreReadAsALastLineAndThePageEnds) {
  const int a = AddZone(1, 0, 400);
  fakewords::QueueLine(a, 100, 130, {{10, "word"}});
  Fragment* f = FragmentAlloc();
  *f = Fragment{};
  // The fragment lies below the only line, in the same zone. LineBuildFromMeasures of the double
  // turns it into a word "x", which is how the expected list can tell it from scripted text.
  f->box = {200, 230, 40, 50};
  f->zoneId = static_cast<uint16_t>(a);
  SetAsideAdd(f);
  const std::string A = std::to_string(a);
  EXPECT_EQ(Drain(), (Seq{A + ":word", "-3", A + ":x", "-3", "-5:" + A, "-6"}));
  EXPECT_FALSE(SetAsideWaiting());
}

// A word of readings "a", "b", "c"; the reading of "b" marks a split point.
WordChunk* SplitWord(uint16_t sources) {
  // The word is never queued and has no line, so the tests that use it must free what they get
  // back.
  WordChunk* w = WordNew();
  Schunk** tail = &w->chunks;
  for (int i = 0; i < 3; ++i) {
    Schunk* c = new Schunk{};
    // The chunks span columns 10 to 25, 30 to 45 and 50 to 65, which are the edges the split test
    // expects.
    c->box = {100, 130, static_cast<int16_t>(10 + 20 * i), static_cast<int16_t>(25 + 20 * i)};
    Guess* r = new Guess{};
    r->text[0] = static_cast<char>('a' + i);
    r->confidence = 900;
    if (i == 1) {
      r->kind = 128;
      r->sources = sources;
    }
    c->firstGuess = r;
    *tail = c;
    tail = &c->next;
  }
  return w;
}

TEST_F(PageStream, AWordWithASplitPointIsHandedOutAsTwoWords) {
  WordChunk* current = SplitWord(0x20);
  WordChunk* first = nullptr;
  // The split falls after the marked chunk: "ab" goes out with columns 10 to 45, and current is
  // left holding "c", which starts at 50.
  PageWordDeliver(&first, &current);
  ASSERT_NE(first, current);
  EXPECT_EQ(Text(first), "ab");
  EXPECT_EQ(first->box.left, 10);
  EXPECT_EQ(first->box.right, 45);
  EXPECT_EQ(Text(current), "c");
  EXPECT_EQ(current->box.left, 50);
  WordChunk* second = nullptr;
  // The rest has no split point, so it goes out whole and current becomes null, the sign that
  // nothing is waiting.
  PageWordDeliver(&second, &current);
  EXPECT_EQ(Text(second), "c");
  EXPECT_EQ(current, nullptr);
  WordFree(first);
  WordFree(second);
}

TEST_F(PageStream, ASplitReadingWithoutTheSplittersSourceIsFatal) {
  // The reading has the split kind but no source bits, unlike the 0x20 of the test before.
  WordChunk* current = SplitWord(0);
  WordChunk* out = nullptr;
  PageWordDeliver(&out, &current);
  EXPECT_EQ(StateVarGet(kStateFatalError), 1004);
  EXPECT_EQ(Text(out), "abc") << "the word goes out whole";
  WordFree(out);
  // The error is global state, so it is put back to 0 once it has been checked.
  StateVarSet(kStateFatalError, 0);
}

TEST_F(PageStream, AbortEndsThePageAtOnce) {
  const int a = AddZone(1, 0, 400);
  fakewords::QueueLine(a, 100, 130, {{10, "one"}});
  fakewords::QueueLine(a, 200, 230, {{10, "two"}});
  // The abort is set before the first call. Only the last entry is compared, so the test demands
  // that the page ends, not which entries come before.
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStAbort));
  EXPECT_EQ(Drain().back(), "-6");
}

TEST_F(PageStream, FiftyPagesLeaveNoRecordsBehind) {
  for (int page = 0; page < 50; ++page) {
    const int a = AddZone(1, 0, 1000), b = AddZone(2, 0, 1000);
    // Taken after the zones are added, so whatever they hold in the pool belongs to the baseline
    // and only records left by reading can raise the count.
    const int live = PoolsLiveCount(kPoolPage);
    for (int line = 0; line < 10; ++line) {
      fakewords::QueueLine(a, 50 * line + 10, 50 * line + 40, {{10, "left"}, {90, "col"}});
      // The lines of the two columns alternate in the queue and share the same rows, so the source
      // has to sort them by zone while it reads.
      fakewords::QueueLine(b, 50 * line + 10, 50 * line + 40, {{900, "right"}});
    }
    const Seq s = Drain();
    ASSERT_EQ(s.back(), "-6") << "page " << page;
    // Drain has freed every word it received, so a count above 0 means the source kept or lost
    // one.
    EXPECT_EQ(fakewords::LiveWords(), 0) << "page " << page;
    EXPECT_EQ(PoolsLiveCount(kPoolPage), live)
        << "estimates and entries are freed with their lines, page " << page;
    // Lines and zones are cleared only after the counts are checked, and the next page then adds
    // its own zones again.
    LineFreeAll();
    RegionDeleteAll();
  }
}

}  // namespace
}  // namespace tvk
