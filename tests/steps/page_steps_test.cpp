// Page image steps: raw 1-bit pages acquired strip by strip land byte-exact
// in the margined page buffer (checked against a buffer built naively from
// the layout), the refusals of declaration and acquisition, early ends, and
// preprocessing and recognition around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/steps/page_steps.h"
#include "tests/support/engine_fixture.h"
#include "tvk/defines.h"

namespace tvk {
namespace {

// A stream over bytes that hands out at most chunk bytes per read.
struct ChunkedInput {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  // SIZE_MAX leaves a read bounded only by the request and the bytes left; a smaller chunk cuts
  // reads short, so a row may need several of them.
  size_t chunk = SIZE_MAX;
  StreamCallbacks callbacks{};

  // The callbacks get the object's own address as their handle, so a ChunkedInput must stay where
  // it was built: a copy or a move would still read from the old object.
  explicit ChunkedInput(std::vector<uint8_t> b, size_t c = SIZE_MAX) : bytes(std::move(b)), chunk(c) {
    callbacks.getc = [](void* h) {
      auto* s = static_cast<ChunkedInput*>(h);
      return s->pos < s->bytes.size() ? s->bytes[s->pos++] : -1;
    };
    callbacks.read = [](void* buf, size_t size, size_t count, void* h) {
      auto* s = static_cast<ChunkedInput*>(h);
      // Here n counts bytes while the answer counts whole items, so the two agree only for items
      // of one byte. At the end of the bytes n is 0 and so is the answer.
      const size_t n = std::min({size * count, s->bytes.size() - s->pos, s->chunk});
      std::copy_n(s->bytes.data() + s->pos, n, static_cast<uint8_t*>(buf));
      s->pos += n;
      return static_cast<int>(n / size);
    };
    callbacks.write = [](const void*, size_t, size_t, void*) { return 0; };
    callbacks.eof = [](void* h) {
      auto* s = static_cast<ChunkedInput*>(h);
      return static_cast<int>(s->pos >= s->bytes.size());
    };
    callbacks.full = [](void*) { return 1; };
    callbacks.handle = this;
  }
};

using PageSteps = testbench::OpenPageTest;

// The width comes first here but the rows come first in PageImageLoad. The fixed arguments declare
// a present image of format 6, one bit deep, without offsets or zone values, so each test varies
// only what it is about.
int Declare(int32_t width, int32_t rows, int32_t bytesPerRow, int32_t stripRows, int32_t flags = 0,
            int32_t xRes = 300, int32_t yRes = 300) {
  return PageImageLoad(1, 6, xRes, yRes, 0, 0, rows, width, 1, bytesPerRow, 0, stripRows, 0, 0, flags);
}

// Calls PageAcquire until the page is acquired or a call fails; answers the
// last result and counts the completed strips.
int AcquireAll(ChunkedInput& in, int* strips = nullptr, int limit = 100000) {
  // One call need not finish the page, so the loop goes on until the state word shows
  // kStImageAcquired or a call answers an error. If the limit runs out first the answer is -1 and
  // strips is left unwritten.
  int done = 0;
  for (int calls = 0; calls < limit; ++calls) {
    int32_t status = 0;
    const int r = PageAcquire(&in.callbacks, &status);
    if (status & 0x2) ++done;
    if (r != 0 || (StateWord() & kStImageAcquired)) {
      if (strips) *strips = done;
      return r;
    }
  }
  return -1;
}

// The same seed gives the same bytes on every run, so a failing case can be repeated exactly.
std::vector<uint8_t> RandomRows(int32_t rows, int32_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(static_cast<size_t>(rows) * n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0xD0 becomes 0x0B.
uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
  return r;
}

// The whole buffer as the layout describes it: margins of 32 rows of the
// wider side in words, the page rows padded to 32 bits, zeroes elsewhere.
std::vector<uint8_t> ExpectedBuffer(const std::vector<uint8_t>& input, int32_t width, int32_t rows, int32_t n,
                                    bool reverse) {
  // For a page of 100 by 37 the stride is 131 / 32 = 4 words, 16 bytes. The wider side is 100 too,
  // so each margin is 32 rows of 16 bytes, 512 in all.
  const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  const size_t side = static_cast<size_t>(std::max(width, rows));
  const size_t margin = (side + 31) / 32 * 4 * 32;
  // Room for padding both sides to 32: at 100 by 37 padW is 28 and padH is 27, so the larger, 28,
  // times 16 bytes adds 448. The whole buffer is then 1024 + 592 + 448 = 2064 bytes.
  const size_t padW = (width + 31) / 32 * 32 - width, padH = (rows + 31) / 32 * 32 - rows;
  const size_t extra = std::max(padW, padH) * ((side + 31) / 32 * 4);
  std::vector<uint8_t> out(2 * margin + stride * rows + extra, 0);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t b = input[static_cast<size_t>(r) * n + i];
      // Only the n input bytes of a row are written. With 13 bytes in a stride of 16 the last
      // three keep the zeroes the vector was filled with, and the test expects zeroes there as
      // well.
      out[margin + r * stride + i] = reverse ? Reversed(b) : b;
    }
  return out;
}

TEST_F(PageSteps, RawPagesLandByteExactInTheMarginedBuffer) {
  // The cases mix widths on and off a 32-bit edge, rows shorter than the stride and equal to it,
  // strips that do not divide the rows, and chunks that end inside a row. Flag 1 asks for reversed
  // bits, and a strip of 0 rows means the whole page is one strip.
  struct Case {
    int32_t width, rows, bytesPerRow, stripRows;
    size_t chunk;
    int32_t flags;
  } cases[] = {
      {32, 40, 4, 40, SIZE_MAX, 0},  {64, 33, 8, 7, SIZE_MAX, 0}, {100, 37, 13, 5, SIZE_MAX, 0},
      {100, 37, 16, 1, SIZE_MAX, 0}, {1, 9, 1, 4, SIZE_MAX, 0},   {33, 70, 5, 70, 3, 0},
      {800, 20, 100, 6, 37, 0},      {31, 3, 4, 2, SIZE_MAX, 1},  {50, 400, 7, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.rows << " n=" << c.bytesPerRow
                                    << " strip=" << c.stripRows << " chunk=" << c.chunk);
    const auto input = RandomRows(c.rows, c.bytesPerRow, static_cast<unsigned>(c.width * 131 + c.rows));
    ASSERT_EQ(Declare(c.width, c.rows, c.bytesPerRow, c.stripRows, c.flags), 0);
    ChunkedInput in(input, c.chunk);
    int strips = 0;
    ASSERT_EQ(AcquireAll(in, &strips), 0);
    const PageImageState& page = PageState();
    EXPECT_EQ(page.declaredRows, c.rows);
    // The state holds the padded stride, not the declared row length: 13 input bytes for a width
    // of 100 are kept as 16.
    EXPECT_EQ(page.bytesPerRow, (c.width + 31) / 32 * 4);
    const int32_t strip = c.stripRows > 0 ? c.stripRows : c.rows;
    // Rounded up, since the last strip may be short: 33 rows in strips of 7 give 39 / 7 = 5
    // strips, the last of 5 rows.
    EXPECT_EQ(strips, (c.rows + strip - 1) / strip);
    const auto want = ExpectedBuffer(input, c.width, c.rows, c.bytesPerRow, c.flags & 1);
    // The size has to match before the contents are compared, because the comparison reads
    // want.size() bytes from the page buffer.
    ASSERT_EQ(page.bufferSize, want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), page.buffer));
    EXPECT_EQ(page.builtIn.start, page.buffer + page.marginBytes);
    EXPECT_EQ(StateWord() & (kStImageDeclared | kStAcquiring), 0u);
    EXPECT_EQ(page.builtIn.flags & kPartAcquired, kPartAcquired);
    // Closing and opening again gives the next case a fresh page and leaves one open at the end,
    // as the test found it.
    ASSERT_EQ(PageClose(), 0);
    ASSERT_EQ(PageOpen(), 0);
  }
}

