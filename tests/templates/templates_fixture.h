// Fixture of the glyph-image and template tests: a started engine with the
// committed shape file loaded (character set, pattern table, glyph-scaling
// context, prototype matcher), page resolutions of 300 dpi; plus label
// images drawn from text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/steps/engine_steps.h"
#include "core/streams.h"
#include "lang/char_image.h"
#include "lang/glyph_scale.h"
#include "lang/lang_services.h"
#include "lang/proto_match.h"
#include "recog/recog_services.h"
#include "tests/support/engine_fixture.h"

namespace tvk {

class TemplatesTest : public testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    std::ifstream in(std::string(TVK_TEST_SOURCE_DIR) + "/data/latin1.shp", std::ios::binary);
    std::vector<uint8_t> shp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemoryStream m;
    m.Setup(shp.data(), shp.size(), shp.size(), 0);
    ASSERT_EQ(ShpFileLoad(&m.Callbacks()), 1252);
    RecogPageValues() = PageValues{};
  }
  void TearDown() override {
    for (CharLabelImage*& im : images_) CharImgFree(&im);
    StartedEngineTest::TearDown();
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
