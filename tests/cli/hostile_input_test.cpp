// Hostile and careless input to tarvisk and tarvisk-image, run through the
// built programs: FIFOs, devices, folders, sizes past every limit, counts
// past the file's end, corrupt codes, sparse files with gigabytes of
// trailing bytes. Every case must end within its time with the stated
// status and message, and (outside the sanitizer build, whose allocator
// reserves memory of its own) with peak memory bounded by the page it
// declares. The crafted files are small: sparse files and tiny headers.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

// The sanitizer build runs several times slower.
const double kTimeLimit = kSanitized ? 30.0 : 5.0;
// Memory of a program beyond its page: code, libraries, buffers.
constexpr long kBaseKb = 24 * 1024;

std::string Tarvisk() { return BuildPath("cli/tarvisk"); }
std::string Image() { return BuildPath("tools/image/tarvisk-image"); }
std::string FakeModule() { return BuildPath("tests/cli/libtvk_fake_module.so"); }

// tarvisk with the fake module and the build's data.
std::vector<std::string> Host(std::vector<std::string> args) {
  // The case's arguments come last, so a case can give --data a second time; the cases with bad
  // data folders expect messages about that later folder.
  std::vector<std::string> argv = {Tarvisk(),    "--quiet", "--module",
                                   FakeModule(), "--data",  BuildPath("data")};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Takes its arguments by value because it puts the program's path in front of them.
std::vector<std::string> Tool(std::vector<std::string> args) {
  args.insert(args.begin(), Image());
  return args;
}

void WriteTiff(const std::string& path, uint32_t width, uint32_t rows, uint16_t compression,
               const RowFiller& rowOf, int pages = 1, uint32_t rowsPerStrip = 0) {
  // ASSERT leaves only this helper. The calling test runs on after a failed write, with the
  // failure already recorded.
  ASSERT_TRUE(WriteBilevelTiff(path, width, rows, compression, rowOf, 300, pages, rowsPerStrip)) << path;
}

// Draws a 4 x 4 black box: 0x3C is 00111100, pixels 2 to 5, on rows 2 to 5. The row must have at
// least one byte.
void BoxRow(uint32_t y, std::vector<uint8_t>& row) {
  std::fill(row.begin(), row.end(), 0);
  if (y >= 2 && y < 6) row[0] = 0x3C;
}

void WhiteRow(uint32_t, std::vector<uint8_t>& row) { std::fill(row.begin(), row.end(), 0); }

// The first strip's offset and size in a TIFF file.
std::pair<uint64_t, uint64_t> FirstStrip(const std::string& path) {
  // The arrays belong to the open TIFF handle, so the two numbers are copied out before TIFFClose.
  // A file that cannot be opened or lacks the tags gives {0, 0}, and callers check the count
  // before using the offset.
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  const uint64_t* offsets = nullptr;
  const uint64_t* counts = nullptr;
  std::pair<uint64_t, uint64_t> strip{0, 0};
  if (tif && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) &&
      TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts))
    strip = {offsets[0], counts[0]};
  if (tif) TIFFClose(tif);
  return strip;
}

// Overwrites the first strip of a TIFF file with the byte fill.
void FillFirstStrip(const std::string& path, uint8_t fill) {
  // Header, tags and strip length stay as libtiff wrote them, so the coded data is the one thing
  // wrong with the file and the decoder is sure to reach it.
  const auto [offset, count] = FirstStrip(path);
  ASSERT_GT(count, 0u);
  std::string bytes = ReadFile(path);
  std::memset(bytes.data() + offset, fill, count);
  WriteFile(path, bytes);
}

// Low byte first, as the "II" mark of the header promises: 0x1234 is stored as 34 12.
void Put16(std::string& b, uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); }
void Put32(std::string& b, uint32_t v) { Put16(b, uint16_t(v)), Put16(b, uint16_t(v >> 16)); }

