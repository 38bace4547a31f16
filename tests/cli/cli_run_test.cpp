// tarvisk as a subprocess: one clear line for each bad page while the good
// pages still run, usage errors, and what the host hands the module and
// makes of its records (checked with a fake module that echoes its input).
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>

#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

// A 64 x 40 page with a 20 x 10 black box at (8, 6): 200 black pixels.
constexpr int kWidth = 64, kRows = 40, kBlack = 200;

// Packs the page at one bit a pixel, 8 bytes a row, with the leftmost pixel in the top bit and 1
// for black. Row 6 starts at byte 48, so the box's columns 8 to 27 fill bytes 49 and 50 with 0xFF
// and put 0xF0 in byte 51. The PBM, TIFF and PNG writers below all draw on these bits, so the
// formats hold the same picture.
std::vector<uint8_t> BoxBits() {
  std::vector<uint8_t> bits(kWidth / 8 * kRows, 0);
  for (int y = 6; y < 16; ++y)
    for (int x = 8; x < 28; ++x) bits[static_cast<size_t>(y * kWidth / 8 + x / 8)] |= 0x80 >> (x % 8);
  return bits;
}

std::string BoxPbm() {
  // Raw PBM uses the same packing and the same sense of black, so the bits follow the header
  // unchanged: 9 bytes of header and 320 of raster, 329 in all.
  const std::vector<uint8_t> bits = BoxBits();
  return "P4\n64 40\n" + std::string(bits.begin(), bits.end());
}

// A min-is-white bilevel TIFF of the box page written with libtiff.
void WriteBoxTiff(const std::string& path, uint16_t compression, float dpi) {
  const std::vector<uint8_t> bits = BoxBits();
  // The callback borrows the bits by reference and copies out one 8-byte row for the row number it
  // is given; the vector must outlive the write call below.
  const RowFiller rowOf = [&bits](uint32_t y, std::vector<uint8_t>& row) {
    std::copy_n(bits.begin() + y * kWidth / 8, kWidth / 8, row.begin());
  };
  // A fatal assertion needs a void function and leaves just this helper: the test is marked as
  // failed, but SetUp goes on with its next file.
  ASSERT_TRUE(WriteBilevelTiff(path, kWidth, kRows, compression, rowOf, dpi));
}

void WriteBoxPng(const std::string& path) {
  // One byte a pixel, starting all white; the loop blackens the pixels whose bit is set. Indexing
  // the bits by i / 8 across row ends works because the width is a multiple of 8, so the packed
  // rows have no padding.
  std::vector<uint8_t> grey(kWidth * kRows, 255);
  const std::vector<uint8_t> bits = BoxBits();
  for (int i = 0; i < kWidth * kRows; ++i)
    if (bits[static_cast<size_t>(i / 8)] & (0x80 >> (i % 8))) grey[static_cast<size_t>(i)] = 0;
  // libpng's simplified API needs the structure zeroed and its version set before use. The row
  // stride of 0 in the write call means tightly packed rows, as the grey buffer has.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kRows;
  image.format = PNG_FORMAT_GRAY;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr));
}

// The text the fake module's records make.
const std::string kFakeText = "Hi\n  \xc3\xa9\n\xef\xbf\xbd\n";

// Gives each test a directory of its own with the same good and bad pages in it. GoogleTest builds
// a new fixture for each test, so a test may overwrite or add files without affecting the next.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Path("good.pbm"), BoxPbm());
    WriteBoxTiff(Path("g4.tif"), COMPRESSION_CCITTFAX4, 300);
    WriteBoxTiff(Path("packbits.tif"), COMPRESSION_PACKBITS, 300);
    WriteBoxTiff(Path("150dpi.tif"), COMPRESSION_CCITTFAX4, 150);
    WriteBoxTiff(Path("50dpi.tif"), COMPRESSION_CCITTFAX4, 50);
    WriteBoxPng(Path("good.png"));
    // Keeps the 9-byte header and 91 of the 320 raster bytes, so the size is read properly and the
    // data ends inside row 11.
    WriteFile(Path("truncated.pbm"), BoxPbm().substr(0, 100));
    WriteFile(Path("notes.txt"), "not a page\n");
  }

  std::string Path(const std::string& name) const { return dir.Path(name); }

  // tarvisk with the real module and the build's data, or the fake module.
  ProcessResult Tarvisk(std::vector<std::string> args, bool fake = false,
                        const std::vector<std::string>& env = {}) {
    // The caller's arguments go last, so a test can repeat an option set here: the damaged data
    // test passes a second --data and expects messages that name its own directory.
    std::vector<std::string> argv = {BuildPath("cli/tarvisk"), "--quiet"};
    if (fake) argv.insert(argv.end(), {"--module", BuildPath("tests/cli/libtvk_fake_module.so")});
    argv.insert(argv.end(), {"--data", BuildPath("data")});
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, env);
  }

  TempDir dir;
};