// Naive coders of the rows. PackBits codes each row on its own: repeats of
// two or more equal bytes, single literals otherwise. Run-length bytes run
// on across rows (and so across parts): a count byte 0xC0 + n before a
// value gives n bytes, a value below 0xC0 stands for one; each byte decoded
// is the complement of its value.
std::vector<uint8_t> PackBits(const std::vector<uint8_t>& in, int32_t rowBytes) {
  std::vector<uint8_t> out;
  for (size_t row = 0; row < in.size(); row += static_cast<size_t>(rowBytes)) {
    const size_t end = row + static_cast<size_t>(rowBytes);
    for (size_t i = row; i < end;) {
      // The run stops at the row end and at 128 bytes. A run of n is coded as 257 - n, so 2 gives
      // 255, 3 gives 254 and 128 gives 129; a single byte gets the literal code 0.
      size_t n = 1;
      while (i + n < end && n < 128 && in[i + n] == in[i]) ++n;
      out.push_back(n >= 2 ? static_cast<uint8_t>(257 - n) : 0);
      out.push_back(in[i]);
      i += n;
    }
  }
  return out;
}

std::vector<uint8_t> RunBytes(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < in.size();) {
    // The count shares its byte with the 0xC0 mark and so has six bits, which is why a run stops
    // at 63 (0xFF). A longer run continues as a new pair.
    size_t n = 1;
    while (i + n < in.size() && n < 63 && in[i + n] == in[i]) ++n;
    const auto value = static_cast<uint8_t>(~in[i]);
    // A single byte whose complement is 0xC0 or more would read as a count, so it gets a count of
    // one: 0x00 is written as 0xC1 0xFF. Three bytes of 0xF0 become 0xC3 0x0F.
    if (n > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
    out.push_back(value);
    i += n;
  }
  return out;
}

