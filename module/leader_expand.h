// Leader expansion of the PLYX reader's output: the dots or dashes of a
// leader are found in the host bitmap and become host character records.
#pragma once

#include <cstdint>
#include <vector>

#include "module/plyx_records.h"
#include "module/tarvisk.h"

namespace tvk {

// The host bitmap as locked for the output: rows of bytesPerRow bytes, one
// bit per pixel, leftmost pixel in the most significant bit, 1 = black.
// Without bits every pixel is white.
struct HostBitmap {
  const uint8_t* bits = nullptr;
  int64_t rows = 0;
  int64_t bytesPerRow = 0;

  int64_t Columns() const { return bits && rows > 0 && bytesPerRow > 0 ? bytesPerRow * 8 : 0; }
  // False for pixels outside the bitmap.
  bool Black(int64_t x, int64_t row) const {
    if (x < 0 || x >= Columns() || row < 0 || row >= rows) return false;
    return (bits[row * bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
  }
};

// Running state of the output phase.
struct PlyxOutput {
  std::vector<HostCharRecord>& records;
  int64_t limit;  // the scan's record count: no more records than this
  const PlyxRecord& page;
  HostBitmap bitmap;
  int64_t lineBase = 0;    // base line row of the current text line, 0 none
  bool leaderGap = false;  // a space is pending before the next character
  uint16_t zone = 0;       // order value of the zone being written

  bool Full() const { return static_cast<int64_t>(records.size()) >= limit; }
};

// Adds one record per dot of character's leader (runs of two or more
// columns with black pixels in the band about the base line), at most the
// character's leader budget; marks the word end after the leader and may
// set the leader gap and move the line base. Columns and rows outside the
// bitmap count as white. Nothing is added when the character has no font.
void LeaderExpand(PlyxOutput& out, const CharRecord& character);

}  // namespace tvk
