// Writes section 't' bodies byte by byte (big-endian) for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

class SectionBuilder {
 public:
  SectionBuilder& U8(int v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  SectionBuilder& U16(int v) { return U8(v >> 8).U8(v); }
  SectionBuilder& U32(uint32_t v) { return U16(static_cast<int>(v >> 16)).U16(static_cast<int>(v & 0xFFFF)); }
  // A node: code, 18 bitmap bytes of one value, threshold and shape byte.
  SectionBuilder& Node(int code, uint8_t fill, int threshold, int shape) {
    U16(code);
    for (int i = 0; i < 18; ++i) U8(fill);
    return U8(threshold).U8(shape);
  }
  SectionBuilder& Leaf(std::vector<int> numbers) {
    U8(1).U16(static_cast<int>(numbers.size()));
    for (int n : numbers) U16(n);
    return *this;
  }
  // An inner node of kind 0 with every cell map byte the same.
  SectionBuilder& Inner(uint8_t cellValue, int32_t b) {
    U8(0);
    for (int i = 0; i < 144; ++i) U8(cellValue);
    return U32(static_cast<uint32_t>(b));
  }
  std::vector<uint8_t> bytes;
};

}  // namespace tvk
