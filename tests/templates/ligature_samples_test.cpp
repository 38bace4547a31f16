// The sample factory's ligature runs on clean renders: a run whose letters
// touch in the font gives one sample of its ligature code and none of its
// letters; a run whose letters stay apart gives its letters only.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tools/glyphgen/sample_factory.h"

namespace tvkglyph {
namespace {

struct RunCase {
  const char* font;
  const char* letters;
  bool joins;
};

// Which runs touch was read off renders of the faces at 10 and 12 pt.
constexpr RunCase kCases[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "fl", true},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "ff", true},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", "fi", false},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "ft", false},
};

TEST(LigatureSamples, TouchingRunsGiveTheirLigatureCode) {
  for (const RunCase& c : kCases)
    for (double pt : {10.0, 12.0}) {
      SCOPED_TRACE(std::string(c.font) + " " + c.letters + " " + std::to_string(pt));
      FontFace face;
      std::string error;
      ASSERT_TRUE(face.Open(c.font, error)) << error;
      const int code = LigatureCode(c.letters);
      ASSERT_GT(code, 255);
      FactoryJob job{&face, {}, pt, 300, 1, false, {{code, c.letters}}};
      std::mt19937 rng(1);
      std::map<int, int> seen;
      std::vector<GlyphCut> ligatureCuts;
      RenderSamples(job, rng, [&](int got, const GlyphCut& cut) {
        ++seen[got];
        if (got == code) ligatureCuts.push_back(cut);
      });
      if (c.joins) {
        EXPECT_EQ(seen, (std::map<int, int>{{code, 1}}));
        ASSERT_EQ(ligatureCuts.size(), 1u);
        EXPECT_GT(ligatureCuts[0].width, ligatureCuts[0].height / 2) << "both letters in the sample";
      } else {
        std::map<int, int> letters;
        for (char l : std::string(c.letters)) ++letters[static_cast<unsigned char>(l)];
        EXPECT_EQ(seen, letters);
      }
    }
}

// Without ligature runs the factory hands out exactly the codes it drew,
// the same as before runs existed: the tests and the trainers that ask for
// no runs see the same samples.
TEST(LigatureSamples, LetterRunsNeedAsking) {
  FontFace face;
  std::string error;
  ASSERT_TRUE(face.Open("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", error)) << error;
  FactoryJob job{&face, {'f', 'l', 'a'}, 12, 300, 3, true};
  std::mt19937 rng(5);
  RenderSamples(job, rng, [&](int got, const GlyphCut&) { EXPECT_LT(got, 256); });
}

}  // namespace
}  // namespace tvkglyph
