// Bounded fuzzing of the command-line host's page readers: PBM (plain, raw,
// several images), TIFF (G3, G4, PackBits, two pages) and PNG (plain,
// interlaced, grey and alpha) files are mutated as files and read with
// ReadPages. Every page comes back read or with a reason, never a crash
// (the sanitizer build watches every access), and a page read has the bitmap
// its size declares, with the padding bits clear.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>

#include <random>

#include "cli/page_readers.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

using tvkcli::Page;
using tvkcli::ReadResult;

// A width of 45 is not a multiple of 8, so a packed row takes 6 bytes and its last byte holds 5
// pixels and 3 padding bits.
constexpr int kWidth = 45, kRows = 21;

// The one picture behind the seeds, with a black left column and bottom row; (1, 1) is black as 7
// + 3 divides by 5, while (1, 0) is white.
bool Black(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || x == 0 || y == kRows - 1; }

std::string RawPbm() {
  std::string pbm = "P4\n" + std::to_string(kWidth) + " " + std::to_string(kRows) + "\n";
  for (int y = 0; y < kRows; ++y)
    for (int byte = 0; byte < (kWidth + 7) / 8; ++byte) {
      uint8_t v = 0;
      // The first pixel goes into the top bit. Stopping at kWidth leaves the low 3 bits of each
      // row's last byte zero.
      for (int b = 0; b < 8 && byte * 8 + b < kWidth; ++b)
        if (Black(byte * 8 + b, y)) v |= static_cast<uint8_t>(0x80 >> b);
      pbm += static_cast<char>(v);
    }
  return pbm;
}

std::string PlainPbm() {
  // The header carries a comment line, so edits can land in that syntax too.
  std::string pbm = "P1\n# plain\n" + std::to_string(kWidth) + " " + std::to_string(kRows) + "\n";
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) pbm += Black(x, y) ? "1 " : "0 ";
    pbm += "\n";
  }
  return pbm;
}

std::string Tiff(const std::string& path, uint16_t compression, int pages) {
  const RowFiller rowOf = [](uint32_t y, std::vector<uint8_t>& row) {
    // Pixels are only OR-ed in below, so bits already in the buffer would show up as black.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < kWidth; ++x)
      if (Black(x, int(y))) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  };
  // A failed write gives an empty string, which the test refuses as a seed.
  return WriteBilevelTiff(path, kWidth, kRows, compression, rowOf, 300, pages, 8) ? ReadFile(path)
                                                                                  : std::string();
}

std::string Png(const std::string& path, bool interlaced, bool alpha) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a write error by jumping back here, where the structs and the file are
  // released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return {};
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kRows, 8, alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = alpha ? 2 : 1;
  // Adam7 takes 7 passes and a plain image 1. Each pass is handed every full row, and libpng picks
  // out the pixels it needs.
  const int passes = png_set_interlace_handling(png);
  std::vector<uint8_t> row(static_cast<size_t>(kWidth * channels));
  for (int p = 0; p < passes; ++p)
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        row[static_cast<size_t>(x * channels)] = Black(x, y) ? 0 : 255;
        if (alpha) row[static_cast<size_t>(x * channels + 1)] = 255;
      }
      png_write_row(png, row.data());
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered bytes, so it has to come before the file is read back.
  std::fclose(f);
  return ReadFile(path);
}

// Makes one to four edits in place. Erasing can empty a short string, and the loop then stops, as
// the remainder by a span of 0 is undefined.
void Mutate(std::string& d, std::mt19937& rng) {
  static constexpr char kInteresting[] = {'\0', '\x01', '\x7F', '\x80', '\xFF', '9', ' ', 'P'};
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits && !d.empty(); ++i) {
    // Two times in three the edit falls within the first 160 bytes, where the PBM and PNG headers
    // lie; otherwise it can fall anywhere.
    const size_t span = rng() % 3 ? std::min<size_t>(d.size(), 160) : d.size();
    const size_t at = rng() % span;
    switch (rng() % 5) {
      case 0: d[at] = static_cast<char>(d[at] ^ (1 << (rng() % 8))); break;
      case 1: d[at] = kInteresting[rng() % sizeof kInteresting]; break;
      case 2: d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(rng())); break;
      case 3: d.erase(d.begin() + static_cast<std::ptrdiff_t>(at)); break;
      // Cuts the tail but keeps at least the bytes up to the chosen one: with 10 bytes and
      // position 4, 5 to 10 remain.
      default: d.resize(at + 1 + rng() % (d.size() - at)); break;
    }
  }
}

// A page read must be whole: its declared bitmap, padding bits clear.
void ExpectWholePage(const Page& page) {
  // The signs are checked first, since the casts below would turn a negative side into a huge one.
  ASSERT_GT(page.width, 0);
  ASSERT_GT(page.rows, 0);
  ASSERT_LE(static_cast<uint32_t>(page.width), tvkcli::kMaxPageSide);
  ASSERT_LE(static_cast<uint32_t>(page.rows), tvkcli::kMaxPageSide);
  const size_t bpr = static_cast<size_t>(page.BytesPerRow());
  ASSERT_EQ(page.bits.size(), bpr * static_cast<size_t>(page.rows));
  // Without padding there is nothing to check, and the mask below would cover a whole byte of
  // pixels.
  if (page.width % 8 == 0) return;
  // For width 45 this is 0xFF >> 5, or 0x07.
  const uint8_t padding = static_cast<uint8_t>(0xFF >> (page.width % 8));
  for (size_t i = bpr - 1; i < page.bits.size(); i += bpr)
    ASSERT_EQ(page.bits[i] & padding, 0) << "padding bits";
}

TEST(PageReadersFuzz, MutatedFilesOfEveryFormat) {
  TempDir dir;
  const std::vector<std::string> seeds = {
      RawPbm(),
      PlainPbm(),
      RawPbm() + "\n" + PlainPbm() + RawPbm(),
      Tiff(dir.Path("g4.tif"), COMPRESSION_CCITTFAX4, 1),
      Tiff(dir.Path("g3.tif"), COMPRESSION_CCITTFAX3, 1),
      Tiff(dir.Path("packbits.tif"), COMPRESSION_PACKBITS, 2),
      Png(dir.Path("grey.png"), false, false),
      Png(dir.Path("interlaced.png"), true, true),
  };
  for (const std::string& s : seeds) ASSERT_FALSE(s.empty());
  // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
  std::mt19937 rng(29);
  const std::string path = dir.Path("case");
  int pagesRead = 0;
  for (const std::string& seed : seeds)
    for (int i = 0; i < 400; ++i) {
      std::string bytes = seed;
      // The first round leaves the seed untouched.
      if (i) Mutate(bytes, rng);
      WriteFile(path, bytes);
      const ReadResult file = tvkcli::ReadPages(path, [&](int number, Page& page, const ReadResult& r) {
        EXPECT_GE(number, 1);
        if (r.ok) {
          ExpectWholePage(page);
          ++pagesRead;
        } else {
          EXPECT_FALSE(r.error.empty());
        }
        return number < 16;
      });
      if (!file.ok) {
        EXPECT_FALSE(file.error.empty());
      }
    }
  // The untouched seeds hold only 11 pages, so this count needs mutated files that still read;
  // otherwise the bitmap checks would hardly run.
  EXPECT_GT(pagesRead, 500) << "the mutations left too few readable pages";
}

}  // namespace
}  // namespace tvkclitest
