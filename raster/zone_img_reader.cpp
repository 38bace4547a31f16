// The minimal zone-image reader: rows of an in-memory source image copied
// strip by strip into a strip buffer from the engine allocator.
#include "raster/zone_img_reader.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"

namespace tvk {

// Overwrites the whole record, so a strip buffer it still holds must be released first. On success
// the reader keeps the pointer to the source rows, which must stay valid through the last fill.
int ZoneImgReaderAttach(ZoneImgReader* reader, const ZoneImgSource& source, const ZoneImgRequest& request) {
  *reader = ZoneImgReader{};
  const int32_t d = source.bitsPerPixel;
  if (source.rows == nullptr || source.width < 1 || source.height < 1 ||
      (d != 1 && d != 2 && d != 4 && d != 8))
    return -1000;
  // Ten 1-bit pixels give (10 + 7) / 8 = 2 bytes; 64-bit arithmetic keeps wide images from
  // overflowing.
  const int64_t rowBytes = (int64_t{source.width} * d + 7) / 8;
  if (rowBytes > source.stride) return -1000;
  reader->source = source.rows;
  reader->sourceStride = source.stride;
  reader->srcWidth = source.width;
  reader->srcHeight = source.height;
  reader->srcRowBytes = static_cast<int32_t>(rowBytes);
  reader->srcBitsPerPixel = d;
  reader->srcResX = source.resX;
  reader->srcResY = source.resY;
  reader->outResX = request.resX;
  reader->outResY = request.resY;
  reader->scale = request.scale;
  reader->outBitsPerPixel = request.bitsPerPixel;
  reader->compression = request.compression;
  const int32_t k = request.compression;
  reader->rawOutput = (k == 1 || k == 3 || k == 4 || k == 5 || k == 8) ? 0 : 1;
  reader->unpack = 1;
  reader->rowAlign = request.rowAlign;
  reader->rowsPerStrip = request.rowsPerStrip;
  return 0;
}

bool ZoneImgReaderStripReserve(ZoneImgReader* reader, int64_t bytes) {
  if (bytes <= reader->stripSize) return true;
  auto* buffer = static_cast<uint8_t*>(MemAllocNonFatal(static_cast<size_t>(bytes)));
  if (buffer == nullptr) return false;
  // The old buffer goes only after the new one exists, so a failed request leaves the strip as it
  // was. Its contents are not carried over.
  MemFree(reader->stripStart);
  reader->stripStart = reader->stripEnd = reader->readPos = buffer;
  reader->stripSize = bytes;
  return true;
}

void ZoneImgReaderFill(ZoneImgReader* reader) {
  if (reader->fill) {
    reader->fill(reader, reader->fillContext);
    return;
  }
  const int64_t rowBytes = reader->srcRowBytes;
  // Clears the whole buffer, so bytes behind a short last strip read as zero.
  if (reader->stripStart != nullptr)
    std::memset(reader->stripStart, 0, static_cast<size_t>(reader->stripSize));
  // Source height 100, fillRow 90 and fillRows 32 leave 10 rows; a strip with room for 8 cuts that
  // to 8, and a fillRow past the end gives 0.
  int64_t rows = std::min<int64_t>(reader->fillRows, reader->srcHeight - reader->fillRow);
  rows = std::clamp<int64_t>(rows, 0, reader->stripSize / rowBytes);
  const uint8_t* from = reader->source + static_cast<int64_t>(reader->fillRow) * reader->sourceStride;
  for (int64_t y = 0; y < rows; ++y)
    std::memcpy(reader->stripStart + y * rowBytes, from + y * reader->sourceStride,
                static_cast<size_t>(rowBytes));
  reader->stripFirstRow = reader->fillRow;
  reader->readPos = reader->stripStart;
  // Marks the end of the copied rows, not of the buffer; with no rows left it equals readPos.
  reader->stripEnd = reader->stripStart + rows * rowBytes;
  reader->fillRow += static_cast<int32_t>(rows);
}

void ZoneImgReaderRelease(ZoneImgReader* reader) {
  MemFree(reader->stripStart);
  reader->stripStart = reader->stripEnd = reader->readPos = nullptr;
  // A zero size makes the next ZoneImgReaderStripReserve allocate again.
  reader->stripSize = 0;
}

}  // namespace tvk
