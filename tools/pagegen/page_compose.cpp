// Block placement for composed pages. A block is rendered on a small page of
// its own with a pad on every side (a first glyph may overhang its left
// edge) and merged into the page: OR for bits, the larger coverage for grey.
#include "tools/pagegen/page_compose.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tvkpagegen {
namespace {

// Lengths given in inches are multiplied by the dpi and rounded where they are used, so a page
// keeps its proportions at any resolution: 0.05 inch is 15 pixels at 300 dpi. The two scales
// multiply the layout's point size instead.
constexpr double kPadInches = 0.05;
constexpr double kHeadlineScale = 1.8;
constexpr double kMarginTextScale = 0.9;
constexpr double kPartGapInches = 0.3;
constexpr double kCaptionGapInches = 0.1;
constexpr double kBoxPadInches = 0.08;
constexpr double kCellPadInches = 0.06;
constexpr double kFootnoteRuleShare = 0.3;

// Where ink goes. Only the buffer that grey selects has storage, so code that writes pixels must
// branch on grey first; the other buffer has its dimensions but an empty vector.
struct Target {
  bool grey;
  Bitmap& page;
  Greymap& cover;
};

// Position and size in page pixels without the pad. The far edges are exclusive: the last column
// is x + width - 1.
struct Block {
  int32_t x, y, width, rows;
};

// Makes the small page that a block is rendered on. The pad becomes its margin, so the text keeps
// exactly the asked width: at 300 dpi a block of 600 by 100 gives a page of 630 by 145. Fields not
// set here come from base.
PageLayout BlockLayout(const PageLayout& base, double points, int32_t width, int32_t rows) {
  PageLayout l = base;
  const auto pad = static_cast<int32_t>(std::lround(kPadInches * base.dpi));
  l.width = width + 2 * pad;
  l.rows = rows + 3 * pad;  // a glyph may reach below the font's descender
  l.margin = pad;
  l.columns = 1;
  l.gutter = 0;
  l.points = points;
  return l;
}

// Must round exactly as BlockLayout does, because PlaceLines subtracts this value to cancel the
// small page's margin.
int32_t Pad(const PageLayout& base) { return static_cast<int32_t>(std::lround(kPadInches * base.dpi)); }

// Renders lines into the block and merges them into the page.
bool PlaceLines(const PageLayout& base, double points, const Block& b, const std::vector<std::string>& lines,
                Target& t, std::string& error) {
  const PageLayout l = BlockLayout(base, points, b.width, b.rows);
  // Shifts the small page back by its margin so that the text, not the pad, starts at the block's
  // corner. With x = 100 and a pad of 15 the small page starts at 85, and its column 15 lands on
  // 100.
  const int32_t x0 = b.x - Pad(base), y0 = b.y - Pad(base);
  if (t.grey) {
    Greymap g;
    if (!RenderPageGrey(l, lines, g, error)) return false;
    for (int32_t y = 0; y < g.rows; ++y)
      for (int32_t x = 0; x < g.width; ++x) {
        const int32_t px = x0 + x, py = y0 + y;
        // The pad can stick out of the page when a block lies near an edge, so px and py may be
        // negative or too large; those pixels are dropped.
        if (px < 0 || py < 0 || px >= t.cover.width || py >= t.cover.rows) continue;
        uint8_t& d = t.cover.cover[static_cast<size_t>(py) * t.cover.width + px];
        // Neighbouring blocks overlap by their pads. Taking the larger value keeps an empty pad
        // from wiping ink that is already there.
        d = std::max(d, g.cover[static_cast<size_t>(y) * g.width + x]);
      }
    return true;
  }
  Bitmap m;
  if (!RenderPage(l, lines, m, error)) return false;
  for (int32_t y = 0; y < m.rows; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      const int32_t px = x0 + x, py = y0 + y;
      if (px < 0 || py < 0 || px >= t.page.width || py >= t.page.rows) continue;
      // The leftmost pixel is the highest bit of a byte: x = 10 is tested in byte 1 with mask
      // 0x20. Source and target need separate masks because x and px seldom share a bit position.
      if (m.bits[static_cast<size_t>(y) * m.BytesPerRow() + x / 8] & (0x80u >> (x % 8)))
        t.page.bits[static_cast<size_t>(py) * t.page.BytesPerRow() + px / 8] |=
            static_cast<uint8_t>(0x80u >> (px % 8));
    }
  return true;
}

// Sets one pixel to full ink and ignores positions off the page, so the drawing helpers need no
// clipping of their own.
void Ink(Target& t, int32_t x, int32_t y) {
  if (t.grey) {
    if (x >= 0 && y >= 0 && x < t.cover.width && y < t.cover.rows)
      t.cover.cover[static_cast<size_t>(y) * t.cover.width + x] = 255;
  } else if (x >= 0 && y >= 0 && x < t.page.width && y < t.page.rows) {
    t.page.bits[static_cast<size_t>(y) * t.page.BytesPerRow() + x / 8] |=
        static_cast<uint8_t>(0x80u >> (x % 8));
  }
}

// A framed figure: a thick frame, a filled disc and a row of bars.
void DrawFigure(const PageLayout& base, const Block& b, Target& t) {
  // Scales with the resolution, 3 pixels at 300 dpi, but stays at least 2 so the frame remains
  // visible at low dpi.
  const int32_t frame = std::max(2, base.dpi / 100);
  for (int32_t y = b.y; y < b.y + b.rows; ++y)
    for (int32_t x = b.x; x < b.x + b.width; ++x)
      if (x < b.x + frame || x >= b.x + b.width - frame || y < b.y + frame || y >= b.y + b.rows - frame)
        Ink(t, x, y);
  // The radius is a quarter of the shorter side. A figure of 600 by 400 gets a disc of radius 100
  // centred at (200, 200) from its corner.
  const int32_t r = std::min(b.width, b.rows) / 4, cx = b.x + b.width / 3, cy = b.y + b.rows / 2;
  for (int32_t y = cy - r; y <= cy + r; ++y)
    for (int32_t x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Ink(t, x, y);
  // Bars stand on base0, which keeps clear of the lower frame. For 600 by 400 at 300 dpi they are
  // 30 wide and base0 is 344 rows below the figure's top.
  const int32_t bar = std::max(4, b.width / 20), base0 = b.y + b.rows - 2 * frame - b.rows / 8;
  for (int32_t k = 0; k < 4; ++k) {
    // Gaps are as wide as the bars, so they start at 300, 360, 420 and 480 in the 600 wide
    // example. Multiplying before dividing by 7 gives heights of 57, 114, 171 and 228.
    const int32_t left = b.x + b.width / 2 + k * 2 * bar, height = (k + 1) * b.rows / 7;
    for (int32_t y = base0 - height; y < base0; ++y)
      for (int32_t x = left; x < left + bar; ++x) Ink(t, x, y);
  }
}

// Lines of the paragraphs broken to a width.
bool Wrap(const PageLayout& base, double points, int32_t width, const std::vector<std::string>& paragraphs,
          bool grey, std::vector<std::string>& lines, std::string& error) {
  constexpr int32_t kTallRows = 30000;  // room for every line
  // Uses the same block layout as PlaceLines, so the lines are broken for the very width they are
  // later rendered at. The two must stay in step.
  return WrapParagraphs(BlockLayout(base, points, width, kTallRows), grey, paragraphs, lines, error);
}

// Lines that a block of the given rows holds.
int32_t LinesIn(int32_t rows, int32_t lineHeight, int32_t ascender, int32_t descender) {
  // The first line needs ascender plus descender, each further one a line height. With 40, 10 and
  // 60, 170 rows leave 120 and hold 120 / 60 + 1 = 3 lines.
  const int32_t text = rows - ascender - descender;
  // The negative case needs its own test: integer division rounds towards zero, so -10 / 60 + 1
  // would claim one line where none fits.
  return text < 0 ? 0 : text / lineHeight + 1;
}

// Rows that n lines take.
int32_t RowsOf(int32_t n, int32_t lineHeight, int32_t ascender, int32_t descender) {
  // The inverse of LinesIn: 3 lines at 40, 10 and 60 take 50 + 2 * 60 = 170 rows. No lines take no
  // rows, not even the ascender.
  return n < 1 ? 0 : ascender + descender + (n - 1) * lineHeight;
}

// Grows the block by the pad, since glyphs may overhang, and clips it to the page. The edges
// become inclusive: x = 100, width 200 and a pad of 15 give 85 to 314. The kind pointer is stored
// as it is, so it must outlive the zone; callers pass literals.
PartZone ZoneOf(const PageLayout& base, const Block& b, const char* kind, int32_t column = -1) {
  const int32_t pad = Pad(base);
  return {std::max(0, b.x - pad),
          std::max(0, b.y - pad),
          std::min(base.width - 1, b.x + b.width - 1 + pad),
          std::min(base.rows - 1, b.y + b.rows - 1 + pad),
          kind,
          column};
}

// Vertical font measures in pixels. The descender counts as a positive distance below the
// baseline, as LinesIn and RowsOf add it to the ascender.
struct Metrics {
  int32_t lineHeight, ascender, descender;
};

// Asks for the measures at the point size the block will be rendered with. Sizes computed from
// another point size would not match the text.
bool MetricsOf(const PageLayout& base, double points, Metrics& m, std::string& error) {
  return FontLineMetrics(BlockLayout(base, points, base.width, base.rows), m.lineHeight, m.ascender,
                         m.descender, error);
}

// One line set in a block of its own width at x (or right-aligned to x
// when right is set), its top at y.
bool PlaceOneLine(const PageLayout& base, double points, const std::string& text, int32_t x, int32_t y,
                  bool right, const char* kind, Target& t, std::vector<std::string>& truth,
                  std::vector<PartZone>& zones, std::string& error) {
  Metrics m{};
  int32_t width = 0;
  if (!MetricsOf(base, points, m, error) ||
      !LineInkWidth(BlockLayout(base, points, base.width, base.rows), text, width, error))
    return false;
  // Anti-aliased glyphs may reach a pixel or two further than monochrome ones.
  const int32_t slack = Pad(base) / 2;
  const Block b{right ? x - width : x, y, width + slack, RowsOf(1, m.lineHeight, m.ascender, m.descender)};
  // Truth and zone are added only after the line is on the page, so a failure leaves neither
  // behind.
  if (!PlaceLines(base, points, b, {text}, t, error)) return false;
  truth.push_back(text);
  zones.push_back(ZoneOf(base, b, kind));
  return true;
}

// A rectangle's outline, thick pixels wide.
void DrawFrame(const Block& b, int32_t thick, Target& t) {
  // The outline grows inwards from the block's edges, so a thicker line takes room from the inside
  // and never changes the outer size.
  for (int32_t y = b.y; y < b.y + b.rows; ++y)
    for (int32_t x = b.x; x < b.x + b.width; ++x)
      if (x < b.x + thick || x >= b.x + b.width - thick || y < b.y + thick || y >= b.y + b.rows - thick)
        Ink(t, x, y);
}

// Fills from (x, y) up to but not including x + width and y + rows; a zero size draws nothing.
void DrawBar(int32_t x, int32_t y, int32_t width, int32_t rows, Target& t) {
  for (int32_t yy = y; yy < y + rows; ++yy)
    for (int32_t xx = x; xx < x + width; ++xx) Ink(t, xx, yy);
}

// The page being composed: where parts go and what they add.
struct Composer {
  // The methods append to truth as they place text, so the order in which ComposePage calls them
  // is the reading order. Everything held by reference belongs to the caller.
  const PageLayout& layout;
  // Must equal t.grey: this flag chooses how lines are wrapped, the one in the target how they are
  // rendered.
  bool grey;
  Target& t;
  std::vector<std::string>& truth;
  std::vector<PartZone>& zones;
  std::string& error;

  // Paragraphs wrapped to the width and set from y; rows gets their height.
  bool Paragraphs(double points, int32_t x, int32_t y, int32_t width, const std::vector<std::string>& text,
                  int32_t& rows) {
    Metrics m{};
    std::vector<std::string> lines;
    if (!MetricsOf(layout, points, m, error) || !Wrap(layout, points, width, text, grey, lines, error))
      return false;
    // The height follows from the wrapped line count, so the wrap has to come first.
    const Block b{x, y, width,
                  RowsOf(static_cast<int32_t>(lines.size()), m.lineHeight, m.ascender, m.descender)};
    // Text that wraps to no lines is not an error: nothing is rendered, truth stays as it was and
    // rows becomes 0.
    if (!lines.empty() && !PlaceLines(layout, points, b, lines, t, error)) return false;
    truth.insert(truth.end(), lines.begin(), lines.end());
    rows = b.rows;
    return true;
  }

  // Flows pending text into the column between top and bottom; what does
  // not fit stays pending, joined into one paragraph.
  bool Flow(int32_t x, int32_t width, int32_t top, int32_t bottom, std::vector<std::string>& pending) {
    Metrics m{};
    if (!MetricsOf(layout, layout.points, m, error)) return false;
    // How many lines fit is settled before wrapping, from the height alone.
    const int32_t room = LinesIn(bottom - top, m.lineHeight, m.ascender, m.descender);
    // A column without room leaves pending untouched and succeeds, so the text moves on to the
    // next column.
    if (room <= 0 || pending.empty()) return true;
    std::vector<std::string> lines;
    if (!Wrap(layout, layout.points, width, pending, grey, lines, error)) return false;
    pending.clear();
    if (static_cast<int32_t>(lines.size()) > room) {
      std::string rest;
      for (size_t i = static_cast<size_t>(room); i < lines.size(); ++i)
        rest += (rest.empty() ? "" : " ") + lines[i];
      pending.push_back(rest);
      // Has to follow the loop above, which still reads the lines cut off here.
      lines.resize(static_cast<size_t>(room));
    }
    const Block b{x, top, width,
                  RowsOf(static_cast<int32_t>(lines.size()), m.lineHeight, m.ascender, m.descender)};
    if (!PlaceLines(layout, layout.points, b, lines, t, error)) return false;
    truth.insert(truth.end(), lines.begin(), lines.end());
    return true;
  }

  // The framed figure and its caption under it; bottom gets where the
  // text may go on.
  bool Figure(const PageParts& parts, int32_t x, int32_t y, int32_t width, double small, int32_t& bottom) {
    const Block fig{x, y, width, static_cast<int32_t>(std::lround(parts.figureInches * layout.dpi))};
    DrawFigure(layout, fig, t);
    // Without a caption this is already the result. With one it is the caption's top: a 2 inch
    // figure at 300 dpi takes 600 rows, so the caption starts 630 below y.
    bottom = fig.y + fig.rows + static_cast<int32_t>(std::lround(kCaptionGapInches * layout.dpi));
    if (parts.caption.empty()) return true;
    int32_t rows = 0;
    if (!Paragraphs(small, x, bottom, width, {parts.caption}, rows)) return false;
    // Half a part gap, 45 pixels at 300 dpi, separates the caption from the text that follows.
    bottom += rows + static_cast<int32_t>(std::lround(kPartGapInches * layout.dpi)) / 2;
    return true;
  }

  // Framed text; bottom gets the frame's foot.
  bool Boxed(const std::string& text, int32_t x, int32_t y, int32_t width, int32_t& bottom) {
    const auto pad = static_cast<int32_t>(std::lround(kBoxPadInches * layout.dpi));
    int32_t rows = 0;
    // The text goes first because the frame's height depends on how it wraps. It is inset by two
    // pads on each side: at 300 dpi that is 48 pixels, so the text is 96 narrower than the frame.
    if (!Paragraphs(layout.points, x + 2 * pad, y + 2 * pad, width - 4 * pad, {text}, rows)) return false;
    const Block frame{x, y, width, rows + 4 * pad};
    DrawFrame(frame, std::max(2, layout.dpi / 150), t);
    bottom = frame.y + frame.rows;
    return true;
  }

  // A table of short cells taken from the front of the text; each row is
  // one truth line. bottom gets the table's foot.
  bool Table(const PageParts& parts, int32_t x, int32_t y, int32_t width, std::vector<std::string>& text,
             int32_t& bottom) {
    Metrics m{};
    if (!MetricsOf(layout, layout.points, m, error)) return false;
    const auto pad = static_cast<int32_t>(std::lround(kCellPadInches * layout.dpi));
    // Needs at least one column, which ComposePage checks before the call. The division drops the
    // remainder, so the table can be a few pixels narrower than width.
    const int32_t cellWidth = width / parts.tableColumns;
    const int32_t rowRows = RowsOf(1, m.lineHeight, m.ascender, m.descender) + 2 * pad;
    const int32_t thick = std::max(2, layout.dpi / 150);
    std::vector<std::string> words;
    for (const std::string& p : text) {
      size_t at = 0;
      while (at < p.size()) {
        // After the last word find returns npos, which min turns into the end of the string.
        const size_t end = std::min(p.find(' ', at), p.size());
        // Runs of spaces give empty stretches, which are skipped, so no word is ever empty.
        if (end > at) words.push_back(p.substr(at, end - at));
        at = end + 1;
      }
    }
    size_t next = 0;
    for (int32_t r = 0; r < parts.tableRows; ++r) {
      std::string row;
      for (int32_t c = 0; c < parts.tableColumns && next < words.size(); ++c) {
        // Two words when they fit in the cell, else one.
        std::string cell = words[next];
        int32_t inkWidth = 0;
        if (next + 1 < words.size()) {
          const std::string two = cell + " " + words[next + 1];
          if (!LineInkWidth(BlockLayout(layout, layout.points, layout.width, layout.rows), two, inkWidth,
                            error))
            return false;
          // The cell's block is two pads narrower than the cell. The third pad is spare room, so a
          // pair that passes here does not fill the block to its edge.
          if (inkWidth < cellWidth - 3 * pad) cell = two;
        }
        // Words hold no space and a pair does, so the comparison tells whether one word or two
        // were used.
        next += cell == words[next] ? 1 : 2;
        const Block b{x + c * cellWidth + pad, y + r * rowRows + pad, cellWidth - 2 * pad, rowRows - 2 * pad};
        if (!PlaceLines(layout, layout.points, b, {cell}, t, error)) return false;
        row += (row.empty() ? "" : " ") + cell;
      }
      truth.push_back(row);
    }
    const Block all{x, y, cellWidth * parts.tableColumns, rowRows * parts.tableRows};
    if (parts.tableRules) {
      // The frame lies one pad outside the cells, so the rules run that far to meet it. Its four
      // sides are the outer rules, which is why both loops start at 1.
      DrawFrame({all.x - pad, all.y - pad, all.width + 2 * pad, all.rows + 2 * pad}, thick, t);
      for (int32_t r = 1; r < parts.tableRows; ++r)
        DrawBar(all.x - pad, all.y + r * rowRows, all.width + 2 * pad, thick, t);
      for (int32_t c = 1; c < parts.tableColumns; ++c)
        DrawBar(all.x + c * cellWidth, all.y - pad, thick, all.rows + 2 * pad, t);
    }
    // The rest of the text goes on in the columns.
    std::string rest;
    // Words used in cells are gone from the text, so none is set again in the columns. The
    // remainder becomes a single paragraph.
    for (size_t i = next; i < words.size(); ++i) rest += (rest.empty() ? "" : " ") + words[i];
    text.assign(1, rest);
    zones.push_back(
        ZoneOf(layout, {all.x - pad, all.y - pad, all.width + 2 * pad, all.rows + 2 * pad}, "table"));
    // The foot of the frame, one pad below the last row, whether or not rules are drawn.
    bottom = all.y + all.rows + pad;
    return true;
  }
};

}  // namespace

bool ComposePage(const PageLayout& layout, const PageParts& parts, const std::vector<std::string>& paragraphs,
                 bool grey, Bitmap& page, Greymap& cover, std::vector<std::string>& truth,
                 std::vector<PartZone>& zones, std::string& error) {
  // Both outputs get the page's size, but only the one chosen by grey gets pixels, all starting as
  // paper.
  page = Bitmap{layout.width, layout.rows, {}};
  cover = Greymap{layout.width, layout.rows, {}};
  if (grey) cover.cover.assign(static_cast<size_t>(layout.width) * layout.rows, 0);
  else page.bits.assign(static_cast<size_t>(layout.rows) * page.BytesPerRow(), 0);
  Target t{grey, page, cover};
  truth.clear();
  zones.clear();
  Composer c{layout, grey, t, truth, zones, error};
  const int32_t left = layout.margin, right = layout.width - layout.margin;
  const int32_t top = layout.margin, bottom = layout.rows - layout.margin;
  const double small = layout.points * kMarginTextScale;
  const auto gap = static_cast<int32_t>(std::lround(kPartGapInches * layout.dpi));
  Metrics sm{};
  if (!MetricsOf(layout, small, sm, error)) return false;
  const int32_t marginLine = RowsOf(1, sm.lineHeight, sm.ascender, sm.descender);
  int32_t bodyTop = top;
  if (!parts.headline.empty()) {
    // Comparing truth's size before and after shows whether any line was set; a headline that
    // wraps to nothing gets no zone.
    const size_t at = truth.size();
    int32_t rows = 0;
    if (!c.Paragraphs(layout.points * kHeadlineScale, left, top, right - left, {parts.headline}, rows))
      return false;
    if (truth.size() > at) zones.push_back(ZoneOf(layout, {left, top, right - left, rows}, "headline"));
    bodyTop = top + rows + gap;
  }
  // A working copy, since the table and the columns take text away from it as they set it.
  std::vector<std::string> pending(paragraphs.begin(), paragraphs.end());
  if (parts.tableRows > 0 && parts.tableColumns > 0) {
    int32_t tableBottom = bodyTop;
    if (!c.Table(parts, left, bodyTop, right - left, pending, tableBottom)) return false;
    bodyTop = tableBottom + gap;
  }
  // The footnotes under a short rule at the foot of the text.
  int32_t textBottom = bottom;
  std::vector<std::string> footnoteLines;
  if (!parts.footnote.empty()) {
    const int32_t width = right - left;
    // Footnotes are wrapped now because their height limits the columns, but placed after them so
    // that truth lists them after the body.
    if (!Wrap(layout, small, width, {parts.footnote}, grey, footnoteLines, error)) return false;
    const int32_t rows =
        RowsOf(static_cast<int32_t>(footnoteLines.size()), sm.lineHeight, sm.ascender, sm.descender);
    // With bottom at 3000, 100 rows of notes and a gap of 90, the columns end at 2810. The rule
    // then stands at 2855 and the notes run from 2900 to 3000.
    textBottom = bottom - rows - gap;
  }
  // The columns: widths by share, the text flowing from one into the next.
  std::vector<double> shares = parts.columnShares;
  // Given shares decide the number of columns; layout.columns counts only when there are none.
  if (shares.empty()) shares.assign(static_cast<size_t>(std::max(1, layout.columns)), 1.0);
  const auto n = static_cast<int32_t>(shares.size());
  const int32_t textWidth = right - left - layout.gutter * (n - 1);
  const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
  std::vector<int32_t> xs, widths;
  for (int32_t k = 0, x = left; k < n; ++k) {
    xs.push_back(x);
    // Widths are shares of what the gutters leave: 1500 pixels at shares 2 and 1 give 1000 and
    // 500. The shares need a sum above zero, as it is the divisor.
    widths.push_back(static_cast<int32_t>(textWidth * shares[static_cast<size_t>(k)] / total));
    x += widths.back() + layout.gutter;
  }
  // A span of 5 on 3 columns becomes 3, and 0 becomes 1. A span of 1 takes the second branch,
  // where the figure sits inside the first column.
  const int32_t span = std::clamp(parts.figureSpan, 1, n);
  if (parts.figureInches > 0 && span > 1) {
    // A figure across the first columns, its caption under it; the columns start below.
    const int32_t width = xs[static_cast<size_t>(span - 1)] + widths[static_cast<size_t>(span - 1)] - left;
    const size_t at = truth.size();
    int32_t below = bodyTop;
    if (!c.Figure(parts, left, bodyTop, width, small, below)) return false;
    if (truth.size() > at) zones.push_back(ZoneOf(layout, {left, bodyTop, width, below - bodyTop}, "figure"));
    for (int32_t k = 0; k < n; ++k) {
      const size_t from = truth.size();
      // Only columns under the figure start below it; those to its right use the full height.
      const int32_t columnTop = k < span ? below : bodyTop;
      if (!c.Flow(xs[static_cast<size_t>(k)], widths[static_cast<size_t>(k)], columnTop, textBottom, pending))
        return false;
      if (truth.size() > from)
        zones.push_back(ZoneOf(
            layout,
            {xs[static_cast<size_t>(k)], columnTop, widths[static_cast<size_t>(k)], textBottom - columnTop},
            "body", k));
    }
  } else {
    for (int32_t k = 0; k < n; ++k) {
      const int32_t x = xs[static_cast<size_t>(k)], width = widths[static_cast<size_t>(k)];
      const size_t from = truth.size();
      int32_t columnTop = bodyTop;
      if (k == 0 && parts.figureInches > 0) {
        // The figure at its place in the column, the text above it and going on below.
        const auto figureTop =
            bodyTop + static_cast<int32_t>(std::clamp(parts.figureAt, 0.0, 0.9) * (textBottom - bodyTop));
        // With the body from 400 to 2400 and figureAt 0.5 the figure starts at 1400, and the text
        // above stops half a gap earlier. At figureAt 0 nothing fits above, so this step is
        // skipped.
        if (figureTop > bodyTop && !c.Flow(x, width, bodyTop, figureTop - gap / 2, pending)) return false;
        if (!c.Figure(parts, x, figureTop, width, small, columnTop)) return false;
      }
      // In a single column this comes after the figure, so columnTop already lies below it and the
      // box goes underneath.
      if (k == n - 1 && !parts.boxed.empty()) {
        int32_t boxBottom = columnTop;
        if (!c.Boxed(parts.boxed, x, columnTop, width, boxBottom)) return false;
        columnTop = boxBottom + gap / 2;
      }
      // Text still pending after the last column is left out of both page and truth, so the two
      // agree.
      if (!c.Flow(x, width, columnTop, textBottom, pending)) return false;
      if (truth.size() > from)
        zones.push_back(ZoneOf(layout, {x, bodyTop, width, textBottom - bodyTop}, "body", k));
    }
  }
  if (!footnoteLines.empty()) {
    const int32_t ruleY = textBottom + gap / 2, thick = std::max(2, layout.dpi / 150);
    DrawBar(left, ruleY, static_cast<int32_t>((right - left) * kFootnoteRuleShare), thick, t);
    const Block b{
        left, ruleY + gap / 2, right - left,
        RowsOf(static_cast<int32_t>(footnoteLines.size()), sm.lineHeight, sm.ascender, sm.descender)};
    if (!PlaceLines(layout, small, b, footnoteLines, t, error)) return false;
    truth.insert(truth.end(), footnoteLines.begin(), footnoteLines.end());
    zones.push_back(ZoneOf(layout, b, "footnote"));
  }
  // The running header (text at the left, the page number at the right)
  // and the footer, read after the body.
  const int32_t headerTop = top / 2 - marginLine / 2;
  const int32_t footerTop = bottom + (layout.rows - bottom) / 2 - marginLine / 2;
  if (!parts.header.empty() &&
      !PlaceOneLine(layout, small, parts.header, left, headerTop, false, "header", t, truth, zones, error))
    return false;
  if (parts.pageNumber > 0 && !PlaceOneLine(layout, small, std::to_string(parts.pageNumber), right, headerTop,
                                            true, "page-number", t, truth, zones, error))
    return false;
  std::string footer = parts.footer;
  // A footer "Draft" on page 7 reads "Draft 7"; with no footer text the number stands alone.
  if (parts.pageNumber > 0) footer += (footer.empty() ? "" : " ") + std::to_string(parts.pageNumber);
  if (!footer.empty()) {
    int32_t width = 0;
    // The width is needed here to find the left edge of a centred line.
    if (!LineInkWidth(BlockLayout(layout, small, layout.width, layout.rows), footer, width, error))
      return false;
    if (!PlaceOneLine(layout, small, footer, layout.width / 2 - width / 2, footerTop, false, "footer", t,
                      truth, zones, error))
      return false;
  }
  return true;
}

}  // namespace tvkpagegen
