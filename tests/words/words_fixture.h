// Fixture of the word and reading tests: a started memory manager with the
// recognition pools, an active character set the tests can edit, a fake
// template classifier, and fragments drawn as text pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lang/lang_services.h"
#include "recog/reading_standins.h"
#include "records/chunk.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"

namespace tvk {

// Attributes of one code of the tests' active character set.
struct FakeChar {
  bool present = false;
  uint32_t classes = 0;
  int shape = 0, extra = 0, width = 1, partner = 0, position = 0, group = 0;
};

struct FakeLang {
  FakeChar chars[277];
  // The classifier: fills the candidates for a chunk, best first.
  std::function<void(TemplateCandList*, const Schunk*)> classify;
  int classifyCalls = 0;
  int grid = 0;
  int32_t freeSpans = 0;    // the span pool's free count at the start
  int32_t liveRecords = 0;  // live records of the recognition pools then

  // Makes the table the active character set.
  void Refresh();
};
FakeLang& Fake();

// Candidates in the order given: {code word, confidence}.
void CandidatesSet(TemplateCandList* list, const std::vector<std::pair<int, int>>& cands,
                   int relativeHeight = 0);

// Spans held by fragments not freed yet (0 when every fragment went back).
int LiveFragments();
// Records of the recognition pools (chunks, combs, guesses, words,
// fragments) allocated since the start of the test.
int LiveRecords();

// A fragment from a picture: rows of '#' (black) and '.' with its top-left
// at (top, left); its spans are XOR-linked in row order.
Fragment* FragmentDraw(int top, int left, const std::vector<std::string>& picture);
// A solid rectangle fragment.
Fragment* FragmentRect(int top, int left, int bottom, int right);
// Frees a chunk made by a test together with its members' fragments.
void ChunkFreeWithFragments(Schunk* chunk);
// Links fragments by next in the given order; answers the first.
Fragment* ChainOf(const std::vector<Fragment*>& fragments);

class WordsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace tvk
