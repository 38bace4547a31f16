// Alignment of a confirmed text onto a word's chunks. Each step of a path
// through the grid (chunks by characters) gives k chunks, merged into the
// first of them, c characters as their text. In the general mode a step is
// possible only where a group of the table starts at the step's first chunk
// and costs nothing; in the whole-word mode the host's characters may fall
// anywhere and a step costs by how well the chunks' readings agree.
#include "recog/word_align.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "lang/char_image.h"
#include "raster/count_vectors.h"
#include "recog/chunks.h"
#include "records/guesses.h"
#include "tvk/word_exchange.h"

namespace tvk {

namespace {

constexpr uint32_t kUnreachable = std::numeric_limits<uint32_t>::max();
constexpr int kMaxStepChars = 5;
constexpr int kMaxSimpleStepChunks = 3;
constexpr int kStepChunkCost = 4;
constexpr int kForceCostPerChunk = 40;  // x 10: a whole-word alignment this costly drops member links
constexpr int kConfirmed = 1000;
constexpr int kCallerAlign = 0;

struct Cell {
  uint32_t cost = kUnreachable;
  uint8_t k = 0, c = 0;  // the first best step into the cell
  uint8_t ties = 0;      // further steps of the same cost
};

int ConfidenceCost(int confidence) { return confidence < 51 ? 0 : confidence / 250 + 1; }

bool IsPlaceholder(const Guess* g) { return g && g->text[0] == static_cast<char>(kTextPlaceholder); }

// The gap value of each chunk: the vertical and horizontal gaps to its
// nearest neighbour (by the sum of squares), each in units of the chunk's
// own height and width; 0 for a chunk alone.
std::vector<int> GapTable(const std::vector<Schunk*>& chunks) {
  std::vector<int> gaps(chunks.size(), 0);
  for (size_t a = 0; a < chunks.size(); ++a) {
    const Box& p = chunks[a]->box;
    int64_t best = -1;
    int bestDx = 0, bestDy = 0;
    for (size_t b = 0; b < chunks.size(); ++b) {
      if (a == b) continue;
      const Box& q = chunks[b]->box;
      const int dx = std::max({0, q.left - p.right, p.left - q.right});
      const int dy = std::max({0, q.top - p.bottom, p.top - q.bottom});
      const int64_t d = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
      if (best < 0 || d < best) {
        best = d;
        bestDx = dx;
        bestDy = dy;
      }
    }
    if (best >= 0) gaps[a] = bestDy / std::max(1, p.Height()) + bestDx / std::max(1, p.Width());
  }
  return gaps;
}

// The text of c characters from position from: a trailing space is noted and
// left out; false when a space stands elsewhere or alone.
bool StepText(const WordTextTable& t, int from, int c, std::string& text, bool* space) {
  text.clear();
  *space = c > 0 && t[static_cast<size_t>(from + c - 1)].character == ' ';
  const int n = *space ? c - 1 : c;
  if (*space && n == 0) return false;
  for (int i = 0; i < n; ++i) {
    const uint8_t ch = t[static_cast<size_t>(from + i)].character;
    if (ch == ' ') return false;
    text.push_back(static_cast<char>(ch));
  }
  return true;
}

// Match cost of a text against a chunk's readings.
int MatchCost(const Schunk* chunk, const std::string& text) {
  for (const Guess* g = chunk->firstGuess; g; g = g->next)
    if (text == g->text) return std::max(0, kStepChunkCost - ConfidenceCost(g->confidence));
  return kStepChunkCost + (chunk->firstGuess ? ConfidenceCost(chunk->firstGuess->confidence) : 0);
}

class Aligner {
 public:
  Aligner(std::vector<Schunk*> chunks, const WordTextTable& table, bool simple)
      : chunks_(std::move(chunks)),
        t_(table),
        simple_(simple),
        n_(static_cast<int>(chunks_.size())),
        m_(static_cast<int>(table.size())),
        gaps_(simple ? GapTable(chunks_) : std::vector<int>(chunks_.size(), 0)),
        grid_(static_cast<size_t>(n_ + 1) * static_cast<size_t>(m_ + 1)) {}

