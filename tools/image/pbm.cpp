// PBM reader and writer: header tokens with comments, plain and raw rasters,
// every read bounded by the data's length; padding bits are cleared on read.
#include "tools/image/pbm.h"

#include <algorithm>
#include <fstream>

#include "tools/image/regular_file.h"

namespace tvk {
namespace {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and '#' comments.
void SkipSpace(const uint8_t* d, size_t n, size_t& pos) {
  while (pos < n) {
    if (IsSpace(d[pos])) {
      ++pos;
    } else if (d[pos] == '#') {
      while (pos < n && d[pos] != '\n' && d[pos] != '\r') ++pos;
    } else {
      break;
    }
  }
}

bool ReadDecimal(const uint8_t* d, size_t n, size_t& pos, int32_t& value) {
  SkipSpace(d, n, pos);
  if (pos >= n || d[pos] < '0' || d[pos] > '9') return false;
  int64_t v = 0;
  while (pos < n && d[pos] >= '0' && d[pos] <= '9') {
    v = v * 10 + (d[pos++] - '0');
    if (v > kPbmMaxSide) return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

void ClearPadding(PbmImage& image) {
  const int tail = image.width % 8;
  if (tail == 0) return;
  const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - tail));
  const size_t rb = image.RowBytes();
  for (int32_t y = 0; y < image.height; ++y) image.bits[y * rb + rb - 1] &= keep;
}

}  // namespace

bool PbmParse(const uint8_t* data, size_t size, PbmImage& image, std::string& error) {
  if (size < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '4')) {
    error = "not a PBM image (expected P1 or P4)";
    return false;
  }
  const bool plain = data[1] == '1';
  size_t pos = 2;
  int32_t w = 0, h = 0;
  if (!ReadDecimal(data, size, pos, w) || !ReadDecimal(data, size, pos, h)) {
    error = "bad PBM header (width and height 1 to " + std::to_string(kPbmMaxSide) + ")";
    return false;
  }
  if (w == 0 || h == 0) {
    error = "empty PBM image (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)";
    return false;
  }
  PbmImage out;
  out.width = w;
  out.height = h;
  const size_t rb = out.RowBytes();
  const size_t need = rb * static_cast<size_t>(h);
  if (plain) {
    // Each pixel takes at least one byte of the file: bound before allocating.
    if (static_cast<size_t>(w) * static_cast<size_t>(h) > size - pos) {
      error = "truncated PBM data";
      return false;
    }
    out.bits.assign(need, 0);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        SkipSpace(data, size, pos);
        if (pos >= size || (data[pos] != '0' && data[pos] != '1')) {
          error = pos >= size ? "truncated PBM data" : "bad PBM pixel";
          return false;
        }
        if (data[pos++] == '1') out.bits[y * rb + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  } else {
    if (pos >= size || !IsSpace(data[pos])) {
      error = "bad PBM header";
      return false;
    }
    ++pos;
    if (need > size - pos) {
      error = "truncated PBM data";
      return false;
    }
    out.bits.assign(data + pos, data + pos + need);
    ClearPadding(out);
  }
  image = std::move(out);
  return true;
}

bool PbmRead(const std::string& path, PbmImage& image, std::string& error) {
  MappedFile file;
  if (!file.Open(path, error)) return false;
  if (!PbmParse(file.Data(), file.Size(), image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::vector<uint8_t> PbmEncode(const PbmImage& image, bool plain) {
  const std::string header = std::string(plain ? "P1\n" : "P4\n") + std::to_string(image.width) +
                             " " + std::to_string(image.height) + "\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  const size_t rb = image.RowBytes();
  if (!plain) {
    const size_t start = out.size();
    out.insert(out.end(), image.bits.begin(), image.bits.end());
    const int tail = image.width % 8;
    if (tail != 0)
      for (int32_t y = 0; y < image.height; ++y)
        out[start + y * rb + rb - 1] &= static_cast<uint8_t>(0xFF << (8 - tail));
    return out;
  }
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      out.push_back((image.bits[y * rb + x / 8] >> (7 - x % 8)) & 1 ? '1' : '0');
      out.push_back(x + 1 == image.width || x % 35 == 34 ? '\n' : ' ');
    }
  }
  return out;
}

bool PbmWrite(const std::string& path, const PbmImage& image, std::string& error, bool plain) {
  std::ofstream out(path, std::ios::binary);
  if (plain) {
    const std::vector<uint8_t> bytes = PbmEncode(image, plain);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  } else {
    // Row by row, so that a large page is not held twice.
    out << "P4\n" << image.width << " " << image.height << "\n";
    const size_t rb = image.RowBytes();
    const int tail = image.width % 8;
    std::vector<char> row(rb);
    for (int32_t y = 0; y < image.height && out; ++y) {
      std::copy_n(image.bits.data() + static_cast<size_t>(y) * rb, rb, row.begin());
      if (tail != 0) row[rb - 1] = static_cast<char>(row[rb - 1] & (0xFF << (8 - tail)));
      out.write(row.data(), static_cast<std::streamsize>(rb));
    }
  }
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tvk
