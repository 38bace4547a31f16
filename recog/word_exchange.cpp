// The host word exchange: the word's text table, the request codes of each
// question, the wait for the host's answer and its merge into the table,
// the dialogue that walks the word's doubtful ranges as the host's result
// codes say, and the pending slot the word waits in until the next word is
// handed over. The wait and the dialogue are bounded: a host that leaves
// the exchange bit set, or keeps moving the range, ends the dialogue as an
// abort, and a result code above 8 ends it after the fatal error.
#include "recog/word_exchange.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "recog/chunks.h"
#include "recog/word_align.h"
#include "recog/word_pipeline.h"
#include "recog/words.h"

namespace tvk {

namespace {

constexpr int kMaxTableChunks = 100;
constexpr int kSecondReadingFloor = 330;
constexpr int kWordsBefore = 2;
constexpr int kWordsWritten = 3;
constexpr int kWaitEvents = 64;      // progress events the host has to answer in
constexpr int kMaxExchanges = 1024;  // questions about one word
constexpr int kSimpleMode = 1;

struct PendingSlot {
  WordChunk* word = nullptr;
  WordTextTable table;
  int32_t result = 0, second = 0;
};

struct ExchangeState {
  WordExchangeRecord* record = nullptr;
  PendingSlot pending;
  int32_t drain = 0;
} g;

WordExchangeRecord g_record{};

bool Simple() { return SettingGet(kSettingExchangeMode) == kSimpleMode; }

bool IsPlaceholderText(const char* text) {
  return text[0] == static_cast<char>(kTextPlaceholder) && !text[1];
}

// A chunk is doubtful when marked so, unread, or read as nothing.
bool ChunkDoubtful(const Schunk* c) {
  const Guess* g = c->firstGuess;
  return (c->flags & kChunkRescoreMode1) || !g || !g->text[0] || IsPlaceholderText(g->text);
}

std::vector<Schunk*> Chunks(const WordChunk* w) {
  std::vector<Schunk*> chunks;
  for (Schunk* c = w->chunks; c; c = c->next) chunks.push_back(c);
  return chunks;
}

// The table of the word's chunks: false (and no table) for a word of more
// than 100 chunks.
bool BuildTable(const WordChunk* w, WordTextTable& t) {
  t.clear();
  int index = 0;
  for (const Schunk* c = w->chunks; c; c = c->next) {
    if (++index > kMaxTableChunks) {
      t.clear();
      return false;
    }
    const Guess* g = c->firstGuess;
    if (g && IsPlaceholderText(g->text) && g->next && g->next->confidence >= kSecondReadingFloor) g = g->next;
    const uint32_t bits = (static_cast<uint32_t>(index) << 1) | (ChunkDoubtful(c) ? kTextDoubtful : 0);
    if (!g || !g->text[0]) {
      t.push_back({bits, kTextNoReading, 0});
      continue;
    }
    const auto tenths = static_cast<uint8_t>(std::min(g->confidence / 10, 100));
    for (int i = 0; i < kGuessTextBytes && g->text[i]; ++i)
      t.push_back({bits, static_cast<uint8_t>(g->text[i]), tenths});
  }
  return true;
}

// A group: the entries [begin, end) from one carrying the chunk index on.
struct Group {
  size_t begin, end;
  int index;
};

std::vector<Group> Groups(const WordTextTable& t) {
  std::vector<Group> groups;
  for (size_t x = 0; x < t.size(); ++x) {
    const int index = TextEntryIndex(t[x]);
    if (index != 0 && (groups.empty() || groups.back().index != index)) {
      if (!groups.empty()) groups.back().end = x;
      groups.push_back({x, t.size(), index});
    }
  }
  return groups;
}

// The position in groups of the group that holds chunk k (the last group
// starting at or before it); 0 when k comes before every group.
size_t GroupOf(const std::vector<Group>& groups, int k) {
  size_t at = 0;
  for (size_t i = 0; i < groups.size() && groups[i].index <= k; ++i) at = i;
  return at;
}

// The last chunk of the group at position i.
int LastChunk(const std::vector<Group>& groups, size_t i, int chunks) {
  return i + 1 < groups.size() ? groups[i + 1].index - 1 : chunks;
}

// The chunk index of the first doubtful entry carrying one at or after
// position from; 0 when none.
int FirstDoubtful(const WordTextTable& t, size_t from) {
  for (size_t x = from; x < t.size(); ++x)
    if ((t[x].bits & kTextDoubtful) && TextEntryIndex(t[x]) != 0) return TextEntryIndex(t[x]);
  return 0;
}

// The range in question as entry positions [begin, end): from the first
// chunk's group through the last chunk's (last 0: to the end).
std::pair<size_t, size_t> RangeEntries(const WordTextTable& t, int first, int last) {
  const std::vector<Group> groups = Groups(t);
  if (groups.empty()) return {0, t.size()};
  const size_t begin = groups[GroupOf(groups, first)].begin;
  const size_t end = last == 0 ? t.size() : groups[GroupOf(groups, last)].end;
  return {begin, std::max(begin, end)};
}

void WriteNeighbour(const WordChunk* w, std::vector<uint32_t>& codes) {
  for (const Schunk* c = w->chunks; c; c = c->next) {
    const Guess* g = c->firstGuess;
    if (!g || IsPlaceholderText(g->text)) continue;
    const uint32_t doubt = ChunkDoubtful(c) ? static_cast<uint32_t>(kRequestDoubtful) : 0u;
    for (int i = 0; i < kGuessTextBytes && g->text[i]; ++i)
      codes.push_back(static_cast<uint8_t>(g->text[i]) | doubt);
  }
}

void WriteAsked(const WordTextTable& t, std::pair<size_t, size_t> range, std::vector<uint32_t>& codes) {
  for (size_t x = 0; x < t.size(); ++x) {
    uint32_t code = t[x].character | kRequestAsked;
    if (t[x].bits & kTextDoubtful) code |= kRequestDoubtful;
    if (TextEntryIndex(t[x]) != 0) code |= kRequestIndexed;
    if (x >= range.first && x < range.second) code |= kRequestInRange;
    codes.push_back(code);
  }
}

// The request codes: up to three words from two before the word asked
// about, each followed by the separator; only the word itself when they do
// not fit, and false (fatal error 1004) when it does not fit either.
bool WriteRequest(const WordChunk* w, const WordTextTable& t, std::pair<size_t, size_t> range,
                  WordExchangeRecord& rec) {
  const WordChunk* from = w;
  for (int i = 0; i < kWordsBefore && from->previous; ++i) from = from->previous;
  std::vector<uint32_t> codes;
  const WordChunk* x = from;
  for (int i = 0; i < kWordsWritten && x; ++i, x = x->next) {
    if (x == w) WriteAsked(t, range, codes);
    else WriteNeighbour(x, codes);
    codes.push_back(kRequestSeparator);
  }
  if (codes.size() > static_cast<size_t>(kRequestCodesMax)) {
    codes.clear();
    WriteAsked(t, range, codes);
    codes.push_back(kRequestSeparator);
  }
  if (codes.size() > static_cast<size_t>(kRequestCodesMax)) {
    RaiseError(kSevFatal, kErrWordRecord);
    return false;
  }
  std::copy(codes.begin(), codes.end(), rec.codes);
  rec.capacity = kRequestCapacity;
  rec.count = static_cast<int32_t>(codes.size());
  rec.requestBytes = 4 * rec.count + 8;
  return true;
}

// Raises the exchange bit and waits for the host to clear it, a bounded
// number of progress events; false when it did not (the bit is cleared).
bool AwaitHost() {
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStWordExchange));
  for (int i = 0; i < kWaitEvents && (StateWord() & kStWordExchange) && !(StateWord() & kStAbort); ++i)
    ProgressEvent(kEvWordExchange);
  if (!(StateWord() & kStWordExchange)) return true;
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStWordExchange));
  return false;
}

