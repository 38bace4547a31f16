// Line sampling: codes shuffled per line, mostly separated by spaces, with
// random tracking, sub-pixel phase and hinting, then a drawn degradation.
#include "tools/glyphgen/sample_factory.h"

#include <algorithm>
#include <sstream>

#include "tools/glyphgen/cp1252.h"
#include "tools/glyphgen/degrade.h"

namespace tvkglyph {

std::vector<double> NumberList(const std::string& list) {
  std::vector<double> out;
  std::stringstream s(list);
  std::string item;
  while (std::getline(s, item, ',')) out.push_back(std::stod(item));
  return out;
}

std::vector<int> CodesInFace(const FontFace& face, const std::vector<int>& codes) {
  std::vector<int> out;
  for (int c : codes)
    if (face.Has(Cp1252ToUnicode(c))) out.push_back(c);
  return out;
}

void RenderSamples(const FactoryJob& job, std::mt19937& rng,
                   const std::function<void(int code, const GlyphCut& cut)>& consume) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (int l = 0; l < job.lines; ++l) {
    std::vector<int> order = job.codes;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<uint32_t> text;
    std::vector<int> glyphCode;  // code of each text position, -1 for spaces
    for (int c : order) {
      text.push_back(Cp1252ToUnicode(c));
      glyphCode.push_back(c);
      if (unit(rng) < 0.7) {
        text.push_back(0x20);
        glyphCode.push_back(-1);
      }
    }
    RenderStyle style;
    style.points = job.points;
    style.dpi = job.dpi;
    style.phase = unit(rng);
    style.hinting = static_cast<int>(unit(rng) * 3);
    style.trackingPx = job.degrade ? (unit(rng) * 3 - 1) * job.dpi / 300.0 : 1;
    GreyLine grey;
    if (!job.face->RenderLine(text, style, grey)) return;
    const Profile profile = job.degrade ? DrawProfile(rng) : Profile::kClean;
    Degradation d = DrawDegradation(profile, job.dpi, rng);
    if (!job.degrade) d = Degradation{};
    const BinaryLine binary = Degrade(grey, d, rng);
    for (const GlyphCut& cut : CutByTruth(binary, static_cast<int>(text.size())))
      if (glyphCode[cut.glyph] >= 0) consume(glyphCode[cut.glyph], cut);
  }
}

}  // namespace tvkglyph
