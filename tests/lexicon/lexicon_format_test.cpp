// The lexicon body format through the engine's loader and walker, on
// hand-built bodies: the node coding (letters, short and medium references,
// jumps with and without trailers, dense lists, escapes), sub-dictionary
// sets, and the bodies the loader must refuse or walk without reading out
// of bounds.
#include <functional>

#include "tests/lang/lang_fixture.h"
#include "tests/lexicon/lexicon_fixture.h"

namespace tvk::lextest {
namespace {

// Bodies assembled by hand go through BodyBuild and LoadBody, then are either walked letter by
// letter or expected to come back null. Two tables drive most of the work: kWalkCases pairs a body
// with the word-end sets Lookup must give, and kRefused holds bytes the loader must reject. Node
// addresses are counted by hand from the first node byte, so inserting or removing a node means
// recounting the jumps and table entries that point past it.
class LexiconWalk : public langtest::LangTest {};
class LexiconLoad : public langtest::LangTest {};

// The end-marker list of sub-dictionary 0 alone.
const Bytes kEnd0 = {N(0), N(0), 0};

// An expected 0 covers both a word that leaves the path and one that stays on it without ending a
// word, since Lookup returns 0 for either.
struct WalkCase {
  const char* name;
  std::function<BodySpec()> spec;
  std::map<std::string, int32_t> expect;  // word -> word-end set
};

// The children of a start at address 2 and b follows them directly, so b is reached only if the
// walker's skip consumes exactly aChildren plus between. A wrong skip length shows up as a failed
// b.
BodySpec Siblings(Bytes aChildren, Bytes between = {}) {
  // Root list: a (sibling follows) with the given child list, then b (a
  // word of sub-dictionary 0) with an inline end list.
  BodySpec s;
  s.nodes = {N(0), N(4, true, true)};
  s.nodes.insert(s.nodes.end(), aChildren.begin(), aChildren.end());
  s.nodes.insert(s.nodes.end(), between.begin(), between.end());
  s.nodes.push_back(N(8, true));
  s.nodes.insert(s.nodes.end(), kEnd0.begin(), kEnd0.end());
  return s;
}

// A jump to the end list of b in Siblings (its address is the size so far + 3 + extra + 1).
Bytes JumpToBEnd(size_t trailer) {
  // Without a trailer the jump fills addresses 2 to 4, b sits at 5 and its end list at 6; a
  // five-byte trailer moves that list to 11. The leading 1 equals b8, the first jump byte, and so
  // selects segment 0.
  const uint32_t at = static_cast<uint32_t>(2 + 3 + trailer + 1);
  return {1, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)};
}

const WalkCase kWalkCases[] = {
    {"one word",
     [] {
       BodySpec s;
       s.nodes = {N(0), N(4, true), N(0), N(0), 0};
       return s;
     },
     {{"a", 1}, {"b", 0}, {"ab", 0}, {"", 0}}},
    {"sub-dictionaries 0 and 3 give 9",
     [] {
       BodySpec s;
       // Below the end marker, a letter code divided by 4 is the sub-dictionary number: codes 0
       // and 12 set bits 0 and 3, 1 + 8 = 9. The 0 between them is the empty child list of the
       // first, which the sibling step has to pass.
       s.nodes = {N(0), N(4, true), N(0), N(0, false, true), 0, N(12), 0};
       return s;
     },
     {{"a", 9}}},
    {"sub-dictionary 31 gives a negative set",
     [] {
       BodySpec s;
       // Code 124 is sub-dictionary 31, the sign bit of the 32-bit set.
       s.nodes = {N(0), N(4, true), N(0), N(124), 0};
       return s;
     },
     {{"a", static_cast<int32_t>(0x80000000u)}}},
    {"a jump shares a child list; the skip passes over it",
     [] { return Siblings(JumpToBEnd(0)); },
     {{"a", 1}, {"b", 1}, {"c", 0}}},
    {"short reference through table A",
     [] {
       BodySpec s;
       // Raising b7 to 2 makes byte 1 a short reference, and b9 moves up to 10 so that eight jump
       // bytes, 2 to 9, remain below the letters.
       s.b6 = 1, s.b7 = 2, s.b8 = 2, s.b9 = 10;
       s.nodes = {N(0, false, false, 10), N(4, true, true, 10),   1, N(8, true, false, 10),
                  N(0, false, false, 10), N(0, false, false, 10), 0};
       // One three-byte entry, address 4: the end list behind b, which a then shares.
       s.tableA = {0, 0, 4};
       return s;
     },
     {{"a", 1}, {"b", 1}}},
    {"medium reference through table B",
     [] {
       BodySpec s;
       s.b6 = 1, s.b7 = 1, s.b8 = 2, s.b9 = 10;
       s.nodes = {N(0, false, false, 10), N(4, true, true, 10),   1, 5, N(8, true, false, 10),
                  N(0, false, false, 10), N(0, false, false, 10), 0};
       // The byte after a medium reference picks the entry, so the table has 256 of them at three
       // bytes each. Entry 5 holds address 5, the end list of b, one further on than with a
       // one-byte reference.
       s.tableB.assign(256 * 3, 0);
       s.tableB[3 * 5 + 2] = 5;
       return s;
     },
     {{"a", 1}, {"b", 1}}},
    {"reference form 2 lands in segment 0",
     [] {
       BodySpec s;
       s.refForm = kLexRefTwoByte;
       s.b6 = 1, s.b7 = 2, s.b8 = 2, s.b9 = 10;
       s.nodes = {N(0, false, false, 10), N(4, true, true, 10),   1, N(8, true, false, 10),
                  N(0, false, false, 10), N(0, false, false, 10), 0};
       // Entries are two bytes here and carry no segment, only the address 4.
       s.tableA = {0, 4};
       return s;
     },
     {{"a", 1}, {"b", 1}}},
    {"dense list: letter c sits c bytes on",
     [] {
       BodySpec s;
       s.dense = 16;
       // The dense node's jump leads to base 5, so a is at 5 + 4 = 9 and b at 5 + 8 = 13, each
       // with a three-byte jump that exactly fills the gap to the next slot. The slot of c is 17,
       // where the shared end list starts; its letter is 0 and not 12, so c is refused.
       s.nodes = {N(0), N(16), 1, 0, 5, 0, 0, 0, 0, N(4, true), 1, 0, 17, N(8, true), 1, 0, 17};
       s.nodes.insert(s.nodes.end(), kEnd0.begin(), kEnd0.end());
       return s;
     },
     {{"a", 1}, {"b", 1}, {"c", 0}}},
    {"an escaped character walks the escape letter first",
     [] {
       BodySpec s;
       // The low bit of an entry counts an escape: 5 means one escape letter, then letter 4.
       s.entries = {4, 4 | 1, 12};  // b is escape + a
       // N(200) at address 5 is the default escape letter. The a below it ends with code 4,
       // sub-dictionary 1, so b gives 2 while the plain a, through the jump to 10, gives 1.
       s.nodes = {N(0), N(4, true, true), 1, 0, 10, N(200), N(4, true), N(0), N(4), 0};
       s.nodes.insert(s.nodes.end(), kEnd0.begin(), kEnd0.end());
       return s;
     },
     {{"a", 1}, {"b", 2}, {"c", 0}}},
    {"an entry of 255 fails every step",
     [] {
       BodySpec s = Siblings(JumpToBEnd(0));
       s.entries = {4, 255, 12};
       return s;
     },
     {{"a", 1}, {"b", 0}}},
    {"extended jump with a one-byte trailer",
     [] {
       BodySpec s = Siblings(JumpToBEnd(1), {7});
       s.codingFlags = kLexExtendedJumps;
       return s;
     },
     {{"a", 1}, {"b", 1}}},
    {"extended jump with a three-byte trailer",
     [] {
       // The leading zeros set the trailer's length: none gives one byte, one gives three and two
       // give five. The skip must pass the whole trailer to land on b.
       BodySpec s = Siblings(JumpToBEnd(3), {0, 7, 7});
       s.codingFlags = kLexExtendedJumps;
       return s;
     },
     {{"a", 1}, {"b", 1}}},
    {"extended jump with a five-byte trailer",
     [] {
       BodySpec s = Siblings(JumpToBEnd(5), {0, 0, 7, 7, 7});
       s.codingFlags = kLexExtendedJumps;
       return s;
     },
     {{"a", 1}, {"b", 1}}},
    {"a jump into a segment the body does not hold ends the path",
     [] {
       // Byte 3 is two above b8 and names segment 2 of a one-segment body. Only following the jump
       // fails; skipping it still finds b.
       return Siblings({3, 0, 0});
     },
     {{"a", 0}, {"b", 1}}},
    {"a jump past the node area ends the path",
     [] {
       return Siblings({1, 0xFF, 0xF0});
     },
     {{"a", 0}, {"b", 1}}},
    {"a short reference below the short base ends the path",
     [] {
       BodySpec s;
       // Short references start at byte 2 here, so the 1 in the nodes lies below them and has no
       // table entry.
       s.b6 = 2, s.b7 = 3, s.b8 = 3, s.b9 = 11;
       s.tableA = {0, 0, 0};
       s.nodes = {N(0, false, false, 11), N(4, true, false, 11), 1};
       return s;
     },
     {{"a", 0}}},
    {"the 72-byte header counts as one code-table slot",
     [] {
       BodySpec s;
       s.shortHeader = true;
       s.nodes = {N(0), N(4, true), N(0), N(0), 0};
       return s;
     },
     {{"a", 1}}},
    {"a node area of exactly one segment loads",
     [] {
       BodySpec s;
       s.nodes = {N(0), N(4, true), N(0), N(0), 0};
       // This fills one segment with no remainder; one byte more would need a second, as in the
       // first refused body.
       s.nodes.resize(kLexSegmentSize, 0);
       return s;
     },
     {{"a", 1}}},
};

TEST_F(LexiconWalk, NodeCodingEscapesAndSubDictionaries) {
  for (const WalkCase& c : kWalkCases) {
    SCOPED_TRACE(c.name);
    LexiconBody* body = LoadBody(BodyBuild(c.spec()));
    ASSERT_NE(body, nullptr);
    for (const auto& [word, flags] : c.expect) EXPECT_EQ(Lookup(body, word), flags) << word;
    LexiconFileFree(body);
  }
}

TEST_F(LexiconWalk, AFailedStepLeavesThePositionAlone) {
  LexiconBody* body = LoadBody(BodyBuild(Siblings(JumpToBEnd(0))));
  ASSERT_NE(body, nullptr);
  LexPos pos, before;
  ASSERT_EQ(LexCursorStart(&pos, 0, body), 1);
  before = pos;
  // The step skips a, compares b, finds no further sibling and fails, having moved through the
  // list without storing that progress in pos.
  EXPECT_EQ(LexStepChar('c', &pos, body), 0);
  EXPECT_EQ(LexPosAddr(pos), LexPosAddr(before));
  EXPECT_EQ(LexCursorStart(&pos, 1, body), 0);
  LexiconFileFree(body);
}

TEST_F(LexiconWalk, SecondSubDictionaryRootIsPositioned) {
  BodySpec s;
  s.roots = {0, 5};
  // Two complete five-byte trees stand back to back, so the second root is at 5. The a of the
  // first tree has no sibling flag, which keeps a walk from root 0 out of the second.
  s.nodes = {N(0), N(4, true), N(0), N(0), 0, N(0), N(8, true), N(0), N(0), 0};
  LexiconBody* body = LoadBody(BodyBuild(s));
  ASSERT_NE(body, nullptr);
  LexCursor cursor;
  LexCursorInit(&cursor, body);
  ASSERT_EQ(LexCursorValidate(&cursor), 1);
  EXPECT_EQ(cursor.hasSecond, 1);
  EXPECT_EQ(LexPosAddr(cursor.root1), 5u);
  EXPECT_EQ(Lookup(body, "a", 0), 1);
  EXPECT_EQ(Lookup(body, "b", 1), 1);
  EXPECT_EQ(Lookup(body, "b", 0), 0);
  LexiconFileFree(body);
}

struct RefuseCase {
  const char* name;
  // Finished bytes rather than a BodySpec, so that a case can damage header fields after BodyBuild
  // has filled them in.
  std::function<Bytes()> bytes;
};

// Unchanged, these are the bytes of the first walk case, which loads; a refusal therefore comes
// from the one change made to them.
Bytes OneWord() {
  BodySpec s;
  s.nodes = {N(0), N(4, true), N(0), N(0), 0};
  return BodyBuild(s);
}

// The copy is not bounds-checked: at plus the number of values must stay within the body.
Bytes OneWordWith(size_t at, std::initializer_list<uint8_t> values) {
  Bytes b = OneWord();
  std::copy(values.begin(), values.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

const RefuseCase kRefused[] = {
    {"more segments than the letter base allows",
     [] {
       BodySpec s;
       // With b8 at 1 and b9 at 2 only byte 1 is a jump, enough for one segment, while the node
       // area needs two.
       s.b9 = 2;
       s.nodes.assign(kLexSegmentSize + 1, 0);
       s.nodes[0] = N(0, false, false, 2);
       return BodyBuild(s);
     }},
    {"an empty node area",
     [] {
       return OneWordWith(68, {0, 0, 0, 0});
     }},
    {"a stream ending before the node area",
     [] {
       Bytes b = OneWord();
       // The five bytes cut off are the whole node area, whose length field still says 5.
       b.resize(b.size() - 5);
       return b;
     }},
    {"an empty table area",
     [] {
       return OneWordWith(18, {0, kLexHeaderLong});
     }},
    {"no code-table directory",
     [] {
       return OneWordWith(20, {0, 0});
     }},
    {"a code-table directory outside the table area",
     [] {
       return OneWordWith(20, {0xFF, 0xF0});
     }},
    {"code-table entries outside the table area",
     [] {
       return OneWordWith(kLexHeaderLong + 8, {0x40, 0});
     }},
    {"a code-table record size below a record", [] { return OneWordWith(kLexHeaderLong, {4}); }},
    {"slot 0 filled by no record", [] { return OneWordWith(kLexHeaderLong + 3, {1}); }},
    {"no slot count", [] { return OneWordWith(82, {0}); }},
    {"a sub-dictionary record outside the table area",
     [] {
       Bytes b = OneWord();
       const size_t directory = static_cast<size_t>(b[42] << 8 | b[43]);
       b[directory] = 0x7F;
       return b;
     }},
    {"a root beyond the node area",
     [] {
       BodySpec s;
       s.roots = {1000};
       s.nodes = {N(0), N(4, true), N(0), N(0), 0};
       return BodyBuild(s);
     }},
    {"table A shorter than the short references",
     [] {
       BodySpec s;
       // Bytes 1 and 2 become short references, which need two entries of three bytes each.
       s.b7 = 3, s.b8 = 3, s.b9 = 11;
       s.tableA = {0, 0, 4};
       s.nodes = {N(0, false, false, 11)};
       Bytes b = BodyBuild(s);
       // Left in place, table A would have other table bytes after it to read as its second entry.
       // Moved to the end of the area, it has 3 bytes where 6 are needed.
       Put16(b, 12, static_cast<uint32_t>(b[18] << 8 | b[19]) - 3);  // the last 3 bytes of the area
       return b;
     }},
    {"bases out of order",
     [] {
       return OneWordWith(6, {5, 1});
     }},
    {"a header length other than 72 or 92", [] { return OneWordWith(32, {80}); }},
    {"a truncated header",
     [] {
       Bytes b = OneWord();
       b.resize(40);
       return b;
     }},
};

TEST_F(LexiconLoad, MalformedBodiesAreRefused) {
  for (const RefuseCase& c : kRefused) {
    SCOPED_TRACE(c.name);
    LexiconBody* body = LoadBody(c.bytes());
    EXPECT_EQ(body, nullptr);
    // On the passing path body is null here, so the free has to accept null.
    LexiconFileFree(body);
  }
}

}  // namespace
}  // namespace tvk::lextest
