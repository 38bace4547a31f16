// The strip analyser: grid arithmetic, line finding on small profiles, the
// outline queries and joins of line pieces, and the split decision on
// synthetic regions of one column and of two columns whose lines do not
// line up.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "blocks/strip_analyzer.h"
#include "tools/blocks/block_run.h"

namespace tvk {
namespace {

// Feeds hand-made components and line pieces to the strip analyser, one stage at a time and then
// as a whole. A region goes in as a component list and a block set: SetSkew gives its rows,
// BuildStrips lays the column grid, links and joins tie the pieces of neighbouring strips into
// lines, and TrySplitSections decides on the split and moves the components into blocks of the
// set. Tests that put their own pieces into the strips take them out again before the analyser
// goes, since the strips hold bare pointers.
BlockDecompParams Params(int32_t dpi) {
  BlockDecompParams p;
  BlockDecompParamsFill(&p, dpi, dpi);
  return p;
}

// A letter-like component: w x h box at (x, y), half its box black, one run a row.
void AddLetter(SpanList* list, int32_t x, int32_t y, int32_t w, int32_t h) {
  SpanRef r;
  SpanObjectCreate(&r, nullptr, x, y, w, h, static_cast<uint32_t>(w * h / 2), static_cast<uint32_t>(h), 0, 0,
                   0);
  list->Append(r);
}

// A column of text lines: letters of 20 x 30 every 28 columns; with
// ascender, the first letter of a line reaches 10 rows higher.
void AddColumn(SpanList* list, int32_t left, int32_t width, int32_t top, int32_t pitch, int32_t lines,
               bool ascender = false) {
  // A letter is placed only if it fits whole: a width of 600 takes 21 letters, the last covering
  // columns left + 560 to left + 579.
  for (int32_t l = 0; l < lines; ++l)
    for (int32_t x = left; x + 20 <= left + width; x += 28) {
      // The rise is taken off the top and added to the height, so an ascender still ends on its
      // line's bottom row, top + l * pitch + 29.
      const int32_t rise = ascender && x == left ? 10 : 0;
      AddLetter(list, x, top + l * pitch - rise, 20, 30 + rise);
    }
}

class StripRegion : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.Started()); }
  // Declared first and so destroyed last: the engine outlives the components and blocks made while
  // it runs.
  tvkblocks::Engine engine_;
  SpanList components_;
  BlockSet set_;
};

TEST_F(StripRegion, StripWidthFollowsTheMedianComponentWidth) {
  // 1,100 columns of 20-wide letters at 300 dpi: 10 x 20 = 200 > 75, so
  // 1099 / 200 + 1 = 6 strips of ceiling(1100 / 6) = 184 columns.
  AddColumn(&components_, 100, 1100, 100, 50, 4);
  AddLetter(&components_, 1180, 100, 20, 30);  // the right edge at column 1199
  StripAnalyzer a(Params(300), 0, 0, &components_, &set_);
  // The last two values are the region's rows: the last of four lines starts at 100 + 3 * 50 = 250
  // and ends at 279.
  a.SetSkew(0, 0, 100, 279);
  a.BuildStrips();
  EXPECT_EQ(a.StripWidth(), 184);
  EXPECT_EQ(a.Bounds().left, 100);
  // Rounding the width up to 184 makes the grid wider than the letters: 6 x 184 = 1104 columns
  // reach past the last component column, 1199.
  EXPECT_EQ(a.Bounds().right, 100 + 1104);
  ASSERT_FALSE(a.Cuts().empty());
  EXPECT_EQ(a.Cuts().begin()->first, 100) << "the first strip starts at the left edge";
  EXPECT_LE(a.Strips().size(), 6u);
  EXPECT_EQ(a.Strips().back().endColumn, 1204);
  for (size_t i = 1; i < a.Strips().size(); ++i)
    EXPECT_EQ(a.Strips()[i].startColumn, a.Strips()[i - 1].endColumn + 1) << "strips tile the columns";
}

