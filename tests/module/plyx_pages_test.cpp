// The PLYX text of recognised pages, as the module hands it to its own
// reader, is accepted by the independent reference tokenizer: pages
// rendered with quotes, semicolons, brackets and accented letters, read
// whole and with column zones, at 300 and 200 dpi.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/streams.h"
#include "doc/doc_services.h"
#include "host/host_control.h"
#include "module/tarvisk.h"
#include "tests/doc/plyx_tokenizer.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr int kFormatPlyx = 1;

// The PLYX text of the page being recognised, written while its document
// is still open (the first host record arrives after the text is read).
std::string g_plyx;
int g_chars = 0;

void CapturePlyx(HostCharRecord*) {
  if (g_chars++ > 0) return;
  tvk::MemoryStream text;
  text.Setup(nullptr, 0, 0, 256);
  ASSERT_GT(tvk::DocumentWrite(&text.Callbacks(), kFormatPlyx, 1, 0, nullptr), 0);  // bytes written
  g_plyx.assign(reinterpret_cast<const char*>(text.ReadPosition()), text.DataEnd() - text.ReadPosition());
}

struct Pbm {
  int width = 0, rows = 0;
  std::vector<uint8_t> bits;
};

Pbm ReadPbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Pbm p;
  in >> magic >> p.width >> p.rows;
  in.get();
  p.bits.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(magic, "P4");
  EXPECT_EQ(p.bits.size(), static_cast<size_t>((p.width + 7) / 8) * p.rows);
  return p;
}

class PlyxPages : public tvk::testbench::ToolTest {
 protected:
  PlyxPages() : ToolTest("tools/pagegen/tarvisk-pagegen") {}
  void TearDown() override {
    TarviskQuit();
    ToolTest::TearDown();
  }
};

TEST_F(PlyxPages, TheTokenizerAcceptsTheTextOfRecognisedPages) {
  std::ofstream(Path("text.txt"))
      << "The sign on the \"Old Mill\" read: open; closed [Mondays] from 9 to 5.\n"
         "A café, a façade and a naïve rôle; 3 × 4 = 12, or 25 % of 48.\n"
         "She said \"yes\"; he said 'no' (twice) and left at 10:45 p.m.\n";
  struct Case {
    int dpi, columns;
  } cases[] = {{300, 1}, {200, 2}, {300, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.columns) + " columns");
    const auto gen =
        Run("--dpi " + std::to_string(c.dpi) + " --columns " + std::to_string(c.columns) +
            " --font /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf --points 11 --wrap --text " +
            At("text.txt") + " -o " + At("page.pbm"));
    ASSERT_EQ(gen.status, 0) << gen.out;
    Pbm page = ReadPbm(Path("page.pbm"));
    tvkhost::Reset();
    tvkhost::SetDataDirectory(std::string(std::getenv("TVK_BUILD_DIR")) + "/data/");
    tvkhost::SetPage(page.bits.data(), page.width, page.rows, (page.width + 7) / 8, c.dpi, c.dpi);
    if (c.columns == 2)
      tvkhost::SetZones({{0, 0, page.width / 2 - 1, page.rows - 1, 1},
                         {page.width / 2, 0, page.width - 1, page.rows - 1, 2}});
    g_plyx.clear();
    g_chars = 0;
    int32_t stats[6] = {};
    ASSERT_EQ(TarviskRec(tvkhost::Image(), 0, stats, nullptr, CapturePlyx, 0), 0);
    ASSERT_GT(g_chars, 100);
    std::vector<doctest::PlyxToken> tokens;
    std::string error;
    EXPECT_TRUE(doctest::PlyxTokenize(g_plyx, tokens, error)) << error;
    int text = 0;
    for (const doctest::PlyxToken& t : tokens) text += t.kind == doctest::PlyxToken::kText;
    EXPECT_GT(text, 100);
  }
}

}  // namespace
