// The stream mode of tarvisk-words: after the page steps, the run's word
// source is started (the block cursor behind the word stream) and the page
// word source is drained to its end, word by word.
#include "tools/words/stream_mode.h"

#include <cstdio>

#include "core/memory.h"
#include "core/state_vars.h"
#include "core/steps/run_steps.h"
#include "recog/recog_services.h"
#include "recog/text_lines.h"
#include "recog/word_steps.h"
#include "recog/words.h"
#include "records/span_pool.h"

namespace tvkwords {

namespace {

// The text joins the first guess of each chunk in chain order, with "~" where that guess is
// missing or empty: readings "c", none, "t" give "c~t". The item holds copies, so it outlives the
// word.
StreamItem WordItem(const tvk::WordChunk* w, int zone) {
  StreamItem item{tvk::kPageWord, zone, "", w->box, tvk::WordConfidence(w)};
  for (const tvk::Schunk* c = w->chunks; c; c = c->next)
    item.text += c->firstGuess && c->firstGuess->text[0] ? c->firstGuess->text : "~";
  return item;
}

}  // namespace

StreamResult StreamRun(tvkblocks::Engine& engine, const tvkblocks::Page& page,
                       const std::vector<tvkblocks::ZoneBox>& zones) {
  StreamResult result;
  result.status = engine.Open(page, zones, &result.blocks);
  if (result.status == 0) {
    // Clears any receiver set earlier in the process, such as the one WordsRun installs with a
    // pointer to its own local result.
    tvk::LineReceiverSet(nullptr, nullptr);
    tvk::RecognitionRunInit();
    tvk::PageWordSourceInstall();
    for (bool end = false; !end;) {
      tvk::WordChunk* w = nullptr;
      int zone = 0;
      const int s = tvk::PageNextWord(&w, &zone);
      if (s == tvk::kPageWord && w) {
        result.items.push_back(WordItem(w, zone));
        // The caller frees each pulled word, and only after WordItem has read its box, chunks and
        // confidence.
        tvk::WordFree(w);
        continue;
      }
      result.items.push_back({s, zone, "", {}, 0});
      // Line ends and finished zones keep the loop going; any other status, errors included, is
      // recorded as the last item and stops it.
      end = s != tvk::kPageLineEnd && s != tvk::kPageZoneEmpty;
    }
    // The abort bit and pool counts are read before Close, so they show the state while the page
    // is still open.
    result.aborted = (tvk::StateWord() & tvk::kStAbort) != 0;
    result.spansAfter = tvk::SpanPoolState().spanCount;
    result.freeAfter = tvk::RowSpanFreeCount();
    result.pageRecordsAfter = tvk::PoolsLiveCount(tvk::kPoolPage);
  }
  // Close also runs when Open failed, and the result then carries no items.
  engine.Close(&result.blocks);
  return result;
}

void StreamPrint(const StreamResult& run) {
  int zone = 0;
  bool lineOpen = false;
  for (const StreamItem& item : run.items) {
    if (item.status == tvk::kPageWord) {
      // The heading waits for a zone's first word, so a zone without words gets none.
      if (item.zone != zone) {
        if (lineOpen) std::printf("\n");
        std::printf("zone %d\n", item.zone);
        zone = item.zone;
        lineOpen = false;
      }
      // Words "ab" and "cd" print as "  line: ab cd"; the newline comes with a later status or
      // zone change.
      std::printf("%s%s", lineOpen ? " " : "  line: ", item.text.c_str());
      lineOpen = true;
    } else if (item.status == tvk::kPageLineEnd) {
      if (lineOpen) std::printf("\n");
      lineOpen = false;
    } else if (item.status == tvk::kPageZoneEmpty) {
      std::printf("zone %d done\n", item.zone);
    } else {
      if (lineOpen) std::printf("\n");
      std::printf("end %d\n", item.status);
    }
  }
}

}  // namespace tvkwords
