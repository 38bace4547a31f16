// Helpers of the PLYX reader tests: fixtures, an independent decoder of
// "LCS2" dumps, and the expected records in readable form.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "module/plyx_reader.h"

namespace plyxtest {

inline std::string DataPath(const std::string& name) {
  return std::string(TVK_TEST_SOURCE_DIR) + "/tests/plyx/data/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where tests write their dumps: the build, else the temporary directory.
inline std::string OutputDir() {
  const char* build = std::getenv("TVK_BUILD_DIR");
  return (build ? std::string(build) : std::filesystem::temp_directory_path().string()) + "/";
}

// One expected host record; reserved fields and the lexicon fields (not
// yet set by the reader) must be 0.
struct Rec {
  uint16_t x, y, w, h, base, spaces, code, source, zone;
  uint8_t conf, style, pt, flags;
};

inline bool operator==(const Rec& a, const Rec& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.base == b.base && a.spaces == b.spaces &&
         a.code == b.code && a.source == b.source && a.zone == b.zone && a.conf == b.conf &&
         a.style == b.style && a.pt == b.pt && a.flags == b.flags;
}

inline std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{" << r.x << "," << r.y << "," << r.w << "," << r.h << " base " << r.base << " sp "
            << r.spaces << " code 0x" << std::hex << r.code << " src 0x" << r.source << std::dec << " zone "
            << r.zone << " conf " << int{r.conf} << " style " << int{r.style} << " pt " << int{r.pt}
            << " flags " << int{r.flags} << "}";
}

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Decodes a dump byte by byte from the layout of the format; checks the
// magic, the count, the trailer and that every unused field is zero.
inline std::vector<Rec> DecodeLcs(const std::vector<uint8_t>& d) {
  std::vector<Rec> out;
  EXPECT_GE(d.size(), 24u);
  if (d.size() < 24) return out;
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "LCS2");
  const uint32_t count = d[4] | d[5] << 8 | d[6] << 16 | static_cast<uint32_t>(d[7]) << 24;
  EXPECT_EQ(d.size(), 8 + 36 * size_t{count} + 16);
  if (d.size() != 8 + 36 * size_t{count} + 16) return out;
  for (size_t i = d.size() - 16; i < d.size(); ++i) EXPECT_EQ(d[i], 0);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* p = d.data() + 8 + 36 * k;
    for (int off : {16, 20, 22, 24, 26, 32, 34}) EXPECT_EQ(U16(p + off), 0) << "record " << k;
    out.push_back(Rec{U16(p), U16(p + 2), U16(p + 4), U16(p + 6), U16(p + 8), U16(p + 10), U16(p + 12),
                      U16(p + 14), U16(p + 18), p[28], p[29], p[30], p[31]});
  }
  return out;
}

inline Rec FromRecord(const HostCharRecord& r) {
  return Rec{r.x,          r.y,    r.width,      r.height, r.baseHeight, r.spacesBefore, r.hostCode,
             r.sourceCode, r.zone, r.confidence, r.style,  r.pointSize,  r.flags};
}

// Runs the reader over text; the records it produced.
inline std::vector<HostCharRecord> Read(const std::vector<uint8_t>& text, CImage* image = nullptr,
                                        const char* dumpName = nullptr) {
  tvk::SortedRecordList zones;
  std::vector<HostCharRecord> out;
  EXPECT_EQ(tvk::PlyxReadResults(text.data(), text.size(), zones, out, image, dumpName), 1);
  return out;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A 1-bit bitmap of w x h pixels with rows of exactly (w + 7) / 8 bytes.
struct Bitmap {
  Bitmap(int w, int h) : bytesPerRow((w + 7) / 8), rows(h), bits(size_t(bytesPerRow) * h) {}
  void Fill(int left, int top, int right, int bottom) {  // inclusive
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) bits[size_t(y) * bytesPerRow + x / 8] |= 0x80 >> (x % 8);
  }
  CImage Image() {
    CImage image;
    image.width = bytesPerRow * 8;
    image.rows = rows;
    image.bytesPerRow = bytesPerRow;
    image.bits = bits.data();
    return image;
  }
  int bytesPerRow;
  int rows;
  std::vector<uint8_t> bits;
};

}  // namespace plyxtest
