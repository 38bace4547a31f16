// Bilevel TIFF reader through libtiff: one sample of one bit, strips (any
// compression libtiff decodes: none, PackBits, CCITT G3 and G4, ...),
// min-is-white or min-is-black, every image of the file. libtiff's errors
// and warnings are captured, so that a bad page gives one reason in the
// library's words instead of library noise on stderr.
#include <tiffio.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "cli/grey_page.h"
#include "cli/page_readers.h"

namespace tvkcli {
namespace {

// Last message libtiff raised on this thread. It is the state the functions here share: the
// handler overwrites it, WithTiffMessage appends it to a reason, and ReadTiffPages clears it
// before opening and after each delivered page, so a message from one image does not end up in the
// reason for the next.
thread_local std::string tiffError;

// Installed for errors and warnings alike, so a later warning replaces an earlier error. Text
// beyond 255 characters is cut by vsnprintf.
void CaptureTiffError(const char* module, const char* fmt, va_list ap) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  tiffError = module ? std::string(module) + ": " + text : std::string(text);
}

std::string WithTiffMessage(std::string reason) {
  return tiffError.empty() ? reason : reason + ": " + tiffError;
}

// TIFFClose also closes the descriptor given to TIFFFdOpen, so nothing else may close it once the
// open has succeeded.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

ReadResult Fail(std::string reason) { return {false, std::move(reason)}; }

// Resolution in dots per inch, 0 when the file gives none usable.
int32_t ResolutionDpi(TIFF* tif, ttag_t tag) {
  float value = 0;
  uint16_t unit = RESUNIT_INCH;
  // Written as !(value > 0) so that a NaN is refused along with zero and negative values; isfinite
  // then refuses infinity.
  if (TIFFGetField(tif, tag, &value) != 1 || !(value > 0) || !std::isfinite(value)) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  double dpi = value;
  if (unit == RESUNIT_CENTIMETER) {
    // Dots per centimetre to dots per inch: 118.11 becomes 300.
    dpi *= 2.54;
  } else if (unit != RESUNIT_INCH) {
    // Without an absolute unit the two resolutions only give the pixel's aspect ratio, which is no
    // dpi.
    return 0;
  }
  if (dpi > 1e6) dpi = 1e6;  // far out of range, still reported as a number
  return static_cast<int32_t>(std::lround(dpi));
}

// One bit a pixel, black and white (a one-bit palette image is a colour one).
bool IsBilevel(TIFF* tif) {
  // libtiff has defaults for the sample and bit counts but none for the photometric tag, so the
  // value preset here decides for a file that lacks it, and such a file can still count as
  // bilevel.
  uint16_t samples = 1, bits = 1, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  return samples == 1 && bits == 1 && photometric != PHOTOMETRIC_PALETTE;
}

ReadResult CheckBilevel(TIFF* tif, uint16_t& photometric) {
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1) photometric = PHOTOMETRIC_MINISWHITE;
  if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK)
    return Fail("unsupported TIFF photometric interpretation " + std::to_string(photometric));
  // ReadRows goes through TIFFReadScanline, which works on strips only.
  if (TIFFIsTiled(tif)) return Fail("tiled TIFF is not supported");
  return {true, {}};
}

// Fills page.bits, already sized by the caller, where a set bit is ink. Min-is-white data has that
// sense already; min-is-black data is inverted.
ReadResult ReadRows(TIFF* tif, bool minIsBlack, Page& page) {
  const size_t bpr = static_cast<size_t>(page.BytesPerRow());
  const tmsize_t scanline = TIFFScanlineSize(tif);
  // libtiff writes a whole scanline into the buffer and the copy below reads bpr bytes of it, so a
  // shorter scanline would be read past its end.
  if (scanline <= 0 || static_cast<size_t>(scanline) < bpr) return Fail("bad TIFF row size");
  std::vector<uint8_t> row(static_cast<size_t>(scanline));
  // Keeps the pixels of the last byte and drops its padding: width 10 leaves 2 pixels there, and
  // 0xFF00 >> 2 cut to a byte is 0xC0.
  const uint8_t tailMask = page.width % 8 ? static_cast<uint8_t>(0xFF00u >> (page.width % 8)) : 0xFF;
  for (int32_t y = 0; y < page.rows; ++y) {
    if (TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0)
      return Fail(WithTiffMessage("bad TIFF data in row " + std::to_string(y)));
    uint8_t* out = page.bits.data() + static_cast<size_t>(y) * bpr;
    for (size_t i = 0; i < bpr; ++i) out[i] = minIsBlack ? static_cast<uint8_t>(~row[i]) : row[i];
    // Must follow the inversion, which turns zero padding into set bits that would count as ink
    // right of the page.
    out[bpr - 1] &= tailMask;
  }
  return {true, {}};
}

