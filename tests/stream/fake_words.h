// Scripting of the test-only word source: raw lines of words (one chunk
// per letter, each with one reading) queued for WordNext, and the status
// it answers once the queue is empty.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tvk {
struct TextLine;
}

namespace tvk::fakewords {

void Reset();
// A raw line of zone `zone` spanning rows top..bottom: {left, text} words;
// the line stays the script's until WordNext hands its words out.
TextLine* QueueLine(int zone, int top, int bottom, const std::vector<std::pair<int, std::string>>& words,
                    int confidence = 900);
void EndWith(int status);
int LiveWords();
// The mode of the last chunking step run.
int LastChunkMode();
// The mode of the last reference-line step.
int LastRefLinesMode();
// Runs of the split-and-join step in later passes (modes 1 and 2) so far.
int LaterSplitJoins();

}  // namespace tvk::fakewords
