// Page preparation on every page leaves what recognition reads unchanged
// on pages without pictures: rendered pages go through preprocessing and
// the block cursor twice, once as the engine runs them and once with
// everything page preparation made dropped before the zones are read (the
// label map, the inverted-areas and page masks, the mask regions), and both
// runs hand recognition the same lines, fragments and spans.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/regions.h"
#include "pageprep/pageprep_services.h"
#include "tests/pageprep/letter_page.h"
#include "tools/blocks/block_run.h"
#include "tools/pagegen/page_compose.h"

namespace tvk {
namespace {

constexpr int kMaskRegions[] = {2501, 2502, 2503};

std::vector<std::string> Prose() {
  const std::string p =
      "A lighthouse keeper writes the weather into the log twice a day, at noon and at midnight, and marks "
      "every ship that passes the point. The entries are short: wind, sea, visibility, and the names of "
      "the vessels that signalled. Over forty years the log fills eleven volumes.";
  return std::vector<std::string>(10, p);
}

struct Rendered {
  tvkblocks::Page page;
  std::vector<tvkblocks::ZoneBox> zones;
};

Rendered Render(int dpi, int columns, const tvkpagegen::PageParts& parts, bool zoned) {
  const testbench::LetterPage c = testbench::ComposeLetterPage(dpi, columns, parts, Prose());
  Rendered r;
  r.page = {c.page.width, c.page.rows, dpi, dpi, c.page.bits};
  if (zoned)
    for (const auto& z : c.parts) r.zones.push_back({z.left, z.top, z.right, z.bottom});
  return r;
}

// Every line as text: zone, box, and each fragment's box, pixels, status,
// loops and spans.
std::vector<std::string> Lines(const tvkblocks::RunResult& run) {
  std::vector<std::string> out;
  for (const tvkblocks::LineRecord& line : run.lines) {
    std::string s = std::to_string(line.zone) + ":" + std::to_string(line.box.top) + "," +
                    std::to_string(line.box.left) + "," + std::to_string(line.baseline) + "|";
    for (const tvkblocks::FragmentRecord& f : line.fragments) {
      s += std::to_string(f.box.top) + "," + std::to_string(f.box.bottom) + "," + std::to_string(f.box.left) +
           "," + std::to_string(f.box.right) + "," + std::to_string(f.pixels) + "," +
           std::to_string(f.status) + "," + std::to_string(f.loops) + "[";
      for (const tvkblocks::SpanRecord& sp : f.spans)
        s += std::to_string(sp.row) + "," + std::to_string(sp.first) + "," + std::to_string(sp.last) + ";";
      s += "]";
    }
    out.push_back(s);
  }
  return out;
}

void DropPagePreparation() {
  PagePrepFreeAll();
  for (int h : kMaskRegions) RegionDeleteTree(h);
}

TEST(PrepReading, RenderedPagesReadTheSameWithoutWhatPagePreparationMade) {
  tvkpagegen::PageParts framed;
  framed.header = "Keeper's Log";
  framed.pageNumber = 7;
  framed.footer = "Volume Three";
  tvkpagegen::PageParts headline;
  headline.headline = "Forty Years at the Point";
  const struct {
    const char* name;
    int dpi, columns;
    tvkpagegen::PageParts parts;
    bool zoned;
  } cases[] = {
      {"two columns with header and footer, zoned by the host", 300, 2, framed, true},
      {"three columns under a headline, zoned by the host", 300, 3, headline, true},
      {"one column at 200 dpi, the whole page", 200, 1, tvkpagegen::PageParts{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = Render(c.dpi, c.columns, c.parts, c.zoned);
    std::vector<std::string> with, without;
    {
      tvkblocks::Engine engine;
      ASSERT_TRUE(engine.Started());
      const tvkblocks::RunResult run = engine.Run(r.page, r.zones);
      ASSERT_EQ(run.status, 0);
      with = Lines(run);
    }
    {
      tvkblocks::Engine engine;
      engine.AfterPreprocess(DropPagePreparation);
      const tvkblocks::RunResult run = engine.Run(r.page, r.zones);
      ASSERT_EQ(run.status, 0);
      without = Lines(run);
    }
    EXPECT_GT(with.size(), 20u);
    EXPECT_EQ(with, without);
  }
}

}  // namespace
}  // namespace tvk