// One pass over a grey or colour image through libtiff's RGBA reader, a
// band of rows at a time, top row first whatever the file's orientation.
ReadResult GreyTiffPass(TIFF* tif, uint32_t width, uint32_t rows, GreySink& sink) {
  // libtiff writes its reason here and expects room for 1024 characters.
  char message[1024] = "";
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message))
    return Fail(std::string("unsupported TIFF image: ") + message);
  // Set after TIFFRGBAImageBegin, which fills in the structure with its own default orientation.
  image.req_orientation = ORIENTATION_TOPLEFT;
  constexpr uint32_t kBand = 64;
  // Bounds the memory to 64 rows of 4-byte pixels, whatever the image's height.
  std::vector<uint32_t> band(size_t{width} * kBand);
  std::vector<uint8_t> grey(width);
  bool ok = true;
  for (uint32_t y = 0; y < rows && ok; y += kBand) {
    // The last band may be short: 150 rows are read as 64, 64 and 22.
    const uint32_t n = std::min(kBand, rows - y);
    image.row_offset = static_cast<int>(y);
    image.col_offset = 0;
    ok = TIFFRGBAImageGet(&image, band.data(), width, n) == 1;
    for (uint32_t r = 0; ok && r < n; ++r) {
      const uint32_t* in = band.data() + size_t{r} * width;
      for (uint32_t x = 0; x < width; ++x)
        grey[x] = GreyOf(static_cast<uint8_t>(TIFFGetR(in[x])), static_cast<uint8_t>(TIFFGetG(in[x])),
                         static_cast<uint8_t>(TIFFGetB(in[x])), static_cast<uint8_t>(TIFFGetA(in[x])));
      sink.Put(y + r, 0, 1, grey.data(), width);
    }
  }
  // Reached on failure too, because the loops end through ok and not by a return; an early return
  // would leak what TIFFRGBAImageBegin allocated.
  TIFFRGBAImageEnd(&image);
  return ok ? ReadResult{true, {}} : Fail(WithTiffMessage("bad TIFF data"));
}

// The 8-bit grey and RGB images of strips, row by row (linear in the
// image, where the RGBA reader decodes a strip again for every band).
bool PlainEightBit(TIFF* tif, uint16_t& samples, uint16_t& photometric) {
  // True only for layouts whose scanlines can be used as they come. Other orientations, separate
  // colour planes, tiles and palettes go to GreyTiffPass. samples and photometric are also
  // results, which the caller passes on to EightBitTiffPass.
  uint16_t bits = 1, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
  const bool grey =
      samples == 1 && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
  const bool rgb = samples == 3 && photometric == PHOTOMETRIC_RGB;
  return bits == 8 && planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT &&
         !TIFFIsTiled(tif) && (grey || rgb);
}

ReadResult EightBitTiffPass(TIFF* tif, uint32_t width, uint32_t rows, uint16_t samples, bool minIsWhite,
                            GreySink& sink) {
  const tmsize_t scanline = TIFFScanlineSize(tif);
  // The pixel loop reads width * samples bytes: 100 RGB pixels need a scanline of at least 300.
  if (scanline <= 0 || static_cast<uint64_t>(scanline) < uint64_t{width} * samples)
    return Fail("bad TIFF row size");
  std::vector<uint8_t> row(static_cast<size_t>(scanline)), grey(width);
  for (uint32_t y = 0; y < rows; ++y) {
    if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
      return Fail(WithTiffMessage("bad TIFF data in row " + std::to_string(y)));
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* px = row.data() + size_t{x} * samples;
      // GreyOf reduces RGB to one value; min-is-white samples are flipped so that 255 is white in
      // either case.
      grey[x] = samples == 3 ? GreyOf(px[0], px[1], px[2])
                : minIsWhite ? static_cast<uint8_t>(255 - px[0])
                             : px[0];
    }
    sink.Put(y, 0, 1, grey.data(), width);
  }
  return {true, {}};
}

