// Font tier CSV.
#include "tools/glyphgen/font_tiers.h"

#include <fstream>
#include <sstream>

namespace tvkglyph {

bool ReadFontTiers(const std::string& path, std::vector<FontEntry>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#' || line.rfind("tier,", 0) == 0) continue;
    std::stringstream row(line);
    FontEntry e;
    if (!std::getline(row, e.tier, ',') || !std::getline(row, e.family, ',') || !std::getline(row, e.file) ||
        e.file.empty()) {
      error = path + ":" + std::to_string(number) + ": expected tier,family,file";
      return false;
    }
    out.push_back(e);
  }
  return true;
}

std::vector<FontEntry> FontsOfTier(const std::vector<FontEntry>& all, const std::string& tier) {
  std::vector<FontEntry> out;
  for (const FontEntry& e : all)
    if (e.tier == tier) out.push_back(e);
  return out;
}

}  // namespace tvkglyph
