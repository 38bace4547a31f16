// Grey and colour pages: PGM, PPM, grey and colour TIFF, JPEG and PNG
// written by ImageMagick read back as the bilevel page they were made
// from; the histogram threshold; bad files fail with a reason; and a
// blurred grey scan of the sample page reads as well as its PBM.
#include <gtest/gtest.h>

#include <random>

#include "cli/grey_page.h"
#include "cli/page_readers.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

using tvkcli::Page;

// A 77 x 33 page of random 4 x 4 blocks with a black frame, as P4 bytes.
struct BlockPage {
  // Neither side is a multiple of 4 and the width is no multiple of 8, so the right and bottom
  // blocks are cut short and each row ends in a partly used byte.
  int width = 77, rows = 33;
  std::vector<uint8_t> bits;
  std::string pbm;
  BlockPage() {
    // Rounds up to whole bytes: (77 + 7) / 8 = 10, the last byte holding 5 pixels. Its 3 padding
    // bits stay zero, which matters because the tests compare the packed bytes whole.
    const int bpr = (width + 7) / 8;
    bits.assign(static_cast<size_t>(bpr * rows), 0);
    // The fixed seed and the plain modulo below, instead of a library distribution, give the same
    // blocks with every standard library.
    std::mt19937 random(54);
    // The + 1 makes room for the cut blocks: 20 columns by 9 rows, 180 entries. The last pixel, x
    // = 76 and y = 32, falls in entry 8 * 20 + 19 = 179.
    std::vector<bool> block(static_cast<size_t>((width / 4 + 1) * (rows / 4 + 1)));
    for (size_t i = 0; i < block.size(); ++i) block[i] = random() % 3 == 0;
    // The frame puts ink on all four edges, so a reader that shifts or crops the page by a pixel
    // gives different bits.
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x)
        if (x == 0 || y == 0 || x == width - 1 || y == rows - 1 ||
            block[static_cast<size_t>(y / 4 * (width / 4 + 1) + x / 4)])
          bits[static_cast<size_t>(y * bpr + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    pbm = "P4\n" + std::to_string(width) + " " + std::to_string(rows) + "\n";
    pbm.append(bits.begin(), bits.end());
  }
};

// GoogleTest builds a new fixture for each test, so each has its own folder and file names may
// recur between tests.
class GreyReaders : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir.Path(name); }
  // ImageMagick's convert from one file to another with its options.
  std::string Convert(const std::string& from, std::vector<std::string> options, const std::string& to) {
    const std::string tool = FindTool("convert");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string.
    EXPECT_FALSE(tool.empty()) << "ImageMagick is missing: run scripts/setup.sh as root";
    std::vector<std::string> argv = {tool, from};
    // The options stand between input and output, so they act on the image already read and on how
    // it is written; the extension of the output picks the format.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(Path(to));
    ProcessResult r = RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Path(to);
  }
  TempDir dir;
};

TEST_F(GreyReaders, EveryGreyAndColourFormatGivesTheBitsOfItsBilevelPage) {
  BlockPage page;
  WriteFile(Path("page.pbm"), page.pbm);
  const std::string pbm = Path("page.pbm");
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* file;
  } cases[] = {
      {"binary PGM", {"-depth", "8"}, "g.pgm"},
      {"plain PGM", {"-depth", "8", "-compress", "none"}, "p.pgm"},
      {"16-bit PGM", {"-depth", "16"}, "w.pgm"},
      {"binary PPM", {"-type", "TrueColor"}, "c.ppm"},
      {"plain PPM", {"-type", "TrueColor", "-compress", "none"}, "p.ppm"},
      {"grey TIFF", {"-depth", "8", "-type", "Grayscale", "-compress", "lzw"}, "g.tif"},
      {"colour TIFF", {"-depth", "8", "-type", "TrueColor"}, "c.tif"},
      {"palette TIFF, through the RGBA reader", {"-type", "Palette", "-colors", "4"}, "i.tif"},
      {"grey JPEG", {"-quality", "100"}, "g.jpg"},
      {"colour JPEG", {"-type", "TrueColor", "-quality", "100"}, "c.jpg"},
      {"grey PNG", {"-depth", "8", "-type", "Grayscale"}, "g.png"},
  };
  for (const auto& c : cases) {
    Page read;
    const tvkcli::ReadResult r = tvkcli::ReadPage(Convert(pbm, c.options, c.file), read);
    // Stops at the first unreadable file, as the comparisons below mean nothing without a page.
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(read.width, page.width) << c.name;
    EXPECT_EQ(read.rows, page.rows) << c.name;
    EXPECT_EQ(read.bits, page.bits) << c.name;
    EXPECT_GT(read.threshold, 0) << c.name;
  }
}

