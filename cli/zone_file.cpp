// Zone-file parser: whole-line integer fields, bounded to int32, with boxes
// that are not inverted and not negative.
#include "cli/zone_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tvkcli {
namespace {

// Bounds given groups, so that the groups handed out above them stay in range.
constexpr int32_t kMaxGroup = 1000000000;

// Splits a line into integer fields; false when a field is not an integer.
bool ParseFields(const std::string& line, std::vector<int32_t>& fields) {
  std::istringstream words(line);
  std::string word;
  fields.clear();
  while (words >> word) {
    int32_t value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end) return false;
    fields.push_back(value);
  }
  return true;
}

// The reason a line's fields are no zone, empty when they are one.
std::string CheckZone(const std::vector<int32_t>& f) {
  if (f.size() != 4 && f.size() != 5) return "expected left top right bottom [group]";
  if (f[0] < 0 || f[1] < 0) return "negative coordinate";
  if (f[2] < f[0] || f[3] < f[1]) return "right or bottom before left or top";
  if (f.size() == 5 && (f[4] < 0 || f[4] > kMaxGroup)) return "group out of range (0 to 1000000000)";
  return {};
}

bool IsSkipped(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line[first] == '#';
}

}  // namespace

bool ReadZoneFile(const std::string& path, std::vector<tvkhost::ZoneSpec>& zones, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  zones.clear();
  std::vector<bool> grouped;
  std::vector<int32_t> f;
  std::string line;
  int32_t maxGroup = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    if (IsSkipped(line)) continue;
    std::string reason = ParseFields(line, f) ? CheckZone(f) : "fields must be integers";
    if (!reason.empty()) {
      error = path + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
    zones.push_back(tvkhost::ZoneSpec{f[0], f[1], f[2], f[3], f.size() == 5 ? f[4] : 0});
    grouped.push_back(f.size() == 5);
    if (f.size() == 5) maxGroup = std::max(maxGroup, f[4]);
  }
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  // Zones without a group: numbers above every given group, one per zone.
  for (size_t i = 0; i < zones.size(); ++i)
    if (!grouped[i]) zones[i].group = ++maxGroup;
  return true;
}

}  // namespace tvkcli
