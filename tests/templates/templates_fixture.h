// Fixture of the glyph-image and template tests: a started memory manager
// and state variables, the pattern table and the glyph-scaling context,
// page resolutions of 300 dpi; plus label images drawn from text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "core/state_vars.h"
#include "lang/char_image.h"
#include "lang/proto_match.h"
#include "lang/scale_tables.h"
#include "recog/recog_services.h"

namespace tvk {

class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StateWordReset(0);
    ASSERT_EQ(MemInit(6963200, 51200), 0);
    ASSERT_EQ(ArenaInit(), 0);
    ASSERT_EQ(StateVarsInit(), 0);
    ASSERT_EQ(PatternTableBuild(), 0);
    ASSERT_EQ(GlyphScaleCtxCreate(), 0);
    RecogPageValues() = PageValues{};
    ProtoGridRelease();
  }
  void TearDown() override {
    for (CharLabelImage*& im : images_) CharImgFree(&im);
    ProtoMatcherDelete();
    ProtoGridRelease();
    GlyphScaleCtxFree();
    PatternTableFree();
    StateVarsFree();
    PoolsDestroyAll();
    ArenaRelease();
    StateWordReset(0);
  }

  // An image w x h, freed with the fixture.
  CharLabelImage* NewImage(int w, int h) {
    CharLabelImage* im = nullptr;
    EXPECT_EQ(CharImgNew(&im, w, h), 0);
    images_.push_back(im);
    return im;
  }
  // An image from rows of text: '.' background, '#' label 1, digits that label.
  CharLabelImage* Draw(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size()), w = h ? static_cast<int>(rows[0].size()) : 0;
    CharLabelImage* im = NewImage(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const char c = rows[y][x];
        im->pixels[y * w + x] = c == '.' ? 0 : c == '#' ? 1 : static_cast<uint8_t>(c - '0');
      }
    return im;
  }
  // A filled rectangle image.
  CharLabelImage* Solid(int w, int h) {
    CharLabelImage* im = NewImage(w, h);
    std::fill(im->pixels, im->pixels + w * h, 1);
    return im;
  }
  static std::vector<std::string> Rows(const CharLabelImage* im) {
    std::vector<std::string> rows;
    for (int y = 0; y < im->height; ++y) {
      std::string r;
      for (int x = 0; x < im->width; ++x) r += im->pixels[y * im->width + x] ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }

 private:
  std::vector<CharLabelImage*> images_;
};

}  // namespace tvk
