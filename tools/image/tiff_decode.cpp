// TIFF strips through the engine's page-image decoder. Every strip is
// decoded as an image of its own into its rows of the page, the way the
// format defines strips (the fax codings restart at every strip), so that a
// strip whose bytes give too few rows is known to be corrupt.
#include "tools/image/tiff_decode.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "core/memory.h"
#include "core/streams.h"
#include "raster/img_decode.h"
#include "tools/image/regular_file.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Turns a bilevel TIFF into a PBM page in two steps that share a TiffStrips. ReadTiffStrips
// validates the image, picks the decoder's input code and copies the coded strips into one block;
// DecodeStrips then works from that block without the file. stripSizes and stripCut run in step,
// one entry for each strip read. The cut mark decides how a short strip is judged: as the end of a
// truncated file, or as corrupt data.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// libtiff's last message, for the reason of a failure.
thread_local std::string tiffMessage;

// Installed as libtiff's error handler. Each message replaces the one before, and text beyond 255
// characters is cut.
void KeepTiffMessage(const char* module, const char* fmt, va_list ap) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  tiffMessage = module ? std::string(module) + ": " + text : std::string(text);
}

std::string WithTiffMessage(std::string reason) {
  return tiffMessage.empty() ? reason : reason + " (" + tiffMessage + ")";
}

bool PickInputCode(TIFF* tif, TiffStrips& s, std::string& error) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // Stays 0 when the file has no options tag, which selects plain one-dimensional coding.
  uint32_t t4 = 0;
  switch (compression) {
    case COMPRESSION_CCITTRLE: s.inputCode = kImgFaxMhNoEol; return true;
    case COMPRESSION_CCITTFAX3:
      TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &t4);
      // The two-dimensional bit is tested first, so it wins when the fill bit is set as well.
      s.inputCode = (t4 & GROUP3OPT_2DENCODING) ? kImgFaxMr
                    : (t4 & GROUP3OPT_FILLBITS) ? kImgFaxMhFill
                                                : kImgFaxMh;
      return true;
    case COMPRESSION_CCITTFAX4: s.inputCode = kImgFaxT6; return true;
    case COMPRESSION_PACKBITS: s.inputCode = kImgPackBits; return true;
    case COMPRESSION_NONE: s.inputCode = kImgRaw; return true;
    default: error = "unsupported compression " + std::to_string(compression); return false;
  }
}

// The bytes of strip i that the file holds, at most the stated count.
uint64_t StripBytesInFile(uint64_t offset, uint64_t count, uint64_t fileSize) {
  // The offset is tested first so that the subtraction cannot wrap, and offset + count is never
  // formed as it could overflow. In a file of 1000 bytes, offset 900 with count 300 gives 100.
  if (offset >= fileSize) return 0;
  return std::min(count, fileSize - offset);
}

// Reads the strips the offsets and counts name, each held to the file.
bool ReadStripData(TIFF* tif, uint64_t fileSize, TiffStrips& s, std::string& error) {
  const uint32_t count = TIFFNumberOfStrips(tif);
  const uint64_t* sizes = nullptr;
  const uint64_t* offsets = nullptr;
  // The two arrays belong to libtiff: they are valid while tif is open and are not freed here.
  if (!TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &sizes) || !sizes ||
      !TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) || !offsets) {
    error = WithTiffMessage("no strip sizes");
    return false;
  }
  // Rounds up: 100 rows at 30 a strip need 4. rowsPerStrip must not be 0, which ReadTiffStrips
  // ensures before the call. Strips beyond the needed ones are ignored.
  const uint64_t stripsNeeded =
      (uint64_t{uint32_t(s.rows)} + uint32_t(s.rowsPerStrip) - 1) / uint32_t(s.rowsPerStrip);
  if (count < stripsNeeded) {
    error = "the file has " + std::to_string(count) + " strips for " + std::to_string(stripsNeeded);
    return false;
  }
  uint64_t total = 0;
  for (uint32_t i = 0; i < stripsNeeded; ++i) total += StripBytesInFile(offsets[i], sizes[i], fileSize);
  // Strips that share no bytes cannot add up to more than the file, so this also limits the
  // allocation below to the file's size, whatever the counts claim.
  if (total > fileSize) {
    error = "strips overlap beyond the file's size";
    return false;
  }
  s.data.resize(static_cast<size_t>(total));
  s.stripSizes.clear();
  s.stripCut.clear();
  size_t at = 0;
  for (uint32_t i = 0; i < stripsNeeded; ++i) {
    const uint64_t inFile = StripBytesInFile(offsets[i], sizes[i], fileSize);
    const tmsize_t got =
        inFile == 0 ? 0 : TIFFReadRawStrip(tif, i, s.data.data() + at, static_cast<tmsize_t>(inFile));
    if (got < 0) {
      error = WithTiffMessage("cannot read strip " + std::to_string(i));
      return false;
    }
    // got, not the stated count, is recorded, so that DecodeStrips steps through data correctly. A
    // strip wholly past the file's end gets size 0 and counts as cut if its stated count is above
    // 0.
    s.stripSizes.push_back(static_cast<size_t>(got));
    s.stripCut.push_back(static_cast<uint64_t>(got) < sizes[i]);
    at += static_cast<size_t>(got);
  }
  s.data.resize(at);
  return true;
}

}  // namespace

