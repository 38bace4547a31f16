// tarvisk-glyphgen: the glyph sample factory and template trainer. Renders
// the character set and its ligature runs in the fonts of one tier at the
// given resolutions and sizes, degrades and cuts the lines, prepares every glyph with the
// engine's own preparation, clusters the samples into template nodes,
// builds each class's prototype tree, routes the samples through it so
// that the leaves each one reaches list its best node, and writes section 't'.
//
//   tarvisk-glyphgen [--tiers FILE] [--tier train] [--style S] [--dpi 200,300,400]
//                    [--pt 6,8,10,12,16,24] [--codes CHARS] [--lines N]
//                    [--seed N] [--store FILE] [--from-store FILE]
//                    [--min-threshold N] [--member-share X] [--impostor-share X]
//                    [--foreign-ratio X] [--join-radius N] [--max-nodes N] [--min-members N]
//                    [--aspect-slack N] [--cover-share X] [--cover-members N]
//                    [--cover-nodes N] [--cover-ratio X] [--cover-threshold N]
//                    [--spread-share X] [--spread-step N] [--spread-radius N]
//                    [--doubt-share X] [--doubt-floor N] [--doubt-codes CHARS]
//                    [--shape FILE] [--code-page 1252] --out FILE
//
// --store keeps the prepared samples; --from-store trains from such a
// store without rendering again. --code-page chooses the code page whose
// printable codes are rendered (1251 for the Cyrillic shape set).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/glyphgen/code_page.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/font_tiers.h"
#include "tools/glyphgen/sample_factory.h"
#include "tools/glyphgen/template_train.h"

using namespace tvkglyph;

