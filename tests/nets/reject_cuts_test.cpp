// The trainer's reject cuts: a part is a reject only where the cut goes
// through a member, parts and merges keep their members apart.
#include "tools/nettrain/reject_cuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvkglyph {
namespace {

// A cut from rows of digits ('.' background, '1'..'9' the member).
GlyphCut Cut(const std::vector<std::string>& rows, int left = 0, int top = 0) {
  GlyphCut c;
  c.left = left;
  c.top = top;
  c.height = static_cast<int>(rows.size());
  c.width = static_cast<int>(rows[0].size());
  for (const std::string& r : rows)
    for (char ch : r) {
      const int v = ch == '.' ? 0 : ch - '0';
      c.labels.push_back(static_cast<uint8_t>(v));
      c.members = std::max(c.members, v);
    }
  return c;
}

std::vector<std::string> Rows(const GlyphCut& c) {
  std::vector<std::string> rows;
  for (int y = 0; y < c.height; ++y) {
    std::string r;
    for (int x = 0; x < c.width; ++x) {
      const int v = c.labels[static_cast<size_t>(y) * c.width + x];
      r += v ? static_cast<char>('0' + v) : '.';
    }
    rows.push_back(r);
  }
  return rows;
}

TEST(RejectCuts, APartIsARejectOnlyWhereTheCutGoesThroughAMember) {
  const GlyphCut ticks = Cut({"11..22", "11..22", "11..22"});  // a straight double quote
  const GlyphCut bar = Cut({"111111", "111111"});              // a dash
  const GlyphCut hooks = Cut({"1..22", "1..22", "11111"});     // a member under another
  struct Case {
    const GlyphCut* glyph;
    int at;
    bool splits;
  } cases[] = {
      {&ticks, 2, false}, {&ticks, 3, false}, {&ticks, 4, false}, {&ticks, 1, true},
      {&ticks, 5, true},  {&bar, 1, true},    {&bar, 3, true},    {&hooks, 3, true},
      {&hooks, 4, true},  {&hooks, 1, true},  {&ticks, 0, false}, {&ticks, 6, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitsAMember(*c.glyph, c.at), c.splits) << "at " << c.at;
}

TEST(RejectCuts, PartsAreTrimmedAndRenumberedMergesNumberOnward) {
  const GlyphCut glyph = Cut({"11...", "11.22", "...22"}, 10, 20);
  const GlyphCut right = PartCut(glyph, 2, 5);
  EXPECT_EQ(Rows(right), (std::vector<std::string>{"11", "11"}));
  EXPECT_EQ(right.members, 1);
  EXPECT_EQ(right.left, 13);
  EXPECT_EQ(right.top, 21);
  EXPECT_EQ(PartCut(glyph, 2, 3).width, 0);  // an empty column

  const GlyphCut next = Cut({"1", "1"}, 16, 21);
  const GlyphCut merged = MergedCut(glyph, next);
  EXPECT_EQ(Rows(merged), (std::vector<std::string>{"11.....", "11.22.3", "...22.3"}));
  EXPECT_EQ(merged.members, 3);
  EXPECT_EQ(merged.left, 10);
  EXPECT_EQ(merged.top, 20);
}

}  // namespace
}  // namespace tvkglyph
