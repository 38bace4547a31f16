// What the PLYX reader keeps of a document: zones with their line bases
// and characters, characters with their marks, leaders and fonts, the
// sorted zone list and the font list. Built by the scan, read by the output.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "module/plyx_fields.h"

namespace tvk {

inline constexpr int kPageFields = 15;
inline constexpr int kZoneFields = 17;
inline constexpr int kLineFields = 9;
inline constexpr int kLineEndFields = 5;
inline constexpr int kWhiteFields = 5;
inline constexpr int kConfidenceFields = 1;
inline constexpr int kBoxFields = 4;
inline constexpr int kFontFields = 11;
inline constexpr int kFontChangeFields = 1;
inline constexpr int kLeaderFields = 6;

// One character of a zone ('Y' fields and its byte), or the line-start
// record made for an 's' record, which yields no host record.
struct CharRecord {
  PlyxRecord box{'Y', kBoxFields};
  uint8_t character = 0;
  bool lineStart = false;
  int64_t spacesBefore = 0;
  bool lineEnd = false;
  bool softHyphen = false;
  std::unique_ptr<PlyxRecord> leader;
  int64_t leaderBudget = 0;  // most records the leader may add
  uint8_t style = 0;         // 0x80 underlined, 0x08 bold, 0x02 italic
  uint8_t pointSize = 10;
  uint8_t confidence = 0;
  const PlyxRecord* font = nullptr;
};

// A 't' record with its line bases (pixels, in text order), its characters
// in text order and, for a table, its cells (kept only to find the table by
// a cell's id).
struct ZoneRecord {
  int32_t Id() const { return fields.Int(0); }
  int32_t Order() const { return fields.Int(1); }
  uint8_t Kind() const { return static_cast<uint8_t>(fields.Int(4)); }

  PlyxRecord fields{'t', kZoneFields};
  int64_t readIndex = 0;  // position in reading order; breaks ties of Order()
  std::vector<int64_t> lineBases;
  std::vector<std::unique_ptr<CharRecord>> chars;
  std::vector<std::unique_ptr<ZoneRecord>> cells;
};

// The zone list: zones in ascending order of their order value, a zone read
// later in front of zones with an equal value. Owns its zones.
class SortedRecordList {
 public:
  // Inserts a zone (its readIndex must grow with every insert and cell).
  ZoneRecord* Insert(std::unique_ptr<ZoneRecord> zone);
  // Makes cell one of table's cells.
  void AddCell(ZoneRecord* table, std::unique_ptr<ZoneRecord> cell);

  auto begin() const { return zones_.begin(); }
  auto end() const { return zones_.end(); }

 private:
  void Index(int32_t id, ZoneRecord* zone);

  std::multimap<int32_t, std::unique_ptr<ZoneRecord>> zones_;
  std::unordered_map<int32_t, ZoneRecord*> byId_;

  friend ZoneRecord* PlyxZoneFind(const SortedRecordList& zones, int32_t id);
};

// The fonts of 'f' records in reading order.
class FontList {
 public:
  const PlyxRecord* Append(std::unique_ptr<PlyxRecord> font);

 private:
  std::vector<std::unique_ptr<PlyxRecord>> fonts_;
  std::unordered_map<int32_t, const PlyxRecord*> byIndex_;

  friend const PlyxRecord* PlyxFontFind(const FontList& fonts, int32_t index);
};

// The first zone in list order that has this id or is a table holding a
// cell with it; null when none.
ZoneRecord* PlyxZoneFind(const SortedRecordList& zones, int32_t id);
// The first font read with this index; null when none.
const PlyxRecord* PlyxFontFind(const FontList& fonts, int32_t index);

}  // namespace tvk