// Runs each page by itself, so the single error line and the exit code can belong to no other
// page. A page that cannot be read gives exit code 1; the usage errors further down give 2.
TEST_F(Cli, EachBadPageGetsOneLineNamingFileAndReason) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"missing.pbm", "cannot open: No such file or directory"},
      {"truncated.pbm", "truncated PBM data"},
      {"50dpi.tif", "resolution 50 x 50 dpi is outside 70 to 900 dpi"},
      {"notes.txt", "not a PBM, PGM, PPM, TIFF, PNG or JPEG image"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Tarvisk({Path(c.file)});
    EXPECT_EQ(r.exitCode, 1) << c.file;
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    // rfind with position 0 can match at the start alone, which makes this a prefix test; text
    // after the reason is allowed.
    EXPECT_EQ(r.err.rfind(Path(c.file) + ": " + c.reason, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << c.file;
  }
}

TEST_F(Cli, GoodPagesStillRunBetweenBadOnes) {
  // The path goes to the fake module through the environment. The file is read after the process
  // has ended, and its content shows that the module was unloaded even though pages had failed.
  const std::string mark = Path("unloaded");
  ProcessResult r = Tarvisk({Path("good.pbm"), Path("missing.pbm"), Path("g4.tif"), Path("notes.txt"),
                             Path("packbits.tif"), Path("truncated.pbm"), Path("good.png")},
                            true, {"TVK_FAKE_UNLOAD_MARK=" + mark});
  EXPECT_EQ(r.exitCode, 1);
  // Four good pages give four copies of the text, and the three errors must come in command line
  // order.
  EXPECT_EQ(r.out, kFakeText + kFakeText + kFakeText + kFakeText);
  const std::vector<std::string> errors = Lines(r.err);
  ASSERT_EQ(errors.size(), 3u) << r.err;
  EXPECT_EQ(errors[0].rfind(Path("missing.pbm") + ": ", 0), 0u);
  EXPECT_EQ(errors[1].rfind(Path("notes.txt") + ": ", 0), 0u);
  EXPECT_EQ(errors[2].rfind(Path("truncated.pbm") + ": ", 0), 0u);
  EXPECT_EQ(ReadFile(mark), "unloaded") << "the module was not unloaded";
}

TEST_F(Cli, RealModuleRunsEveryGoodFormatAndTheSample) {
  ProcessResult r = Tarvisk({"--stats", Path("good.pbm"), Path("g4.tif"), Path("packbits.tif"),
                             Path("good.png"), SourcePath("samples/sample-page.pbm")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.err);
  // One line for each of the five images and nothing else, so a stray warning fails the test too.
  // The counts vary with the real module, so the pattern checks their form and leaves the last two
  // fields optional.
  ASSERT_EQ(lines.size(), 5u) << r.err;
  for (const std::string& line : lines)
    EXPECT_TRUE(std::regex_match(line, std::regex("characters [0-9]+ recognition_s [0-9]+ total_s [0-9]+( "
                                                  "noise_components [0-9]+)?( threshold [0-9]+)?")))
        << line;
}

// Reads a little-endian number from the dump. Each char goes through uint8_t first: where char is
// signed, a byte such as 0xFF would otherwise widen to -1 and set all the higher bits. The caller
// makes sure that the bytes exist, as operator[] does not check.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                               static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint8_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

TEST_F(Cli, HostHandsOverPageZonesLanguagesAndDumpsTheRecords) {
  // The comment and the blank line must not count as zones, as the zone count of 2 below shows.
  // The numbers of the first zone all differ, so a mix-up of its fields would show in record 1.
  WriteFile(Path("zones.txt"), "# left top right bottom [group]\n5 6 30 20 4\n\n40 0 63 39\n");
  ProcessResult r =
      Tarvisk({"--dpi", "200", "--lang", "german,french", "--zones", Path("zones.txt"), "--lcs",
               Path("out.lcs"), "-o", Path("out.txt"), "--stats", Path("good.pbm"), Path("150dpi.tif")},
              true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(Path("out.txt")), kFakeText + kFakeText);
  // The four characters are H, i, é and the replacement character; spaces and line ends in the
  // text are not counted.
  EXPECT_EQ(r.err, "characters 4 recognition_s 1 total_s 2\ncharacters 4 recognition_s 1 total_s 2\n");

  // One whole dump a page, back to back.
  const std::string lcs = ReadFile(Path("out.lcs"));
  // A dump is an 8-byte header (the mark and the record count), four records of 36 bytes and 16
  // zero bytes: 168 bytes a page, 336 for both.
  const size_t dump = 8 + 4 * 36 + 16;
  // Fatal, because the reads below index into the string without a check of their own.
  ASSERT_EQ(lcs.size(), 2 * dump);
  for (size_t at : {size_t{0}, dump}) {
    EXPECT_EQ(lcs.substr(at, 4), "LCS2");
    EXPECT_EQ(U32(lcs, at + 4), 4u);
    EXPECT_EQ(lcs.substr(at + dump - 16, 16), std::string(16, '\0'));
  }
  // Offsets of record 0 in each dump, just past the header: 8 and 176. Record n then starts 36 * n
  // bytes further on, so + 72 below is record 2.
  const size_t page1 = 8, page2 = dump + 8;
  // Record 0: page size, resolution (the TIFF's own over --dpi), zone count.
  EXPECT_EQ(U16(lcs, page1 + 0), kWidth);
  EXPECT_EQ(U16(lcs, page1 + 2), kRows);
  // A PBM carries no resolution, so the first page takes the 200 given with --dpi.
  EXPECT_EQ(U16(lcs, page1 + 4), 200);
  EXPECT_EQ(U16(lcs, page2 + 4), 150);
  EXPECT_EQ(U16(lcs, page2 + 6), 150);
  EXPECT_EQ(U16(lcs, page1 + 18), 2);
  EXPECT_EQ(U16(lcs, page1 + 12), 0x2048);
  // Record 1: languages (german = 1, french = 2) and the first zone.
  const size_t rec1 = page1 + 36;
  EXPECT_EQ(U16(lcs, rec1 + 0), 2);
  EXPECT_EQ(U16(lcs, rec1 + 2), 1);
  EXPECT_EQ(U16(lcs, rec1 + 4), 5);
  EXPECT_EQ(U16(lcs, rec1 + 6), 20);
  EXPECT_EQ(U16(lcs, rec1 + 8), 4);
  EXPECT_EQ(static_cast<uint8_t>(lcs[rec1 + 31]), 1) << "line-end flag";
  // Record 2: the black pixels the module found, for both pages.
  EXPECT_EQ(U16(lcs, page1 + 72), kBlack);
  EXPECT_EQ(U16(lcs, page2 + 72), kBlack);
  EXPECT_EQ(U16(lcs, page1 + 72 + 10), 2) << "spaces before";
  EXPECT_EQ(U16(lcs, page1 + 72 + 34), 0xFFFF);
}

TEST_F(Cli, ZonesWithoutGroupGetGroupsOfTheirOwn) {
  WriteFile(Path("zones.txt"), "0 0 10 10\n");
  ProcessResult r = Tarvisk({"--zones", Path("zones.txt"), "--lcs", Path("out.lcs"), Path("good.pbm")}, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Byte 52 is offset 8 of record 1, the field that held the stated group 4 in the test above; the
  // first zone without a group gets 1 there.
  EXPECT_EQ(U16(ReadFile(Path("out.lcs")), 8 + 36 + 8), 1);
}

TEST_F(Cli, RefusedPageIsReportedAndTheRunFails) {
  // A row of 13 pixels takes 2 bytes, so two rows need the 4 zero bytes. The aborted page below
  // differs from this one in its width alone, 14 for 13, and that draws the other answer from the
  // fake module.
  WriteFile(Path("narrow.pbm"), "P4\n13 2\n" + std::string(4, '\0'));
  ProcessResult r = Tarvisk({Path("narrow.pbm"), Path("good.pbm")}, true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Path("narrow.pbm") + ": recognition failed with status 7\n");
  EXPECT_EQ(r.out, kFakeText);
}

TEST_F(Cli, AbortedPageKeepsItsTextAndTheRunFails) {
  WriteFile(Path("aborted.pbm"), "P4\n14 2\n" + std::string(4, '\0'));
  ProcessResult r = Tarvisk({Path("aborted.pbm"), Path("good.pbm")}, true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Path("aborted.pbm") +
                       ": recognition aborted: the engine ran out of row spans or memory; "
                       "only the text read before the abort is written\n");
  // Unlike the refused page, which adds nothing to the output, the aborted page still contributes
  // its text, ahead of the good page's.
  EXPECT_EQ(r.out, std::string(kFakeText) + kFakeText) << "both pages' text is written";
}

TEST_F(Cli, TheOutputFileTakesEveryOptionForm) {
  const std::string out = Path("out.txt");
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"-o", out}, {"-o=" + out}, {"--output", out}, {"--output=" + out}}) {
    // Without this, the file left by the form before would satisfy the check even if the current
    // form wrote nothing.
    std::remove(out.c_str());
    std::vector<std::string> args = form;
    args.push_back(Path("good.pbm"));
    ProcessResult r = Tarvisk(args, true);
    EXPECT_EQ(r.exitCode, 0) << form[0] << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(out), kFakeText) << form[0];
  }
}

