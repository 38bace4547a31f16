// Deterministic writers of the shape file and the language file:
// big-endian header and tag words (the value in the low 16 bits), then the
// lettered sections, each written exactly as its reader consumes it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/langgen/attribute_table.h"

namespace tvk::langgen {

class ByteWriter {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  // A header or tag word: 4 bytes, the value in bytes 2 and 3.
  void Word(uint32_t v) { U32(v & 0xFFFF); }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Append(const ByteWriter& other) { Bytes(other.bytes_.data(), other.bytes_.size()); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// A written file with the size of each section (letter, body bytes).
struct WrittenFile {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<std::pair<char, size_t>> sections;
};

// The sections.
// The base set (english false) or the English set.
ByteWriter SectionS(const AttributeTable& table, bool english);
// The base set (no language set) or a language's set.
ByteWriter SectionS(const AttributeTable& table, const LanguageSet* set);
ByteWriter SectionF(const std::string& fill);
ByteWriter SectionQ(const std::vector<int32_t>& fields);
// One record of section 'c': two strings and a weight (value over divisor 1).
struct CRecord {
  std::string first, second;
  int16_t value;
};
ByteWriter SectionC(const std::vector<CRecord>& records = {});
// Section 'n': the main networks (the trained pair when given, else the
// bootstrap ones) alone (version 101), or with the trainer's part
// (tools/nettrain) version 3 with every network kind.
ByteWriter SectionN(const std::vector<uint8_t>* trained = nullptr,
                    const std::vector<uint8_t>* mainNets = nullptr);
// Section 't': the trained body when given, else a section without entries.
ByteWriter SectionT(const std::vector<uint8_t>* trained = nullptr);

// "latin1.shp": header {0, 124, 'V', 0, code page}, then s, c, n, t, m.
WrittenFile ShapeFileWrite(const AttributeTable& table, int codePage, const ByteWriter& sectionM,
                           const std::vector<uint8_t>* trainedTemplates = nullptr,
                           const std::vector<uint8_t>* trainedNets = nullptr,
                           const std::vector<uint8_t>* mainNets = nullptr);
// A language file: header {0, 125, 'S', 0, code page, language}, then c
// when given, s (the English set unless a set is given), f, q, m.
WrittenFile LanguageFileWrite(const AttributeTable& table, const LanguageConfig& config,
                              const std::string& name, const ByteWriter& sectionM,
                              const ByteWriter* sectionC = nullptr, const LanguageSet* set = nullptr);
}  // namespace tvk::langgen
