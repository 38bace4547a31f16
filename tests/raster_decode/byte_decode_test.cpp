// The byte-coded inputs: raw rows top-down and bottom-up, PackBits and
// run-length bytes, resumed at every split of their input; refused codes,
// depths and row lengths; rows longer than the stride never written.
#include <gtest/gtest.h>

#include <random>

#include "tests/raster_decode/decode_support.h"
#include "tvk/defines.h"

namespace tvk::decodetest {
namespace {

// Reference writer of run-length bytes: output byte b is the complement of
// its value; a single value below 0xC0 stands for itself, anything else is
// a count byte (up to 63) and the value.
std::vector<uint8_t> RunBytesEncode(const std::vector<uint8_t>& out) {
  std::vector<uint8_t> code;
  for (size_t i = 0; i < out.size();) {
    size_t run = 1;
    while (i + run < out.size() && out[i + run] == out[i] && run < 63) ++run;
    uint8_t value = static_cast<uint8_t>(~out[i]);
    if (run == 1 && value < 0xC0) {
      code.push_back(value);
    } else {
      code.push_back(static_cast<uint8_t>(0xC0 | run));
      code.push_back(value);
    }
    i += run;
  }
  return code;
}

// Rows of random runs of equal bytes.
std::vector<uint8_t> RunnyBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < n)
    out.insert(out.end(), std::min<size_t>(1 + rng() % 150, n - out.size()), rng() & 0xFF);
  return out;
}

std::vector<uint8_t> Padded(const std::vector<uint8_t>& rows, int32_t rowBytes, int32_t stride) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < rows.size(); at += rowBytes) {
    out.insert(out.end(), rows.begin() + at, rows.begin() + at + rowBytes);
    out.insert(out.end(), stride - rowBytes, 0);
  }
  return out;
}

TEST(ByteDecode, RunLengthBytesSpecExample) {
  DecodeOutcome out = DecodeInParts({0xC3, 0x0F}, DecodeJob{kImgRunBytes, 24, 1, 3, 0, false, 0, 1 << 30}, 1);
  ASSERT_EQ(out.status, 0);
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(out.buffer, (std::vector<uint8_t>{0xF0, 0xF0, 0xF0, 0}));
}

TEST(ByteDecode, RunLengthBytesAgainstReferenceWriterAtAnySplit) {
  const int32_t rowBytes = 37, rows = 40;
  const std::vector<uint8_t> bytes = RunnyBytes(rowBytes * rows, 3);
  const std::vector<uint8_t> code = RunBytesEncode(bytes);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    DecodeJob job{kImgRunBytes, rowBytes * 8, rows, rowBytes, 7, false, 9, 3};
    DecodeOutcome out = DecodeInParts(code, job, seed);
    ASSERT_EQ(out.status, 0) << seed;
    EXPECT_EQ(out.buffer, Padded(bytes, rowBytes, out.stride)) << seed;
  }
}

TEST(ByteDecode, RunLengthRunPastTheImageIsInvalid) {
  DecodeOutcome out = DecodeInParts({0xC9, 0x0F}, DecodeJob{kImgRunBytes, 32, 2, 4, 0, false, 0, 1 << 30}, 1);
  EXPECT_EQ(out.status, kErrImageData);
}

// PackBits resumes literal and repeat runs cut anywhere, reads by single
// bytes here: 0x02 literal of 3, 0x80 no-op, 0xFE repeat of 3.
TEST(ByteDecode, PackBitsResumesRunsSplitAnywhere) {
  const std::vector<uint8_t> code = {0x02, 0x11, 0x22, 0x33, 0x80, 0xFE, 0x44, 0x00, 0x55, 0xFF, 0x66};
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    DecodeOutcome out = DecodeInParts(code, DecodeJob{kImgPackBits, 24, 3, 3, 0, false, 2, 1}, seed);
    ASSERT_EQ(out.status, 0);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(out.buffer, Padded({0x11, 0x22, 0x33, 0x44, 0x44, 0x44, 0x55, 0x66, 0x66}, 3, 4)) << seed;
  }
}

TEST(ByteDecode, PackBitsRunsCrossingARowEndAreInvalid) {
  for (const std::vector<uint8_t>& code :
       {std::vector<uint8_t>{0xFC, 0x01}, std::vector<uint8_t>{0x03, 1, 2, 3, 4}}) {
    DecodeOutcome out = DecodeInParts(code, DecodeJob{kImgPackBits, 24, 2, 3, 0, false, 0, 1 << 30}, 1);
    EXPECT_EQ(out.status, kErrImageData);
  }
}

TEST(ByteDecode, BottomUpRowsFillTheBufferFromItsLastRow) {
  DecodeJob job{kImgRawBottomUp, 16, 3, 2, 0, false, 0, 1};
  DecodeOutcome out = DecodeInParts({1, 2, 3, 4, 5, 6}, job, 1);
  ASSERT_EQ(out.status, 0);
  EXPECT_TRUE(out.finished);
  EXPECT_EQ(out.buffer, (std::vector<uint8_t>{5, 6, 0, 0, 3, 4, 0, 0, 1, 2, 0, 0}));
}

TEST(ByteDecode, RawRowsWithShortReadsAndBitReversal) {
  const std::vector<uint8_t> bytes = RunnyBytes(5 * 30, 4);
  std::vector<uint8_t> reversed = bytes;
  BytesTranslate(reversed.data(), reversed.size());
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    DecodeOutcome out = DecodeInParts(reversed, DecodeJob{kImgRaw, 40, 30, 5, 0, true, 4, 3}, seed);
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(out.buffer, Padded(bytes, 5, 8));
  }
}

// Nothing is written for a refused call: the page stays as it was.
TEST(ByteDecode, RefusedCodesDepthsAndRowLengths) {
  struct Case {
    const char* name;
    int32_t code, rowBytes, bitsPerPixel;
  } cases[] = {
      {"code 9", 9, 4, 1},
      {"code 10", 10, 4, 1},
      {"code 12", 12, 4, 1},
      {"code 0", 0, 4, 1},
      {"code 14", 14, 4, 1},
      {"raw of 2 bits a pixel", kImgRaw, 4, 2},
      {"rows longer than the stride", kImgRaw, 5, 1},
      {"PackBits rows longer than the stride", kImgPackBits, 9, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> page(16, 0xEE);
    std::vector<uint8_t> data(64, 0x12);
    CappedStream stream(data, 64, 1);
    DecodeTarget t{page.data(), page.data(), page.data(),    nullptr,       8, 0, 4,
                   32,          0,           kImgPhaseFirst, c.bitsPerPixel};
    int32_t rows = 2;
    EXPECT_EQ(ImgDecodeRows(&t, c.code, c.rowBytes, &rows, stream.Callbacks(), 0, DecodePool()),
              kErrImageData)
        << c.name;
    EXPECT_EQ(page, std::vector<uint8_t>(16, 0xEE)) << c.name;
  }
}

}  // namespace
}  // namespace tvk::decodetest
