// tarvisk-glyphs: renders every code of the character set in a font,
// classifies each isolated glyph through the template classifier and
// reports strict, twin-folded, position-folded and top-3 accuracy, accuracy per confidence
// band and the most frequent confusions. Each glyph is classified as a
// page hands it over: in a word on a line of the face's own height
// measure and pitch, with the page limits of the resolution.
//
//   tarvisk-glyphs (--font FILE | [--tiers FILE] --tier T [--style S]) [--shape FILE]
//                  [--templates FILE] [--size PT[,PT...]] [--dpi N]
//                  [--codes CHARS] [--confusions N]
//
// The shape file (the committed data/latin1.shp by default) gives the
// character set and the templates; --templates replaces its templates by a
// section 't' body.
#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/template_classify.h"
#include "tools/glyphgen/code_page.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/font_tiers.h"
#include "tools/glyphgen/position_twins.h"
#include "tools/glyphgen/sample_factory.h"
#include "tools/glyphgen/template_train.h"

using namespace tvkglyph;

namespace {

struct Tally {
  int total = 0, strict = 0, folded = 0, positionFolded = 0, top3 = 0, rightConfident = 0;
  // Bands of 100 confidence points: right and wrong answers.
  int bandRight[11] = {}, bandWrong[11] = {};
  std::map<std::pair<int, int>, int> confusions;
};

bool SameFolded(int a, int b) { return a == b || AreTwins(a, b); }

bool SamePositionFolded(int a, int b) { return SameFolded(a, b) || ArePositionTwins(a, b); }

// The line glyphs of the face stand on at the size, as a page measures
// it: its typical character height and width are those of an 'x', and a
// fixed-pitch face gives a fixed-pitch line. False when the face has no 'x'.
bool LineOfFace(const FontFace& face, double pt, int dpi, tvk::TextLine& line) {
  line = tvk::TextLine{};
  if (!face.Has('x')) return false;
  FactoryJob job{&face, {'x'}, pt, dpi, 1, false};
  std::mt19937 rng(1);
  bool found = false;
  RenderSamples(job, rng, [&](int, const GlyphCut& cut) {
    line.spacing.height = static_cast<int16_t>(cut.height);
    line.spacing.width = static_cast<int16_t>(cut.width);
    found = true;
  });
  line.spacing.pitchKind = line.spacing.pitchMeasured =
      face.FixedPitch() ? tvk::kPitchFixed : tvk::kPitchProportional;
  return found;
}

void Classify(const GlyphCut& cut, int code, const tvk::WordChunk* word, Tally& t) {
  tvk::Schunk* chunk = ChunkFromCut(cut);
  tvk::TemplateCandList list;
  const int best = tvk::TemplateClassify(&list, chunk, word, 0);
  std::vector<int> answers;
  for (const tvk::TemplateCand* c = list.first; c; c = c->next)
    answers.push_back(c->code & tvk::kTemplateCodeMask);
  tvk::TemplateCandListClear(&list);
  ChunkFree(chunk);
  ++t.total;
  const int first = answers.empty() ? -1 : answers[0];
  const bool right = first == code;
  t.strict += right;
  t.folded += first >= 0 && SameFolded(first, code);
  t.positionFolded += first >= 0 && SamePositionFolded(first, code);
  for (size_t i = 0; i < std::min<size_t>(3, answers.size()); ++i)
    if (SameFolded(answers[i], code)) {
      ++t.top3;
      break;
    }
  const int band = std::min(best / 100, 10);
  if (right) {
    ++t.bandRight[band];
    t.rightConfident += best >= tvk::kTemplateConfident;
  } else {
    ++t.bandWrong[band];
    if (first < 0 || !SameFolded(first, code)) ++t.confusions[{code, first}];
  }
}

std::string Show(int code) {
  if (code < 0) return "(none)";
  const uint32_t u = CodeToUnicode(code);
  std::string s;
  if (u < 0x80) s += static_cast<char>(u);
  else if (u < 0x800) {
    s += static_cast<char>(0xC0 | u >> 6);
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | u >> 12);
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

double Percent(int n, int d) { return d ? 100.0 * n / d : 0; }

int Usage() {
  std::fprintf(stderr,
               "usage: tarvisk-glyphs (--font FILE | [--tiers FILE] --tier T [--style S]) [--shape FILE] "
               "[--templates FILE]\n"
               "                      [--size PT[,PT]] [--dpi N] [--codes CHARS] [--confusions N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string templates, fontFile, tiers = DefaultFontTiers(), tier, style, codesArg, sizesArg = "10",
                                   shape = DefaultShapeFile();
  int dpi = 300, confusionCount = 20;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (i + 1 >= argc) return Usage();
      const std::string v = argv[++i];
      if (a == "--templates") templates = v;
      else if (a == "--font") fontFile = v;
      else if (a == "--shape") shape = v;
      else if (a == "--tiers") tiers = v;
      else if (a == "--tier") tier = v;
      else if (a == "--style") style = v;
      else if (a == "--size") sizesArg = v;
      else if (a == "--dpi") dpi = std::stoi(v);
      else if (a == "--codes") codesArg = v;
      else if (a == "--confusions") confusionCount = std::stoi(v);
      else return Usage();
    }
  } catch (const std::exception&) {
    return Usage();  // a number that does not parse
  }
  if (fontFile.empty() && tier.empty()) return Usage();
  std::vector<std::string> files;
  std::string error;
  if (!fontFile.empty()) {
    files.push_back(fontFile);
  } else {
    std::vector<FontEntry> all;
    if (!ReadFontTiers(tiers, all, error)) {
      std::fprintf(stderr, "tarvisk-glyphs: %s\n", error.c_str());
      return 1;
    }
    for (const FontEntry& e : FontsOfTier(all, tier, style)) files.push_back(e.file);
  }
  if (!EngineStart(shape, error) || (!templates.empty() && !TemplatesReplace(templates, error))) {
    std::fprintf(stderr, "tarvisk-glyphs: %s\n", error.c_str());
    EngineStop();
    return 1;
  }
  EngineSetResolution(dpi, dpi);
  if (!EngineSetPageLimits(dpi, dpi)) {
    std::fprintf(stderr, "tarvisk-glyphs: the engine refused the page limits of %d dpi\n", dpi);
    EngineStop();
    return 1;
  }
  std::vector<int> codes = PrintableCodes();
  if (!codesArg.empty()) codes.assign(codesArg.begin(), codesArg.end());
  const std::vector<double> sizes = NumberList(sizesArg);
  Tally t;
  std::mt19937 rng(1);
  for (const std::string& file : files) {
    FontFace face;
    if (!face.Open(file, error)) {
      std::fprintf(stderr, "tarvisk-glyphs: %s\n", error.c_str());
      EngineStop();
      return 1;
    }
    for (double pt : sizes) {
      tvk::TextLine line;
      tvk::WordChunk word{};
      word.line = &line;
      const bool onLine = LineOfFace(face, pt, dpi, line);
      for (int code : CodesInFace(face, codes)) {
        FactoryJob job{&face, {code}, pt, dpi, 1, false};
        bool seen = false;
        RenderSamples(job, rng, [&](int c, const GlyphCut& cut) {
          seen = true;
          Classify(cut, c, onLine ? &word : nullptr, t);
        });
        if (!seen) ++t.total;
      }
    }
  }
  std::printf("glyphs %d\n", t.total);
  std::printf("strict top-1 %.1f%%\n", Percent(t.strict, t.total));
  std::printf("folded top-1 %.1f%%\n", Percent(t.folded, t.total));
  std::printf("position-folded top-1 %.1f%% (also the shapes only height and place tell apart)\n",
              Percent(t.positionFolded, t.total));
  std::printf("top-3 %.1f%%\n", Percent(t.top3, t.total));
  std::printf("right answers at 700 or more %.1f%%\n", Percent(t.rightConfident, t.strict));
  for (int b = 10; b >= 0; --b) {
    const int n = t.bandRight[b] + t.bandWrong[b];
    if (n)
      std::printf("confidence %4d-%4d: %5d glyphs, %.1f%% right\n", b * 100, std::min(b * 100 + 99, 1000), n,
                  Percent(t.bandRight[b], n));
  }
  std::vector<std::pair<int, std::pair<int, int>>> list;
  for (const auto& [pair, n] : t.confusions) list.push_back({n, pair});
  std::sort(list.rbegin(), list.rend());
  if (!list.empty()) std::printf("confusions (truth -> answer):\n");
  for (int i = 0; i < std::min<int>(confusionCount, static_cast<int>(list.size())); ++i)
    std::printf("  %s -> %s %d\n", Show(list[i].second.first).c_str(), Show(list[i].second.second).c_str(),
                list[i].first);
  EngineStop();
  return 0;
}