// A little-endian classic TIFF: one strip of the given data, its byte count
// as a LONG (stated) or, with long8, a LONG8 value beyond the header.
std::string ClassicTiff(uint32_t width, uint32_t rows, uint16_t compression, uint64_t stated,
                        const std::string& strip, bool long8 = false) {
  constexpr int kEntries = 8;
  // The directory starts at 8 and takes 2 + 8 * 12 + 4 = 102 bytes, so the 64-bit count lies at
  // 110 and the strip at 118. Adding an entry means raising kEntries, or these offsets no longer
  // match the bytes written.
  const uint32_t ifd = 8, after = ifd + 2 + kEntries * 12 + 4, stripAt = after + 8;
  // The signature is "II" and the number 42, which is '*' followed by a zero byte. The zero is
  // added by itself because a string built from a literal would stop at it.
  std::string b = "II*";
  b += '\0';
  Put32(b, ifd);
  Put16(b, kEntries);
  // The value is written as 32 bits for SHORT fields too. In little-endian order the low half
  // comes first, which is where a reader looks for a SHORT. Entries must be in ascending tag
  // order.
  auto entry = [&b](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(b, tag), Put16(b, type), Put32(b, count), Put32(b, value);
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, rows);
  entry(258, 3, 1, 1);
  entry(259, 3, 1, compression);
  entry(262, 3, 1, 0);
  entry(273, 4, 1, stripAt);
  entry(278, 4, 1, rows);
  // A LONG8 does not fit the entry's four value bytes, so the entry holds the offset of the count,
  // 110. LONG8 belongs to BigTIFF, which makes it out of place in this classic header.
  if (long8) {
    entry(279, 16, 1, after);
  } else {
    entry(279, 4, 1, uint32_t(stated));
  }
  // A next-directory offset of 0 ends the file at one image. The 64-bit count that follows is
  // written in both forms, so that the strip stays at 118 even when no entry refers to the count.
  Put32(b, 0);
  Put32(b, uint32_t(stated)), Put32(b, uint32_t(stated >> 32));
  return b + strip;
}

// An 8-bit grey and alpha PNG of width x rows, white, opaque, written row
// by row (interlaced when asked) so the test holds only one row.
void WritePng(const std::string& path, uint32_t width, uint32_t rows, bool interlaced) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must be set before the first call that can
  // fail. The branch frees both structures and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    FAIL() << "libpng failed";
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, rows, 8, PNG_COLOR_TYPE_GRAY_ALPHA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Returns 7 for an Adam7 image and 1 otherwise. libpng wants the full set of rows again in each
  // pass and picks out the pixels that belong to it. The same row serves throughout, two bytes of
  // 255 per pixel for white and opaque.
  const int passes = png_set_interlace_handling(png);
  std::vector<uint8_t> row(size_t{width} * 2, 255);
  for (int p = 0; p < passes; ++p)
    for (uint32_t y = 0; y < rows; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

std::string SmallPbm() {
  // Two bytes a row: rows 0 and 1 are white, rows 2 and 3 black, rows 4 to 7 white, which makes 32
  // black pixels.
  return "P4\n16 8\n" + std::string(4, '\0') + std::string(4, '\xff') + std::string(8, '\0');
}

// The fields are filled by position, so a case that sets stdinPath must also give pageBytes. An
// empty message matches any output.
struct Case {
  std::string name;
  std::vector<std::string> argv;
  int status;
  std::string message;     // found in stderr (or stdout)
  uint64_t pageBytes = 0;  // the bitmap the input declares
  std::string stdinPath = "/dev/null";
};

class HostileInput : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir.Path(name); }

  // A FIFO has no writer here, so a program that simply opened it for reading would block until
  // the time limit. The cases therefore require it to be recognised without waiting on it.
  void Fifo(const std::string& name) { ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0); }

  // A file of the given head grown to size bytes with a hole.
  void Sparse(const std::string& name, const std::string& head, uint64_t size) {
    // The added bytes read as zeros and take no disk space where the file system supports holes,
    // so a size of 3 GB costs almost nothing to create.
    WriteFile(Path(name), head);
    ASSERT_EQ(truncate(Path(name).c_str(), static_cast<off_t>(size)), 0);
  }

  void Run(const std::vector<Case>& cases) {
    // The checks are EXPECT, so one bad case does not hide those after it. A program killed at the
    // time limit fails twice, since its exit code is then -1.
    for (const Case& c : cases) {
      const ProcessResult r = RunProgram(c.argv, {}, c.stdinPath, kTimeLimit);
      EXPECT_FALSE(r.timedOut) << c.name;
      EXPECT_EQ(r.exitCode, c.status) << c.name << "\n" << r.err;
      EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << c.name << ": " << r.err;
      if (!kSanitized) {
        // The bound is the base plus the declared bitmap. For 24000 x 24000 pixels, 72000000 /
        // 1024 = 70312 KB on top of 24576 KB allows 94888 KB. A case that leaves pageBytes at 0
        // has to stay within the base alone.
        EXPECT_LE(r.maxRssKb, kBaseKb + static_cast<long>(c.pageBytes / 1024)) << c.name;
      }
    }
  }

  TempDir dir;
};