namespace {

constexpr int kNarrowAspect = 48;

int Usage() {
  std::fprintf(stderr,
               "usage: tarvisk-glyphgen [--tiers FILE] [--tier train] [--style S] [--dpi LIST] [--pt LIST] "
               "[--codes CHARS] [--code-page N]\n"
               "                        [--lines N] [--seed N] [--leaf-size N (0: no trees)] [--tree-margin "
               "X] --out FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tiers = DefaultFontTiers(), tier = "train", style, out, codesArg;
  std::vector<double> dpis = {200, 300, 400}, sizes = {6, 8, 10, 12, 16, 24};
  int lines = 1;
  unsigned seed = 1;
  std::string storeOut, storeIn, shape = DefaultShapeFile();
  TrainConfig config;
  TreeConfig tree;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (i + 1 >= argc) return Usage();
      const std::string v = argv[++i];
      if (a == "--tiers") tiers = v;
      else if (a == "--tier") tier = v;
      else if (a == "--style") style = v;
      else if (a == "--dpi") dpis = NumberList(v);
      else if (a == "--pt") sizes = NumberList(v);
      else if (a == "--codes") codesArg = v;
      else if (a == "--lines") lines = std::stoi(v);
      else if (a == "--seed") seed = static_cast<unsigned>(std::stoul(v));
      else if (a == "--out") out = v;
      else if (a == "--store") storeOut = v;
      else if (a == "--shape") shape = v;
      else if (a == "--code-page") {
        if (!CodePageSelect(std::stoi(v))) return Usage();
      } else if (a == "--from-store") storeIn = v;
      else if (a == "--min-threshold") config.minThreshold = std::stoi(v);
      else if (a == "--member-share") config.memberShare = std::stod(v);
      else if (a == "--impostor-share") config.impostorShare = std::stod(v);
      else if (a == "--foreign-ratio") config.foreignRatio = std::stod(v);
      else if (a == "--join-radius") config.joinRadius = std::stoi(v);
      else if (a == "--max-nodes") config.maxNodes[0] = std::stoi(v);
      else if (a == "--min-members") config.minMembers[0] = std::stoi(v);
      else if (a == "--spread-share") config.spreadShare = std::stod(v);
      else if (a == "--spread-step") config.spreadStep = std::stoi(v);
      else if (a == "--spread-radius") config.spreadRadius = std::stoi(v);
      else if (a == "--aspect-slack") config.aspectSlack = std::stoi(v);
      else if (a == "--cover-share") config.coverShare = std::stod(v);
      else if (a == "--cover-members") config.coverMembers = std::stoi(v);
      else if (a == "--cover-nodes") config.coverNodes = std::stoi(v);
      else if (a == "--cover-ratio") config.coverRatio = std::stod(v);
      else if (a == "--cover-threshold") config.coverThreshold = std::stoi(v);
      else if (a == "--doubt-share") config.doubtShare = std::stod(v);
      else if (a == "--doubt-floor") config.doubtFloor = std::stoi(v);
      else if (a == "--doubt-codes") config.doubtCodes = v;
      else if (a == "--leaf-size") tree.leafSize = std::stoi(v);
      else if (a == "--tree-margin") tree.margin = std::stod(v);
      else return Usage();
    }
  } catch (const std::exception&) {
    return Usage();  // a number that does not parse
  }
  if (out.empty()) return Usage();
  if (tier != "train") {
    std::fprintf(stderr, "tarvisk-glyphgen: only train-tier fonts train (dev tunes, test measures)\n");
    return 2;
  }
  std::string error;
  std::vector<FontEntry> fonts;
  if (storeIn.empty() && !ReadFontTiers(tiers, fonts, error)) {
    std::fprintf(stderr, "tarvisk-glyphgen: %s\n", error.c_str());
    return 1;
  }
  fonts = FontsOfTier(fonts, tier, style);
  std::vector<int> codes = PrintableCodes();
  if (!codesArg.empty()) codes.assign(codesArg.begin(), codesArg.end());
  if (!EngineStart(shape, error)) {
    std::fprintf(stderr, "tarvisk-glyphgen: %s\n", error.c_str());
    return 1;
  }
  std::mt19937 rng(seed);
  std::vector<TrainSample> samples;
  if (!storeIn.empty() && !ReadSampleStore(storeIn, samples)) {
    std::fprintf(stderr, "tarvisk-glyphgen: cannot read the sample store %s\n", storeIn.c_str());
    EngineStop();
    return 1;
  }
  if (!storeIn.empty()) fonts.clear();
  for (const FontEntry& font : fonts) {
    FontFace face;
    if (!face.Open(font.file, error)) {
      std::fprintf(stderr, "tarvisk-glyphgen: %s\n", error.c_str());
      EngineStop();
      return 1;
    }
    const size_t before = samples.size();
    for (double dpi : dpis) {
      EngineSetResolution(static_cast<int>(dpi), static_cast<int>(dpi));
      for (double pt : sizes) {
        const std::vector<int> faceCodes = CodesInFace(face, codes);
        FactoryJob job{&face, faceCodes, pt, static_cast<int>(dpi), lines, true, LigaturesOfCodes(faceCodes)};
        RenderSamples(job, rng, [&](int code, const GlyphCut& cut) {
          for (bool narrow : {false, true}) {
            PreparedGlyph g;
            if (!PrepareGlyph(cut, narrow, g)) continue;
            if (narrow && g.aspect > kNarrowAspect) continue;  // same as without the check
            samples.push_back(TrainSample{code, g.small ? 1 : 0, g.aspect / 16, g.glyph});
            if (!narrow && g.aspect > kNarrowAspect) break;
          }
        });
      }
    }
    std::fprintf(stderr, "%s (%s): %zu samples\n", font.family.c_str(), font.file.c_str(),
                 samples.size() - before);
  }
  if (!storeOut.empty() && !WriteSampleStore(storeOut, samples)) {
    std::fprintf(stderr, "tarvisk-glyphgen: cannot write the sample store %s\n", storeOut.c_str());
    EngineStop();
    return 1;
  }
  config.seed = seed;
  TemplateSet set = TrainTemplates(samples, config);
  if (tree.leafSize > 0)
    for (int k = 0; k < 3; ++k) {
      set.trees[k] = BuildTemplateTree(set.classes[k], tree);
      std::vector<TreeSample> routed;
      for (const TrainSample& s : samples)
        if (s.templateClass == k) routed.push_back(TreeSample{s.code, s.aspectClass, s.glyph});
      const int added = AugmentTreeLeaves(set.trees[k], set.classes[k], routed);
      size_t entries = 0;
      for (const TreeNode& n : set.trees[k].nodes) entries += n.nodes.size();
      std::fprintf(stderr,
                   "class %d: tree of %zu nodes listing %zu entries, %d of them added for the samples\n", k,
                   set.trees[k].nodes.size(), entries, added);
    }
  const std::vector<uint8_t> bytes = TemplateSectionBytes(set);
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EngineStop();
  if (!file) {
    std::fprintf(stderr, "tarvisk-glyphgen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%zu samples; nodes: class 0 %zu, class 1 %zu, class 2 %zu; section 't' %zu bytes\n",
              samples.size(), set.classes[0].size(), set.classes[1].size(), set.classes[2].size(),
              bytes.size());
  return 0;
}
