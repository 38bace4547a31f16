// The road of a page without host zones: tarvisk zones a two-column page
// itself and reads it column by column, as a host that zones its pages
// gets it; --no-setup reads it as one zone; --show-zones draws the zones.
#include <gtest/gtest.h>

#include "cli/page_readers.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class Zoning : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 0; i < 30; ++i)
      text += "Ferries leave the harbour at seven and come back from the island before the evening tide.\n";
    WriteFile(dir.Path("text.txt"), text);
    ProcessResult r = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"),
                                  "--font",
                                  kFont,
                                  "--points",
                                  "10",
                                  "--columns",
                                  "2",
                                  "--gutter",
                                  "0.25",
                                  "--header",
                                  "Harbour Notes",
                                  "--page-number",
                                  "4",
                                  "--wrap",
                                  "--text",
                                  dir.Path("text.txt"),
                                  "--truth",
                                  dir.Path("truth.txt"),
                                  "--zones-out",
                                  dir.Path("zones.txt"),
                                  "-o",
                                  dir.Path("page.pbm")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  ProcessResult Tarvisk(std::vector<std::string> args) {
    std::vector<std::string> argv = {BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
  }

  TempDir dir;
};

// Lines of a text with spaces folded, in order.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text + "\n") {
    if (c != '\n') {
      if (c != ' ' || (!line.empty() && line.back() != ' ')) line += c;
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  }
  return lines;
}

TEST_F(Zoning, APageWithoutZonesReadsAsWithItsPartsZoned) {
  const ProcessResult whole = Tarvisk({dir.Path("page.pbm")});
  const ProcessResult zoned = Tarvisk({"--zones", dir.Path("zones.txt"), dir.Path("page.pbm")});
  const ProcessResult plain = Tarvisk({"--no-setup", dir.Path("page.pbm")});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  ASSERT_EQ(zoned.exitCode, 0) << zoned.err;
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::vector<std::string> truth = Lines(ReadFile(dir.Path("truth.txt")));
  const std::vector<std::string> read = Lines(whole.out);
  EXPECT_EQ(read, Lines(zoned.out));
  // The columns' lines (none runs across the gutter), then the running
  // header and the page numbers, read after the body.
  ASSERT_GE(read.size(), 4u);
  ASSERT_GE(truth.size(), 4u);
  EXPECT_EQ(read[0], truth[0]);
  EXPECT_EQ(std::vector<std::string>(read.end() - 3, read.end()),
            (std::vector<std::string>{"Harbour Notes", "4", "4"}));
  EXPECT_EQ(read.size(), truth.size());
  // Read as one zone, a line runs on into the next column's line beside it.
  EXPECT_LT(Lines(plain.out).size(), read.size());
}

TEST_F(Zoning, ShowZonesWritesThePageWithItsZonesDrawn) {
  const ProcessResult r = Tarvisk({"--show-zones", dir.Path("zones.png"), dir.Path("page.pbm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  tvkcli::Page picture;
  ASSERT_TRUE(tvkcli::ReadPage(dir.Path("zones.png"), picture).ok);
  tvkcli::Page page;
  ASSERT_TRUE(tvkcli::ReadPage(dir.Path("page.pbm"), page).ok);
  EXPECT_EQ(picture.width, page.width);
  EXPECT_EQ(picture.rows, page.rows);
  const ProcessResult bad = Tarvisk({"--show-zones", dir.Path("missing/zones.png"), dir.Path("page.pbm")});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("cannot write the picture"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace tvkclitest