// Rows of long black and white runs with a little noise between them.
std::vector<uint8_t> RunRows(int32_t rows, int32_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < static_cast<size_t>(rows) * n) {
    // About a third of the runs take a random value, the rest are plain 0xFF or 0x00. Lengths go
    // from 1 to 40 bytes, so in rows of 13 bytes many runs cross row and part ends.
    const uint8_t b = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : (rng() % 2 ? 0xFF : 0x00);
    v.insert(v.end(), rng() % 40 + 1, b);
  }
  // The last run may overshoot the page, so the surplus is cut off.
  v.resize(static_cast<size_t>(rows) * n);
  return v;
}

// Keeps the part-size test setting for one test.
struct PartRows {
  explicit PartRows(int32_t rows) { PagePartRowsLimit(rows); }
  // Being in a destructor, the reset to 0 also happens when a failed ASSERT leaves the test early,
  // so no later test inherits the limit.
  ~PartRows() { PagePartRowsLimit(0); }
};

// A page read in parts lands in the buffer byte for byte as it does in one
// part: each part starts where the one before stopped, a part's rows lower,
// and recognition makes the built-in record the page's one part again.
TEST_F(PageSteps, APageReadInPartsLandsAsInOnePart) {
  // The part sizes divide the pages unevenly on purpose: 21 rows in parts of 10 give 10, 10 and 1.
  // Strips of 5 rows against parts of 7 make the two boundaries fall apart.
  struct Case {
    const char* why;
    int32_t format, width, rows, bytesPerRow, stripRows, partRows;
    size_t chunk;
  } cases[] = {
      {"two parts", 6, 100, 37, 13, 37, 19, SIZE_MAX},
      {"strips across the part ends", 6, 100, 37, 13, 5, 7, SIZE_MAX},
      {"short reads", 6, 64, 50, 8, 0, 9, 5},
      {"one row a part", 6, 33, 6, 5, 4, 1, SIZE_MAX},
      {"a last part of one row", 6, 40, 21, 5, 21, 10, SIZE_MAX},
      {"PackBits rows", 8, 100, 40, 13, 40, 9, SIZE_MAX},
      {"PackBits in strips and short reads", 8, 64, 30, 8, 7, 4, 3},
      {"runs across the part ends", 11, 100, 40, 13, 40, 9, SIZE_MAX},
      {"runs in strips and short reads", 11, 64, 30, 8, 7, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto rows = RunRows(c.rows, c.bytesPerRow, static_cast<unsigned>(c.rows * 7 + c.partRows));
    // The stream carries the coded form but the expected buffer is built from the plain rows, so
    // one comparison checks both the decoding and the joining of the parts.
    const std::vector<uint8_t> input = c.format == 8    ? PackBits(rows, c.bytesPerRow)
                                       : c.format == 11 ? RunBytes(rows)
                                                        : rows;
    const auto want = ExpectedBuffer(rows, c.width, c.rows, c.bytesPerRow, false);
    // The limit must be in force before the page is declared, since the part count is checked
    // right after PageImageLoad.
    PartRows limit(c.partRows);
    ASSERT_EQ(PageImageLoad(1, c.format, 300, 300, 0, 0, c.rows, c.width, 1, c.bytesPerRow, 0, c.stripRows, 0,
                            0, 0),
              0);
    const PageImageState& page = PageState();
    // Rounded up: 37 rows in parts of 19 give 55 / 19 = 2 parts, of 19 and 18 rows.
    const int32_t parts = (c.rows + c.partRows - 1) / c.partRows;
    ASSERT_EQ(page.partCount, parts);
    ChunkedInput in(input, c.chunk);
    ASSERT_EQ(AcquireAll(in), 0);
    ASSERT_EQ(page.bufferSize, want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), page.buffer));
    EXPECT_EQ(page.declaredRows, c.rows);
    std::vector<const PagePart*> records;
    int32_t k = 0;
    // The list must run in page order. For parts of 19 rows the tops are 0 and 19, and moreParts
    // is set in each record but the last.
    for (const PagePart* p = page.first; p; p = p->next, ++k) {
      SCOPED_TRACE(k);
      records.push_back(p);
      EXPECT_NE(p, &page.builtIn);
      EXPECT_EQ(p->start, page.builtIn.start + static_cast<size_t>(k) * page.partBytes);
      EXPECT_EQ(p->top, k * c.partRows);
      EXPECT_EQ(p->rows, std::min(c.partRows, c.rows - k * c.partRows));
      EXPECT_EQ(p->moreParts, k + 1 < parts);
      EXPECT_EQ(p->flags & kPartAcquired, kPartAcquired);
    }
    EXPECT_EQ(k, parts);
    EXPECT_EQ(page.builtIn.flags & kPartAcquired, kPartAcquired);

    ASSERT_EQ(PagePreprocess(1), 0);
    // Writing a positive value adds its bits to the state word and keeps the others; recognition
    // needs kStPreprocessed from the call before as well as kStLanguageLoaded.
    StateVarSet(kStateWordVar, static_cast<int32_t>(kStLanguageLoaded));
    ASSERT_EQ(PageRecognizeAll(), 0);
    EXPECT_EQ(page.first, &page.builtIn);
    EXPECT_EQ(page.partCount, 1);
    EXPECT_EQ(page.builtIn.rows, c.rows);
    EXPECT_EQ(page.builtIn.writePos, page.builtIn.start + page.pageBytes);
    EXPECT_EQ(page.builtIn.flags & kPartRecognised, kPartRecognised);
    // The records were freed during recognition, so their old addresses are only handed to
    // MemValidate and must not be dereferenced here.
    for (const PagePart* p : records) EXPECT_FALSE(MemValidate(p)) << "part records are freed";
    EXPECT_EQ(DocumentClose(), 0);
    ASSERT_EQ(PageClose(), 0);
    ASSERT_EQ(PageOpen(), 0);
  }
}

