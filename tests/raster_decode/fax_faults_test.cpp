// Hand-coded fax streams for the faults a line can have. A damaged T.4
// line (a run past the line end, a zero-length run inside the line, an
// invalid code, an EOL inside the line, a change that does not move right)
// repeats the row above and decoding goes on at the next EOL, without a
// write past the page or the change arrays; T.6 and EOL-less T.4 report
// damage as invalid data, and so do more repairs than the limit allows.
#include <gtest/gtest.h>

#include "tests/raster_decode/decode_support.h"
#include "tvk/defines.h"

namespace tvk::decodetest {
namespace {

// Packs a string of '0' and '1' (other characters ignored) MSB first.
std::vector<uint8_t> Bits(const std::string& text) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

const std::string kEol = "000000000001 ";
// Lines of 16 pixels and their rows (stride 4).
const std::string kLineA = "1011 0000111 ";    // W4 B12
const std::string kLineB = "10011 000101 ";    // W8 B8
const std::string kLineC = "1011 011 10011 ";  // W4 B4 W8
const std::vector<uint8_t> kRowA = {0x0F, 0xFF, 0, 0};
const std::vector<uint8_t> kRowB = {0x00, 0xFF, 0, 0};
const std::vector<uint8_t> kRowC = {0x0F, 0x00, 0, 0};
const std::vector<uint8_t> kRowWhite = {0, 0, 0, 0};

std::vector<uint8_t> Rows(std::initializer_list<std::vector<uint8_t>> rows) {
  std::vector<uint8_t> out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

DecodeOutcome Decode(int32_t code, const std::string& stream, int32_t rows, int32_t maxRead = 1 << 30) {
  DecodeJob job{code, 16, rows, 2, 0, false, 0, maxRead};
  return DecodeInParts(Bits(stream), job, 1);
}

struct DamageCase {
  const char* name;
  int32_t code;
  std::string stream;
  std::vector<uint8_t> rows;
};

TEST(FaxFaults, DamagedT4LinesRepeatTheRowAbove) {
  const DamageCase cases[] = {
      {"run passes the line end", kImgFaxMh, kEol + kLineA + kEol + "0001000" + kEol + kLineB,
       Rows({kRowA, kRowA, kRowB})},
      {"zero-length run inside a line", kImgFaxMh,
       kEol + kLineA + kEol + "1011 0000110111 001000" + kEol + kLineB, Rows({kRowA, kRowA, kRowB})},
      {"invalid code", kImgFaxMhFill, kEol + kLineA + kEol + "1011 000000001 0101" + kEol + kLineB,
       Rows({kRowA, kRowA, kRowB})},
      {"EOL inside a line", kImgFaxMh, kEol + kLineA + kEol + "1011" + kEol + kLineB,
       Rows({kRowA, kRowA, kRowB})},
      {"first row keeps what was decoded", kImgFaxMh, kEol + "1011 0000110111" + kEol + kLineB,
       Rows({kRowWhite, kRowB})},
      // Two-dimensional lines against the reference W4 B4 W8 (changes 4, 8).
      {"zero-length horizontal runs pile up", kImgFaxMr,
       kEol + "1" + kLineC + kEol + "0" + "001 00110101 0000110111 001 00110101 0000110111" + kEol + "1" +
           kLineB,
       Rows({kRowC, kRowC, kRowB})},
      {"vertical change that does not move right", kImgFaxMr,
       kEol + "1" + kLineC + kEol + "0" + "011 0000010" + kEol + "1" + kLineB, Rows({kRowC, kRowC, kRowB})},
      {"vertical change past the line end", kImgFaxMr,
       kEol + "1" + kLineC + kEol + "0" + "0000011 0000011 0000011" + kEol + "1" + kLineB,
       Rows({kRowC, kRowC, kRowB})},
      {"empty run after a pass", kImgFaxMr,
       kEol + "1" + kLineC + kEol + "0" + "0001 001 00110101 011" + kEol + "1" + kLineB,
       Rows({kRowC, kRowC, kRowB})},
      {"two-dimensional lines until a tag of 1 are skipped", kImgFaxMr,
       kEol + "1" + kLineC + kEol + "0" + "0000011 0000011 0000011" + kEol + "0" + "1 1" + kEol + "1" +
           kLineB,
       Rows({kRowC, kRowC, kRowB})},
  };
  for (const DamageCase& c : cases)
    for (int32_t maxRead : {1 << 30, 1}) {
      DecodeOutcome out = Decode(c.code, c.stream, static_cast<int32_t>(c.rows.size() / 4), maxRead);
      EXPECT_EQ(out.status, 0) << c.name;
      EXPECT_TRUE(out.guardIntact) << c.name;
      EXPECT_EQ(out.buffer, c.rows) << c.name << ", reads of at most " << maxRead;
    }
}

TEST(FaxFaults, DamageIsInvalidDataWithoutEolsAndInT6) {
  struct Case {
    const char* name;
    int32_t code;
    std::string stream;
  } cases[] = {
      {"code 1: run passes the line end", kImgFaxMhNoEol, kLineA + "00000 0001000 0000"},
      {"code 5: vertical change past the line end", kImgFaxT6,
       "001 " + kLineA + "0000011 0000011 0000011 0000011"},
      {"code 5: EOFB inside a line", kImgFaxT6, "001 " + kLineA + "1 " + kEol + kEol},
      {"code 5: zero-length runs", kImgFaxT6, "001 00110101 0000110111"},
  };
  for (const Case& c : cases) {
    // Valid lines after the damage, so that it does not lie where the input ends.
    DecodeOutcome out = Decode(c.code, c.stream + "00000000" + kLineA + kLineA + kLineA, 3);
    EXPECT_EQ(out.status, kErrImageData) << c.name;
    EXPECT_TRUE(out.guardIntact) << c.name;
  }
}

// The limit is half the rows that fit into the strip buffer (8 rows: 4).
TEST(FaxFaults, MoreRepairsThanTheLimitAreInvalidData) {
  for (int damaged : {4, 5}) {
    std::string stream = kEol + kLineA;
    for (int i = 0; i < damaged; ++i) stream += kEol + "0001000";
    for (int i = damaged; i < 7; ++i) stream += kEol + kLineB;
    DecodeOutcome out = Decode(kImgFaxMh, stream, 8);
    EXPECT_EQ(out.status, damaged <= 4 ? 0 : kErrImageData) << damaged << " damaged lines";
  }
}

TEST(FaxFaults, EofbEndsT6Image) {
  DecodeOutcome out = Decode(kImgFaxT6, "001 " + kLineA + "1 1 " + kEol + kEol + "1111 1111", 4);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.rows, 2);
  EXPECT_EQ(std::vector<uint8_t>(out.buffer.begin(), out.buffer.begin() + 8), Rows({kRowA, kRowA}));
}

// Input that ends inside a line drops the line; the rows before stay.
TEST(FaxFaults, InputEndingInsideALineDropsIt) {
  DecodeOutcome out = Decode(kImgFaxMh, kEol + kLineA + kEol + "10011 0001", 3);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.rows, 1);
}

}  // namespace
}  // namespace tvk::decodetest