  // Fills the grid; the cost of the last cell (kUnreachable when none).
  uint32_t Fill() {
    At(0, 0).cost = 0;
    for (int i = 1; i <= n_; ++i)
      for (int j = 0; j <= m_; ++j) FillCell(i, j);
    return At(n_, m_).cost;
  }

  struct Step {
    int i, j, k, c;
    bool tied;
  };
  // The steps of one best path, first chunk first.
  std::vector<Step> Path() {
    std::vector<Step> steps;
    for (int i = n_, j = m_; i > 0;) {
      const Cell& cell = At(i, j);
      steps.push_back({i, j, cell.k, cell.c, cell.ties > 0});
      i -= cell.k;
      j -= cell.c;
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
  }

 private:
  Cell& At(int i, int j) { return grid_[static_cast<size_t>(i) * static_cast<size_t>(m_ + 1) + j]; }

  void FillCell(int i, int j) {
    Cell& cell = At(i, j);
    const int maxK = simple_ ? std::min(i, kMaxSimpleStepChunks) : i;
    for (int k = 1; k <= maxK; ++k) {
      for (int c = simple_ && k == 1 ? 0 : 1; c <= std::min(j, kMaxStepChars); ++c) {
        const Cell& from = At(i - k, j - c);
        if (from.cost == kUnreachable || from.cost > cell.cost) continue;
        const int64_t step = StepCost(i, j, k, c);
        if (step < 0) continue;
        const uint64_t total = from.cost + static_cast<uint64_t>(step);
        if (total >= kUnreachable) continue;
        if (total < cell.cost) {
          cell.cost = static_cast<uint32_t>(total);
          cell.k = static_cast<uint8_t>(k);
          cell.c = static_cast<uint8_t>(c);
          cell.ties = 0;
        } else if (total == cell.cost && cell.ties < 255) {
          ++cell.ties;
        }
      }
    }
  }

  // The cost of the step of k chunks and c characters into (i, j); -1 when
  // the step is impossible.
  int64_t StepCost(int i, int j, int k, int c) {
    const int first = i - k + 1;  // 1-based index of the step's first chunk
    const int from = j - c;
    if (!simple_) {
      if (TextEntryIndex(t_[static_cast<size_t>(from)]) == 0) return -1;
      for (int x = from; x < j; ++x) {
        const int index = TextEntryIndex(t_[static_cast<size_t>(x)]);
        if (index != 0 && index != first) return -1;
      }
      return 0;
    }
    bool space = false;
    if (!StepText(t_, from, c, text_, &space)) return -1;
    if (k > 1) {
      int64_t cost = kStepChunkCost * k;
      for (int x = first; x <= i; ++x) {
        const Schunk* chunk = chunks_[static_cast<size_t>(x - 1)];
        cost += gaps_[static_cast<size_t>(x - 1)];
        if (chunk->firstGuess && !IsPlaceholder(chunk->firstGuess))
          cost += ConfidenceCost(chunk->firstGuess->confidence);
      }
      return cost;
    }
    const int match = MatchCost(chunks_[static_cast<size_t>(i - 1)], text_);
    if (text_.empty() || text_[0] == static_cast<char>(kTextPlaceholder))
      return std::max(0, match - gaps_[static_cast<size_t>(i - 1)] + 2);
    return match;
  }

  std::vector<Schunk*> chunks_;
  const WordTextTable& t_;
  bool simple_;
  int n_, m_;
  std::vector<int> gaps_;
  std::vector<Cell> grid_;
  std::string text_;
};

// A space that starts a group of its own hands the group's index to the
// character after it.
void SpaceHandOver(WordTextTable& t) {
  int group = 0;
  for (size_t x = 0; x < t.size(); ++x) {
    const int index = TextEntryIndex(t[x]);
    if (t[x].character == ' ' && index != 0 && index != group && x + 1 < t.size()) {
      TextEntrySetIndex(t[x + 1], index);
      TextEntrySetIndex(t[x], 0);
      continue;
    }
    if (index != 0) group = index;
  }
}

// Merges the k - 1 chunks after first into it: boxes united, pixels and
// members summed, the widest gap kept, member links joined and the label
// image rendered again over the united box.
void MergeChunks(Schunk* first, int k) {
  bool imaged = first->image != nullptr;
  for (int x = 1; x < k && first->next; ++x) {
    Schunk* other = first->next;
    const int gap = std::max(other->box.left - first->box.right - 1, first->box.left - other->box.right - 1);
    first->largestGap = static_cast<int16_t>(
        std::max({static_cast<int>(first->largestGap), static_cast<int>(other->largestGap), gap, 0}));
    BoxUnion(&first->box, other->box);
    first->pixelCount += other->pixelCount;
    first->memberCount = static_cast<int16_t>(first->memberCount + other->memberCount);
    Comb** tail = &first->firstComb;
    while (*tail) tail = &(*tail)->next;
    *tail = other->firstComb;
    other->firstComb = nullptr;
    imaged = imaged || other->image;
    first->next = other->next;
    other->next = nullptr;
    SchunkFree(other);
  }
  if (k > 1 && imaged && first->firstComb) {
    if (!first->image) CharImgNew(&first->image, first->box.Width(), first->box.Height());
    if (first->image && CharImgRender(first, first->image) != 0) SchunkCharImageFree(first);
  }
}

// The chunk reads the text, confirmed: other readings go, a matching one
// (or a new one with the former best reading's attributes) gets 1000.
void ConfirmText(Schunk* chunk, const std::string& text) {
  const char placeholder[2] = {static_cast<char>(kTextPlaceholder), 0};
  const char* t = text.empty() ? placeholder : text.c_str();
  uint8_t attributes[2] = {0, 0};
  if (chunk->firstGuess) std::memcpy(attributes, chunk->firstGuess->attributes, 2);
  bool matched = false;
  Guess* cursor = nullptr;
  while (Guess* g = GuessNext(chunk, &cursor)) {
    if (std::strncmp(g->text, t, kGuessTextBytes - 1) != 0) {
      GuessIterRemove(chunk, &cursor);
      continue;
    }
    GuessSetConf(g, kConfirmed, kCallerAlign, kSourceSplitter);
    matched = true;
  }
  if (matched) GuessSort(chunk);
  if (matched || GuessAdd(chunk, t, attributes, kConfirmed, kCallerAlign, kSourceSplitter)) return;
  // A character the active set lacks: the host's word stands all the same.
  if (Guess* g = GuessNew()) {
    GuessInit(g);
    GuessSetText(g, t);
    GuessSetConf(g, kConfirmed, kCallerAlign, kSourceSplitter);
    std::memcpy(g->attributes, attributes, 2);
    GuessAddExisting(chunk, g);
  }
}

}  // namespace

int WordAlignApply(WordChunk* word, WordTextTable& table, int result, bool simple) {
  std::vector<Schunk*> chunks;
  for (Schunk* c = word->chunks; c; c = c->next) chunks.push_back(c);
  if (chunks.empty()) return -1;
  SpaceHandOver(table);
  bool force = result == -1 || result == kExchangeAborted;
  Aligner aligner(chunks, table, simple);
  const uint32_t cost = aligner.Fill();
  if (cost == kUnreachable) return -1;
  const int n = static_cast<int>(chunks.size());
  if (simple && n >= 2 && static_cast<int64_t>(cost) * 10 / n > kForceCostPerChunk) force = true;
  std::string text;
  for (const Aligner::Step& s : aligner.Path()) {
    Schunk* chunk = chunks[static_cast<size_t>(s.i - s.k)];
    MergeChunks(chunk, s.k);
    bool space = false;
    StepText(table, s.j - s.c, s.c, text, &space);
    ConfirmText(chunk, text);
    if (s.tied || force) SchunkCombsFree(chunk);
    if (Guess* best = chunk->firstGuess) {
      if (space) best->kind |= kGuessKindSplitPoint;
      best->kind &= static_cast<uint16_t>(~kGuessKindFedGlyph);
    }
    SchunkClearFlags(chunk, kChunkRescoreMode1);
  }
  word->pipelineFlags |= kPipeLexFound;
  return 0;
}

}  // namespace tvk
