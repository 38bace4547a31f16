// The split-and-join, half-turn and line steps as the stream's unit tests
// see them: each marks its pipeline flag and changes nothing else, so the
// tests follow the table and the buffer alone.
#include "recog/word_steps.h"
#include "tvk/chunk.h"

namespace tvk {

void WordSplitJoin(WordChunk** word, int) {
  if (*word) (*word)->pipelineFlags |= 0x10;
}
void UpDownTest(WordChunk** word, int) {
  if (*word) (*word)->pipelineFlags |= 0x40;
}
void LinePost(TextLine*, int) {}

}  // namespace tvk
