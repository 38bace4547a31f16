// The lexicon body writer. The words become a trie, minimised bottom-up
// into a word graph whose states are told apart by their sub-dictionary
// bits and their edges; the graph is written in pre-order, each state's
// child list once: inline under the last sibling that leads to it, else
// reached through a three-byte jump, so a subtree skip never walks more
// than a node and its jump. A state of many edges gets a dense list: a
// node of the dense letter, then a jump to slots of four bytes, the slot
// of letter c c bytes on holding that letter's node and a jump to its
// child list. Only jumps are used (no reference tables).
#include <algorithm>
#include <cstdio>

#include "tools/langgen/lexicon_compiler.h"

namespace tvk::langgen {

namespace {

constexpr int kHeaderBytes = 92;
constexpr int kCodeRecordBytes = 14;
constexpr int kSubRecordBytes = 32;
constexpr uint32_t kSegmentBytes = 65536;
constexpr uint8_t kMaxSegments = 16;
constexpr uint8_t kJumpBase = 1;  // no short or medium references
constexpr uint8_t kLetterBase = kJumpBase + kMaxSegments;
constexpr int kLetterStep = 4;
constexpr int kMaxLetter = (255 - 3 - kLetterBase) / kLetterStep * kLetterStep;
constexpr size_t kDenseFanOut = 8;  // items from which a child list is dense
constexpr int kJumpBytes = 3;
constexpr uint8_t kThreeByteRefs = 3;
constexpr uint8_t kEndBit = 1, kSiblingBit = 2;
constexpr uint32_t kShapeLexiconId = 48;
constexpr uint32_t kAtSignLexiconId = 12;

struct State {
  uint32_t bits = 0;
  std::vector<std::pair<uint8_t, uint32_t>> edges;  // letter code, state
  bool operator<(const State& o) const { return bits != o.bits ? bits < o.bits : edges < o.edges; }
};

// The minimal graph: states[0] is the root.
struct Graph {
  std::vector<State> states;
};

Graph GraphBuild(const LexiconWords& words, const uint8_t letterOf[256]) {
  std::vector<State> trie(1);
  for (const auto& [word, bits] : words) {
    uint32_t s = 0;
    for (char ch : word) {
      const uint8_t letter = letterOf[static_cast<uint8_t>(ch)];
      auto& edges = trie[s].edges;
      auto it = std::lower_bound(edges.begin(), edges.end(), std::make_pair(letter, 0u));
      if (it == edges.end() || it->first != letter) {
        const auto next = static_cast<uint32_t>(trie.size());
        it = edges.insert(it, {letter, next});
        trie.emplace_back();
      }
      s = it->second;
    }
    trie[s].bits |= bits;
  }
  Graph g;
  std::map<State, uint32_t> unique;
  std::vector<uint32_t> canonical(trie.size());
  // Children have larger indices than their parents: minimise from the end.
  for (size_t i = trie.size(); i-- > 0;) {
    State s = trie[i];
    for (auto& e : s.edges) e.second = canonical[e.second];
    auto [it, added] = unique.emplace(s, 0);
    if (added) {
      it->second = static_cast<uint32_t>(g.states.size());
      g.states.push_back(s);
    }
    canonical[i] = it->second;
  }
  // Renumber so that the root is state 0.
  const uint32_t root = canonical[0], last = static_cast<uint32_t>(g.states.size() - 1);
  std::swap(g.states[root], g.states[last]);
  std::reverse(g.states.begin(), g.states.end());
  const auto map = [&](uint32_t s) {
    if (s == root) s = last;
    else if (s == last) s = root;
    return last - s;
  };
  for (State& s : g.states)
    for (auto& e : s.edges) e.second = map(e.second);
  return g;
}

class NodeWriter {
 public:
  NodeWriter(const Graph& g, int denseLetter) : g_(g), dense_(denseLetter), listAt_(g.states.size(), kNone) {}

