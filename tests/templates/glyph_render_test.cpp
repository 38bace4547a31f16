// The renderer's pitch test: every face fontconfig calls monospaced
// (spacing 100) in the tier table is fixed-pitch, and a table of faces
// whose pitch is known, among them monospaced faces that set no
// fixed-pitch flag or that fontconfig does not call monospaced.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/glyphgen/font_tiers.h"
#include "tools/glyphgen/glyph_render.h"

namespace tvkglyph {
namespace {

// fontconfig's spacing of the face's first instance ("" when it sets none),
// "?" when fc-query cannot read it.
std::string FontconfigSpacing(const std::string& path) {
  const std::string command = "fc-query -i 0 -f '%{spacing}' '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "?";
  std::string out;
  char buffer[64];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  return pclose(pipe) == 0 ? out : "?";
}

TEST(GlyphRender, FacesFontconfigCallsMonospacedAreFixedPitch) {
  std::vector<FontEntry> fonts;
  std::string error;
  ASSERT_TRUE(ReadFontTiers(DefaultFontTiers(), fonts, error)) << error;
  int compared = 0;
  for (const FontEntry& e : fonts) {
    if (e.file.find('\'') != std::string::npos) continue;
    FontFace face;
    if (!face.Open(e.file, error) || FontconfigSpacing(e.file) != "100") continue;
    EXPECT_TRUE(face.FixedPitch()) << e.file;
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no monospaced face of the tier table is installed";
}

TEST(GlyphRender, FixedPitchOfKnownFaces) {
  const struct {
    const char* file;
    bool fixed;
  } kCases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", true},
      {"/usr/share/fonts/truetype/freefont/FreeMono.ttf", true},          // no fixed-pitch flag
      {"/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf", true},  // not monospaced to fontconfig
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
      {"/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf", false},
  };
  int compared = 0;
  for (const auto& c : kCases) {
    FontFace face;
    std::string error;
    if (!face.Open(c.file, error)) continue;
    EXPECT_EQ(face.FixedPitch(), c.fixed) << c.file;
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "none of the faces is installed";
}

}  // namespace
}  // namespace tvkglyph