TEST_F(StripRegion, ManySmallComponentsWidenTheStripsAndKeepTheHeightFloor) {
  AddColumn(&components_, 0, 1100, 100, 50, 2);
  for (int32_t x = 0; x < 2000; x += 10) AddLetter(&components_, x, 300, 4, 4);  // 25 x 4 < 300
  StripAnalyzer a(Params(300), 0, 0, &components_, &set_);
  a.SetSkew(0, 0, 100, 303);
  a.BuildStrips();
  EXPECT_TRUE(a.ManySmall());
  // The specks end at column 1993. By the arithmetic of the test above, 1993 / 300 + 1 = 7 strips
  // share 1994 columns, about 285 each, hence a bound under 300.
  EXPECT_GT(a.StripWidth(), 250) << "strips planned at least xDpi wide, shared out evenly";
  EXPECT_EQ(a.MinHeight(), Params(300).minHeight());
  EXPECT_FALSE(a.TrySplitSections()) << "a region of many small components is never split";
}

TEST(StripColumns, ColumnsLeftOfEveryCutBelongToTheFirstStrip) {
  tvkblocks::Engine engine;
  SpanList list;
  BlockSet set;
  StripAnalyzer a(Params(300), 0, 0, &list, &set);
  EXPECT_EQ(a.StripOfColumn(-5), 0);
  EXPECT_FALSE(a.TrySplitSections()) << "an empty region is never split";
}

TEST(RowProfileLines, SmallProfiles) {
  struct Case {
    const char* why;
    std::vector<uint32_t> profile;
    std::vector<LineRecord> want;  // start, end, peak, valleyBefore, valleyAfter
  } cases[] = {
      {"one line between empty rows", {0, 4, 10, 4, 0}, {{11, 14, 10, 0, 0}}},
      {"two lines through a valley", {10, 4, 10}, {{10, 11, 10, 0, 4}, {12, 13, 10, 4, 0}}},
      {"a fall that never rises again stays open", {3, 9, 4, 3, 3, 2}, {{10, 16, 9, 0, 0}}},
      {"a rise within twice the valley continues the line", {10, 4, 8, 0}, {{10, 13, 10, 0, 0}}},
      {"nothing", {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<LineRecord> got;
    // Profile entry i is row 10 + i. A line's end is the row that stops it: the empty row 14 in
    // the first case, the valley row 11 in the second, or the row past the profile, 10 + 6 = 16,
    // in the third. A rise to 10 after a valley of 4 passes twice the valley and starts a new
    // line; a rise to 8 does not.
    RowProfileFindLines(c.profile.data(), 10, static_cast<int32_t>(c.profile.size()), 1, 2, 2, 1, &got);
    ASSERT_EQ(got.size(), c.want.size()) << c.why;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].start, c.want[i].start) << c.why << " line " << i;
      EXPECT_EQ(got[i].end, c.want[i].end) << c.why << " line " << i;
      EXPECT_EQ(got[i].peak, c.want[i].peak) << c.why << " line " << i;
      EXPECT_EQ(got[i].valleyBefore, c.want[i].valleyBefore) << c.why << " line " << i;
      EXPECT_EQ(got[i].valleyAfter, c.want[i].valleyAfter) << c.why << " line " << i;
    }
  }
  int32_t peaks = 0, valleys = 0, gap = 0;
  TextLineStats({{0, 5, 7, 0, 3}}, &peaks, &valleys, &gap);
  EXPECT_EQ(gap, -1) << "one line has no gap";
  TextLineStats({{0, 5, 7, 0, 0}, {9, 12, 5, 3, 4}, {14, 20, 6, 4, 0}}, &peaks, &valleys, &gap);
  EXPECT_EQ(peaks, 18);
  // Each line adds half the sum of its two valleys, rounded down: 0, then (3 + 4) / 2 = 3, then (4
  // + 0) / 2 = 2.
  EXPECT_EQ(valleys, 0 + 3 + 2);
  EXPECT_EQ(gap, 4) << "gaps 4 and 2: the one at index 1 of the sorted gaps";
}

