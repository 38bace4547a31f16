// Font tiers: which font families train, which tune (dev) and which only
// measure (test), read from the project's tier table (tools/fonts/tiers.csv:
// group,family,tier,package,licence,style,path).
#pragma once

#include <string>
#include <vector>

namespace tvkglyph {

struct FontEntry {
  std::string group, family, tier, style, file;
};

// The project's tier table in the source tree.
std::string DefaultFontTiers();

// Rows of the file ('#' lines and the header skipped); false with a reason
// when the file cannot be read or a row is malformed.
bool ReadFontTiers(const std::string& path, std::vector<FontEntry>& out, std::string& error);
// The entries of the tier, of one style unless style is empty.
std::vector<FontEntry> FontsOfTier(const std::vector<FontEntry>& all, const std::string& tier,
                                   const std::string& style = "");

}  // namespace tvkglyph
