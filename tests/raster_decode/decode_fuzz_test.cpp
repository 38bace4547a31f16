// Bounded fuzzing of the decoder: valid streams of every input code,
// mutated (bit flips, bytes inserted, removed or overwritten, truncation)
// and fed in random strip buffers with reads stopped short at random sizes.
// Every call answers bytes or -510, nothing is written past the page, and
// the decoder gives back all its memory.
#include <gtest/gtest.h>

#include <random>

#include "core/memory.h"
#include "tests/raster_decode/decode_support.h"
#include "tools/image/tiff_decode.h"
#include "tvk/defines.h"

namespace tvk::decodetest {
namespace {

// Codes one small page in ten ways, damages copies of those streams at random and checks that the
// decoder survives each of them. Seeds builds the streams, Mutate edits a copy, and the test draws
// a random job for DecodeInParts and inspects the outcome. A single generator with a fixed seed
// drives both the edits and the jobs, so a failing case comes back only when all the cases before
// it run too.
struct Seed {
  int32_t code;
  std::vector<uint8_t> data;
};

std::vector<Seed> Seeds(const PbmImage& page) {
  std::vector<Seed> seeds;
  TempDir dir;
  if (!WriteBaseTiff(page, dir.Path("base.tif"))) return seeds;
  for (const char* coding : {"g3", "g3:2d", "g3:fill", "g4", "packbits"}) {
    if (Shell(std::string("tiffcp -r 16 -c ") + coding + " " + dir.Path("base.tif") + " " +
              dir.Path("c.tif")) != 0)
      return {};
    TiffStrips strips;
    std::string error;
    if (!ReadTiffStrips(dir.Path("c.tif"), strips, error)) return {};
    seeds.push_back({strips.inputCode, strips.data});
  }
  TiffStrips rle;
  std::string error;
  if (!WriteRleTiff(page, dir.Path("rle.tif"), false, 16) || !ReadTiffStrips(dir.Path("rle.tif"), rle, error))
    return {};
  seeds.push_back({rle.inputCode, rle.data});
  // These four codes take the page's packed rows as input with no encoder in between.
  for (int32_t code : {kImgRaw, kImgRawToo, kImgRawBottomUp, kImgRunBytes})
    seeds.push_back({code, page.bits});
  return seeds;
}

// Makes one to six edits, each at a fresh position. A truncation at 0 empties the data and ends
// the loop, since no position can be drawn from an empty vector.
void Mutate(std::vector<uint8_t>& d, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < edits && !d.empty(); ++i) {
    size_t at = rng() % d.size();
    switch (rng() % 5) {
      case 0: d[at] ^= static_cast<uint8_t>(1 << (rng() % 8)); break;
      case 1: d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
      case 2: d.erase(d.begin() + static_cast<std::ptrdiff_t>(at)); break;
      case 3:
        // The bound is drawn again at every step, so the run stops at the first draw that falls
        // short, after 1 to 12 bytes. Two bytes in three become zero.
        for (size_t j = at; j < std::min(d.size(), at + 1 + rng() % 12); ++j)
          d[j] = static_cast<uint8_t>(rng() % 3 ? 0 : rng());
        break;
      default: d.resize(at); break;
    }
  }
}

TEST(DecodeFuzz, MutatedStreamsOfEveryCode) {
  ASSERT_TRUE(MissingTools({"tiffcp", "pamtotiff"}).empty()) << MissingTools({"tiffcp", "pamtotiff"});
  const PbmImage page = TestPage(1728, 64, 11);
  const std::vector<Seed> seeds = Seeds(page);
  // Five tiffcp codings, one run-length file and four raw codes; a failed tool leaves fewer.
  ASSERT_EQ(seeds.size(), 10u);
  const int live = PoolsLiveCount(kPoolAllClasses);
  std::mt19937 rng(2024);
  for (const Seed& s : seeds)
    for (int i = 0; i < 120; ++i) {
      std::vector<uint8_t> data = s.data;
      // Case 0 keeps the stream undamaged.
      if (i) Mutate(data, rng);
      // Bit order and strip rows are drawn without regard to the stream, so even case 0 may decode
      // to wrong pixels and only status, bounds and memory are checked.
      DecodeJob job{s.code,
                    page.width,
                    page.height,
                    RowBytesOf(page),
                    1 + static_cast<int32_t>(rng() % 40),
                    (rng() & 1) != 0,
                    s.code == kImgRawBottomUp ? 0 : 1 + static_cast<int32_t>(rng() % 20),
                    1 + static_cast<int32_t>(rng() % 600)};
      DecodeOutcome out = DecodeInParts(data, job, static_cast<uint32_t>(rng()));
      ASSERT_TRUE(out.status == 0 || out.status == kErrImageData) << "code " << s.code << " case " << i;
      ASSERT_TRUE(out.guardIntact) << "code " << s.code << " case " << i;
      ASSERT_LE(out.rows, page.height);
      ASSERT_EQ(PoolsLiveCount(kPoolAllClasses), live) << "code " << s.code << " case " << i;
    }
}

}  // namespace
}  // namespace tvk::decodetest
