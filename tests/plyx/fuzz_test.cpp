// Random and mutated PLYX texts through the reader, over a small random
// bitmap; run under the sanitizers, any read past the text or the bitmap
// or any overflow fails. A fixed seed keeps the runs repeatable.
#include <random>

#include "plyx_support.h"

namespace {

constexpr int kIterations = 3000;

// Bytes that make up records, with their letters weighted up.
const std::string kAlphabet = "[[[[];;;;\"\"-0123456789999YYqqsstyhlHUcfpZg_.,-TcCBIabQ";

std::vector<uint8_t> RandomText(std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::uniform_int_distribution<int> len(0, 400);
  std::vector<uint8_t> t(static_cast<size_t>(len(rng)));
  for (auto& b : t) b = static_cast<uint8_t>(kAlphabet[pick(rng)]);
  return t;
}

std::vector<uint8_t> Mutate(std::vector<uint8_t> t, std::mt19937& rng) {
  std::uniform_int_distribution<int> edits(1, 8);
  for (int e = edits(rng); e > 0; --e) {
    if (t.empty()) break;
    std::uniform_int_distribution<size_t> at(0, t.size() - 1);
    const size_t i = at(rng);
    switch (rng() % 5) {
      case 0: t[i] = static_cast<uint8_t>(rng()); break;
      case 1: t.erase(t.begin() + static_cast<ptrdiff_t>(i)); break;
      case 2: t.insert(t.begin() + static_cast<ptrdiff_t>(i), kAlphabet[rng() % kAlphabet.size()]); break;
      case 3: t.resize(i); break;
      default: {  // a digit run that may overflow
        const std::string digits = std::to_string(static_cast<int64_t>(rng()) * (rng() % 3 ? 1 : -1));
        t.insert(t.begin() + static_cast<ptrdiff_t>(i), digits.begin(), digits.end());
      }
    }
  }
  return t;
}

TEST(PlyxFuzz, RandomAndMutatedTextsReadCleanly) {
  std::mt19937 rng(20240611);
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* name : {"worked_example", "table", "soft_hyphen", "leader", "strings", "limits"})
    seeds.push_back(plyxtest::ReadBytes(plyxtest::DataPath(std::string(name) + ".plyx")));

  for (int it = 0; it < kIterations; ++it) {
    plyxtest::Bitmap bitmap(1 + static_cast<int>(rng() % 70), 1 + static_cast<int>(rng() % 50));
    for (auto& b : bitmap.bits) b = static_cast<uint8_t>(rng() & rng());
    CImage image = bitmap.Image();
    const std::vector<uint8_t> text = it % 2 ? RandomText(rng) : Mutate(seeds[rng() % seeds.size()], rng);
    // An exact-size copy, so a read past the text is a read past the buffer.
    auto exact = std::make_unique<uint8_t[]>(text.size());
    std::copy(text.begin(), text.end(), exact.get());
    tvk::SortedRecordList zones;
    std::vector<HostCharRecord> out;
    ASSERT_EQ(tvk::PlyxReadResults(exact.get(), text.size(), zones, out, &image, nullptr), 1);
    ASSERT_EQ(image.lockCount, 0);
    for (const auto& r : out) {
      // Leader dots (confidence 20, no point size) lie inside the bitmap.
      if (r.confidence != 20 || r.pointSize != 0) continue;
      ASSERT_LE(r.x + r.width, bitmap.bytesPerRow * 8) << "iteration " << it;
      ASSERT_LE(r.y + r.height, bitmap.rows) << "iteration " << it;
    }
  }
}

}  // namespace
