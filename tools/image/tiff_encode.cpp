// tarvisk-image encode: the engine's output coders behind a libtiff
// container writer, and ASCII85 of a file.
#include "tools/image/tiff_encode.h"

#include <tiffio.h>

#include <fstream>

#include "core/memory.h"
#include "core/streams.h"
#include "raster/ascii85.h"
#include "raster/img_encode.h"
#include "tools/image/regular_file.h"

namespace tvk {

// Codes a PBM page with the engine's coders and wraps the result as TIFF; a separate path writes a
// file as ASCII85. A coding name becomes a kind, with 0 for an unknown name; EncodePageStrips
// makes one byte vector per strip, and WriteTiffStrips stores those bytes unchanged. Both steps
// must get the same page, kind and rowsPerStrip, as the tags written are all a reader has to
// interpret the strips.
int32_t EncodeKindOf(const std::string& name) {
  if (name == "mh") return kCmprsT4Aligned;
  if (name == "g3") return kCmprsT4Eol;
  if (name == "g3-fill") return kCmprsT4Fill;
  if (name == "g4") return kCmprsT6;
  if (name == "raw") return kCmprsRawBytes;
  if (name == "packbits") return kCmprsPackBits;
  return 0;
}

bool EncodePageStrips(const PbmImage& page, int32_t kind, int32_t rowsPerStrip,
                      std::vector<std::vector<uint8_t>>& strips, std::string& error) {
  // A function static, so the memory manager is started once per process and a failed start is
  // remembered for later calls.
  static const bool started = MemInit(-1, -1) == 0;
  if (!started) {
    error = "memory manager failed to start";
    return false;
  }
  ZoneImgSource source;
  // Points into page.bits without a copy; rows are packed to whole bytes, with no 4-byte
  // alignment.
  source.rows = page.bits.data();
  source.width = page.width;
  source.height = page.height;
  source.stride = static_cast<int32_t>(page.RowBytes());
  ZoneImgRequest request;
  request.compression = kind;
  request.rowsPerStrip = rowsPerStrip;
  ZoneImgReader reader;
  // The two calls signal success differently: 0 for the attach, 1 for the setup.
  if (ZoneImgReaderAttach(&reader, source, request) != 0 || CmprsSetup(&reader) != 1) {
    error = "the coders refuse the page";
    return false;
  }
  strips.clear();
  int32_t status = 0;
  // Each round with a status of 0 or more makes one strip. A negative status ends the loop, and
  // the check after the cleanup takes -590 alone as the regular end.
  while ((status = CmprsWriteImage(&reader)) >= 0) {
    MemoryStream sink;
    sink.Setup(nullptr, 0, 0, 4096);
    int32_t drained = 0;
    while ((drained = CmprsDrain(&reader, 1 << 30, &sink.Callbacks())) > 0) {
    }
    // Moved into status so that the check below reports it, and the unfinished strip is not added.
    if (drained == -104) {
      status = drained;
      break;
    }
    // Copies the bytes out, since sink ends with this round.
    strips.emplace_back(sink.ReadPosition(), sink.DataEnd());
  }
  // Runs after good and failed coding alike, before the status is judged.
  ZoneImgReaderDispose(&reader);
  ZoneImgReaderRelease(&reader);
  if (status != -590) {
    error = "coding failed with " + std::to_string(status);
    return false;
  }
  return true;
}

bool WriteTiffStrips(const std::string& path, const PbmImage& page, int32_t kind, int32_t rowsPerStrip,
                     const std::vector<std::vector<uint8_t>>& strips, std::string& error) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) {
    error = "cannot write " + path;
    return false;
  }
  uint16_t compression = COMPRESSION_NONE;
  if (kind == kCmprsT4Aligned) compression = COMPRESSION_CCITTRLE;
  if (kind == kCmprsT4Eol || kind == kCmprsT4Fill) compression = COMPRESSION_CCITTFAX3;
  if (kind == kCmprsT6) compression = COMPRESSION_CCITTFAX4;
  if (kind == kCmprsPackBits) compression = COMPRESSION_PACKBITS;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  // Matches the PBM pixels, where 0 is white, so nothing is inverted.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // This tag belongs to Group 3 alone. The fill bit is what lets PickInputCode choose
  // kImgFaxMhFill when the file is read back.
  if (compression == COMPRESSION_CCITTFAX3)
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS,
                 static_cast<uint32_t>(kind == kCmprsT4Fill ? GROUP3OPT_FILLBITS : 0));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
  bool ok = true;
  // The index in strips is the strip number in the file; the first refusal stops the loop. The
  // cast is needed because libtiff takes a non-const pointer.
  for (size_t i = 0; i < strips.size() && ok; ++i)
    ok = TIFFWriteRawStrip(tif, static_cast<uint32_t>(i), const_cast<uint8_t*>(strips[i].data()),
                           static_cast<tmsize_t>(strips[i].size())) >= 0;
  TIFFClose(tif);
  if (!ok) error = "libtiff refused a strip of " + path;
  return ok;
}

bool Ascii85File(const std::string& in, const std::string& out, std::string& error) {
  std::vector<uint8_t> data;
  if (!ReadRegularFile(in, data, error)) return false;
  // Sized for the longest possible output, then cut to the length the encoder returns.
  std::string text(static_cast<size_t>(Ascii85MaxOutput(static_cast<int64_t>(data.size()))), '\0');
  text.resize(
      static_cast<size_t>(Ascii85Encode(data.data(), text.data(), static_cast<int64_t>(data.size()))));
  std::ofstream output(out, std::ios::binary);
  output << text;
  // Flushing before the test brings out write errors still held in the buffer.
  if (!output.flush()) {
    error = "cannot write " + out;
    return false;
  }
  return true;
}

}  // namespace tvk