TEST(GreyThreshold, TheLevelSeparatesInkFromPaper) {
  // The ranges follow from ink lying below the threshold and paper at or above it: with ink at 30
  // and paper at 220, any value from 31 to 220 separates them. A single level has nothing to
  // separate, and exactly 128 is expected.
  const struct {
    const char* name;
    std::vector<std::pair<int, uint64_t>> counts;  // level, pixels
    int low, high;                                 // the threshold lies in [low, high]
  } cases[] = {
      {"two spikes", {{30, 100}, {220, 900}}, 31, 220},
      {"dark print on grey paper", {{60, 50}, {70, 50}, {170, 800}, {180, 100}}, 71, 170},
      {"a faint page", {{180, 10}, {250, 990}}, 181, 250},
      {"one level", {{200, 1000}}, 128, 128},
      // 200-dpi print softened by the scanner's optics: few pixels reach full
      // ink and the edge levels are many. Ink is what is at least half
      // covered; the best class split (153) would thicken every stroke.
      {"thin softened print",
       {{8, 387},    {16, 830},  {24, 6842},  {32, 1548},  {40, 1604}, {48, 1865},
        {56, 1012},  {64, 1145}, {72, 1071},  {80, 1173},  {96, 1548}, {104, 530},
        {112, 1164}, {120, 395}, {128, 1226}, {136, 284},  {144, 250}, {152, 94},
        {160, 547},  {168, 583}, {176, 562},  {184, 6921}, {192, 286}, {255, 5000000}},
       120,
       140},
  };
  for (const auto& c : cases) {
    uint64_t histogram[256] = {};
    for (const auto& [level, n] : c.counts) histogram[level] = n;
    const int t = tvkcli::GreyThreshold(histogram);
    EXPECT_GE(t, c.low) << c.name;
    EXPECT_LE(t, c.high) << c.name;
  }
}

TEST_F(GreyReaders, BadGreyFilesFailWithAReason) {
  BlockPage page;
  WriteFile(Path("page.pbm"), page.pbm);
  // A real JPEG, made only to be cut in half below.
  const std::string jpeg = ReadFile(Convert(Path("page.pbm"), {}, "g.jpg"));
  // The short rasters miss their size by a known amount: 4 x 4 grey needs 16 bytes and gets 10, 4
  // x 4 colour needs 48 and gets 47. The absurd size, 10,000,000,000 pixels, does not fit in 32
  // bits.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"PGM header cut", "P5\n4", "bad PGM data: incomplete header"},
      {"PGM of largest value 0", "P5\n2 2\n0\n\0\0\0\0", "largest value 0"},
      {"PGM of largest value 70000", "P5\n2 2\n70000\n", "largest value 70000"},
      {"PGM raster short", "P5\n4 4\n255\n" + std::string(10, 'x'), "bad PGM data: truncated"},
      {"PPM raster short", "P6\n4 4\n255\n" + std::string(47, 'x'), "bad PPM data: truncated"},
      {"plain PGM sample too high", "P2\n2 1\n9\n3 10\n", "a sample above the largest value"},
      {"PGM of absurd size", "P5\n100000 100000\n255\n", "too large"},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), "bad JPEG data: truncated"},
  };
  for (const auto& c : cases) {
    // The name has no extension, so nothing but the bytes can tell the reader the format.
    WriteFile(Path("bad"), c.bytes);
    Page read;
    const tvkcli::ReadResult r = tvkcli::ReadPage(Path("bad"), read);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
  }
}

// Levenshtein distance, the plain table: the reference of the accuracy.
size_t Distance(const std::string& a, const std::string& b) {
  // One row stands in for the whole table: after round i, row[j] is the distance between the first
  // i characters of a and the first j of b. For "ab" and "b" it goes from {0, 1} through {1, 1} to
  // {2, 1}, giving 1.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Takes the old row[0], i - 1, as the first diagonal and leaves i, the cost of deleting i
    // characters.
    size_t diagonal = row[0]++;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since it is the diagonal of the next column.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Folds each run of white space to one blank and drops it at both ends, so " a \n b " becomes "a
// b" and line breaks don't count as errors. The cast is needed because isspace is undefined for
// negative char values.
std::string Folded(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  // One pop is enough, as the loop never adds two blanks in a row.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST_F(GreyReaders, GreyScansOfTheSamplePageReadAsWellAsItsPbm) {
  const std::string truth = Folded(ReadFile(SourcePath("samples/sample-page.txt")));
  const auto accuracy = [&](const std::string& image) {
    ProcessResult r = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data"), image});
    EXPECT_EQ(r.exitCode, 0) << image << ": " << r.err;
    const std::string text = Folded(r.out);
    // Percent of the truth's length left after the edits: 5 edits against 1000 characters give
    // 99.5.
    return 100.0 * (1.0 - static_cast<double>(Distance(truth, text)) / static_cast<double>(truth.size()));
  };
  const std::string pbm = SourcePath("samples/sample-page.pbm");
  const double bilevel = accuracy(pbm);
  // A floor for the reference itself; without it, equally poor readings would pass the comparison
  // below.
  EXPECT_GT(bilevel, 95);
  // Edges softened as a scanner's optics soften them.
  const std::string grey = Convert(pbm, {"-blur", "0x0.8", "-depth", "8", "-density", "300"}, "scan.pgm");
  // PGM has no field for the resolution, so the conversions from it state the density again. The
  // tolerance of 0.2 points, about 2 edits in 1000 characters, holds both ways.
  for (const std::string& file : {grey, Convert(grey, {"-compress", "lzw", "-density", "300"}, "scan.tif"),
                                  Convert(grey, {"-quality", "85", "-density", "300"}, "scan.jpg")})
    EXPECT_NEAR(accuracy(file), bilevel, 0.2) << file;
}

}  // namespace
}  // namespace tvkclitest