bool ReadTiffStrips(const std::string& path, TiffStrips& s, std::string& error) {
  // The handlers are global to libtiff and stay installed after this call. The message is cleared
  // so that an earlier file's error is not quoted for this one.
  TIFFSetErrorHandler(KeepTiffMessage);
  TIFFSetWarningHandler(nullptr);
  tiffMessage.clear();
  uint64_t fileSize = 0;
  const int fd = OpenRegularFile(path, fileSize, error);
  if (fd < 0) return false;
  // Once the open succeeds, the descriptor belongs to the TIFF and TIFFClose closes it; after a
  // failed open it must be closed here.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFFdOpen(fd, path.c_str(), "r"));
  if (!tif) {
    close(fd);
    error = WithTiffMessage("cannot read " + path + " as TIFF");
    return false;
  }
  // A missing width or length tag leaves 0, which the size check refuses.
  uint32_t width = 0, rows = 0, rowsPerStrip = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, fillOrder = FILLORDER_MSB2LSB;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &rows);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_FILLORDER, &fillOrder);
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  if (bits != 1 || samples != 1 || TIFFIsTiled(tif.get())) {
    error = "not a bilevel image in strips (" + std::to_string(samples) +
            (samples == 1 ? " sample" : " samples") + " of " + std::to_string(bits) +
            (bits == 1 ? " bit" : " bits") + ")";
    return false;
  }
  // The width limit matches the 16-bit width field of DecodeTarget.
  if (width == 0 || width > 65535 || rows == 0 || rows > 1000000) {
    error = "unsupported image size " + std::to_string(width) + " x " + std::to_string(rows);
    return false;
  }
  const uint64_t stride = (uint64_t{width} + 31) / 32 * 4;
  // Keeps the decoder's int32_t byte counts from overflowing. Width 65535 has a stride of 8192, so
  // 262143 rows pass and 262144, exactly 2^31 bytes, are refused.
  if (stride * rows >= kMaxDecodeBytes) {
    error =
        "image of " + std::to_string(width) + " x " + std::to_string(rows) + " pixels is too large to decode";
    return false;
  }
  if (!PickInputCode(tif.get(), s, error)) return false;
  s.width = static_cast<int32_t>(width);
  s.rows = static_cast<int32_t>(rows);
  // A missing tag defaults to the largest 32-bit value, meaning one strip for the whole image.
  // Clamping to rows makes that strip explicit, keeps the cast positive and rules out a zero
  // divisor.
  s.rowsPerStrip = static_cast<int32_t>(rowsPerStrip == 0 || rowsPerStrip > rows ? rows : rowsPerStrip);
  s.bitReverse = fillOrder == FILLORDER_LSB2MSB;
  s.minIsBlack = photometric == PHOTOMETRIC_MINISBLACK;
  if (!ReadStripData(tif.get(), fileSize, s, error)) return false;
  // The decoder reverses bits for raw and fax input only; PackBits headers
  // are bytes of the reversed stream too, so reverse them here.
  if (s.bitReverse && s.inputCode == kImgPackBits) {
    BytesTranslate(s.data.data(), s.data.size());
    // Cleared so that the bytes are not reversed a second time while decoding.
    s.bitReverse = false;
  }
  return true;
}

