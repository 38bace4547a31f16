// Streams: the memory stream's reads, writes, growth and full test through
// the callback table, the file stream's modes and its empty behaviour when
// a file cannot be opened, and the release of held objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "core/streams.h"

namespace tvk {
namespace {

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

TEST(MemoryStreams, FullIsTrueExactlyWhenNoByteCanBeWritten) {
  uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  MemoryStream s;
  s.Setup(bytes, 10, 10, 0);
  const StreamCallbacks& cb = s.Callbacks();
  EXPECT_NE(cb.full(cb.handle), 0);
  EXPECT_EQ(cb.getc(cb.handle), 1);
  // Reading frees no room after the data end: still full, and a write takes nothing.
  EXPECT_NE(cb.full(cb.handle), 0);
  const uint8_t one = 0xFF;
  EXPECT_EQ(cb.write(&one, 1, 1, cb.handle), 0);

  MemoryStream partly;
  partly.Setup(bytes, 10, 8, 0);
  EXPECT_EQ(partly.Full(), 0);
  const uint8_t six[6] = {};
  EXPECT_EQ(partly.Write(six, 2, 3), 1);  // room for one whole item; both bytes written
  EXPECT_EQ(partly.DataEnd(), bytes + 10);
  EXPECT_NE(partly.Full(), 0);

  MemoryStream growing;
  growing.Setup(nullptr, 0, 0, 16);
  EXPECT_EQ(growing.Full(), 0);
}

TEST(MemoryStreams, ReadsAnswerWholeItemsAndCopyWhatIsThere) {
  uint8_t bytes[10];
  for (int i = 0; i < 10; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  MemoryStream s;
  s.Setup(bytes, 10, 10, 0);
  uint8_t out[12] = {};
  EXPECT_EQ(s.Callbacks().read(out, 4, 3, s.Callbacks().handle), 2);
  EXPECT_EQ(std::memcmp(out, bytes, 10), 0);
  EXPECT_NE(s.Eof(), 0);
  EXPECT_EQ(s.Getc(), -1);
  EXPECT_EQ(s.Read(out, 1, 5), 0);
}

TEST(MemoryStreams, GrowthKeepsUnreadDataAndIsNotLinear) {
  MemoryStream s;
  s.Setup(nullptr, 0, 0, 256);
  const uint8_t first = 42;
  EXPECT_EQ(s.Write(&first, 1, 1), 1);
  EXPECT_EQ(s.Capacity(), 257u);
  std::set<size_t> capacities;
  for (int i = 1; i < 1000000; ++i) {
    const auto b = static_cast<uint8_t>(i);
    ASSERT_EQ(s.Write(&b, 1, 1), 1);
    capacities.insert(s.Capacity());
  }
  EXPECT_LT(capacities.size(), 40u);  // a step-by-step growth would take about 3,900
  EXPECT_EQ(s.Getc(), 42);
  for (int i = 1; i < 1000; ++i) ASSERT_EQ(s.Getc(), i & 0xFF);
  // Growth after reading moves only the unread bytes.
  std::string big(5000, 'z');
  ASSERT_EQ(s.Write(big.data(), 1, big.size()), 5000);
  EXPECT_EQ(static_cast<size_t>(s.DataEnd() - s.ReadPosition()), 1000000u - 1000 + 5000);
}

TEST(FileStreams, ModesAndAnUnopenableFile) {
  const std::string path = TempPath("tvk_stream_test.bin");
  {
    FileStream w;
    ASSERT_EQ(w.Open(path.c_str(), 16), 0);
    EXPECT_EQ(w.Callbacks().write("abc", 1, 3, w.Callbacks().handle), 3);
    EXPECT_EQ(w.Full(), 0);
  }
  FileStream r;
  ASSERT_EQ(r.Open(path.c_str(), 3), 0);  // an unknown mode reads
  EXPECT_EQ(r.Write("x", 1, 1), 0);
  EXPECT_EQ(r.Getc(), 'a');
  char rest[4] = {};
  EXPECT_EQ(r.Read(rest, 1, 4), 2);
  EXPECT_STREQ(rest, "bc");
  EXPECT_NE(r.Eof(), 0);

  FileStream missing;
  EXPECT_EQ(missing.Open((path + ".none/x").c_str(), 1), 1);
  EXPECT_EQ(missing.Getc(), -1);
  EXPECT_EQ(missing.Read(rest, 1, 1), 0);
  EXPECT_EQ(missing.Write("x", 1, 1), 0);
  EXPECT_NE(missing.Eof(), 0);
  std::remove(path.c_str());
}

struct Held final : ReleasableObject {
  int* releases;
  explicit Held(int* r) : releases(r) {}
  void Release() override { ++*releases; }
};

TEST(InterfaceReleases, ReleaseOnceAndClearTheHolder) {
  int releases = 0;
  Held object(&releases);
  ReleasableObject* holder = &object;
  InterfaceRelease(&holder);
  EXPECT_EQ(holder, nullptr);
  InterfaceRelease(&holder);
  InterfaceRelease(nullptr);
  EXPECT_EQ(releases, 1);
}

}  // namespace
}  // namespace tvk