ReadResult ReadGreyTiff(TIFF* tif, uint32_t width, uint32_t rows, int32_t xDpi, int32_t yDpi, Page& page) {
  page = Page{};
  GreySink sink(page);
  sink.Begin(static_cast<int32_t>(width), static_cast<int32_t>(rows), xDpi, yDpi);
  uint16_t samples = 1, photometric = 0;
  // Chosen once, before the passes, so that a repeated pass decodes the same way. Each pass starts
  // from row 0 and keeps no state of its own between runs.
  const bool plain = PlainEightBit(tif, samples, photometric);
  const ReadResult r = sink.Twice([&] {
    return plain ? EightBitTiffPass(tif, width, rows, samples, photometric == PHOTOMETRIC_MINISWHITE, sink)
                 : GreyTiffPass(tif, width, rows, sink);
  });
  // Rows may already have reached the sink when a pass fails; the caller gets an empty page, not a
  // partial one.
  if (!r.ok) page = Page{};
  return r;
}

// The image of the current directory.
ReadResult ReadTiffImage(TIFF* tif, Page& page) {
  uint32_t width = 0, rows = 0;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows) != 1)
    return Fail(WithTiffMessage("TIFF without image size"));
  // Comes before any buffer is sized from the file's own width and row count.
  if (std::string e = CheckPageSize(width, rows); !e.empty()) return Fail(e);
  int32_t xDpi = ResolutionDpi(tif, TIFFTAG_XRESOLUTION), yDpi = ResolutionDpi(tif, TIFFTAG_YRESOLUTION);
  // A lone x resolution serves for both axes, but a lone y resolution is dropped: 300 and none
  // gives 300 x 300, none and 300 gives 0 x 0.
  if (yDpi == 0) yDpi = xDpi;
  if (xDpi == 0) yDpi = 0;
  if (!IsBilevel(tif)) return ReadGreyTiff(tif, width, rows, xDpi, yDpi, page);
  uint16_t photometric = 0;
  if (ReadResult r = CheckBilevel(tif, photometric); !r.ok) return r;
  page = Page{};
  page.width = static_cast<int32_t>(width);
  page.rows = static_cast<int32_t>(rows);
  page.xDpi = xDpi;
  page.yDpi = yDpi;
  // BytesPerRow() takes no argument and works from the page itself, so the width has to be set
  // before this line.
  page.bits.assign(static_cast<size_t>(rows) * static_cast<size_t>(page.BytesPerRow()), 0);
  return ReadRows(tif, photometric == PHOTOMETRIC_MINISBLACK, page);
}

}  // namespace

// Takes over fd: it is closed on every path, by TiffCloser or by hand when the open fails. onPage
// is called at least once, and an image that cannot be read is reported to it without ending the
// loop.
void ReadTiffPages(int fd, const std::string& name, const PageHandler& onPage) {
  // The handlers are process-wide in libtiff and stay installed after the return.
  TIFFSetErrorHandler(CaptureTiffError);
  TIFFSetWarningHandler(CaptureTiffError);
  tiffError.clear();
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFFdOpen(fd, name.c_str(), "r"));
  if (!tif) {
    // A failed TIFFFdOpen leaves the descriptor with the caller.
    close(fd);
    Page none;
    onPage(1, none, Fail(WithTiffMessage("bad TIFF file")));
    return;
  }
  int number = 1;
  do {
    Page page;
    const ReadResult r = ReadTiffImage(tif.get(), page);
    if (!onPage(number++, page, r)) return;
    // Cleared before the next directory is read, so a message raised by that read is kept for the
    // page it belongs to.
    tiffError.clear();
  } while (TIFFReadDirectory(tif.get()));
}

}  // namespace tvkcli
