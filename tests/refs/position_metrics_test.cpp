// The position-word measurer: the classing of one glyph against its face's
// lines, the pooling over faces, a real training face measured against
// the shapes every Latin design shares, and the committed review pinned
// against the committed table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/langgen/position_metrics.h"

namespace tvk::langgen {
namespace {

const std::string kTables = std::string(TVK_TEST_SOURCE_DIR) + "/tools/langgen/tables";

TEST(PositionClassOf, TopAndBottomAgainstTheFaceLines) {
  const FaceLines lines{140, 100, -40};  // tolerance 17
  struct Case {
    const char* why;
    GlyphExtent g;
    uint16_t want;
  } cases[] = {
      {"capital on the baseline", {140, 0}, kTopCap | kBottomBaseline},
      {"accent above the cap line still counts as cap", {175, 0}, kTopCap | kBottomBaseline},
      {"small letter within the tolerance of both lines", {110, -10}, kTopX | kBottomBaseline},
      {"descender", {100, -40}, kTopX | kBottomDescender},
      {"between x-height and cap height", {120, 0}, kTopCap | kTopX | kBottomBaseline},
      {"period", {20, 0}, kTopBelowX | kBottomBaseline},
      {"raised mark", {140, 90}, kTopCap | kBottomRaised},
      {"underscore below the baseline", {-20, -30}, kTopBaseline | kBottomDescender},
  };
  for (const Case& c : cases) EXPECT_EQ(PositionClassOf(c.g, lines), c.want) << c.why;
}

TEST(PositionPool, RareDesignsDoNotWidenTheProposal) {
  std::vector<uint16_t> faces(18, kTopX | kBottomBaseline);
  faces.push_back(kTopX | kBottomDescender);  // one face in nineteen
  EXPECT_EQ(PositionPool(faces), kTopX | kBottomBaseline);
  faces.push_back(kTopCap | kBottomDescender);  // two in twenty: a tenth
  EXPECT_EQ(PositionPool(faces), kTopX | kBottomBaseline | kBottomDescender);
  EXPECT_EQ(PositionPool({}), 0);
}

TEST(PositionsMeasure, ATrainingFaceSeparatesTheTwins) {
  AttributeTable table;
  std::string error;
  ASSERT_TRUE(AttributeTableRead(kTables + "/cp1252.csv", kTables + "/groups.csv", &table, &error)) << error;
  std::vector<PositionReview> review;
  ASSERT_TRUE(
      PositionsMeasure(table, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}, {}, &review, &error))
      << error;
  std::map<int, uint16_t> measured;
  for (const PositionReview& r : review) measured[r.code] = r.proposed;
  const std::map<char, uint16_t> want = {
      {'o', kTopX | kBottomBaseline},      {'O', kTopCap | kBottomBaseline}, {'c', kTopX | kBottomBaseline},
      {'C', kTopCap | kBottomBaseline},    {'p', kTopX | kBottomDescender},  {'b', kTopCap | kBottomBaseline},
      {'.', kTopBelowX | kBottomBaseline}, {'\'', kTopCap | kBottomRaised}};
  for (const auto& [ch, bits] : want) EXPECT_EQ(measured[ch], bits) << ch;
}

TEST(PositionsMeasure, UnreadableFontsAreAnError) {
  AttributeTable table;
  std::vector<PositionReview> review;
  std::string error;
  EXPECT_FALSE(PositionsMeasure(table, {"/nonexistent.ttf"}, {}, &review, &error));
  EXPECT_FALSE(error.empty());
  std::vector<std::string> paths;
  EXPECT_FALSE(TrainFontPaths("/nonexistent.csv", &paths, &error));
}

TEST(TrainFontPaths, OnlyTheTrainingTierIsOpened) {
  std::vector<std::string> paths;
  std::string error;
  ASSERT_TRUE(TrainFontPaths(std::string(TVK_TEST_SOURCE_DIR) + "/tools/fonts/tiers.csv", &paths, &error))
      << error;
  std::ifstream in(std::string(TVK_TEST_SOURCE_DIR) + "/tools/fonts/tiers.csv");
  for (std::string line; std::getline(in, line);)
    if (line.find(",test,") != std::string::npos || line.find(",dev,") != std::string::npos) {
      for (const std::string& p : paths) EXPECT_EQ(line.find("," + p), std::string::npos) << p;
    }
}

// The committed review is the table's record: an applied row's measured
// word is in the table, every other row keeps the value it was reviewed at.
TEST(PositionReview, CommittedDecisionsAreInTheTable) {
  AttributeTable table;
  std::string error;
  ASSERT_TRUE(AttributeTableRead(kTables + "/cp1252.csv", kTables + "/groups.csv", &table, &error));
  std::ifstream in(kTables + "/position_review.csv");
  ASSERT_TRUE(in);
  std::string line;
  std::getline(in, line);
  int rows = 0;
  while (std::getline(in, line)) {
    // code,name,current,measured,faces,agreeing,applied,reason; a quoted
    // name holds a comma, so the numbers are read from the code and from
    // the field after the name.
    const size_t first = line.find(',');
    const int code = std::stoi(line.substr(0, first));
    size_t after = line[first + 1] == '"' ? line.find("\",", first + 2) + 2 : line.find(',', first + 1) + 1;
    std::stringstream rest(line.substr(after));
    std::string current, measured, faces, agreeing, applied;
    std::getline(rest, current, ',');
    std::getline(rest, measured, ',');
    std::getline(rest, faces, ',');
    std::getline(rest, agreeing, ',');
    std::getline(rest, applied, ',');
    ASSERT_TRUE(table.rows.count(code)) << code;
    EXPECT_EQ(table.rows[code].position, std::stoi(applied == "y" ? measured : current)) << code;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace tvk::langgen