TEST_F(Cli, AMissingOrDamagedDataFileIsNamedAndFailsEveryPage) {
  const std::string data = Path("data");
  const std::string page = SourcePath("samples/sample-page.pbm");
  auto freshData = [&] {
    // The old copy has to go first: cp -r into an existing directory would nest the new copy
    // inside it and leave the damaged files in place. Working on a copy keeps the build's data
    // intact for the other tests.
    std::system(("rm -rf '" + data + "' && cp -r '" + BuildPath("data") + "' '" + data + "'").c_str());
  };
  const struct {
    const char* why;
    // Kept as a function so that the damage is done in the loop, after the fresh copy is made, and
    // not while the table is built.
    std::function<void()> damage;
    std::vector<std::string> args;
    std::string message;
    // Whether the sample page's text still comes out. The cut language file is the one case where
    // it does, and the run fails all the same.
    bool textRead;
  } cases[] = {
      {"an empty shape file",
       [&] { WriteFile(data + "/latin1.shp", ""); },
       {"--data", data},
       data + "/latin1.shp: malformed shape file (status -320); nothing can be recognised with the chosen "
              "languages",
       false},
      {"no shape file",
       [&] { std::remove((data + "/latin1.shp").c_str()); },
       {"--data", data},
       data +
           "/latin1.shp: missing from the language data directory; nothing can be recognised with the chosen "
           "languages",
       false},
      {"a language file cut inside its character set",
       [&] { WriteFile(data + "/english.lng", ReadFile(data + "/english.lng").substr(0, 150)); },
       {"--data", data},
       data + "/english.lng: malformed language file (status -320); its language is not used",
       true},
      {"Russian without its shape file",
       [&] { std::remove((data + "/cyrillic.shp").c_str()); },
       {"--data", data, "--lang", "russian"},
       data + "/cyrillic.shp: missing from the language data directory; nothing can be recognised with the "
              "chosen "
              "languages",
       false},
      {"Greek without its shape file",
       [&] { std::remove((data + "/greek.shp").c_str()); },
       {"--data", data, "--lang", "greek"},
       data +
           "/greek.shp: missing from the language data directory; nothing can be recognised with the chosen "
           "languages",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    freshData();
    c.damage();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {page, Path("good.pbm")});
    ProcessResult r = Tarvisk(args);
    EXPECT_EQ(r.exitCode, 1);
    // The whole error output is compared: the same message once for each page, with the page's
    // name in front, and nothing more.
    EXPECT_EQ(r.err, page + ": " + c.message + "\n" + Path("good.pbm") + ": " + c.message + "\n");
    EXPECT_EQ(r.out.find("Reading Machines") != std::string::npos, c.textRead) << r.out;
  }
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  // The second line has three numbers where four are needed, and the message must give that line's
  // number, counted from 1. The inverted zone has its left edge, 50, beyond its right edge, 10.
  WriteFile(Path("bad-zones.txt"), "0 0 10 10\n1 2 3\n");
  WriteFile(Path("inverted-zones.txt"), "50 0 10 10\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no image given"},
      {{"--bogus", Path("good.pbm")}, "unknown option --bogus"},
      {{"--dpi", "50", Path("good.pbm")}, "--dpi needs a number from 70 to 900"},
      {{"--dpi", "3x", Path("good.pbm")}, "--dpi needs a number from 70 to 900"},
      {{"--lang", "english,klingon", Path("good.pbm")}, "unknown language 'klingon'"},
      {{Path("good.pbm"), "--lcs"}, "--lcs needs a value"},
      {{"--zones", Path("bad-zones.txt"), Path("good.pbm")}, Path("bad-zones.txt") + ":2: expected left top"},
      {{"--zones", Path("inverted-zones.txt"), Path("good.pbm")},
       Path("inverted-zones.txt") + ":1: right or bottom"},
      {{"--zones", Path("none.txt"), Path("good.pbm")}, Path("none.txt") + ": cannot open"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Tarvisk(c.args, true);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    // A search anywhere in the output, since several of the expected messages are just the
    // beginning of what is printed.
    EXPECT_NE(r.err.find("tarvisk: " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// --version and --help succeed without an image, which would otherwise be a usage error. A module
// that cannot be loaded gives exit code 1, as a failed page does, and one line that names the
// file.
TEST_F(Cli, VersionHelpAndModuleFailure) {
  ProcessResult version = Tarvisk({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "tarvisk TVK12.6b\n");
  ProcessResult help = Tarvisk({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: tarvisk [options] IMAGE..."), std::string::npos);
  ProcessResult noModule = Tarvisk({"--module", Path("none.so"), Path("good.pbm")});
  EXPECT_EQ(noModule.exitCode, 1);
  EXPECT_EQ(Lines(noModule.err).size(), 1u) << noModule.err;
  EXPECT_NE(noModule.err.find("none.so"), std::string::npos);
}

}  // namespace
}  // namespace tvkclitest