// The range becomes one group of the host's characters, or of its own when
// the host gave none, carrying the first chunk's index, without doubt.
void MergeAnswer(WordTextTable& t, std::pair<size_t, size_t> range, int first,
                 const WordExchangeRecord& rec) {
  std::vector<uint8_t> chars;
  for (int i = 0; i < kExchangeAnswerWords && rec.answer[i] != 0; ++i)
    if (const auto ch = static_cast<uint8_t>(rec.answer[i] & kRequestCharMask)) chars.push_back(ch);
  if (chars.empty())
    for (size_t x = range.first; x < range.second; ++x) chars.push_back(t[x].character);
  WordTextTable merged(t.begin(), t.begin() + static_cast<ptrdiff_t>(range.first));
  for (size_t i = 0; i < chars.size(); ++i) {
    WordTextEntry e{0, chars[i], 0};
    if (i == 0) TextEntrySetIndex(e, first);
    merged.push_back(e);
  }
  merged.insert(merged.end(), t.begin() + static_cast<ptrdiff_t>(range.second), t.end());
  t.swap(merged);
}

// One question about chunks first..last (last 0: to the end; 1-based) and
// the host's answer merged into the table: the result code.
int Exchange(const WordChunk* w, WordTextTable& t, const std::vector<Schunk*>& chunks, int first, int last) {
  WordExchangeRecord& rec = *g.record;
  const std::pair<size_t, size_t> range = RangeEntries(t, first, last);
  rec.word = w;
  rec.first = chunks[static_cast<size_t>(first - 1)];
  rec.last = last == 0 ? nullptr : chunks[static_cast<size_t>(last - 1)];
  if (!WriteRequest(w, t, range, rec)) return kExchangeAborted;
  rec.table = t.data();
  rec.tableLength = static_cast<int32_t>(t.size());
  rec.answer[0] = 0;
  rec.result = kExchangeAborted;
  rec.second = 0;
  if ((StateWord() & kStAbort) || !AwaitHost()) {
    rec.answer[0] = 0;
    rec.result = kExchangeAborted;
  }
  MergeAnswer(t, range, first, rec);
  return rec.result;
}