// Input that ends in the second of three parts ends the page there; a page
// closed with its parts still held frees them.
TEST_F(PageSteps, InputEndingInALaterPartEndsThePageThere) {
  PartRows limit(10);
  ASSERT_EQ(Declare(100, 30, 13, 30), 0);
  ASSERT_EQ(PageState().partCount, 3);
  // Fourteen rows fill the first part of 10 and put 4 in the second, so the third part gets no
  // input.
  const auto input = RandomRows(14, 13, 8);
  ChunkedInput in(input);
  ASSERT_EQ(AcquireAll(in), 0);
  const PageImageState& page = PageState();
  EXPECT_EQ(page.declaredRows, 14);
  EXPECT_NE(StateWord() & kStImageAcquired, 0u);
  // Rebuilding for 14 rows keeps the margin at 512 bytes, because the width of 100 is the wider
  // side either way. The total size does differ from the buffer made for 30 rows, so only the 14 *
  // 16 = 224 image bytes are compared.
  const auto want = ExpectedBuffer(input, 100, 14, 13, false);
  EXPECT_TRUE(std::equal(want.begin() + page.marginBytes, want.begin() + page.marginBytes + 14 * 16,
                         page.builtIn.start));
  // Taken before the page closes, so that its address can be checked once the record is freed.
  const PagePart* second = page.first->next;
  EXPECT_EQ(second->flags & kPartAcquired, kPartAcquired);
  EXPECT_EQ(second->rows, 4);
  EXPECT_EQ(second->next->flags & kPartAcquired, 0u);
  ASSERT_EQ(PageClose(), 0);
  EXPECT_FALSE(MemValidate(second));
  ASSERT_EQ(PageOpen(), 0);

  // Bottom-up rows fill the page from its end: such a page stays one part.
  ASSERT_EQ(PageImageLoad(1, 13, 300, 300, 0, 0, 30, 100, 1, 13, 0, 30, 0, 0, 0), 0);
  // The same 30 rows under the same limit of 10 gave three parts in format 6.
  EXPECT_EQ(PageState().partCount, 1);
  EXPECT_EQ(PageState().first, &PageState().builtIn);
}

