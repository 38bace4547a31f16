// Zone-file parser: whole-line integer fields, with boxes that are not
// inverted, not negative and inside the module's 16-bit page coordinates.
// Only a regular file is read, and its lines are bounded.
#include "cli/zone_file.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "cli/page_readers.h"

namespace tvkcli {
namespace {

// Bounds given groups, so that the groups handed out above them stay in range.
constexpr int32_t kMaxGroup = 1000000000;
// Longest line read; five numbers with room for spaces and a comment.
constexpr size_t kMaxLine = 4096;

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
  if (f[2] >= static_cast<int32_t>(kMaxPageSide) || f[3] >= static_cast<int32_t>(kMaxPageSide))
    return "coordinate beyond " + std::to_string(kMaxPageSide - 1) + " (pages hold at most " +
           std::to_string(kMaxPageSide) + " pixels a side)";
  if (f.size() == 5 && (f[4] < 0 || f[4] > kMaxGroup)) return "group out of range (0 to 1000000000)";
  return {};
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The next line without its line break; false at the end of the file or
// when the line is longer than kMaxLine (tooLong set).
bool ReadLine(std::FILE* in, std::string& line, bool& tooLong) {
  line.clear();
  int c = 0;
  while ((c = getc_unlocked(in)) != EOF && c != '\n') {
    if (line.size() == kMaxLine) {
      tooLong = true;
      return false;
    }
    line += static_cast<char>(c);
  }
  return c != EOF || !line.empty();
}

bool IsSkipped(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line[first] == '#';
}

}  // namespace

bool ReadZoneFile(const std::string& path, std::vector<tvkhost::ZoneSpec>& zones, std::string& error) {
  uint64_t size = 0;
  const int fd = OpenRegularInput(path, size, error);
  std::unique_ptr<std::FILE, FileCloser> in(fd < 0 ? nullptr : fdopen(fd, "r"));
  if (!in) {
    if (fd >= 0) close(fd);
    error = path + ": " + (fd < 0 ? error : std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  zones.clear();
  std::vector<bool> grouped;
  std::vector<int32_t> f;
  std::string line;
  int32_t maxGroup = 0;
  bool tooLong = false;
  int number = 1;
  for (; ReadLine(in.get(), line, tooLong); ++number) {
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
  if (tooLong) {
    error = path + ":" + std::to_string(number) + ": line longer than " + std::to_string(kMaxLine) + " bytes";
    return false;
  }
  if (std::ferror(in.get())) {
    error = path + ": read error";
    return false;
  }
  // Zones without a group: numbers above every given group, one per zone.
  for (size_t i = 0; i < zones.size(); ++i)
    if (!grouped[i]) zones[i].group = ++maxGroup;
  return true;
}

std::vector<tvkhost::ZoneSpec> ZonesOnPage(const std::vector<tvkhost::ZoneSpec>& zones, int32_t width,
                                           int32_t rows, std::vector<std::string>& warnings) {
  std::vector<tvkhost::ZoneSpec> fitted;
  for (size_t i = 0; i < zones.size(); ++i) {
    tvkhost::ZoneSpec z = zones[i];
    if (z.right < width && z.bottom < rows) {
      fitted.push_back(z);
      continue;
    }
    const std::string name = "zone " + std::to_string(i + 1) + " (" + std::to_string(z.left) + " " +
                             std::to_string(z.top) + " " + std::to_string(z.right) + " " +
                             std::to_string(z.bottom) + ")";
    const std::string page = " the " + std::to_string(width) + " x " + std::to_string(rows) + " page";
    if (z.left >= width || z.top >= rows) {
      warnings.push_back(name + " lies outside" + page + "; dropped");
      continue;
    }
    z.right = std::min(z.right, width - 1);
    z.bottom = std::min(z.bottom, rows - 1);
    warnings.push_back(name + " reaches past" + page + "; clipped to it");
    fitted.push_back(z);
  }
  return fitted;
}

}  // namespace tvkcli
