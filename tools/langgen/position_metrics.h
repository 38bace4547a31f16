// Position words measured from rendered glyphs. Every training-tier face of
// the font tiers file renders each code of the attribute table; the glyph's
// top and bottom are classed against the face's own reference lines (the
// tops of "H" and "x", the baseline, the bottom of "p") and the classes are
// pooled over the faces into a proposed position word, with a review row
// per code that the hand review reads beside the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/langgen/attribute_table.h"

namespace tvk::langgen {

// Position-word bits: top classes, then bottom classes.
enum PositionBits : uint16_t {
  kTopCap = 1,
  kTopX = 4,
  kTopBelowX = 8,
  kTopBaseline = 16,
  kBottomBaseline = 32,
  kBottomDescender = 64,
  kBottomRaised = 128,
};

// A glyph's rendered extent in pixels, rows counted upward from the baseline.
struct GlyphExtent {
  int top, bottom;
};

// The reference lines of one face, in the same pixels.
struct FaceLines {
  int cap, x, descender;
};

// The top and bottom classes of a glyph against its face's lines: each
// extent lies within an eighth of the cap height of a line, else between.
uint16_t PositionClassOf(const GlyphExtent& glyph, const FaceLines& lines);

// Pools the faces' classes: a top or bottom class seen on at least a tenth
// of the faces enters the proposal, so one odd design does not widen it.
uint16_t PositionPool(const std::vector<uint16_t>& classes);

struct PositionReview {
  int code;
  std::string name;
  uint16_t current, proposed;
  int faces;     // faces that have the glyph
  int agreeing;  // faces whose class equals the proposal
  bool applied;  // the proposal replaces the table's value
  std::string reason;
};

// The training faces of a tiers file (rows of tier "train" only; no other
// tier is ever opened). False with a message on a malformed file.
bool TrainFontPaths(const std::string& tiersPath, std::vector<std::string>* paths, std::string* error);

// Measures every code of the table on the faces and reviews it. Changes are
// proposed for the codes in `reviewCodes` only (the others are listed for
// the hand review), and only when the faces agree (see PositionApplyRule).
bool PositionsMeasure(const AttributeTable& table, const std::vector<std::string>& fontPaths,
                      const std::vector<int>& reviewCodes, std::vector<PositionReview>* review,
                      std::string* error);

// The review as CSV: code, name, current, measured, faces, agreeing,
// applied, reason.
std::string PositionReviewCsv(const std::vector<PositionReview>& review);

}  // namespace tvk::langgen
