// Test-only stand-in for the position classes of word reading.
#pragma once

namespace tvk {
enum PositionClass : int {
  kTopCap = 1,
  kTopX = 4,
  kTopUndecided = 8,
  kBottomBase = 32,
  kBottomDescender = 64,
  kBottomUndecided = 128,
};
int TextBottomClass(const char* text);
int TextTopClass(const char* text);
}  // namespace tvk