TEST_F(PageSteps, RecordPagesReadTwelveByteRecords) {
  ASSERT_EQ(PageImageLoad(1, 0, 300, 300, 0, 0, 10, 100, 0, 12, 0, 10, 0, 0, 0), 0);
  // A width of 100 would give a padded stride of 16 for one-bit rows; record rows keep their 12
  // bytes. Four of the ten declared records arrive, so the page shrinks to 4.
  EXPECT_EQ(PageState().bytesPerRow, 12);
  ChunkedInput in(RandomRows(4, 12, 5));
  ASSERT_EQ(AcquireAll(in), 0);
  EXPECT_EQ(PageState().declaredRows, 4);
  EXPECT_TRUE(std::equal(in.bytes.begin(), in.bytes.end(), PageState().builtIn.start));
}

TEST_F(PageSteps, DeclarationRefusals) {
  // Each refused row departs from a valid declaration in the one respect it names. For a width of
  // 100, 12 bytes hold only 96 bits and are refused, while 13 and the full stride of 16 pass; for
  // a width of 800 the stride is 100 bytes, so 112 is too many.
  struct Case {
    const char* why;
    int32_t present, format, xRes, yRes, xOff, yOff, rows, width, depth, n, strip, z1, z2;
    int result;
  } cases[] = {
      {"present 2", 2, 6, 300, 300, 0, 0, 10, 100, 1, 13, 10, 0, 0, kErrInvalidArgument},
      {"format 14", 1, 14, 300, 300, 0, 0, 10, 100, 1, 13, 10, 0, 0, kErrInvalidArgument},
      {"no x resolution", 1, 6, 0, 300, 0, 0, 10, 100, 1, 13, 10, 0, 0, kErrInvalidArgument},
      {"x offset past width", 1, 6, 300, 300, 101, 0, 10, 100, 1, 13, 10, 0, 0, kErrInvalidArgument},
      {"negative y offset", 1, 6, 300, 300, 0, -1, 10, 100, 1, 13, 10, 0, 0, kErrInvalidArgument},
      {"no rows", 1, 6, 300, 300, 0, 0, 0, 100, 1, 13, 0, 0, 0, kErrInvalidArgument},
      {"no width", 1, 6, 300, 300, 0, 0, 10, 0, 1, 13, 10, 0, 0, kErrInvalidArgument},
      {"depth 2", 1, 6, 300, 300, 0, 0, 10, 100, 2, 26, 10, 0, 0, kErrInvalidArgument},
      {"rows one byte short of the width", 1, 6, 300, 300, 0, 0, 10, 100, 1, 12, 10, 0, 0,
       kErrInvalidArgument},
      {"raw rows wider than the stride", 1, 6, 300, 300, 0, 0, 10, 800, 1, 112, 10, 0, 0,
       kErrInvalidArgument},
      {"strip above the rows", 1, 6, 300, 300, 0, 0, 10, 100, 1, 13, 11, 0, 0, kErrInvalidArgument},
      {"zone value 2 below 1", 1, 6, 300, 300, 0, 0, 10, 100, 1, 13, 10, 5, 4, kErrInvalidArgument},
      {"no image follows", 0, 6, 300, 300, 0, 0, 10, 100, 1, 13, 10, 0, 0, kErrNoPageImage},
      {"exactly the stride", 1, 6, 300, 300, 0, 0, 10, 100, 1, 16, 10, 0, 0, 0},
      {"offsets at the far edge", 1, 6, 300, 300, 100, 10, 10, 100, 1, 13, 10, 0, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageImageLoad(c.present, c.format, c.xRes, c.yRes, c.xOff, c.yOff, c.rows, c.width, c.depth,
                            c.n, 0, c.strip, c.z1, c.z2, 0),
              c.result)
        << c.why;
    EXPECT_EQ((StateWord() & kStImageDeclared) != 0, c.result == 0) << c.why;
    ChunkedInput in(std::vector<uint8_t>(1000, 0));
    int32_t status = 0;
    // A refused declaration must leave nothing behind that could be acquired, even though the
    // stream has bytes to give.
    if (c.result != 0) {
      EXPECT_EQ(PageAcquire(&in.callbacks, &status), kErrState) << c.why;
    }
    ASSERT_EQ(PageClose(), 0);
    ASSERT_EQ(PageOpen(), 0);
  }
}

