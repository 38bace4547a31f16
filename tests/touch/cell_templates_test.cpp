// Template-only cell recognition: the template-chunk classifier's
// candidates become readings at threshold 0, a filter restricts both the
// classifier and the readings, and the source word decides whether the
// chunk opens it.
#include <string>
#include <vector>

#include "recog/cell_recognize.h"
#include "recog/chunks.h"
#include "recog/words.h"
#include "records/guesses.h"
#include "words/words_fixture.h"

namespace tvk {
namespace {

// What the stand-in classifier saw and answers.
struct ChunkClassifierProbe {
  std::vector<std::pair<int, int>> cands;
  std::vector<uint16_t> filterCodes;
  bool filterGiven = false;
  int maxCandidates = 0;
} g_probe;

// Stand-in for the template-chunk classifier: honours the filter the way
// the real one does (an empty code list accepts all).
int ProbeClassify(TemplateCandList* list, Schunk*, const WordChunk*, int maxCandidates,
                  const TemplateFilter* filter) {
  g_probe.maxCandidates = maxCandidates;
  g_probe.filterGiven = filter != nullptr;
  g_probe.filterCodes.clear();
  std::vector<std::pair<int, int>> kept;
  // The codes are copied out so that a test can compare them after the call has returned.
  for (int i = 0; filter && i < filter->count; ++i) g_probe.filterCodes.push_back(filter->codes[i]);
  for (const auto& cand : g_probe.cands) {
    // With no filter this is already true, so the loop below never reaches the null pointer.
    bool accepted = !filter || filter->count == 0;
    for (int i = 0; !accepted && i < filter->count; ++i) accepted = filter->codes[i] == cand.first;
    if (accepted) kept.push_back(cand);
  }
  CandidatesSet(list, kept);
  // The return value is the confidence of the list's first candidate, or 0 when the filter refused
  // everything.
  return list->first ? list->first->confidence : 0;
}

class CellTemplatesTest : public WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    Fake().chars['('].classes = 0x1;
    Fake().Refresh();
    CellChunkClassifierSet(ProbeClassify);
    // Rows 100 to 129 and columns 40 to 49; the word gets the same box, so by default the chunk
    // starts at its source's left edge.
    chunk_ = SchunkFromFragment(FragmentRect(100, 40, 129, 49));
    chunk_->memberCount = 1;
    word_.box = chunk_->box;
  }
  void TearDown() override {
    CellChunkClassifierSet(nullptr);
    ChunkFreeWithFragments(chunk_);
    g_probe = ChunkClassifierProbe{};
    WordsTest::TearDown();
  }
  // One "text:confidence" entry per guess in list order, with an "f" after the number when the
  // filtered kind is set, as in "b:300f ".
  std::string Readings() const {
    std::string s;
    for (const Guess* g = chunk_->firstGuess; g; g = g->next)
      s += std::string(g->text) + ":" + std::to_string(g->confidence) +
           ((g->kind & kGuessKindFiltered) ? "f " : " ");
    return s;
  }
  Schunk* chunk_ = nullptr;
  WordChunk word_{};
};

TEST_F(CellTemplatesTest, EveryCandidateBecomesAReadingAtThresholdZero) {
  g_probe.cands = {{'a', 800}, {'b', 90}, {'c', 10}};
  EXPECT_EQ(CellRecognizeByTemplates(chunk_, &word_, 5, nullptr), 800);
  EXPECT_EQ(Readings(), "a:800 b:90 c:10 ") << "weak candidates are kept, none is marked filtered";
  EXPECT_FALSE(g_probe.filterGiven);
  EXPECT_EQ(g_probe.maxCandidates, 5);
}

TEST_F(CellTemplatesTest, FilterRestrictsClassifierAndReadings) {
  g_probe.cands = {{'a', 800}, {'b', 300}, {'c', 200}};
  // The filter is a list of character codes ended by 0; the classifier must see only 'b', without
  // the terminator.
  const uint8_t onlyB[] = {'b', 0};
  EXPECT_EQ(CellRecognizeByTemplates(chunk_, &word_, 5, onlyB), 300);
  EXPECT_EQ(g_probe.filterCodes, std::vector<uint16_t>{'b'});
  EXPECT_EQ(Readings(), "b:300f ") << "readings from a filtered list carry the filtered kind";
}

TEST_F(CellTemplatesTest, NothingProposedAddsNothing) {
  const uint8_t onlyC[] = {'c', 0};
  // Two ways to end up with nothing: without a filter the classifier has no candidates, and with
  // one its only candidate 'a' is refused because just 'c' is allowed.
  for (const uint8_t* filter : {static_cast<const uint8_t*>(nullptr), onlyC}) {
    g_probe.cands =
        filter ? std::vector<std::pair<int, int>>{{'a', 900}} : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(CellRecognizeByTemplates(chunk_, &word_, 5, filter), 0);
    EXPECT_EQ(chunk_->firstGuess, nullptr);
  }
}

TEST_F(CellTemplatesTest, OpeningMarkOnlyWhereTheChunkOpensItsSource) {
  struct Case {
    const char* name;
    int sourceLeftShift;  // source's left edge relative to the chunk's
    bool withSource;
    const char* want;
  } cases[] = {
      {"chunk_at_source_left_edge", 0, true, "(:700 a:600 "},
      {"chunk_inside_source", -20, true, "a:600 "},
      {"no_source", 0, false, "a:600 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one chunk, so the guesses of the previous case are removed before the next
    // reading.
    GuessFreeAll(chunk_);
    g_probe.cands = {{'(', 700}, {'a', 600}};
    // A shift of -20 puts the source's left edge at column 20 while the chunk starts at 40, so the
    // chunk no longer opens it and '(' is dropped despite its higher confidence.
    word_.box.left = static_cast<int16_t>(chunk_->box.left + c.sourceLeftShift);
    CellRecognizeByTemplates(chunk_, c.withSource ? &word_ : nullptr, 5, nullptr);
    EXPECT_EQ(Readings(), c.want);
  }
}

}  // namespace
}  // namespace tvk