// The whole word asked until the host ends or restarts.
int SimpleDialogue(const WordChunk* w, WordTextTable& t, const std::vector<Schunk*>& chunks) {
  for (int asked = 0; asked < kMaxExchanges; ++asked) {
    const int code = Exchange(w, t, chunks, 1, 0);
    if (code == kExchangeEnd || code == kExchangeRestart || code == kExchangeDone || code == kExchangeAborted)
      return code;
    if (code < 0 || code > kExchangeAborted) {
      RaiseError(kSevFatal, kErrWordRecord);
      return kExchangeAborted;
    }
  }
  return kExchangeAborted;
}

bool HasMembers(const Schunk* c) { return c->firstComb || c->image; }

// The dialogue over the word's doubtful ranges; the last result code, or -1
// when the word has no table.
int Dialogue(const WordChunk* w, WordTextTable& t) {
  if (!BuildTable(w, t)) return -1;
  const std::vector<Schunk*> chunks = Chunks(w);
  if (Simple()) return SimpleDialogue(w, t, chunks);
  const int n = static_cast<int>(chunks.size());
  int s = std::max(1, FirstDoubtful(t, 0)), e = s;
  bool changed = false;
  for (int asked = 0; asked < kMaxExchanges; ++asked) {
    const int code = Exchange(w, t, chunks, s, e);
    const std::vector<Group> groups = Groups(t);
    const size_t gs = GroupOf(groups, s), ge = GroupOf(groups, e);
    switch (code) {
      case kExchangeNextRange: {
        if (LastChunk(groups, ge, n) >= n) return code;
        const int next = FirstDoubtful(t, groups[ge].end);
        if (next == 0) return code;
        s = next;
        e = LastChunk(groups, GroupOf(groups, s), n);
        break;
      }
      case kExchangeEnd:
      case kExchangeDone:
      case kExchangeAborted: return code;
      case kExchangeWidenRight: {
        const int last = LastChunk(groups, ge, n);
        if (last < n && HasMembers(chunks[static_cast<size_t>(last)]))
          e = ge + 1 < groups.size() ? LastChunk(groups, ge + 1, n) : n;
        break;
      }
      case kExchangeWidenLeft:
        if (gs > 0 && HasMembers(chunks[static_cast<size_t>(groups[gs - 1].index - 1)]))
          s = groups[gs - 1].index;
        break;
      case kExchangeMoveRight: {
        const int last = LastChunk(groups, ge, n);
        if (last >= n) return code;
        s = last + 1;
        e = LastChunk(groups, GroupOf(groups, s), n);
        break;
      }
      case kExchangeMoveLeft:
        if (gs > 0) {
          s = groups[gs - 1].index;
          e = LastChunk(groups, gs - 1, n);
        }
        break;
      case kExchangeRestart:
        if (!changed) return code;
        if (!BuildTable(w, t)) return -1;
        g.drain = 0;
        s = e = std::max(1, FirstDoubtful(t, 0));
        changed = false;
        continue;
      default: RaiseError(kSevFatal, kErrWordRecord); return kExchangeAborted;
    }
    changed = true;
  }
  return kExchangeAborted;
}

