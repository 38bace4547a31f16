// Font tier table.
#include "tools/glyphgen/font_tiers.h"

#include <fstream>
#include <sstream>

namespace tvkglyph {

namespace {
constexpr int kFields = 7;
}  // namespace

std::string DefaultFontTiers() { return std::string(TVK_SOURCE_DIR) + "/tools/fonts/tiers.csv"; }

bool ReadFontTiers(const std::string& path, std::vector<FontEntry>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Skipped lines are counted too, so the number in an error is the line's place in the file.
    ++number;
    if (line.empty() || line[0] == '#' || line.rfind("group,", 0) == 0) continue;
    std::vector<std::string> f;
    std::stringstream row(line);
    std::string field;
    while (std::getline(row, field, ',')) f.push_back(field);
    // The count is tested first, which makes f[6] valid to read. A row ending in one comma after
    // the style splits into six fields and fails the count; with two commas it has seven, the last
    // one empty.
    if (f.size() != kFields || f[6].empty()) {
      error = path + ":" + std::to_string(number) + ": expected group,family,tier,package,licence,style,path";
      return false;
    }
    // Package and licence, f[3] and f[4], are not kept. Entries are appended, so those read before
    // a malformed row remain in out.
    out.push_back(FontEntry{f[0], f[1], f[2], f[5], f[6]});
  }
  return true;
}

std::vector<FontEntry> FontsOfTier(const std::vector<FontEntry>& all, const std::string& tier,
                                   const std::string& style) {
  // Matches are copied in table order, so a given table always yields the same list.
  std::vector<FontEntry> out;
  for (const FontEntry& e : all)
    if (e.tier == tier && (style.empty() || e.style == style)) out.push_back(e);
  return out;
}

}  // namespace tvkglyph
