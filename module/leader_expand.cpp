// Leader expansion. The band starts 7/8 of the font's size measure above
// the line base and ends 3/8 of that below it, so it holds dots set on the
// base line as well as raised ones, while the next line's text stays out
// of it. A column profile counts each column's black pixels in the band;
// runs of counted columns are the dots. Every scan stays inside the band,
// so a black page costs each leader its band and not the page's height.
// Only columns inside the bitmap are profiled, so a leader reaching past
// the bitmap's right edge reads nothing beyond it.
#include "module/leader_expand.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "module/host_code.h"

namespace tvk {

namespace {

constexpr int32_t kLeaderScript = 2;
constexpr uint8_t kLeaderConfidence = 20;

struct Run {
  int64_t start;
  int64_t length;
  int64_t peak;
};

// Rows top to bottom (exclusive) of the band.
struct Band {
  int64_t top;
  int64_t bottom;
};

std::vector<int64_t> ColumnProfile(const HostBitmap& bitmap, int64_t x, int64_t columns, Band band) {
  std::vector<int64_t> profile(static_cast<size_t>(columns));
  const int64_t from = std::max<int64_t>(band.top, 0);
  const int64_t to = std::min(band.bottom, bitmap.rows);
  for (int64_t c = 0; c < columns; ++c) {
    int64_t count = 0;
    for (int64_t row = from; row < to; ++row) count += bitmap.Black(x + c, row);
    profile[static_cast<size_t>(c)] = count;
  }
  return profile;
}

std::vector<Run> ProfileRuns(const std::vector<int64_t>& profile) {
  std::vector<Run> runs;
  const int64_t n = static_cast<int64_t>(profile.size());
  for (int64_t i = 0; i < n;) {
    if (profile[i] == 0) {
      ++i;
      continue;
    }
    Run run{i, 0, i};
    for (; i < n && profile[i] > 0; ++i) {
      if (profile[i] > profile[run.peak]) run.peak = i;
    }
    run.length = i - run.start;
    runs.push_back(run);
  }
  return runs;
}

int64_t RightEdge(const HostCharRecord& r) { return int64_t{r.x} + r.width; }

}  // namespace

void LeaderExpand(PlyxOutput& out, const CharRecord& character) {
  const PlyxRecord* font = character.font;
  if (!font || !character.leader) return;
  const PlyxRecord& leader = *character.leader;
  const int64_t xres = out.page.Int(6);
  const int64_t m = int64_t{font->Int(6)} * out.page.Int(7) / 254;
  const int64_t h = 7 * m / 8;
  const int64_t top = out.lineBase - h;
  const int64_t b = 3 * h / 8;
  const int64_t x0 = std::max<int64_t>(leader.Int(1), 0) * xres / 254 + 1;
  const int64_t w = int64_t{leader.Int(2)} * xres / 254;
  if (w <= 0) return;

  std::vector<HostCharRecord>& records = out.records;
  const bool atLineStart = records.empty() || (records.back().flags & kCharLineEnd);
  const int64_t first = std::clamp<int64_t>(-x0, 0, w);
  const int64_t last = std::clamp<int64_t>(out.bitmap.Columns() - x0, first, w);
  const Band band{top, std::max(out.lineBase + b + 1, top + b + 2)};
  const std::vector<int64_t> profile = ColumnProfile(out.bitmap, x0 + first, last - first, band);

  const std::string& text = leader.fields[0].text;
  const uint8_t leaderChar = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
  uint16_t sourceCode = 0;
  const uint16_t hostCode = HostCodeOf(leaderChar, kLeaderScript, sourceCode);

  int64_t added = 0;
  for (const Run& run : ProfileRuns(profile)) {
    if (added >= character.leaderBudget || out.Full()) break;
    if (run.length < 2) continue;
    const int64_t column = x0 + first + run.peak;
    int64_t dotTop = std::max<int64_t>(top, 0);
    const int64_t bandEnd = std::min(out.bitmap.rows, band.bottom);
    while (dotTop < bandEnd && !out.bitmap.Black(column, dotTop)) ++dotTop;
    int64_t dotBottom = dotTop;
    while (dotBottom < bandEnd && out.bitmap.Black(column, dotBottom)) ++dotBottom;
    if (std::abs(out.lineBase - dotBottom) < h / 5 && leaderChar != ',' && leaderChar != '-')
      out.lineBase = dotBottom;
    HostCharRecord dot{};
    dot.hostCode = hostCode;
    dot.sourceCode = sourceCode;
    dot.x = static_cast<uint16_t>(x0 + first + run.start);
    dot.y = static_cast<uint16_t>(dotTop);
    dot.width = static_cast<uint16_t>(run.length);
    dot.height = static_cast<uint16_t>(dotBottom - dotTop);
    dot.baseHeight = static_cast<uint16_t>(out.lineBase - dotTop);
    dot.confidence = kLeaderConfidence;
    dot.zone = out.zone;
    if (added == 0 && !atLineStart && int64_t{dot.x} - RightEdge(records.back()) > b) dot.spacesBefore = 1;
    records.push_back(dot);
    ++added;
  }

  if (added == 0 && atLineStart) return;
  HostCharRecord& lastRecord = records.back();
  if (x0 + w - RightEdge(lastRecord) > b) out.leaderGap = true;
  lastRecord.flags |= kCharWordEnd;
  if (character.lineEnd) lastRecord.flags |= kCharLineEnd;
}

}  // namespace tvk