TEST(LinePieces, OutlineQueries) {
  LinePiece p;
  EXPECT_EQ(p.RowsAt(5).bottom, -1) << "an empty outline answers {0, -1, 0}";
  p.SetEntry(0, 10, 20);
  p.SetEntry(10, 30, 40);
  p.SetEntry(20, 50, 60);
  EXPECT_EQ(p.RowsAt(5).top, 30) << "a column exactly between two entries takes the right one";
  EXPECT_EQ(p.RowsAt(5).column, 5);
  EXPECT_EQ(p.RowsAt(4).top, 10);
  EXPECT_EQ(p.RowsAt(-3).column, 0) << "left of the first entry: that entry unchanged";
  EXPECT_EQ(p.RowsAt(25).top, 50);
  // The answer takes the smallest top and the largest bottom of the entries met, here 30..40 and
  // 50..60. The upper limit is exclusive, which is why 15 looks for column 14.
  const OutlineEntry mid = p.RowsBetween(12, 15);  // from entry 10 to the first at or right of 14
  EXPECT_EQ(mid.top, 30);
  EXPECT_EQ(mid.bottom, 60);
  // A limit of -1 leaves that side open, so all three entries count.
  EXPECT_EQ(p.RowsBetween(-1, -1).top, 10);
  EXPECT_EQ(p.RowsBetween(-1, -1).bottom, 60);
  EXPECT_EQ(p.RowsBetween(-1, 5).bottom, 40) << "to 5 ends at the first entry at or right of column 4";

  LinePiece q;
  q.peak = 3;
  q.SetEntry(10, 25, 45);
  q.SetEntry(30, 0, 5);
  LinePiece absorbed;
  absorbed.outline = p.outline;
  // Absorb does not unite rows as Merge does: column 10 keeps its top at 30 though the other piece
  // reaches up to 25 there.
  absorbed.Absorb(&q);
  EXPECT_EQ(absorbed.outline.at(10).top, 30) << "absorb keeps its own entry at a shared column";
  EXPECT_EQ(absorbed.outline.at(30).top, 0) << "and adds the entries it lacks";
  EXPECT_EQ(absorbed.peak, 3);
}

