// Position words from rendered glyphs (see position_metrics.h). Glyphs are
// rendered unhinted in monochrome at kPixelsPerEm, so the extents are those
// of the ink a page would show, not the outline's control box. A face's
// lines come from its own "H", "x" and "p"; a face without them is passed
// over. The tolerance around a line is an eighth of the cap height, the
// same fraction the engine's reference bands allow.
#include "tools/langgen/position_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tvk::langgen {

namespace {

constexpr int kPixelsPerEm = 200;
constexpr uint16_t kTopMask = kTopCap | kTopX | kTopBelowX | kTopBaseline;
constexpr uint16_t kBottomMask = kBottomBaseline | kBottomDescender | kBottomRaised;
constexpr int kPoolShareDivisor = 10;  // a class needs a tenth of the faces
constexpr int kApplyPercent = 90;      // faces the proposal must cover

// One FreeType library and face, freed on every path.
class Face {
 public:
  explicit Face(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
    else if (FT_Set_Pixel_Sizes(face_, 0, kPixelsPerEm) != 0) Close();
  }
  ~Face() {
    Close();
    if (library_) FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  bool ok() const { return face_ != nullptr; }

  // The inked extent of a character; false when the face lacks it or it
  // renders no ink (a space).
  bool Extent(uint32_t unicode, GlyphExtent* e) {
    const FT_UInt index = FT_Get_Char_Index(face_, unicode);
    if (index == 0 ||
        FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) != 0)
      return false;
    const FT_GlyphSlot slot = face_->glyph;
    if (slot->bitmap.rows == 0 || slot->bitmap.width == 0) return false;
    e->top = slot->bitmap_top;
    e->bottom = slot->bitmap_top - static_cast<int>(slot->bitmap.rows);
    return true;
  }

 private:
  void Close() {
    if (face_) FT_Done_Face(face_);
    face_ = nullptr;
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

bool FaceLinesOf(Face& face, FaceLines* lines) {
  GlyphExtent cap, x, p;
  if (!face.Extent('H', &cap) || !face.Extent('x', &x) || !face.Extent('p', &p)) return false;
  *lines = {cap.top, x.top, p.bottom};
  return cap.top > x.top && x.top > 0 && p.bottom < 0;
}

std::string ApplyReason(const PositionReview& r, bool reviewed) {
  if (r.faces == 0) return "no training face has the glyph";
  if (r.proposed == r.current) return "measured as the table has it";
  if (!reviewed) return "differs; left to the hand review";
  if (r.agreeing * 100 < r.faces * kApplyPercent) return "differs; the faces disagree, kept";
  return "differs; the faces agree, applied";
}

}  // namespace

uint16_t PositionClassOf(const GlyphExtent& g, const FaceLines& l) {
  const int tol = std::max(1, l.cap / 8);
  uint16_t top;
  if (g.top >= l.cap - tol) top = kTopCap;
  else if (g.top > l.x + tol) top = kTopCap | kTopX;
  else if (g.top >= l.x - tol) top = kTopX;
  else if (g.top > tol) top = kTopBelowX;
  else top = kTopBaseline;
  uint16_t bottom;
  if (g.bottom < -tol) bottom = kBottomDescender;
  else if (g.bottom <= tol) bottom = kBottomBaseline;
  else bottom = kBottomRaised;
  return top | bottom;
}

uint16_t PositionPool(const std::vector<uint16_t>& classes) {
  const int need =
      std::max<int>(1, (static_cast<int>(classes.size()) + kPoolShareDivisor - 1) / kPoolShareDivisor);
  uint16_t pooled = 0;
  for (const uint16_t mask : {kTopMask, kBottomMask}) {
    // Count each exact top (or bottom) class; the frequent ones join.
    std::vector<std::pair<uint16_t, int>> seen;
    for (const uint16_t c : classes) {
      const uint16_t part = c & mask;
      auto it = std::find_if(seen.begin(), seen.end(), [&](auto& s) { return s.first == part; });
      if (it == seen.end()) seen.push_back({part, 1});
      else ++it->second;
    }
    for (const auto& [part, count] : seen)
      if (count >= need) pooled |= part;
  }
  return pooled;
}

bool TrainFontPaths(const std::string& tiersPath, std::vector<std::string>* paths, std::string* error) {
  std::ifstream in(tiersPath);
  if (!in) {
    *error = "cannot read " + tiersPath;
    return false;
  }
  std::string line;
  bool header = true;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, ',');) f.push_back(item);
    if (f.size() != 7) {
      *error = tiersPath + ":" + std::to_string(lineNo) + ": expected 7 fields";
      return false;
    }
    if (header) {
      header = false;
      continue;
    }
    if (f[2] == "train") paths->push_back(f[6]);
  }
  if (paths->empty()) {
    *error = tiersPath + ": no training fonts";
    return false;
  }
  return true;
}

bool PositionsMeasure(const AttributeTable& table, const std::vector<std::string>& fontPaths,
                      const std::vector<int>& reviewCodes, std::vector<PositionReview>* review,
                      std::string* error) {
  // classes[code] holds one class per face that renders the code.
  std::vector<std::vector<uint16_t>> classes(table.rows.empty() ? 0 : table.rows.rbegin()->first + 1);
  int usable = 0;
  for (const std::string& path : fontPaths) {
    Face face(path);
    FaceLines lines;
    if (!face.ok() || !FaceLinesOf(face, &lines)) continue;
    ++usable;
    for (const auto& [code, row] : table.rows) {
      GlyphExtent e;
      if (row.unicode >= 0x20 && face.Extent(row.unicode, &e))
        classes[code].push_back(PositionClassOf(e, lines));
    }
  }
  if (usable == 0) {
    *error = "none of the training fonts could be opened (are the font packages installed?)";
    return false;
  }
  for (const auto& [code, row] : table.rows) {
    const std::vector<uint16_t>& c = classes[code];
    if (c.empty() && row.position == 0) continue;
    PositionReview r{code, row.name, row.position, PositionPool(c), static_cast<int>(c.size()), 0, false, ""};
    r.agreeing = static_cast<int>(
        std::count_if(c.begin(), c.end(), [&](uint16_t v) { return (v & ~r.proposed) == 0; }));
    const bool reviewed = std::find(reviewCodes.begin(), reviewCodes.end(), code) != reviewCodes.end();
    r.reason = ApplyReason(r, reviewed);
    r.applied =
        reviewed && r.faces > 0 && r.proposed != r.current && r.agreeing * 100 >= r.faces * kApplyPercent;
    review->push_back(r);
  }
  return true;
}

namespace {

// A CSV field, quoted (with '"' doubled) when it holds ',' or '"'.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string q = "\"";
  for (char ch : text) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

}  // namespace

std::string PositionReviewCsv(const std::vector<PositionReview>& review) {
  std::string csv = "code,name,current,measured,faces,agreeing,applied,reason\n";
  for (const PositionReview& r : review)
    csv += std::to_string(r.code) + "," + CsvField(r.name) + "," + std::to_string(r.current) + "," +
           std::to_string(r.proposed) + "," + std::to_string(r.faces) + "," + std::to_string(r.agreeing) +
           "," + (r.applied ? "y" : "n") + "," + CsvField(r.reason) + "\n";
  return csv;
}

}  // namespace tvk::langgen
