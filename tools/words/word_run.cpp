// The words runner. The block cursor hands each block's fragment chain to
// the line hook and frees it afterwards; the hook copies the chain (its
// spans from the span pool) and builds a raw line from the copy, so the
// words own fragments of their own.
#include "tools/words/word_run.h"

#include <algorithm>

#include "blocks/block_services.h"
#include "core/state_vars.h"
#include "host/host_control.h"
#include "lang/lang_services.h"
#include "module/language_select.h"
#include "recog/chunks.h"
#include "recog/recog_services.h"
#include "recog/text_lines.h"
#include "recog/word_chunking.h"
#include "recog/words.h"
#include "records/guesses.h"

namespace tvkwords {

namespace {

using tvk::Fragment;
using tvk::RowSpan;

constexpr int kNoResplit = 1;

void ChainFree(Fragment* chain) { tvk::FragmentChainFree(chain); }

// A copy of the fragment with spans of its own; null when records run out.
Fragment* FragmentCopy(const Fragment* f) {
  Fragment* copy = tvk::FragmentAlloc();
  if (!copy) return nullptr;
  *copy = *f;
  copy->next = nullptr;
  copy->firstSpan = copy->lastSpan = nullptr;
  const RowSpan* from = nullptr;
  RowSpan* previous = nullptr;
  for (const RowSpan* s = f->firstSpan; s;) {
    RowSpan* t = tvk::RowSpanTake();
    if (!t) {
      copy->lastSpan = previous;
      tvk::FragmentFree(copy);
      return nullptr;
    }
    t->row = s->row;
    t->first = s->first;
    t->last = s->last;
    t->link = tvk::RowSpanAddr(previous);
    if (previous) previous->link ^= tvk::RowSpanAddr(t);
    if (!copy->firstSpan) copy->firstSpan = t;
    copy->lastSpan = previous = t;
    const RowSpan* next = tvk::RowSpanStep(s, from);
    from = s;
    s = next;
  }
  return copy;
}

int ReceiveLine(void* argument, const Fragment* chain, const tvk::BlockStats* stats) {
  auto* result = static_cast<WordsResult*>(argument);
  Fragment* head = nullptr;
  Fragment** tail = &head;
  for (const Fragment* f = chain; f; f = f->next) {
    Fragment* copy = FragmentCopy(f);
    if (!copy) {
      ChainFree(head);
      ++result->droppedLines;
      return 0;
    }
    *tail = copy;
    tail = &copy->next;
  }
  tvk::LineMeasures measures{};
  if (stats) {
    measures = {stats->computed, stats->ReferenceHeight(), stats->MeasureM(), stats->HeightMeasure(),
                stats->ReferenceY()};
  }
  if (tvk::LineBuildFromMeasures(head, kNoResplit, stats ? &measures : nullptr) != 0) ++result->droppedLines;
  return 0;
}

WordRecord ReadWord(tvk::WordChunk* word) {
  tvk::WordChunk* slot = word;
  tvk::ChunkWord(&slot, 0);
  WordRecord record{word->box, "", 0, {}};
  int lowest = 1000;
  for (const tvk::Schunk* c = word->chunks; c; c = c->next) {
    ChunkRecord chunk{c->box, {}};
    for (const tvk::Guess* g = c->firstGuess; g; g = g->next)
      chunk.guesses.push_back({g->text, g->confidence});
    const bool read = c->firstGuess && c->firstGuess->text[0];
    record.text += read ? c->firstGuess->text : "~";
    lowest = std::min(lowest, read ? static_cast<int>(c->firstGuess->confidence) : 1);
    record.chunks.push_back(std::move(chunk));
  }
  record.confidence = std::max(1, word->chunks ? lowest : 1);
  return record;
}

// Every raw line waiting in the queue is read, and freed unless kept.
void ReadQueuedLines(WordsResult* result, std::vector<tvk::TextLine*>* kept) {
  tvk::TextLine* line = nullptr;
  while (tvk::WordIterNextLine(&line, nullptr) == 0) {
    if (line->zoneId) tvk::CharsetSelectForRegion(line->zoneId);
    LineRecord record{line->zoneId, line->box, {}};
    for (tvk::WordChunk* w = line->firstWord; w; w = w->next) record.words.push_back(ReadWord(w));
    result->lines.push_back(std::move(record));
    if (kept) kept->push_back(line);
    else tvk::LineFree(line);
  }
}

// Takes the line out of its zone's lines, found by walking the list (a
// visitor may have relinked the kept lines among themselves).
void ZoneListDrop(tvk::TextLine* line) {
  tvk::TextLine* previous = nullptr;
  for (tvk::TextLine* l = tvk::ZoneFirstLine(line->zoneId); l; previous = l, l = l->next) {
    if (l != line) continue;
    if (previous) previous->next = l->next;
    else tvk::ZoneFirstLineSet(line->zoneId, l->next);
    if (l->next) l->next->previous = previous;
    return;
  }
}

}  // namespace

bool LanguageLoad(const std::string& dataDir, std::string& error, int language) {
  tvkhost::SetDataDirectory(dataDir);
  tvkhost::SetLanguages({language});
  tvk::LanguageSelectionClear();  // an engine started again holds no language data
  if (!tvk::LanguageSelect() || !(tvk::StateWord() & tvk::kStLanguageLoaded)) {
    error = dataDir + ": the language files of language " + std::to_string(language) + " did not load";
    return false;
  }
  return true;
}

WordsResult WordsRun(tvkblocks::Engine& engine, const tvkblocks::Page& page,
                     const std::vector<tvkblocks::ZoneBox>& zones, const LinesVisitor& visit) {
  WordsResult result;
  std::vector<tvk::TextLine*> kept;
  tvkblocks::RunResult blocks;
  int r = engine.Open(page, zones, &blocks);
  if (r == 0) {
    tvk::WordSourceSet(nullptr, nullptr);
    tvk::LineReceiverSet(ReceiveLine, &result);
  }
  while (r == 0) {
    const int code = tvk::BlockCursorPull();
    ReadQueuedLines(&result, visit ? &kept : nullptr);
    if (code == tvk::kCursorDone) break;
    if (code == tvk::kCursorShort && (tvk::StateWord() & tvk::kStAbort)) r = code;
  }
  if (visit) visit(kept);
  // A kept line that a step placed into its zone's lines is still this
  // run's to free: it leaves the zone first, so that page end does not
  // free it again.
  for (tvk::TextLine* line : kept) {
    ZoneListDrop(line);
    tvk::LineFree(line);
  }
  tvk::WordIterReset();
  engine.Close(&blocks);
  result.status = r;
  return result;
}

}  // namespace tvkwords