TEST_F(PageSteps, GuardAndAcquisitionRefusals) {
  ChunkedInput in(RandomRows(10, 13, 1));
  int32_t status = 0;
  EXPECT_EQ(PageAcquire(&in.callbacks, &status), kErrState) << "nothing declared";
  ASSERT_EQ(Declare(100, 10, 13, 10), 0);
  EXPECT_EQ(Declare(100, 10, 13, 10), kErrState) << "declared twice";
  EXPECT_EQ(ImageModeSet(0x20000), kErrState) << "image set-up before acquisition";
  EXPECT_EQ(PageRecognizeAll(), kErrState) << "recognition before preprocessing";
  ASSERT_EQ(AcquireAll(in), 0);
  // Kept to show that the refused second acquisition changes no bit of the state word.
  const uint32_t before = StateWord();
  EXPECT_EQ(PageAcquire(&in.callbacks, &status), kErrImageAcquired) << "acquired twice";
  EXPECT_EQ(StateWord(), before);
  EXPECT_EQ(ImageModeSet(0x20000), 0);
  ASSERT_EQ(PageClose(), 0);
  EXPECT_EQ(Declare(100, 10, 13, 10), kErrState) << "no page open";
  ASSERT_EQ(PageOpen(), 0);
}

TEST_F(PageSteps, InputEndingEarlyShrinksThePageAndNoRowsFail) {
  ASSERT_EQ(Declare(100, 10, 13, 4), 0);
  auto input = RandomRows(6, 13, 2);
  // The stream holds 78 + 5 = 83 bytes. The five left over do not make a row of 13 and are not
  // counted, and the end falls in the second strip of four rows.
  input.resize(input.size() + 5);  // and part of a seventh row
  ChunkedInput in(input);
  ASSERT_EQ(AcquireAll(in), 0);
  EXPECT_EQ(PageState().declaredRows, 6);
  EXPECT_NE(StateWord() & kStImageAcquired, 0u);
  ASSERT_EQ(PageClose(), 0);
  ASSERT_EQ(PageOpen(), 0);

  // No row at all: -530, and the page is neither acquired nor declared.
  ASSERT_EQ(Declare(100, 10, 13, 4), 0);
  // Seven bytes are fewer than one row of 13, so not even the first row is complete.
  ChunkedInput empty(std::vector<uint8_t>(7, 0));
  EXPECT_EQ(AcquireAll(empty), kErrNoImage);
  EXPECT_EQ(StateWord() & (kStImageAcquired | kStImageDeclared | kStAcquiring), 0u);
  EXPECT_EQ(ImageModeSet(0x20000), kErrState);
  int32_t status = 0;
  // The failure used up the declaration, so another attempt needs a new PageImageLoad first.
  EXPECT_EQ(PageAcquire(&empty.callbacks, &status), kErrState);
}