  std::vector<uint8_t> Write() {
    out_.push_back(kLetterBase);  // the dummy node before the root list
    List(0);
    while (!pending_.empty()) {
      const uint32_t s = pending_.back();
      pending_.pop_back();
      if (listAt_[s] == kNone) List(s);
    }
    MarkerLists();
    for (const auto& [at, s] : patches_) JumpFill(at, listAt_[s]);
    if (out_.size() % kSegmentBytes == 0) out_.push_back(0);  // never a whole number of segments
    return out_;
  }

 private:
  static constexpr uint32_t kNone = ~0u;

  void List(uint32_t s) {
    const State& st = g_.states[s];
    listAt_[s] = static_cast<uint32_t>(out_.size());
    const size_t items = (st.bits ? 1 : 0) + st.edges.size();
    if (items == 0) {
      out_.push_back(0);
      return;
    }
    if (items >= kDenseFanOut) return DenseList(st);
    size_t item = 0;
    if (st.bits) {
      out_.push_back(Node(0, false, ++item < items));
      SubDictLetters(st.bits);
    }
    for (const auto& [letter, t] : st.edges) {
      const bool sibling = ++item < items;
      out_.push_back(Node(letter, g_.states[t].bits != 0, sibling));
      if (listAt_[t] != kNone) {
        Jump(t);
      } else if (!sibling) {
        List(t);
      } else {
        pending_.push_back(t);
        Jump(t);
      }
    }
  }

  // The dense node and its jump, then the slots right after them.
  void DenseList(const State& st) {
    out_.push_back(Node(dense_, false, false));
    const size_t jump = out_.size();
    out_.insert(out_.end(), kJumpBytes, 0);
    const auto base = static_cast<uint32_t>(out_.size());
    JumpFill(jump, base);
    // Slots for every letter of the alphabet (which ends at the dense
    // letter), so no letter reads a slot past the block.
    out_.insert(out_.end(), static_cast<size_t>(dense_), 0);
    if (st.bits) {
      out_[base] = Node(0, false, false);
      markerFor_.emplace_back(base + 1, st.bits);
    }
    for (const auto& [letter, t] : st.edges) {
      out_[base + letter] = Node(letter, g_.states[t].bits != 0, false);
      patches_.emplace_back(base + letter + 1, t);
      if (listAt_[t] == kNone) pending_.push_back(t);
    }
  }

  // The children of a word-end marker: letter 4k for sub-dictionary k.
  void SubDictLetters(uint32_t bits) {
    for (uint32_t rest = bits; rest;) {
      const int k = __builtin_ctz(rest);
      rest &= rest - 1;
      out_.push_back(Node(kLetterStep * k, false, rest != 0));
      out_.push_back(0);
    }
  }

  // A marker list of its own (the sub-dictionary letters of a dense list's slot 0).
  void MarkerLists() {
    for (const auto& [at, bits] : markerFor_) {
      JumpFill(at, static_cast<uint32_t>(out_.size()));
      SubDictLetters(bits);
    }
  }

  static uint8_t Node(int letter, bool end, bool sibling) {
    return static_cast<uint8_t>(kLetterBase + letter + (end ? kEndBit : 0) + (sibling ? kSiblingBit : 0));
  }
  void Jump(uint32_t s) {
    patches_.emplace_back(out_.size(), s);
    out_.insert(out_.end(), 3, 0);
  }
  void JumpFill(size_t at, uint32_t address) {
    out_[at] = static_cast<uint8_t>(kJumpBase + (address >> 16));
    out_[at + 1] = static_cast<uint8_t>(address >> 8);
    out_[at + 2] = static_cast<uint8_t>(address);
  }

