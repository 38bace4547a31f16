// Truncated and randomly corrupted copies of the three data files go
// through their loaders: every outcome is a result code, never a read past
// a buffer (the sanitizer build checks that) or a hang.
#include <random>

#include "tests/lang/lang_fixture.h"

namespace tvk::langtest {
namespace {

class LangFuzz : public LangTest {
 protected:
  // Loads one corrupted copy with the state the loader expects.
  void Load(int (*loader)(const StreamCallbacks*), const Bytes& bytes) {
    if (loader == CharSetTableLoad) StateVarSet(kStateWordVar, -static_cast<int32_t>(kStCharSetLoaded));
    if (loader == ShpFileLoad) {
      ASSERT_EQ(LangDataUnload(0), 0);
    }
    const int r = LoadBytes(loader, bytes);
    EXPECT_LE(r, 0xFFFF);
  }
};

TEST_F(LangFuzz, TruncatedAndCorruptedFilesOnlyFail) {
  const std::pair<const char*, int (*)(const StreamCallbacks*)> files[] = {
      {"latin1.shp", ShpFileLoad}, {"english.lng", LngFileLoad}, {"CharSetTable.chr", CharSetTableLoad}};
  std::mt19937 rng(20261227);
  for (const auto& [name, loader] : files) {
    SCOPED_TRACE(name);
    const Bytes original = DataFile(name);
    ASSERT_FALSE(original.empty());
    // Every length for the small header area, then strides.
    for (size_t n = 0; n < original.size(); n += n < 64 ? 1 : 97)
      Load(loader, Bytes(original.begin(), original.begin() + static_cast<long>(n)));
    for (int round = 0; round < 400; ++round) {
      Bytes b = original;
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < flips; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
      Load(loader, b);
    }
    for (int round = 0; round < 50; ++round) {
      Bytes b(original.begin(), original.begin() + 24);
      b.resize(24 + rng() % 4096);
      for (size_t k = 24; k < b.size(); ++k) b[k] = static_cast<uint8_t>(rng());
      Load(loader, b);
    }
  }
}

}  // namespace
}  // namespace tvk::langtest
