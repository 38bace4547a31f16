// The neighbours of word building for the tests: the active character set
// built from a table the tests edit, a fake template classifier, the
// classifier stand-ins with a grid matcher the tests set (they replace
// recog/reading_standins.cpp), fragments with spans of the span pool, and
// the recognition limits at 300 dpi.
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/charset.h"
#include "lang/lang_services.h"
#include "recog/cell_recognize.h"
#include "recog/char_fixes.h"
#include "recog/chunks.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "records/recog_pools.h"
#include "records/span_pool.h"
#include "words/words_fixture.h"

namespace tvk {

namespace {
// One instance serves the whole test program. SetUp resets its table, classify function, call
// counter and grid answer, and takes new pool baselines, so nothing a test sets here reaches the
// next one.
FakeLang g_fake;

constexpr int32_t kTestSetNumber = 1;
}  // namespace

FakeLang& Fake() { return g_fake; }

// The table becomes the active character set: a record for every code the
// table describes, present where the table says so.
void FakeLang::Refresh() {
  // The set is looked up before it is created, so a test may edit the table and call Refresh
  // again: the later call refills the same set.
  CharSet* set = CharsetFind(kTestSetNumber);
  if (!set) set = CharsetCreate(kTestSetNumber);
  if (!set) std::abort();
  for (int code = 0; code < 277; ++code) {
    const FakeChar& c = chars[code];
    set->present[code] = c.present ? 1 : 0;
    // A code with classes but not present still gets a record, while its present mark stays 0.
    // Only a code with neither is passed over.
    if (!c.present && !c.classes) continue;
    CharDesc* d = CharDescTake(*set, code);
    d->classFlags = c.classes;
    d->shape = static_cast<uint16_t>(c.shape);
    d->extra = static_cast<uint16_t>(c.extra);
    // The table holds plain ints, but width, partner and group are cut to 8 bits here: 300 would
    // arrive as 44. Shape, extra and position keep 16 bits.
    d->widthUnits = static_cast<uint8_t>(c.width);
    d->partner = static_cast<uint8_t>(c.partner);
    d->position = static_cast<uint16_t>(c.position);
    d->groupId = static_cast<uint8_t>(c.group);
  }
  // The rebuild reads the finished records, so it comes after the loop and before the set is made
  // active.
  CharsetActiveRebuild(*set);
  CharsetActivate(set, false);
}

// The arguments are ignored: every chunk gets the answer the test stored in grid.
int GridMatchTry(Schunk*, WordChunk*, int, int) { return g_fake.grid; }
void MpdTemplateFree(void*) {}
int PageBrokenPrintMark() { return 0; }
// This fix and the three below change nothing and answer the chunk's present best confidence, so
// the guesses a test supplies reach the code under test unaltered.
int CharAltFix(Schunk* chunk, bool) { return SchunkBestConf(chunk); }
int BhFix(Schunk* chunk) { return SchunkBestConf(chunk); }
int PeriodCommaFix(Schunk* chunk) { return SchunkBestConf(chunk); }
int ColonSemicolonFix(Schunk* chunk) { return SchunkBestConf(chunk); }
PeriodCommaPick PeriodCommaShape(const Fragment*, int) { return PeriodCommaPick::kNone; }
void PeriodByLineFix(Schunk*, int, int) {}
namespace {
// The classifier of the tests: g_fake.classify fills the candidates.
int FakeClassify(TemplateCandList* list, Schunk* chunk, const WordChunk*, int) {
  ++g_fake.classifyCalls;
  // Cleared before the test's function runs, so with no function set the list is empty and the
  // answer is 0. The call is counted either way.
  list->first = nullptr;
  if (g_fake.classify) g_fake.classify(list, chunk);
  // Relies on the candidates being best first: for confidences 200 and 150 the answer is 200. The
  // list is not sorted here.
  return list->first ? list->first->confidence : 0;
}
}  // namespace

void CandidatesSet(TemplateCandList* list, const std::vector<std::pair<int, int>>& cands,
                   int relativeHeight) {
  list->slant = static_cast<uint16_t>(relativeHeight);
  // tail addresses the link to be filled next, first the list head and then each candidate's next.
  // This keeps the given order and leaves a null head when cands is empty.
  TemplateCand** tail = &list->first;
  for (const auto& [code, conf] : cands) {
    auto* c = static_cast<TemplateCand*>(MemAlloc(sizeof(TemplateCand)));
    *c = TemplateCand{};
    c->code = static_cast<uint16_t>(code);
    c->confidence = static_cast<uint16_t>(conf);
    *tail = c;
    tail = &c->next;
  }
  *tail = nullptr;
}

// Works in three passes: the picture is cut into runs of '#', each run becomes a span that widens
// the box, and then the spans are linked. With top 100 and left 10, the row "##.#" gives columns
// 10..11 and 13..13 of row 100, three pixels in all.
Fragment* FragmentDraw(int top, int left, const std::vector<std::string>& picture) {
  struct Run {
    int row, first, last;
  };
  std::vector<Run> runs;
  for (size_t r = 0; r < picture.size(); ++r) {
    const std::string& line = picture[r];
    // The header has no step because both branches move c themselves: by one over a blank, or to
    // the end of a run.
    for (size_t c = 0; c < line.size();) {
      if (line[c] != '#') {
        ++c;
        continue;
      }
      size_t e = c;
      while (e < line.size() && line[e] == '#') ++e;
      runs.push_back({top + static_cast<int>(r), left + static_cast<int>(c), left + static_cast<int>(e) - 1});
      c = e;
    }
  }
  Fragment* f = FragmentAlloc();
  *f = Fragment{};
  // The box starts inside out (top, bottom, left, right), so the first span sets all four sides.
  // Bottom and right start at 0, which expects coordinates of zero or more. A picture without ink
  // keeps these start values.
  f->box = {32767, 0, 32767, 0};
  std::vector<RowSpan*> spans;
  for (const Run& run : runs) {
    RowSpan* s = RowSpanTake();
    if (!s) std::abort();  // the test drew more than the span pool holds
    s->row = static_cast<int16_t>(run.row);
    s->first = static_cast<int16_t>(run.first);
    s->last = static_cast<int16_t>(run.last);
    spans.push_back(s);
    f->box.top = std::min<int16_t>(f->box.top, s->row);
    f->box.bottom = std::max<int16_t>(f->box.bottom, s->row);
    f->box.left = std::min<int16_t>(f->box.left, s->first);
    f->box.right = std::max<int16_t>(f->box.right, s->last);
    // Both ends belong to the run, hence the 1: columns 130..135 count 6 pixels.
    f->pixelCount += run.last - run.first + 1;
  }
  // A link holds the XOR of both neighbours' addresses, so it can be set only once every span has
  // been taken. A missing neighbour counts as 0: the first link is simply the second span's
  // address, and a lone span has link 0. A walk must know the span it came from to find the next.
  for (size_t i = 0; i < spans.size(); ++i) {
    const uintptr_t prev = i ? RowSpanAddr(spans[i - 1]) : 0;
    const uintptr_t next = i + 1 < spans.size() ? RowSpanAddr(spans[i + 1]) : 0;
    spans[i]->link = prev ^ next;
  }
  f->firstSpan = spans.empty() ? nullptr : spans.front();
  f->lastSpan = spans.empty() ? nullptr : spans.back();
  return f;
}

Fragment* FragmentRect(int top, int left, int bottom, int right) {
  // All four bounds are inclusive: rows 100..129 make 30 strings.
  std::vector<std::string> picture(bottom - top + 1, std::string(right - left + 1, '#'));
  return FragmentDraw(top, left, picture);
}

void ChunkFreeWithFragments(Schunk* chunk) {
  // The members are reached through the chunk, so their fragments are freed before the chunk
  // itself.
  for (Comb* m = chunk->firstComb; m; m = m->next) FragmentFree(m->fragment);
  SchunkFree(chunk);
}

Fragment* ChainOf(const std::vector<Fragment*>& fragments) {
  // Each next is overwritten, the last one with null, so links from an earlier chain do not
  // survive.
  for (size_t i = 0; i < fragments.size(); ++i)
    fragments[i]->next = i + 1 < fragments.size() ? fragments[i + 1] : nullptr;
  return fragments.empty() ? nullptr : fragments[0];
}

namespace {

// Letters, digits and punctuation of ASCII with their usual classes and
// positions: capitals and ascenders at cap height, descenders below.
void DefaultCharset() {
  for (auto& c : g_fake.chars) c = FakeChar{};
  for (int code = 33; code < 127; ++code) {
    FakeChar& c = g_fake.chars[code];
    c.present = true;
    // Capitals and digits keep this position. The branches for lower case and for punctuation
    // replace it.
    c.position = 32 | 1;
    if (code >= 'A' && code <= 'Z') c.classes = 0x800;
    else if (code >= 'a' && code <= 'z') c.classes = 0x1000, c.position = 32 | 4;
    else if (code >= '0' && code <= '9') c.classes = 0x2000;
    else c.classes = 0x4000, c.position = 32 | 16;
  }
  // These two loops correct the position just given to all lower case letters, so they must follow
  // the main loop.
  for (char ch : std::string("bdfhklt")) g_fake.chars[static_cast<int>(ch)].position = 32 | 1;
  for (char ch : std::string("gjpqy")) g_fake.chars[static_cast<int>(ch)].position = 64 | 4;
  // Table edits have no effect until Refresh runs, so a test that changes a code afterwards has to
  // call it again.
  g_fake.Refresh();
}

}  // namespace

void WordsTest::SetUp() {
  StateWordReset(0);
  // A failed ASSERT leaves SetUp at once. The pools and tables below need the memory manager, so
  // nothing after it is tried.
  ASSERT_EQ(MemInit(6963200, 51200), 0);
  SettingsDefaults();
  ASSERT_EQ(LangDataInit(), 0);
  SchunkPoolsInit();
  GuessPoolInit();
  WordPoolInit();
  FragmentPoolsCreate();
  InitParamsDefaults();
  // The span block size is replaced after the defaults, which would otherwise overwrite it, and
  // before the span pool is allocated.
  InitParamSet(PropRecord{kInitSpanBlock, 20000, 0, nullptr});
  ASSERT_NE(SpanPoolAlloc(), nullptr);
  // Both baselines are taken while no test fragment exists. LiveFragments and LiveRecords answer
  // differences from them.
  g_fake.freeSpans = RowSpanFreeCount();
  g_fake.liveRecords = PoolsLiveCount(kRecogPoolClass);
  // 300 dpi with settings 5 and 72: large height 9, large character height 43.
  FragSetResolution(300, 300);
  DefaultCharset();
  // g_fake outlives the test, so a function left here could refer to local variables of a test
  // that has ended.
  g_fake.classify = nullptr;
  CellClassifierSet(FakeClassify);
  g_fake.classifyCalls = 0;
  g_fake.grid = 0;
}

int LiveRecords() { return PoolsLiveCount(kRecogPoolClass) - g_fake.liveRecords; }

// Counts spans, not fragments: one rectangle of 30 rows adds 30. The free count falls as spans are
// taken, so the subtraction runs the other way round than in LiveRecords.
int LiveFragments() { return g_fake.freeSpans - RowSpanFreeCount(); }

void WordsTest::TearDown() {
  // Queued lines go back first, while their pools still exist. A fixture that checks LiveFragments
  // must do so before calling this TearDown, because the span pool is gone afterwards.
  WordIterReset();
  SpanPoolFree();
  CharsetActivate(nullptr, false);
  LangDataDone();
  PoolsDestroyAll();
  StateWordReset(0);
}

}  // namespace tvk