TEST_F(HostileInput, CommandLineHost) {
  WriteFile(Path("page.pbm"), SmallPbm());
  Fifo("fifo");
  // Each row is 0x18, two black pixels, so the page holds 16. The 3 GB of zeros behind it must
  // neither be loaded nor taken for another page.
  Sparse("trailing.pbm", "P4\n8 8\n" + std::string(8, '\x18'), uint64_t{3} << 30);
  WriteFile(Path("wide.pbm"), "P4\n40000 1\n" + std::string(5000, '\0'));
  // The zone at the end of this line is valid; its 10000 leading spaces are what break the limit
  // of 4096 bytes.
  WriteFile(Path("long-line.txt"), std::string(10000, ' ') + "0 0 1 1\n");
  WriteFile(Path("far-zone.txt"), "0 0 40000 10\n");
  // The first zone misses the 16 x 8 page and the second lies on it, so the run goes on with a
  // warning. The next file has just the outside zone, and there the page must fail.
  WriteFile(Path("outside-zone.txt"), "100 100 200 200\n0 0 3 3\n");
  WriteFile(Path("far-off-zones.txt"), "100 100 200 200\n");
  // A 14 KB G4 file declaring a 24000 x 24000 page: 72 MB of bitmap.
  WriteTiff(Path("big.tif"), 24000, 24000, COMPRESSION_CCITTFAX4, WhiteRow);
  WritePng(Path("interlaced.png"), 6000, 6000, true);
  // The largest sides a page may have, 1 G pixels: a G4 file of a few
  // hundred KB, and a sparse raw PBM (134 MB, nearly all hole) followed by a
  // small page, which must still be read.
  WriteTiff(Path("side-limit.tif"), 32767, 32767, COMPRESSION_CCITTFAX4, WhiteRow);
  {
    const std::string head = "P4\n32767 32767\n";
    // A row of 32767 pixels takes 4096 bytes. The size has to be exact, because the small page
    // appended next is found only if it starts right where the declared raster ends.
    Sparse("side-limit.pbm", head, head.size() + uint64_t{32767} * 4096);
    // The temporary stream is closed at the end of this statement, so the page is on file before
    // any program runs.
    std::ofstream(Path("side-limit.pbm"), std::ios::binary | std::ios::app) << SmallPbm();
  }
  {
    png_image image{};
    // The simplified libpng interface refuses an image whose version is not set; the braces above
    // clear the remaining fields, as it also requires.
    image.version = PNG_IMAGE_VERSION;
    image.width = 40000;
    image.height = 1;
    image.format = PNG_FORMAT_GRAY;
    const std::vector<uint8_t> grey(40000, 255);
    ASSERT_TRUE(png_image_write_to_file(&image, Path("wide.png").c_str(), 0, grey.data(), 0, nullptr));
  }
  // G3 whose first strip is all ones: no code, no EOL to resume at.
  WriteTiff(Path("bad-g3.tif"), 64, 40, COMPRESSION_CCITTFAX3, BoxRow);
  FillFirstStrip(Path("bad-g3.tif"), 0xFF);
  // Data directories: empty, with a FIFO for the character-set table, with
  // a FIFO for a language file.
  mkdir(Path("empty-data").c_str(), 0700);
  mkdir(Path("fifo-table").c_str(), 0700);
  Fifo("fifo-table/CharSetTable.chr");
  mkdir(Path("fifo-lang").c_str(), 0700);
  // An empty but regular table gets the host past its check of the table, so the FIFO in place of
  // the German file is what stops it.
  WriteFile(Path("fifo-lang/CharSetTable.chr"), "");
  Fifo("fifo-lang/german.lng");
  const std::string longData = "/" + std::string(600, 'd');

  // Status 2 goes with bad options and zone files, status 1 with pages or data that cannot be
  // used. A file with one refused page still ends with 1 though a later page prints "Hi". The
  // interlaced PNG is allowed 6000 * 750 bytes for its bitmap, a limit of 28970 KB in all, so its
  // 72 MB of grey and alpha samples cannot be held at once.
  Run({
      {"FIFO as page", Host({Path("fifo")}), 1, Path("fifo") + ": not a regular file"},
      {"FIFO as zones", Host({"--zones", Path("fifo"), Path("page.pbm")}), 2, "not a regular file"},
      {"/dev/zero as zones", Host({"--zones", "/dev/zero", Path("page.pbm")}), 2, "not a regular file"},
      {"/dev/zero as page", Host({"/dev/zero"}), 1, "not a regular file"},
      {"folder as page", Host({Path("")}), 1, "not a regular file"},
      {"endless zone line", Host({"--zones", Path("long-line.txt"), Path("page.pbm")}), 2,
       "line longer than 4096 bytes"},
      {"zone past 16 bits", Host({"--zones", Path("far-zone.txt"), Path("page.pbm")}), 2,
       "coordinate beyond 32766"},
      {"zone outside the page", Host({"--zones", Path("outside-zone.txt"), Path("page.pbm")}), 0,
       "zone 1 (100 100 200 200) lies outside the 16 x 8 page; dropped"},
      {"no zone on the page", Host({"--zones", Path("far-off-zones.txt"), Path("page.pbm")}), 1,
       "no zone lies on the page"},
      {"page past 16 bits", Host({Path("wide.pbm")}), 1, "too large (at most 32767 a side)"},
      {"PNG past 16 bits", Host({Path("wide.png")}), 1, "too large (at most 32767 a side)"},
      {"output is the input", Host({"-o", Path("page.pbm"), Path("page.pbm")}), 2, "is also an input"},
      {"lcs dump is the input", Host({"--lcs", Path("page.pbm"), Path("page.pbm")}), 2, "is also an input"},
      {"3 GB after an 8 x 8 PBM", Host({Path("trailing.pbm")}), 0, "Hi"},
      {"14 KB G4 of a 72 MB page, more pixels than a page may have", Host({Path("big.tif")}), 1,
       "24000 x 24000 pixels is too large (at most 80000000 pixels a page)", 24000ull * 3000},
      {"G4 of 32767 x 32767 refused from its header", Host({Path("side-limit.tif")}), 1,
       "side-limit.tif: image of 32767 x 32767 pixels is too large (at most 80000000 pixels a page)",
       8 << 20},
      {"sparse PBM of 32767 x 32767 refused from its header", Host({Path("side-limit.pbm")}), 1,
       "side-limit.pbm: image of 32767 x 32767 pixels is too large (at most 80000000 pixels a page)",
       8 << 20},
      {"the page after a refused PBM page runs", Host({Path("side-limit.pbm")}), 1, "Hi", 8 << 20},
      {"interlaced PNG", Host({Path("interlaced.png")}), 0, "Hi", 6000ull * 750},
      {"fax strip that ends early keeps libtiff's reason", Host({Path("bad-g3.tif")}), 1,
       "bad TIFF data in row 0: "},
      {"--stats with a value", Host({"--stats=1", Path("page.pbm")}), 2, "--stats takes no value"},
      {"page from standard input", Host({"-"}), 0, "Hi", 0, Path("page.pbm")},
      {"device on standard input", Host({"-"}), 1, "standard input: not a regular file", 0, "/dev/null"},
      {"ISO 639-2 codes",
       Host({"--lang", "eng,deu,fra,spa,ita,nld,swe,nor,fin,dan,por,pol,ces,hun,tur,ell,rus",
             Path("page.pbm")}),
       0, "Hi"},
      {"English names", Host({"--lang", "portuguese,hungarian,norwegian,Norsk", Path("page.pbm")}), 0, "Hi"},
      {"data path past the host's buffer", Host({"--data", longData, Path("page.pbm")}), 1,
       "the host takes at most 510"},
      {"data folder without its table", Host({"--data", Path("empty-data"), Path("page.pbm")}), 1,
       Path("empty-data") + "/CharSetTable.chr: missing"},
      {"FIFO as the character-set table", Host({"--data", Path("fifo-table"), Path("page.pbm")}), 1,
       "CharSetTable.chr: not a regular file"},
      {"FIFO as a language file", Host({"--data", Path("fifo-lang"), "--lang", "deu", Path("page.pbm")}), 1,
       "german.lng: not a regular file"},
  });
  // Both cases that name the input as an output must be refused before the file is opened for
  // writing, as opening it would already have emptied it.
  EXPECT_EQ(ReadFile(Path("page.pbm")), SmallPbm()) << "the input was overwritten";
}