TEST_F(PageSteps, CodedInputGoesThroughTheDecoder) {
  // 0xC3 is a count of 3 and 0x0F the complement of 0xF0; 0xFE is 254, and 257 - 254 = 3 repeats.
  // In the bottom-up case the second input row becomes the first row of the page. Three bytes fill
  // a width of 24 and the fourth is padding.
  struct Case {
    const char* why;
    int32_t format;
    std::vector<uint8_t> input;
    std::vector<uint8_t> row;
  } cases[] = {
      {"run-length bytes", 11, {0xC3, 0x0F}, {0xF0, 0xF0, 0xF0, 0x00}},
      {"PackBits repeat", 8, {0xFE, 0xAA}, {0xAA, 0xAA, 0xAA, 0x00}},
      {"bottom-up raw rows", 13, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 0}},
  };
  for (const Case& c : cases) {
    const int32_t rows = c.format == 13 ? 2 : 1;
    ASSERT_EQ(PageImageLoad(1, c.format, 300, 300, 0, 0, rows, 24, 1, 3, 0, rows, 0, 0, 0), 0) << c.why;
    ChunkedInput in(c.input);
    ASSERT_EQ(AcquireAll(in), 0) << c.why;
    EXPECT_TRUE(std::equal(c.row.begin(), c.row.end(), PageState().builtIn.start)) << c.why;
    ASSERT_EQ(PageClose(), 0);
    ASSERT_EQ(PageOpen(), 0);
  }
}

TEST_F(PageSteps, UnsupportedInputCodesFailAcquisitionCleanly) {
  // Format 9 passes the declaration and is refused only when its data is to be read, so the error
  // comes from PageAcquire.
  ASSERT_EQ(PageImageLoad(1, 9, 300, 300, 0, 0, 10, 100, 1, 13, 0, 10, 0, 0, 0), 0);
  ChunkedInput in(RandomRows(10, 13, 3));
  EXPECT_EQ(AcquireAll(in), kErrImageData);
  EXPECT_EQ(StateWord() & (kStImageAcquired | kStAcquiring), 0u);
}

TEST_F(PageSteps, PreprocessingSetsTheImageModeByResolution) {
  struct Case {
    // A low resolution on one axis is enough for mode 3: at 300 by 229 the vertical one alone
    // moves the page out of mode 2.
    int32_t xRes, yRes, mode;
  } cases[] = {{200, 220, 3}, {300, 300, 2}, {300, 229, 3}};
  for (const Case& c : cases) {
    ASSERT_EQ(Declare(100, 10, 13, 10, 0, c.xRes, c.yRes), 0);
    ChunkedInput in(RandomRows(10, 13, 4));
    ASSERT_EQ(AcquireAll(in), 0);
    ASSERT_EQ(PagePreprocess(1), 0);
    EXPECT_EQ(SettingGet(kSettingImageMode), c.mode) << c.xRes << "x" << c.yRes;
    EXPECT_NE(StateWord() & kStPreprocessed, 0u);
    // Without language data recognition is refused and the page stays preprocessed.
    EXPECT_EQ(PageRecognizeAll(), kErrNoLanguageData);
    EXPECT_NE(StateWord() & kStPreprocessed, 0u);
    // A document cannot be closed while its page is preprocessed but not recognised; after a
    // successful recognition the same call answers 0.
    EXPECT_EQ(DocumentClose(), kErrState);
    ASSERT_EQ(PageClose(), 0);
    ASSERT_EQ(PageOpen(), 0);
  }
}