namespace {

// Decodes one strip's bytes into its rows (rows of stride bytes at out);
// answers the rows decoded, or -1 when the decoder refuses the data.
int32_t DecodeStrip(const TiffStrips& s, uint8_t* data, size_t size, uint8_t* out, int32_t rows,
                    int32_t stride, int32_t pool) {
  MemoryStream stream;
  stream.Setup(data, size, size, 0);
  DecodeTarget t{};
  t.base = t.writePos = t.rowStart = out;
  // Cannot overflow, as ReadTiffStrips holds the whole page below kMaxDecodeBytes.
  t.freeBytes = rows * stride;
  t.stride = stride;
  t.width = static_cast<uint16_t>(s.width);
  t.phase = kImgPhaseFirst;
  t.bitsPerPixel = 1;
  const int32_t rowBytes = (s.width + 7) / 8;
  int32_t rowsLeft = rows;
  while (t.phase != kImgPhaseDone && rowsLeft > 0) {
    // Remembered to detect a call that wrote nothing; without that test a strip with too few rows
    // would keep the loop running for ever.
    uint8_t* before = t.writePos;
    if (ImgDecodeRows(&t, s.inputCode, rowBytes, &rowsLeft, &stream.Callbacks(), s.bitReverse, pool) < 0)
      return -1;
    if (t.writePos == before) break;  // the strip's bytes have ended
  }
  ImgDecodeClose(&t, s.inputCode, pool);
  // rowsLeft is counted down through the pointer given to ImgDecodeRows, so a short strip gives
  // fewer than rows.
  return rows - rowsLeft;
}

// Names for error messages; both one-dimensional Group 3 codes share one.
const char* CodingName(int32_t code) {
  switch (code) {
    case kImgFaxMhNoEol: return "MH";
    case kImgFaxMr: return "G3 2-D";
    case kImgFaxMh:
    case kImgFaxMhFill: return "G3";
    case kImgFaxT6: return "G4";
    case kImgPackBits: return "PackBits";
    default: return "raw";
  }
}

}  // namespace

bool DecodeStrips(const TiffStrips& s, PbmImage& page, int32_t& rowsDecoded, std::string& error) {
  if (MemInit(6963200, 51200) != 0) {
    error = "memory manager failed to start";
    return false;
  }
  const int pool = PoolCreate("decode", kPoolVariable, -1, -1, -1, nullptr);
  const int32_t stride = (s.width + 31) / 32 * 4;
  const size_t rowBytes = (static_cast<size_t>(s.width) + 7) / 8;
  // The vector starts zeroed, which is white in a PBM, so rows that are never decoded come out
  // white.
  std::vector<uint8_t> buffer(static_cast<size_t>(stride) * static_cast<size_t>(s.rows));
  // A working copy, because DecodeStrip takes writable bytes while s is const.
  std::vector<uint8_t> data = s.data;
  rowsDecoded = 0;
  size_t at = 0;
  bool ok = true;
  // A strip is decoded only if all before it gave their full rows. At 30 rows a strip, strip 2
  // needs rowsDecoded to be 60; if a cut strip 1 gave 12, the count is 42 and the loop ends.
  for (size_t i = 0; i < s.stripSizes.size() && rowsDecoded == int32_t(i) * s.rowsPerStrip; ++i) {
    // The last strip may be shorter: 100 rows at 30 leave 10.
    const int32_t rows = std::min(s.rowsPerStrip, s.rows - rowsDecoded);
    const int32_t got =
        DecodeStrip(s, data.data() + at, s.stripSizes[i],
                    buffer.data() + static_cast<size_t>(rowsDecoded) * stride, rows, stride, pool);
    // Too few rows are accepted only from a cut strip. The row named is the first one missing,
    // counted from the top of the page.
    if (got < 0 || (got < rows && !s.stripCut[i])) {
      error = std::string("corrupt ") + CodingName(s.inputCode) + " data in strip " + std::to_string(i) +
              " (row " + std::to_string(rowsDecoded + std::max(got, 0)) + ")";
      ok = false;
      break;
    }
    rowsDecoded += got;
    at += s.stripSizes[i];
  }
  // Destroyed before the error return, so both outcomes release it.
  PoolDestroy(pool);
  if (!ok) return false;
  // Rows of stride bytes become PBM rows in place; the buffer becomes the page.
  const uint8_t tail = static_cast<uint8_t>(0xFF << ((8 - s.width % 8) % 8));
  // Must run from the top down: rowBytes is at most stride, so a row moves to its own place or
  // towards the front and never covers one still to be moved. At width 33, row 1 moves from byte 8
  // to byte 5. Source and target can overlap, hence memmove.
  for (int32_t y = 0; y < s.rows; ++y) {
    uint8_t* out = buffer.data() + static_cast<size_t>(y) * rowBytes;
    std::memmove(out, buffer.data() + static_cast<size_t>(y) * stride, rowBytes);
    // Rows that were not decoded are already white and must not be inverted. Inverting sets the
    // padding bits, so the last byte is masked: 0xC0 for width 10, 0xFF for width 16.
    if (s.minIsBlack && y < rowsDecoded) {
      for (size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(~out[i]);
      out[rowBytes - 1] &= tail;
    }
  }
  buffer.resize(rowBytes * static_cast<size_t>(s.rows));
  page.width = s.width;
  page.height = s.rows;
  page.bits = std::move(buffer);
  return true;
}

}  // namespace tvk
