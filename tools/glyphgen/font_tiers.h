// Font tiers: which font families train, which tune (dev) and which only
// measure (test). Read from a CSV of tier,family,file rows.
#pragma once

#include <string>
#include <vector>

namespace tvkglyph {

struct FontEntry {
  std::string tier, family, file;
};

// Rows of the file ('#' lines and the header skipped); false with a reason
// when the file cannot be read or a row is malformed.
bool ReadFontTiers(const std::string& path, std::vector<FontEntry>& out, std::string& error);
// The entries of the tier.
std::vector<FontEntry> FontsOfTier(const std::vector<FontEntry>& all, const std::string& tier);

}  // namespace tvkglyph
