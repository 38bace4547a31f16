// Drawn glyphs shared by the tests of the fixes: rows of '#' (ink) and '.'.
#pragma once

#include <string>
#include <vector>

namespace tvk {

// A 9 x 14 "h" and "b" with a 2-column stroke: the same stem and arch,
// the h open between its legs, the b's bowl closed at the bottom.
inline std::vector<std::string> DrawnH() {
  std::vector<std::string> g = {"##.......", "##.......", "##.......", "##.......",
                                "##.......", "##.####..", "###...##."};
  for (int i = 0; i < 7; ++i) g.push_back("##.....##");
  return g;
}

inline std::vector<std::string> DrawnB() {
  std::vector<std::string> g = DrawnH();
  g[12] = "###...##.";
  g[13] = "##.####..";
  return g;
}

}  // namespace tvk