// Puts the word back into its line, before the first word that starts to
// its right.
void LineReinsert(WordChunk* w) {
  TextLine* line = w->line;
  if (!line) return;
  WordChunk* after = nullptr;
  for (WordChunk* x = line->firstWord; x && x->box.left <= w->box.left; x = x->next) after = x;
  w->previous = after;
  w->next = after ? after->next : line->firstWord;
  if (w->previous) w->previous->next = w;
  else line->firstWord = w;
  if (w->next) w->next->previous = w;
  else line->lastWord = w;
}

WordChunk* Release() {
  PendingSlot& p = g.pending;
  WordChunk* w = p.word;
  WordAlignApply(w, p.table, p.result, Simple());
  p = PendingSlot{};
  LineReinsert(w);
  return w;
}

}  // namespace

WordExchangeRecord* WordExchangeArea() { return g.record; }

void WordAlignInit() {
  g.record = &g_record;
  g.pending = PendingSlot{};
  g.drain = 0;
}

void WordAlignDrop(int freeWord) {
  WordChunk* w = g.pending.word;
  g.pending = PendingSlot{};
  if (!w || !freeWord) return;
  w->line = nullptr;  // its line may be gone with the page
  WordFree(w);
}

WordChunk* WordAlignPending() { return g.pending.word; }
int WordAlignIsPending(const WordChunk* word) { return word && word == g.pending.word ? 1 : 0; }
bool WordAlignHoldsLine(const TextLine* line) {
  return g.pending.word && line && g.pending.word->line == line;
}

WordChunk* WordAlignTake() { return g.pending.word ? Release() : nullptr; }

void WordHostDrainRequestSet(int32_t request) { g.drain = request; }
int32_t WordHostDrainRequested() { return g.drain; }

void WordHostDrain() {
  for (int asked = 0; g.pending.word && asked < kMaxExchanges; ++asked) {
    g.drain = 0;
    PendingSlot& p = g.pending;
    p.result = Dialogue(p.word, p.table);
    p.second = g.record->second;
    if (p.result != kExchangeRestart) break;
  }
  if (!g.pending.word) g.drain = 0;
}

int WordHostSubmit(WordChunk** slot) {
  WordChunk* w = *slot;
  if (!w->chunks) return -1;
  if (!g.record) WordAlignInit();
  WordTextTable table;
  int code = Dialogue(w, table);
  if (code == kExchangeRestart) {
    table.clear();
    WordHostDrain();
    if (SettingGet(kSettingRecognition) == 0) return 0;
    code = Dialogue(w, table);
  }
  if (code == -1) {
    for (Schunk* c = w->chunks; c; c = c->next) SchunkCombsFree(c);
    return 0;
  }
  WordChunk* out = g.pending.word ? Release() : nullptr;
  WordBufferRemove(w);
  WordUnlink(w);
  g.pending.word = w;
  g.pending.table = std::move(table);
  g.pending.result = code;
  g.pending.second = g.record->second;
  *slot = out;
  return 0;
}

}  // namespace tvk
