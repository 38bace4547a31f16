// The split-and-join, half-turn, font and line steps as the stream's unit
// tests see them: each marks its pipeline flag and changes nothing else, so
// the tests follow the table and the buffer alone.
#include "recog/font_identify.h"
#include "recog/word_steps.h"
#include "records/chunk.h"
#include "tests/stream/fake_words.h"

namespace tvk {

namespace {
int g_laterSplitJoins = 0;
}  // namespace

void WordSplitJoin(WordChunk** word, int mode) {
  if (mode > 0) ++g_laterSplitJoins;
  if (*word) (*word)->pipelineFlags |= 0x10;
}
void UpDownTest(WordChunk** word, int) {
  if (*word) (*word)->pipelineFlags |= 0x40;
}
void WordFontStep(WordChunk** word, int) {
  if (*word) (*word)->pipelineFlags |= kPipeFont;
}
void WordFontRecheck(WordChunk*) {}
void LinePost(TextLine*, int) {}

int fakewords::LaterSplitJoins() { return g_laterSplitJoins; }

}  // namespace tvk
