// TIFF strips through the engine's page-image decoder. The strips are fed
// as one stream, the way page acquisition feeds a host image, with the rows
// counter restarting at every strip so that the fax decoder begins each
// strip afresh.
#include "tools/image/tiff_decode.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>

#include "core/memory.h"
#include "core/streams.h"
#include "raster/img_decode.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

bool PickInputCode(TIFF* tif, TiffStrips& s, std::string& error) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  uint32_t t4 = 0;
  switch (compression) {
    case COMPRESSION_CCITTRLE:
      s.inputCode = kImgFaxMhNoEol;
      return true;
    case COMPRESSION_CCITTFAX3:
      TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &t4);
      s.inputCode = (t4 & GROUP3OPT_2DENCODING) ? kImgFaxMr
                    : (t4 & GROUP3OPT_FILLBITS) ? kImgFaxMhFill
                                                : kImgFaxMh;
      return true;
    case COMPRESSION_CCITTFAX4:
      s.inputCode = kImgFaxT6;
      return true;
    case COMPRESSION_PACKBITS:
      s.inputCode = kImgPackBits;
      return true;
    case COMPRESSION_NONE:
      s.inputCode = kImgRaw;
      return true;
    default:
      error = "unsupported compression " + std::to_string(compression);
      return false;
  }
}

}  // namespace

bool ReadTiffStrips(const std::string& path, TiffStrips& s, std::string& error) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "r"));
  if (!tif) {
    error = "cannot read " + path + " as TIFF";
    return false;
  }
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
    error = "not a bilevel image in strips";
    return false;
  }
  if (width == 0 || width > 65535 || rows == 0 || rows > 1000000) {
    error = "unsupported image size";
    return false;
  }
  if (!PickInputCode(tif.get(), s, error)) return false;
  s.width = static_cast<int32_t>(width);
  s.rows = static_cast<int32_t>(rows);
  s.rowsPerStrip = static_cast<int32_t>(rowsPerStrip == 0 || rowsPerStrip > rows ? rows : rowsPerStrip);
  s.bitReverse = fillOrder == FILLORDER_LSB2MSB;
  s.minIsBlack = photometric == PHOTOMETRIC_MINISBLACK;
  s.data.clear();
  uint32_t count = TIFFNumberOfStrips(tif.get());
  const uint64_t* sizes = nullptr;
  if (!TIFFGetField(tif.get(), TIFFTAG_STRIPBYTECOUNTS, &sizes) || !sizes) {
    error = "no strip sizes";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = s.data.size();
    s.data.resize(at + sizes[i]);
    tmsize_t got = TIFFReadRawStrip(tif.get(), i, s.data.data() + at, static_cast<tmsize_t>(sizes[i]));
    if (got < 0) {
      error = "cannot read strip " + std::to_string(i);
      return false;
    }
    s.data.resize(at + static_cast<size_t>(got));
  }
  // The decoder reverses bits for raw and fax input only; PackBits headers
  // are bytes of the reversed stream too, so reverse them here.
  if (s.bitReverse && s.inputCode == kImgPackBits) {
    BytesTranslate(s.data.data(), s.data.size());
    s.bitReverse = false;
  }
  return true;
}

bool DecodeStrips(const TiffStrips& s, PbmImage& page, int32_t& rowsDecoded, std::string& error) {
  if (MemInit(6963200, 51200) != 0) {
    error = "memory manager failed to start";
    return false;
  }
  int pool = PoolCreate("decode", kPoolVariable, -1, -1, -1, nullptr);
  const int32_t stride = (s.width + 31) / 32 * 4;
  std::vector<uint8_t> buffer(static_cast<size_t>(stride) * static_cast<size_t>(s.rows));
  std::vector<uint8_t> data = s.data;
  MemoryStream stream;
  stream.Setup(data.data(), data.size(), data.size(), 0);

  DecodeTarget t{};
  t.base = t.writePos = t.rowStart = buffer.data();
  t.freeBytes = static_cast<int32_t>(buffer.size());
  t.stride = stride;
  t.width = static_cast<uint16_t>(s.width);
  t.phase = kImgPhaseFirst;
  t.bitsPerPixel = 1;
  const int32_t rowBytes = (s.width + 7) / 8;
  int32_t stripRows = s.rowsPerStrip;
  while (t.phase != kImgPhaseDone) {
    uint8_t* before = t.writePos;
    int32_t r = ImgDecodeRows(&t, s.inputCode, rowBytes, &stripRows, &stream.Callbacks(), s.bitReverse, pool);
    if (r < 0) {
      error = "invalid image data after row " + std::to_string(t.rowsWritten);
      PoolDestroy(pool);
      return false;
    }
    if (stripRows == 0) stripRows = s.rowsPerStrip;
    if (t.writePos == before) break;  // the input has ended
  }
  ImgDecodeClose(&t, s.inputCode, pool);
  PoolDestroy(pool);

  rowsDecoded = t.rowsWritten;
  page.width = s.width;
  page.height = s.rows;
  page.bits.assign(page.RowBytes() * static_cast<size_t>(s.rows), 0);
  const uint8_t tail = static_cast<uint8_t>(0xFF << ((8 - s.width % 8) % 8));
  for (int32_t y = 0; y < s.rows; ++y) {
    uint8_t* out = page.bits.data() + static_cast<size_t>(y) * rowBytes;
    std::copy_n(buffer.data() + static_cast<size_t>(y) * stride, rowBytes, out);
    if (s.minIsBlack && y < rowsDecoded) {
      for (int32_t i = 0; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(~out[i]);
      out[rowBytes - 1] &= tail;
    }
  }
  return true;
}

}  // namespace tvk