TEST_F(HostileInput, ImageTool) {
  WriteFile(Path("page.pbm"), SmallPbm());
  Fifo("fifo");
  WriteFile(Path("zero-width.pbm"), "P4\n0 5\n");
  WriteFile(Path("zero-height.pbm"), "P1\n5 0\n");
  // The length is given because the first byte is zero and would otherwise end the string at once.
  const std::string g4Strip = std::string("\x00\x10\x01", 3);  // far from a whole page; the counts matter
  // The file is 118 + 380 = 498 bytes long, while its count claims nearly 4 GB.
  WriteFile(Path("count-far.tif"), ClassicTiff(64, 8, 4, 0xFFFFFFF0u, std::string(380, '\0')));
  WriteFile(Path("count-2e40.tif"), ClassicTiff(64, 8, 4, uint64_t{1} << 40, g4Strip, true));
  // A row of 65535 pixels takes 8192 bytes. With 262144 rows that is 2^31 bytes, one more than a
  // signed 32-bit size can hold. With 524289 rows it is 2^32 + 8192, which would wrap to a
  // harmless-looking 8192 in 32 bits.
  WriteFile(Path("tall.tif"), ClassicTiff(65535, 262144, 4, 3, g4Strip));
  WriteFile(Path("taller.tif"), ClassicTiff(65535, 524289, 4, 3, g4Strip));
  WriteTiff(Path("bad-g3.tif"), 64, 40, COMPRESSION_CCITTFAX3, BoxRow);
  FillFirstStrip(Path("bad-g3.tif"), 0xFF);
  WriteTiff(Path("bad-mh.tif"), 64, 40, COMPRESSION_CCITTRLE, BoxRow);
  FillFirstStrip(Path("bad-mh.tif"), 0xFF);
  WriteTiff(Path("bad-packbits.tif"), 64, 40, COMPRESSION_PACKBITS, BoxRow);
  FillFirstStrip(Path("bad-packbits.tif"), 0x00);  // one-byte literals: too few rows for the strip's bytes
  // Eight rows a strip gives five strips, so the first one codes exactly rows 0 to 7.
  WriteTiff(Path("cut-g4.tif"), 64, 40, COMPRESSION_CCITTFAX4, BoxRow, 1, 8);
  {
    const auto [offset, count] = FirstStrip(Path("cut-g4.tif"));
    ASSERT_GT(count, 0u);
    // Those bytes are taken out and wrapped in a new header that declares 40 rows in one strip of
    // 1000 bytes. The decoder must keep the 8 rows it can read and say so, with status 0.
    std::string bytes = ReadFile(Path("cut-g4.tif"));
    // The strip's count now reaches past the end of the file.
    std::string tiff = ClassicTiff(64, 40, 4, 1000, bytes.substr(offset, count));
    WriteFile(Path("cut-g4.tif"), tiff);
  }
  WriteFile(Path("grey.tif"), [] {
    std::string t = ClassicTiff(4, 1, 1, 4, std::string(4, '\x80'));
    // Skips the 8-byte header, the 2-byte entry count, two 12-byte entries and the 8 bytes of tag,
    // type and count in the third, reaching byte 42, the low byte of its value.
    t[8 + 2 + 2 * 12 + 8] = 8;  // BitsPerSample 8
    return t;
  }());
  WriteFile(Path("white.pbm"), "P4\n64 64\n" + std::string(512, '\0'));
  WriteTiff(Path("big.tif"), 16000, 16000, COMPRESSION_CCITTFAX4, WhiteRow);
  // 0xAA sets every other pixel, and both rows are alike, so the page has 20000 separate strokes,
  // each 1 pixel wide and 2 high.
  WriteFile(Path("wide.pbm"), "P4\n40000 2\n" + std::string(10000, '\xaa'));
  Sparse("trailing.pbm", "P4\n8 8\n" + std::string(8, '\x18'), uint64_t{3} << 30);

  std::vector<Case> cases;
  // Each command is run on each bad input, with "IN" marking where the input goes. Nine commands
  // take all five inputs and two take three, which makes 51 cases.
  for (const auto& [what, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"count", {"count", "IN"}},
           {"rotate", {"rotate", "90", "IN", Path("out.pbm")}},
           {"reduce", {"reduce", "2", "IN", Path("out.pbm")}},
           {"expand", {"expand", "2", "IN", Path("out.pbm")}},
           {"skew", {"skew", "IN"}},
           {"deskew", {"deskew", "IN", Path("out.pbm")}},
           {"morph", {"morph", "open", "brick:3x3", "IN", Path("out.pbm")}},
           {"components", {"components", "IN"}},
           {"decode", {"decode", "IN", Path("out.pbm")}},
           {"encode", {"encode", "--kind", "g4", "IN", Path("out.tif")}},
           {"ascii85", {"encode", "--kind", "ascii85", "IN", Path("out.txt")}},
       }) {
    for (const auto& [input, message] : std::vector<std::pair<std::string, std::string>>{
             {Path(""), "not a regular file"},
             {"/dev/zero", "not a regular file"},
             {Path("fifo"), "not a regular file"},
             {Path("zero-width.pbm"), "empty PBM image (0 x 5 pixels)"},
             {Path("zero-height.pbm"), "empty PBM image (5 x 0 pixels)"}}) {
      // decode and ascii85 are run on the folder, the device and the FIFO, but not on the two
      // empty PBM pages.
      if ((what == "decode" || what == "ascii85") && input.find(".pbm") != std::string::npos) continue;
      std::vector<std::string> argv = args;
      // Replaces whole arguments equal to "IN", so a path that merely contains those letters is
      // untouched.
      std::replace(argv.begin(), argv.end(), std::string("IN"), input);
      cases.push_back({what + " of " + input, Tool(argv), 1, message});
    }
  }
  // The --levels cases tie the number of thresholds to the factor: reducing by 2 takes one, and
  // reducing by 16, which is 2^4, takes four. The cases share out.pbm and run one after another,
  // so what is left in it means nothing.
  const std::vector<Case> more = {
      {"--help", Tool({"--help"}), 0, "usage: tarvisk-image"},
      {"3 GB after an 8 x 8 PBM", Tool({"count", Path("trailing.pbm")}), 0, "16\n"},
      {"strip count 0xFFFFFFF0 in a small file", Tool({"decode", Path("count-far.tif"), Path("out.pbm")}), 1,
       "corrupt G4 data in strip 0"},
      {"LONG8 strip count 2^40 in a classic TIFF", Tool({"decode", Path("count-2e40.tif"), Path("out.pbm")}),
       0, "data ends after"},
      {"strip count past the file's end", Tool({"decode", Path("cut-g4.tif"), Path("out.pbm")}), 0,
       "data ends after 8 of 40 rows"},
      {"small G4 file of a 32 MB page", Tool({"decode", Path("big.tif"), "/dev/null"}), 0, "",
       16000ull * 2000},
      {"65535 x 262144 page", Tool({"decode", Path("tall.tif"), Path("out.pbm")}), 1, "too large to decode"},
      {"65535 x 524289 page", Tool({"decode", Path("taller.tif"), Path("out.pbm")}), 1,
       "too large to decode"},
      {"corrupt G3", Tool({"decode", Path("bad-g3.tif"), Path("out.pbm")}), 1, "corrupt G3 data in strip 0"},
      {"corrupt MH", Tool({"decode", Path("bad-mh.tif"), Path("out.pbm")}), 1, "corrupt MH data in strip 0"},
      {"corrupt PackBits", Tool({"decode", Path("bad-packbits.tif"), Path("out.pbm")}), 1,
       "corrupt PackBits data in strip 0"},
      {"grey TIFF", Tool({"decode", Path("grey.tif"), Path("out.pbm")}), 1, "(1 sample of 8 bits)"},
      {"one threshold", Tool({"reduce", "2", "--levels", "1,2", Path("page.pbm"), Path("out.pbm")}), 1,
       "--levels needs 1 threshold 1 to 4"},
      {"README reduce example",
       Tool({"reduce", "16", "--levels", "1,2,3,4", Path("white.pbm"), Path("out.pbm")}), 0, ""},
      {"status with its meaning", Tool({"components", Path("wide.pbm")}), 1,
       "imaging status 2 (bad argument: size or count out of range)"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  Run(cases);
}

TEST_F(HostileInput, EveryPageOfAMultiPageFileRunsInOrder) {
  const std::string pbm = SmallPbm();
  // The pages are split once by a newline and once by nothing, and zeros follow the last. None of
  // this may add or lose a page: three here and two in the TIFF give five texts.
  WriteFile(Path("three.pbm"), pbm + "\n" + pbm + pbm + std::string(100, '\0'));
  WriteTiff(Path("two.tif"), 64, 40, COMPRESSION_CCITTFAX4, BoxRow, 2);
  // What the host makes of the fake module's four records: "H" and "i" with a line end, two spaces
  // and é in UTF-8 with a line end, then U+FFFD for the record without a code.
  const std::string fake = "Hi\n  \xc3\xa9\n\xef\xbf\xbd\n";
  ProcessResult r = RunProgram(Host({Path("three.pbm"), Path("two.tif")}), {}, "/dev/null", kTimeLimit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, fake + fake + fake + fake + fake);

  // A bad page in the middle gets its line; the pages around it still run.
  WriteFile(Path("middle-bad.pbm"), pbm + "P4\n16 8\n" + std::string(16, '\0') + "P4\n0 8\n");
  r = RunProgram(Host({Path("middle-bad.pbm")}), {}, "/dev/null", kTimeLimit);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, fake + fake);
  EXPECT_EQ(r.err, Path("middle-bad.pbm") + " (page 3): empty PBM image (0 x 8 pixels)\n");

  // A grey image between two bilevel ones of a TIFF is read like them.
  TIFF* tif = TIFFOpen(Path("grey-middle.tif").c_str(), "w");
  ASSERT_NE(tif, nullptr);
  for (int p = 0; p < 3; ++p) {
    // TIFFWriteDirectory closes an image and starts an empty directory, so all tags are set again
    // in each pass. The depth changes the row from 2 bytes to 16, and 0 is white at both depths
    // because the images are min-is-white.
    const uint16_t bits = p == 1 ? 8 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 8);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<uint8_t> row(bits == 1 ? 2 : 16, 0);
    for (uint32_t y = 0; y < 8; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  r = RunProgram(Host({Path("grey-middle.tif")}), {}, "/dev/null", kTimeLimit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, fake + fake + fake);
  EXPECT_EQ(r.err, "");
}

TEST_F(HostileInput, PageThroughAPipeOnStandardInput) {
  WriteFile(Path("page.pbm"), SmallPbm());
  // The shell returns the status of the last command in the pipe, which is tarvisk. A pipe is no
  // regular file either, yet it must be accepted here, unlike the device on standard input in the
  // cases above.
  std::string command = "cat '" + Path("page.pbm") + "' | '" + Tarvisk() + "' --quiet --module '" +
                        FakeModule() + "' --data '" + BuildPath("data") + "' -";
  const ProcessResult r = RunProgram({"/bin/sh", "-c", command}, {}, "/dev/null", kTimeLimit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // rfind with position 0 matches only at the start, so the page's text must be the first thing
  // printed.
  EXPECT_EQ(r.out.rfind("Hi\n", 0), 0u) << r.out;
}

}  // namespace
}  // namespace tvkclitest