  const Graph& g_;
  const int dense_;
  std::vector<uint32_t> listAt_;
  std::vector<std::pair<size_t, uint32_t>> markerFor_;
  std::vector<uint32_t> pending_;
  std::vector<std::pair<size_t, uint32_t>> patches_;
  std::vector<uint8_t> out_;
};

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// Header and table area: the code-table record and its entries (every
// code whose folded form is a letter of the lexicon), the sub-dictionary
// directory and its one record, rooted at the dummy node.
std::vector<uint8_t> HeaderAndTables(const uint8_t letterOf[256], const CaseFold& fold, uint32_t nodeBytes,
                                     uint8_t denseLetter) {
  int first = 256, last = -1;
  for (int c = 0; c < 256; ++c)
    if (letterOf[fold.fold[c]] != 0) first = std::min(first, c), last = std::max(last, c);
  const uint32_t count = static_cast<uint32_t>(last - first + 1);
  const uint32_t directory = kHeaderBytes, entries = directory + kCodeRecordBytes;
  const uint32_t subDirectory = entries + count, subRecord = subDirectory + 2;
  const uint32_t end = subRecord + kSubRecordBytes;
  std::vector<uint8_t> b(end, 0);
  b[5] = kThreeByteRefs;
  b[6] = b[7] = b[8] = kJumpBase;
  b[9] = kLetterBase;
  for (size_t at : {10, 12, 14, 20, 56}) Put16(b, at, directory);
  Put16(b, 18, end);
  b[23] = static_cast<uint8_t>(denseLetter + kLetterStep);  // no character is escaped
  b[32] = kHeaderBytes;
  b[35] = denseLetter;
  Put16(b, 42, subDirectory);
  b[47] = 1;
  for (int k = 0; k < 4; ++k) b[68 + k] = static_cast<uint8_t>(nodeBytes >> (24 - 8 * k));
  b[82] = 1;
  b[directory] = kCodeRecordBytes;
  b[directory + 1] = static_cast<uint8_t>(last);
  b[directory + 5] = static_cast<uint8_t>(first);
  Put16(b, directory + 6, count);
  Put16(b, directory + 8, entries);
  for (int c = first; c <= last; ++c) {
    const uint8_t letter = letterOf[fold.fold[c]];
    b[entries + static_cast<uint32_t>(c - first)] = letter != 0 ? letter : 255;
  }
  Put16(b, subDirectory, subRecord);
  return b;  // root address 0: bytes 9..11 of the record stay zero
}

}  // namespace

bool LexiconBodyCompile(const LexiconWords& words, const CaseFold& fold, std::vector<uint8_t>* body,
                        std::string* error) {
  uint8_t letterOf[256] = {};
  int next = kLetterStep;
  for (const auto& [word, bits] : words)
    for (char ch : word) {
      const auto c = static_cast<uint8_t>(ch);
      if (letterOf[c] != 0) continue;
      if (next + kLetterStep > kMaxLetter) {  // the dense letter follows the alphabet
        *error = "more letters than the node coding holds";
        return false;
      }
      letterOf[c] = static_cast<uint8_t>(next);
      next += kLetterStep;
    }
  const std::vector<uint8_t> nodes = NodeWriter(GraphBuild(words, letterOf), next).Write();
  if (nodes.size() > size_t{kMaxSegments} * kSegmentBytes) {
    *error = "node area of " + std::to_string(nodes.size()) + " bytes beyond " +
             std::to_string(kMaxSegments) + " segments";
    return false;
  }
  *body = HeaderAndTables(letterOf, fold, static_cast<uint32_t>(nodes.size()), static_cast<uint8_t>(next));
  body->insert(body->end(), nodes.begin(), nodes.end());
  return true;
}

ByteWriter SectionMShape(const std::vector<uint8_t>& body) {
  ByteWriter w;
  w.Word(kShapeLexiconId);
  w.Bytes(body.data(), body.size());
  return w;
}

ByteWriter SectionMLanguage(uint32_t language, const std::vector<uint8_t>& body,
                            const std::vector<uint8_t>& atSignBody,
                            const std::vector<std::string>& wordList) {
  ByteWriter w;
  w.Word(language);
  w.Bytes(body.data(), body.size());
  w.Word(kAtSignLexiconId);
  w.Bytes(atSignBody.data(), atSignBody.size());
  std::string text;
  for (const std::string& word : wordList) text += word + '\n';
  char digits[19];
  std::snprintf(digits, sizeof digits, "%09zu%09zu", text.size(), wordList.size());
  w.Bytes(digits, 18);
  w.Bytes(text.data(), text.size());
  return w;
}

}  // namespace tvk::langgen