TEST_F(PageSteps, RecognitionMarksThePartAndAddsAWholePageZone) {
  ASSERT_EQ(Declare(100, 10, 13, 10), 0);
  ChunkedInput in(RandomRows(10, 13, 6));
  ASSERT_EQ(AcquireAll(in), 0);
  ASSERT_EQ(PagePreprocess(1), 0);
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStLanguageLoaded));
  ASSERT_EQ(PageRecognizeAll(), 0);
  // The part keeps the lasting mark, while kPartRecognisedNow must be gone once the run has ended.
  EXPECT_EQ(PageState().builtIn.flags & (kPartRecognised | kPartRecognisedNow), kPartRecognised);
  EXPECT_EQ(StateWord() & (kStPreprocessed | kStProducing), 0u);
  EXPECT_EQ(RegionKindCount(kRegionKindUserZone), 1);  // the page had no zone
  EXPECT_EQ(DocumentClose(), 0);
}

TEST_F(PageSteps, ParameterBlockAndGeometryFollowARelaidPage) {
  ASSERT_EQ(Declare(100, 10, 13, 10, 0, 300, 200), 0);
  PagePart values = PageState().builtIn;
  values.rows = 10;
  // Ten rows of 16 bytes put the write position 160 bytes after the start.
  values.writePos = values.start + 160;
  PagePart block{};
  ImageParamBlockMake(&block, values);
  // The block takes in the 32 margin rows on either side: its start moves back by 512 bytes, its
  // end moves on by 512, and 10 rows become 10 + 64 = 74, with the top at -32.
  EXPECT_EQ(block.start, values.start - 32 * 16);
  EXPECT_EQ(block.readStart, block.start);
  EXPECT_EQ(block.writePos, values.writePos + 32 * 16);
  EXPECT_EQ(block.rows, 74);
  EXPECT_EQ(block.top, -32);
  EXPECT_EQ(block.width, 100);

  PagePart turned = values;
  turned.width = 10;
  turned.rows = 100;
  turned.bytesPerRow = 4;
  // Flag 0x8 exchanges the two resolutions, so 300 by 200 becomes 200 by 300. The sizes come from
  // the values passed in: 100 rows of 4 bytes make 400 bytes for the page and, with one part, for
  // the part too.
  PageGeometrySet(turned, 0x8);
  EXPECT_EQ(PageState().workXResolution, 200);
  EXPECT_EQ(PageState().workYResolution, 300);
  EXPECT_EQ(PageState().pageWidth, 10);
  EXPECT_EQ(PageState().declaredRows, 100);
  EXPECT_EQ(PageState().pageBytes, 400u);
  EXPECT_EQ(PageState().builtIn.writePos, PageState().builtIn.start + 400);
  EXPECT_EQ(PageState().partBytes, 400u);
}

// A page read in parts and then laid out again is one part: the parts no
// longer describe its image.
TEST_F(PageSteps, ARelaidPageReadInPartsBecomesOnePart) {
  PartRows limit(4);
  ASSERT_EQ(Declare(100, 10, 13, 10), 0);
  ChunkedInput in(RandomRows(10, 13, 9));
  ASSERT_EQ(AcquireAll(in), 0);
  ASSERT_EQ(PageState().partCount, 3);
  // Ten rows under a limit of 4 make parts of 4, 4 and 2. The second record's address is kept
  // because laying the page out again frees it.
  const PagePart* second = PageState().first->next;
  PagePart turned = PageState().builtIn;
  turned.width = 10;
  turned.rows = 100;
  turned.bytesPerRow = 4;
  PageGeometrySet(turned, 0);
  EXPECT_EQ(PageState().first, &PageState().builtIn);
  EXPECT_EQ(PageState().partCount, 1);
  // The one part spans all 100 rows although the limit of 4 is still set: the limit does not split
  // a page that is laid out again.
  EXPECT_EQ(PageState().partRows, 100);
  EXPECT_FALSE(MemValidate(second));
}

}  // namespace
}  // namespace tvk