TEST(LinePieces, MergeUnitesRowsInsideAndReportsTheStripsGained) {
  // Narrow letters over 305 columns give strips of xDpi / 4 = 75 columns.
  tvkblocks::Engine engine;
  SpanList list;
  for (int32_t x = 0; x <= 300; x += 10) AddLetter(&list, x, 0, 5, 30);
  BlockSet set;
  StripAnalyzer a(Params(300), 0, 0, &list, &set);
  a.SetSkew(0, 0, 0, 29);
  a.BuildStrips();
  ASSERT_GE(a.Strips().size(), 3u);
  const StripRecord& s0 = a.Strips()[0];
  const StripRecord& s1 = a.Strips()[1];
  const StripRecord& s2 = a.Strips()[2];
  LinePiece p, q;
  // This piece fills strip 1 alone, while the other reaches from strip 0 into strip 2 and has one
  // entry between this piece's ends.
  p.SetEntry(s1.startColumn, 10, 20);
  p.SetEntry(s1.endColumn, 10, 20);
  q.SetEntry(s0.startColumn, 5, 8);
  q.SetEntry((s1.startColumn + s1.endColumn) / 2, 18, 25);
  q.SetEntry(s2.endColumn, 30, 40);
  std::vector<int32_t> strips;
  p.Merge(&q, &strips, a);
  EXPECT_EQ(strips, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(p.outline.at(s0.startColumn).top, 5) << "left of the piece: as it is";
  const OutlineEntry inside = p.outline.at((s1.startColumn + s1.endColumn) / 2);
  // The piece had no entry of its own at this column; its rows there, 10..20, unite with 18..25
  // into 10..25.
  EXPECT_EQ(inside.top, 10) << "inside: the union with the piece's rows";
  EXPECT_EQ(inside.bottom, 25);
  EXPECT_EQ(p.outline.at(s2.endColumn).top, 30) << "right of the piece: as it is";
  a.ClearStrips();
}

TEST_F(StripRegion, SplittingAStripAtItsEdgesChangesNothing) {
  for (int32_t x = 0; x <= 300; x += 10) AddLetter(&components_, x, 0, 5, 30);
  StripAnalyzer a(Params(300), 0, 0, &components_, &set_);
  a.SetSkew(0, 0, 0, 29);
  a.BuildStrips();
  const size_t n = a.Strips().size();
  ASSERT_GE(n, 2u);
  const int32_t start = a.Strips()[1].startColumn, end = a.Strips()[1].endColumn;
  // The answer is the first column to the right of the cut. A cut falls behind the given column,
  // except at a strip's first column, where a strip already begins and that column itself comes
  // back.
  EXPECT_EQ(a.SplitStripAt(start), start);
  EXPECT_EQ(a.SplitStripAt(end), end + 1);
  EXPECT_EQ(a.Strips().size(), n) << "no strip is cut at its first or last column";
  EXPECT_EQ(a.SplitStripAt(start + 5), start + 6);
  ASSERT_EQ(a.Strips().size(), n + 1);
  EXPECT_EQ(a.Strips()[1].endColumn, start + 5);
  EXPECT_EQ(a.Strips()[2].startColumn, start + 6);
  EXPECT_EQ(a.Strips()[2].endColumn, end);
  EXPECT_EQ(a.StripOfColumn(start + 6), 2) << "the cuts follow the new grid";
  EXPECT_EQ(a.StripOfColumn(end + 1), 3);
  a.ClearStrips();
}

TEST(LinePieces, WidePieces) {
  struct Case {
    const char* why;
    int32_t width, height;
    bool want;
  } cases[] = {
      {"narrower than an inch, 4 times its height", 200, 50, true},
      {"narrower than an inch, 3 times its height", 150, 50, false},
      {"an inch wide, 1.5 times its height", 300, 200, true},
      {"an inch wide, less than 1.5 times", 300, 201, false},
  };
  tvkblocks::Engine engine;
  SpanList list;
  BlockSet set;
  StripAnalyzer a(Params(300), 0, 0, &list, &set);
  // At 300 dpi an inch is 300 columns, and 300 / 201 is about 1.49, just short of 1.5. The pieces
  // get a component but no outline, so their width and height have to come from the component.
  for (const Case& c : cases) {
    LinePiece p;
    SpanRef r;
    SpanObjectCreate(&r, nullptr, 0, 0, c.width, c.height, 100, 10, 0, 0, 0);
    p.components.Append(r);
    EXPECT_EQ(a.PieceIsWide(&p), c.want) << c.why;
  }
}

// Two strips of 100 columns from column 0, without components.
std::vector<StripRecord>& TwoStrips(StripAnalyzer* a) {
  auto& strips = a->MutableStrips();
  strips.resize(2);
  strips[0].startColumn = 0, strips[0].endColumn = 99;
  strips[1].startColumn = 100, strips[1].endColumn = 199;
  // The columns were written straight into the strips, so the lookup from column to strip has to
  // be rebuilt to match.
  a->RebuildCuts();
  return strips;
}

// Two strips of one piece each on the left and the given pieces on the right.
struct LinkCase {
  const char* why;
  OutlineEntry left;
  std::vector<OutlineEntry> right;
  int want;  // index of the linked right piece, -1 none, -2 refused and ambiguous
};

TEST(LinePieces, LinksAcrossStripsNeedAClearShareOfTheOverlap) {
  // Overlaps count shared rows with both ends included: rows 0..9 against -10..4 share 0..4, five
  // rows, and against 6..20 share four. The same 5 and 4 are a half and two fifths of a 10-row
  // line, but only a quarter and a fifth of a 20-row one, where the line gets no link and no
  // ambiguity mark either.
  const LinkCase cases[] = {
      {"overlaps 5 and 4 of a 10-row line: refused, ambiguous", {0, 9, 0}, {{-10, 4, 0}, {6, 20, 0}}, -2},
      {"overlaps 5 and 4 of a 20-row line: refused, not ambiguous",
       {0, 19, 0},
       {{-10, 4, 0}, {16, 30, 0}},
       -1},
      {"overlaps 6 and 3: linked to the first", {0, 9, 0}, {{-10, 5, 0}, {7, 20, 0}}, 0},
      {"one clear partner", {0, 9, 0}, {{1, 10, 0}}, 0},
      {"nothing at its rows", {0, 9, 0}, {{20, 30, 0}}, -1},
  };
  for (const LinkCase& c : cases) {
    SpanList list;
    BlockSet set;
    StripAnalyzer a(Params(300), 0, 0, &list, &set);
    auto& strips = TwoStrips(&a);
    LinePiece p;
    p.SetEntry(0, c.left.top, c.left.bottom);
    p.SetEntry(99, c.left.top, c.left.bottom);
    strips[0].pieces.push_back(&p);
    // Sized once, because the strip keeps the addresses of the elements and a growing vector would
    // move them.
    std::vector<LinePiece> right(c.right.size());
    for (size_t i = 0; i < right.size(); ++i) {
      right[i].SetEntry(100, c.right[i].top, c.right[i].bottom);
      right[i].SetEntry(199, c.right[i].top, c.right[i].bottom);
      strips[1].pieces.push_back(&right[i]);
    }
    // LinkRight goes first: it writes the claims of strip 0's pieces, which LinkLeft then answers
    // from strip 1, withdrawing a claim that loses. Both take the index of the left strip.
    a.LinkRight(0);
    a.LinkLeft(0);
    if (c.want >= 0) {
      EXPECT_EQ(p.rightLink, &right[static_cast<size_t>(c.want)]) << c.why;
      EXPECT_EQ(right[static_cast<size_t>(c.want)].leftLink, &p) << c.why;
    } else if (c.want == -1) {
      EXPECT_EQ(p.rightLink, nullptr) << c.why;
      EXPECT_EQ(p.rightAmbiguous, 0) << c.why;
    } else {
      EXPECT_EQ(p.rightLink, a.Sentinel()) << c.why;
      EXPECT_EQ(p.rightAmbiguous, 1) << c.why;
    }
    // The pieces are declared after the analyser and die before it, so it must not be left holding
    // their addresses.
    strips[0].pieces.clear(), strips[1].pieces.clear();
  }
}

TEST(LinePieces, TheFirstPieceClaimingAPartnerKeepsIt) {
  SpanList list;
  BlockSet set;
  StripAnalyzer a(Params(300), 0, 0, &list, &set);
  auto& strips = TwoStrips(&a);
  LinePiece upper, lower, wide;
  // Both lines claim the wide piece: upper shares all its 20 rows with it, lower shares rows
  // 18..22, five of its eight.
  upper.SetEntry(99, 0, 19);
  lower.SetEntry(99, 18, 25);
  wide.SetEntry(100, 0, 22);
  strips[0].pieces = {&upper, &lower};
  strips[1].pieces = {&wide};
  a.LinkRight(0);
  EXPECT_EQ(upper.rightLink, &wide);
  EXPECT_EQ(lower.rightLink, &wide);
  a.LinkLeft(0);
  EXPECT_EQ(wide.leftLink, &upper);
  EXPECT_EQ(lower.rightLink, nullptr) << "the second claimant gets no link";
  strips[0].pieces.clear(), strips[1].pieces.clear();
}

TEST(LineCores, TheCoreIsTheBandAtHalfThePeakAndCoresAgreeOnMoreThanHalfTheSmaller) {
  const std::vector<uint32_t> profile = {0, 2, 10, 9, 5, 1, 0, 3};
  std::vector<LineRecord> lines;
  RowProfileFindLines(profile.data(), 10, static_cast<int32_t>(profile.size()), 1, 2, 2, 1, &lines);
  ASSERT_EQ(lines.size(), 2u);
  // Half the peak of 10 is 5, and the band includes rows equal to it: rows 12, 13 and 14 hold 10,
  // 9 and 5, while rows 11 and 15 fall short.
  const OutlineEntry core = LineCore(profile.data(), 10, static_cast<int32_t>(profile.size()), lines[0]);
  EXPECT_EQ(core.top, 12);
  EXPECT_EQ(core.bottom, 14);
  const OutlineEntry last = LineCore(profile.data(), 10, static_cast<int32_t>(profile.size()), lines[1]);
  EXPECT_EQ(last.top, 17) << "a line running to the profile's end";
  EXPECT_EQ(last.bottom, 17);

  // Shared rows are held against the smaller core: offset by 7, rows 7..19 make 13 of 20 and
  // agree; offset by 11, 9 of 20 do not; the half case shares exactly 5 of 10.
  const struct {
    const char* why;
    OutlineEntry a, b;
    bool want;
  } cases[] = {
      {"an unknown core agrees with any", {}, {0, 19, 0}, true},
      {"the same band", {0, 19, 0}, {0, 19, 0}, true},
      {"a small core inside a large one", {0, 29, 0}, {8, 17, 0}, true},
      {"offset by a third", {0, 19, 0}, {7, 26, 0}, true},
      {"offset by over half: sharing 9 of 20 rows", {0, 19, 0}, {11, 30, 0}, false},
      {"exactly half of the smaller is not enough", {0, 9, 0}, {5, 24, 0}, false},
      {"disjoint", {0, 19, 0}, {25, 44, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CoresAgree(c.a, c.b), c.want) << c.why;
    EXPECT_EQ(CoresAgree(c.b, c.a), c.want) << c.why << " (swapped)";
  }
}

TEST(LineCores, APieceCarriesItsCoreAlongItsOwnDrift) {
  LinePiece p;
  // The drift is 10 rows over 500 columns, so 500 columns past the last core add 10 rows, 110 to
  // 120, and 500 before the first take 10 away, 100 to 90.
  p.firstCore = {100, 119, 50};
  p.lastCore = {110, 129, 550};  // 10 rows lower 500 columns on
  EXPECT_EQ(p.LastCoreAt(1050).top, 120);
  EXPECT_EQ(p.LastCoreAt(1050).bottom, 139);
  EXPECT_EQ(p.FirstCoreAt(-450).top, 90);
  LinePiece one;
  // Both cores sit at column 50, so there is no distance to take a slope over and the rows come
  // back unchanged.
  one.firstCore = one.lastCore = {100, 119, 50};
  EXPECT_EQ(one.LastCoreAt(1050).top, 100) << "one strip: no drift known";
}

TEST(LinePieces, LinesWhoseCoresDisagreeAreNeitherLinkedNorCarriedOn) {
  // The rows of the two pieces overlap by 30 of 40, enough for a link; the
  // right piece's core sits 2 or 12 rows lower than the left one's.
  for (const int32_t offset : {2, 12}) {
    SpanList list;
    BlockSet set;
    StripAnalyzer a(Params(300), 0, 0, &list, &set);
    auto& strips = TwoStrips(&a);
    LinePiece p, q;
    p.SetEntry(0, 0, 39), p.SetEntry(99, 0, 39);
    p.firstCore = p.lastCore = {10, 29, 50};
    q.SetEntry(100, 10, 45), q.SetEntry(199, 10, 45);
    // Offset 2 leaves 18 of the 20 core rows shared; offset 12 leaves rows 22..29, 8 of 20, which
    // is less than half.
    q.firstCore = q.lastCore = {10 + offset, 29 + offset, 150};
    strips[0].pieces = {&p};
    strips[1].pieces = {&q};
    a.JoinAcrossStrips();
    if (offset == 2) {
      EXPECT_EQ(q.mergedInto, &p) << "cores agree: joined";
      EXPECT_EQ(p.lastCore.top, 12) << "the joined piece ends with the right piece's core";
    } else {
      EXPECT_EQ(q.mergedInto, nullptr);
      EXPECT_EQ(p.rightLink, a.Sentinel()) << "refused";
      EXPECT_EQ(p.rightAmbiguous, 0) << "without an ambiguity mark";
      // A line with nothing beside it is carried on into the next strip; a refused one must not
      // be, or its rows would run over those of the other line.
      EXPECT_EQ(p.outline.count(100), 0u) << "not carried into the next strip";
      EXPECT_EQ(strips[1].pieces, (StripRecord::Pieces{&q}));
    }
    strips[0].pieces.clear(), strips[1].pieces.clear();
  }
}

// A piece of strip 0 with the rows at both of its columns.
void Place(std::vector<StripRecord>& strips, LinePiece* p, int32_t top, int32_t bottom) {
  p->SetEntry(0, top, bottom);
  p->SetEntry(99, top, bottom);
  strips[0].pieces.push_back(p);
}

TEST(LinePieces, ThinPiecesFoldIntoTheLineBelowOnATieAndLinesEndingBesideNothingCarryOn) {
  SpanList list;
  BlockSet set;
  StripAnalyzer a(Params(300), 0, 0, &list, &set);
  auto& strips = TwoStrips(&a);
  LinePiece above, dot, below, rule;
  Place(strips, &above, 0, 29);
  Place(strips, &dot, 40, 44);  // 11 rows from either line
  Place(strips, &below, 55, 84);
  Place(strips, &rule, 130, 147);  // 18 rows: thin, yet too tall to fit a line
  a.JoinAcrossStrips();
  EXPECT_EQ(dot.mergedInto, &below) << "equal distances: the line below";
  EXPECT_EQ(below.outline.at(0).top, 40) << "the merged rows unite";
  EXPECT_EQ(rule.mergedInto, nullptr);
  const std::list<LinePiece*> left(strips[0].pieces.begin(), strips[0].pieces.end());
  EXPECT_EQ(left, (std::list<LinePiece*>{&above, &below, &rule}));
  // Strip 1 is empty: every line carries on into it with its own rows.
  EXPECT_EQ(strips[1].pieces.size(), 3u);
  // Column 199 is the last of strip 1, so the line's own outline now reaches to the end of that
  // strip.
  ASSERT_TRUE(above.outline.count(199));
  EXPECT_EQ(above.outline.at(199).top, 0);
  EXPECT_EQ(above.outline.at(199).bottom, 29);
  strips[0].pieces.clear(), strips[1].pieces.clear();
}

TEST(LinePieces, ScatteredPieces) {
  struct Case {
    const char* why;
    std::vector<std::vector<int32_t>> letters;  // x, w, h, runs
    bool want;
  } cases[] = {
      {"one component", {{0, 10, 30, 30}}, true},
      {"three runs a row is never scattered", {{0, 10, 30, 90}, {500, 10, 30, 90}}, false},
      {"two letters far apart", {{0, 10, 30, 30}, {40, 10, 30, 30}}, true},
      {"two letters close together", {{0, 10, 30, 30}, {25, 10, 30, 30}}, false},
      {"four letters at word spacing",
       {{0, 10, 30, 30}, {20, 10, 30, 30}, {40, 10, 30, 30}, {60, 10, 30, 30}},
       false},
      {"four letters very far apart",
       {{0, 10, 30, 30}, {100, 10, 30, 30}, {200, 10, 30, 30}, {300, 10, 30, 30}},
       true},
  };
  tvkblocks::Engine engine;
  for (const Case& c : cases) {
    LinePiece p;
    for (const auto& l : c.letters) {
      SpanRef r;
      // Letters are 30 rows high, so 30 runs are one a row and 90 are three. At one run a row the
      // space between boxes matters: two letters at 0 and 40 leave 30 columns free, at 0 and 25
      // only 15.
      SpanObjectCreate(&r, nullptr, l[0], 0, l[1], l[2], 100, static_cast<uint32_t>(l[3]), 0, 0, 0);
      p.components.Append(r);
    }
    EXPECT_EQ(LinePieceIsScattered(&p), c.want) << c.why;
  }
}

TEST_F(StripRegion, OneColumnScoresOneAndIsLeftToTheGapFinder) {
  AddColumn(&components_, 100, 1200, 100, 50, 12);
  StripAnalyzer a(Params(300), 0, 0, &components_, &set_);
  // A refused split still leaves its score to be read, but the block set and the component list
  // must be as they were before the call.
  EXPECT_FALSE(a.TrySplitSections());
  EXPECT_NEAR(a.Score(), 1.0, 0.02);
  EXPECT_TRUE(set_.blocks.empty());
  EXPECT_EQ(components_.size(), 12u * 43u) << "every component is left where it was";
}

class MisalignedRegion : public StripRegion, public ::testing::WithParamInterface<int32_t> {};

TEST_P(MisalignedRegion, TwoColumnsSplitIntoOneBlockPerColumnLine) {
  // Two columns of 12 lines at a pitch of 50 rows, the right one lower by
  // the parameter: each of its lines meets two of the left column's.
  AddColumn(&components_, 100, 600, 100, 50, 12);
  AddColumn(&components_, 800, 600, 100 + GetParam(), 50, 12);
  // Taken before the split, which moves components out of this list and into the blocks.
  const size_t total = components_.size();
  StripAnalyzer a(Params(300), 0, 0, &components_, &set_);
  ASSERT_TRUE(a.TrySplitSections());
  EXPECT_LT(a.Score(), 0.9);
  ASSERT_EQ(set_.blocks.size(), 12u + 12u);
  size_t placed = 0;
  int32_t lastLo = INT32_MIN;
  for (const Block* b : set_.blocks) {
    std::set<int32_t> tops;
    bool left = false, right = false;
    for (const SpanRef& c : b->components.items) {
      // Letters of one line share one top here, so a single top means a single line. The left
      // column ends at column 679 and the right one starts at 800, so 750 tells them apart.
      tops.insert(c->box.top);
      (c->box.left < 750 ? left : right) = true;
    }
    EXPECT_EQ(tops.size(), 1u) << "one text line per block";
    EXPECT_NE(left, right) << "no block mixes the columns";
    EXPECT_GE(b->lo, lastLo) << "blocks in order of their top row";
    lastLo = b->lo;
    placed += b->components.size();
  }
  EXPECT_EQ(placed + components_.size(), total) << "no component is lost or doubled";
  EXPECT_EQ(placed, total) << "letters of normal height all find their line";
}

// Against left lines at rows 100..129 and 150..179, a drop of 15 puts a right line on 115..144,
// sharing 15 rows with the upper one; 25 gives 125..154, five rows with each; 35 gives 135..164,
// 15 rows with the lower one.
INSTANTIATE_TEST_SUITE_P(Drops, MisalignedRegion, ::testing::Values(15, 25, 35));

TEST_F(StripRegion, MarksAndShortLinesOfASplitRegionStayWithTheirLine) {
  // As above, with an ascender starting every line, an i-dot at ascender
  // height over the second letter, a full stop after the last letter, and a
  // short closing line in each column.
  AddColumn(&components_, 100, 600, 100, 50, 11, true);
  AddColumn(&components_, 800, 600, 125, 50, 11, true);
  // The closing lines are the twelfth of each column, at 100 + 11 * 50 = 650 and 125 + 550 = 675,
  // with three letters each; hence the 24 blocks.
  AddColumn(&components_, 100, 100, 650, 50, 1);
  AddColumn(&components_, 800, 100, 675, 50, 1);
  std::map<std::pair<int32_t, int32_t>, int32_t> lineOf;  // (left, top) of a mark -> its line's bottom
  for (int32_t l = 0; l < 11; ++l)
    for (const auto& [left, right, top] :
         {std::tuple{100, 681, 100 + 50 * l}, std::tuple{800, 1381, 125 + 50 * l}}) {
      AddLetter(&components_, left + 35, top - 9, 6, 6);
      lineOf[{left + 35, top - 9}] = top + 29;
      AddLetter(&components_, right + 4, top + 24, 6, 6);
      lineOf[{right + 4, top + 24}] = top + 29;
    }
  AddLetter(&components_, 2000, 2000, 6, 6);  // far from every line
  const size_t total = components_.size();
  StripAnalyzer a(Params(300), 0, 0, &components_, &set_);
  ASSERT_TRUE(a.TrySplitSections());
  ASSERT_EQ(set_.blocks.size(), 24u);
  size_t placed = 0;
  for (const Block* b : set_.blocks) {
    std::set<int32_t> lines;
    bool left = false, right = false;
    for (const SpanRef& c : b->components.items) {
      const auto mark = lineOf.find({c->box.left, c->box.top});
      // A letter is known by its own bottom row and a mark by the line noted for it, so one value
      // left in the set means one line.
      lines.insert(mark != lineOf.end() ? mark->second : c->box.bottom);
      (c->box.left < 750 ? left : right) = true;
    }
    EXPECT_EQ(lines.size(), 1u) << "marks sit in the block of their line";
    EXPECT_NE(left, right) << "no block mixes the columns";
    placed += b->components.size();
  }
  EXPECT_EQ(placed, total - 1) << "only the far mark is left unplaced";
  ASSERT_EQ(components_.size(), 1u);
  EXPECT_EQ(components_.items.front()->box.left, 2000);
}

TEST_F(StripRegion, AlignedColumnsAreNotSplit) {
  AddColumn(&components_, 100, 600, 100, 50, 12);
  AddColumn(&components_, 800, 600, 100, 50, 12);
  StripAnalyzer a(Params(300), 0, 0, &components_, &set_);
  // The same columns and gap as in the split test, but with no drop: the lines face each other one
  // to one, which keeps the score at 0.9 or more and the region whole.
  EXPECT_FALSE(a.TrySplitSections());
  EXPECT_GE(a.Score(), 0.9);
}

}  // namespace
}  // namespace tvk
