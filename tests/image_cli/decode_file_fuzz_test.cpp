// Bounded fuzzing of tarvisk-image decode's file road: TIFF files coded by
// the engine's own coders (every kind, several strips) are mutated as files
// (header, directory and strip bytes alike) and go through ReadTiffStrips
// and DecodeStrips. Each answers a page or a reason, never a crash (the
// sanitizer build watches every access), and a page decoded has the size
// its header declares.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/testbench.h"
#include "tools/image/tiff_decode.h"
#include "tools/image/tiff_encode.h"

namespace tvk {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Edits of a file: most land in the first 200 bytes, where the header and
// (for these small files) much of the directory and strips lie.
void Mutate(std::vector<uint8_t>& d, std::mt19937& rng) {
  static constexpr uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits && !d.empty(); ++i) {
    const size_t span = rng() % 3 ? std::min<size_t>(d.size(), 200) : d.size();
    const size_t at = rng() % span;
    switch (rng() % 5) {
      case 0: d[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 1: d[at] = kInteresting[rng() % sizeof kInteresting]; break;
      case 2: d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
      case 3: d.erase(d.begin() + static_cast<std::ptrdiff_t>(at)); break;
      default: d.resize(at + 1 + rng() % (d.size() - at)); break;
    }
  }
}

TEST(DecodeFileFuzz, MutatedTiffFilesOfEveryKind) {
  const fs::path dir = fs::temp_directory_path() / ("tvk-decode-file-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const PbmImage page = testbench::RenderTextPage(203, 61, 14, 3);
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* kind : {"mh", "g3", "g3-fill", "g4", "packbits", "raw"}) {
    std::vector<std::vector<uint8_t>> strips;
    std::string error;
    const std::string path = (dir / "seed.tif").string();
    ASSERT_TRUE(EncodePageStrips(page, EncodeKindOf(kind), 16, strips, error)) << kind << ": " << error;
    ASSERT_TRUE(WriteTiffStrips(path, page, EncodeKindOf(kind), 16, strips, error)) << kind << ": " << error;
    seeds.push_back(FileBytes(path));
  }
  // A page this large is left out of the decoding, so the loop stays quick.
  constexpr uint64_t kDecodeLimit = uint64_t{16} << 20;
  std::mt19937 rng(30);
  const std::string path = (dir / "case.tif").string();
  int decoded = 0;
  for (const std::vector<uint8_t>& seed : seeds)
    for (int i = 0; i < 400; ++i) {
      std::vector<uint8_t> bytes = seed;
      if (i) Mutate(bytes, rng);
      PutBytes(path, bytes);
      TiffStrips strips;
      std::string error;
      if (!ReadTiffStrips(path, strips, error)) {
        EXPECT_FALSE(error.empty());
        continue;
      }
      ASSERT_EQ(strips.stripSizes.size(), strips.stripCut.size());
      if ((uint64_t(strips.width) + 31) / 32 * 4 * uint64_t(strips.rows) > kDecodeLimit) continue;
      PbmImage out;
      int32_t rows = 0;
      if (DecodeStrips(strips, out, rows, error)) {
        ++decoded;
        ASSERT_EQ(out.bits.size(), out.RowBytes() * static_cast<size_t>(out.height));
        ASSERT_LE(rows, out.height);
      } else {
        EXPECT_FALSE(error.empty());
      }
    }
  EXPECT_GT(decoded, 100) << "the mutations left too few decodable files";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tvk
