// Shared pieces of the lexicon tests: a hand-built lexicon body (header
// fields, tables and node bytes given directly), loading bodies from bytes,
// walking a word with the engine's walker, and the enumerator that lists
// every (word, sub-dictionary set) of a loaded lexicon through the same
// walker.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/streams.h"
#include "lang/lexicon.h"

namespace tvk::lextest {

using Bytes = std::vector<uint8_t>;

// A body with one code-table record (characters first.. with the given
// entries) and one sub-dictionary per root. Tables A and B follow the
// header's tables in the table area.
struct BodySpec {
  uint8_t refForm = 3, b6 = 1, b7 = 1, b8 = 1, b9 = 9;
  uint8_t codingFlags = 0, dense = 2, escape = 200;
  bool shortHeader = false;
  uint8_t first = 'a';
  Bytes entries = {4, 8, 12};  // a, b, c
  Bytes tableA, tableB;
  std::vector<uint32_t> roots = {0};
  Bytes nodes;
  int32_t nodeLength = -1;  // -1: the node bytes' size
};

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

inline Bytes BodyBuild(const BodySpec& s) {
  const uint32_t header = s.shortHeader ? kLexHeaderShort : kLexHeaderLong;
  const uint32_t directory = header, entries = directory + kLexCodeRecordMin;
  const uint32_t tableA = entries + static_cast<uint32_t>(s.entries.size());
  const uint32_t tableB = tableA + static_cast<uint32_t>(s.tableA.size());
  const uint32_t subDirectory = tableB + static_cast<uint32_t>(s.tableB.size());
  const uint32_t records = subDirectory + 2 * static_cast<uint32_t>(s.roots.size());
  const uint32_t end = records + kLexSubRecordBytes * static_cast<uint32_t>(s.roots.size());
  Bytes b(end, 0);
  b[5] = s.refForm;
  b[6] = s.b6, b[7] = s.b7, b[8] = s.b8, b[9] = s.b9;
  Put16(b, 12, tableA);
  Put16(b, 14, tableB);
  Put16(b, 18, end);
  Put16(b, 20, directory);
  b[23] = s.escape;
  b[32] = static_cast<uint8_t>(header);
  b[34] = s.codingFlags;
  b[35] = s.dense;
  Put16(b, 42, subDirectory);
  b[47] = static_cast<uint8_t>(s.roots.size());
  const uint32_t length =
      s.nodeLength >= 0 ? static_cast<uint32_t>(s.nodeLength) : static_cast<uint32_t>(s.nodes.size());
  for (int k = 0; k < 4; ++k) b[68 + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
  if (!s.shortHeader) b[82] = 1;
  b[directory] = kLexCodeRecordMin;
  b[directory + 5] = s.first;
  Put16(b, directory + 6, static_cast<uint32_t>(s.entries.size()));
  Put16(b, directory + 8, entries);
  std::copy(s.entries.begin(), s.entries.end(), b.begin() + entries);
  std::copy(s.tableA.begin(), s.tableA.end(), b.begin() + tableA);
  std::copy(s.tableB.begin(), s.tableB.end(), b.begin() + tableB);
  for (size_t i = 0; i < s.roots.size(); ++i) {
    const uint32_t r = records + kLexSubRecordBytes * static_cast<uint32_t>(i);
    Put16(b, subDirectory + 2 * i, r);
    b[r + 9] = static_cast<uint8_t>(s.roots[i] >> 16);
    Put16(b, r + 10, s.roots[i] & 0xFFFF);
  }
  b.insert(b.end(), s.nodes.begin(), s.nodes.end());
  return b;
}

// A node byte of a body whose letter base is b9.
inline uint8_t N(int letter, bool end = false, bool sibling = false, uint8_t b9 = 9) {
  return static_cast<uint8_t>(b9 + letter + (end ? 1 : 0) + (sibling ? 2 : 0));
}

inline LexiconBody* LoadBody(Bytes bytes) {
  MemoryStream m;
  m.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
  return LexiconFileLoad(&m.Callbacks());
}

// The word-end set of the word walked from sub-dictionary i's root; 0 when
// a character does not continue the path.
inline int32_t Lookup(const LexiconBody* body, const std::string& word, int i = 0) {
  LexPos pos;
  if (!LexCursorStart(&pos, i, body)) return 0;
  for (char c : word)
    if (!LexStepChar(static_cast<uint8_t>(c), &pos, body)) return 0;
  return LexWordEndFlags(pos, body);
}

inline void EnumerateList(LexPos pos, const LexiconBody* body, const uint8_t* letterChar, std::string* prefix,
                          std::map<std::string, int32_t>* out);

// The word of the letter node at pos, and the words below it.
inline void EnumerateNode(const LexPos& pos, const LexiconBody* body, const uint8_t* letterChar,
                          std::string* prefix, std::map<std::string, int32_t>* out) {
  const uint8_t byte = LexPosByte(pos);
  const int letter = LexLetterOf(byte, body);
  if (letter == kLexEndMarkerLetter) return;
  prefix->push_back(static_cast<char>(letterChar[letter]));
  if (LexIsWordEnd(byte, body)) (*out)[*prefix] = LexWordEndFlags(pos, body);
  LexPos child = pos;
  LexPosAdvance(&child, 1);
  EnumerateList(child, body, letterChar, prefix, out);
  prefix->pop_back();
}

// Every word of the child list at pos (before reference resolution), the
// characters named through letterChar (letter code -> character); a dense
// list's slots are those whose node carries the slot's letter.
inline void EnumerateList(LexPos pos, const LexiconBody* body, const uint8_t* letterChar, std::string* prefix,
                          std::map<std::string, int32_t>* out) {
  if (LexPosByte(pos) == 0) return;
  ASSERT_TRUE(LexFollowRef(&pos)) << *prefix;
  for (;;) {
    const uint8_t byte = LexPosByte(pos);
    const int letter = LexLetterOf(byte, body);
    ASSERT_GE(letter, 0) << *prefix;
    if (letter == body->header.denseLetter) {
      LexPos base = pos;
      LexPosAdvance(&base, 1);
      ASSERT_TRUE(LexFollowRef(&base)) << *prefix;
      for (int c = 0; c < 256; c += 4) {
        if (c != kLexEndMarkerLetter && letterChar[c] == 0) continue;  // not a letter of the alphabet
        LexPos slot = base;
        LexPosAdvance(&slot, static_cast<uint32_t>(c));
        if (LexLetterOf(LexPosByte(slot), body) == c) EnumerateNode(slot, body, letterChar, prefix, out);
      }
    } else {
      EnumerateNode(pos, body, letterChar, prefix, out);
    }
    if (!LexHasSibling(byte, body)) return;
    ASSERT_TRUE(LexSkipSubtree(&pos)) << *prefix;
  }
}

// The (word, set) pairs of sub-dictionary 0, each letter named by the
// character that canonical accepts among those code table 0 maps to it.
template <typename Canonical>
std::map<std::string, int32_t> Enumerate(const LexiconBody* body, Canonical canonical) {
  uint8_t letterChar[256] = {};
  for (int c = 0; c < 256; ++c) {
    int letter = 0, escapes = 0;
    if (LexCharCode(c, body, &letter, &escapes) && escapes == 0 && canonical(c))
      letterChar[letter] = static_cast<uint8_t>(c);
  }
  std::map<std::string, int32_t> out;
  std::string prefix;
  LexPos root;
  if (!LexCursorStart(&root, 0, body)) return out;
  LexPosAdvance(&root, 1);
  EnumerateList(root, body, letterChar, &prefix, &out);
  return out;
}

}  // namespace tvk::lextest
