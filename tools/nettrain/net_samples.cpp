// tvk-netsamples: the network trainer's glyph samples. Renders the
// character set in the fonts of one tier (tools/fonts/tiers.csv), cuts
// each glyph as the engine's chunk with its label image, classifies it with
// the template classifier, and writes one line per glyph:
//   code leader confidence second height f0 .. f90 | a0 .. a90
// (truth, the template's first and second answers with the first's
// confidence, -1 for none; the chunk's height in rows; the feature vector
// of the whole label image;
// after '|' that of its accent part, or nothing when there is none).
// Reject samples follow their glyph with truth 2: a glyph merged with the
// glyph it touches in the line, or a part of a glyph cut through one of
// its members; the per-character networks learn to refuse a chunk that is
// not one character.
//
//   tvk-netsamples --tier T [--tiers FILE] [--style S] [--shape FILE]
//                  [--templates FILE] [--size PT[,PT...]] [--dpi N] [--lines N]
//                  [--seed N] [--code-page N] --out FILE
//
// --templates replaces the shape file's templates by a section 't' body;
// --code-page chooses the code page whose codes are rendered (1252 unless
// given).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/char_features.h"
#include "lang/char_net_inputs.h"
#include "lang/template_classify.h"
#include "tools/glyphgen/code_page.h"
#include "tools/glyphgen/engine_harness.h"
#include "tools/glyphgen/font_tiers.h"
#include "tools/glyphgen/sample_factory.h"
#include "tools/nettrain/reject_cuts.h"

using namespace tvkglyph;

namespace {

struct Options {
  std::string tiers = DefaultFontTiers(), tier, style, shape = DefaultShapeFile(), templates, sizes = "10,12",
              out;
  int dpi = 300, lines = 2, seed = 1;
};

int Usage() {
  std::fprintf(
      stderr,
      "usage: tvk-netsamples --tier T [--tiers FILE] [--style S] [--shape FILE] [--templates FILE]\n"
      "                      [--size PT[,PT]] [--dpi N] [--lines N] [--seed N] [--code-page N] --out FILE\n");
  return 2;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--tier") o.tier = v;
    else if (a == "--tiers") o.tiers = v;
    else if (a == "--style") o.style = v;
    else if (a == "--shape") o.shape = v;
    else if (a == "--templates") o.templates = v;
    else if (a == "--size") o.sizes = v;
    else if (a == "--dpi") o.dpi = std::stoi(v);
    else if (a == "--lines") o.lines = std::stoi(v);
    else if (a == "--seed") o.seed = std::stoi(v);
    else if (a == "--out") o.out = v;
    else if (a == "--code-page") {
      if (!CodePageSelect(std::stoi(v))) return false;
    } else return false;
  }
  return argc % 2 == 1 && !o.tier.empty() && !o.out.empty();
}

void WriteFeatures(std::FILE* f, const tvk::CharLabelImage* image) {
  uint8_t features[tvk::kCharFeatureCount];
  if (!image || !tvk::CharFeatures(image, features)) return;
  for (uint8_t b : features) std::fprintf(f, " %d", b);
}

constexpr int kRejectCode = 2;
constexpr int kPartMinWidth = 10;  // narrower glyphs are not cut through
constexpr double kMergeChance = 0.5, kPartChance = 1.0 / 3;

void WriteSample(std::FILE* f, int code, const GlyphCut& cut);

// The reject samples after a glyph: merged with the glyph before it when
// the two stand side by side in the line, or a part of it.
void WriteRejects(std::FILE* f, std::mt19937& rng, const GlyphCut* previous, const GlyphCut& cut) {
  std::uniform_real_distribution<double> unit(0, 1);
  if (previous && previous->glyph + 1 == cut.glyph && previous->members + cut.members <= kMaxMembers &&
      unit(rng) < kMergeChance)
    WriteSample(f, kRejectCode, MergedCut(*previous, cut));
  if (cut.width >= kPartMinWidth && unit(rng) < kPartChance) {
    const int at = static_cast<int>(cut.width * (0.35 + 0.3 * unit(rng)));
    const GlyphCut part = unit(rng) < 0.5 ? PartCut(cut, 0, at) : PartCut(cut, at, cut.width);
    if (part.width > 0 && SplitsAMember(cut, at)) WriteSample(f, kRejectCode, part);
  }
}

void WriteSample(std::FILE* f, int code, const GlyphCut& cut) {
  tvk::Schunk* chunk = ChunkFromCut(cut);
  tvk::TemplateCandList list;
  const int best = tvk::TemplateClassify(&list, chunk, nullptr, 0);
  int answers[2] = {-1, -1};
  int n = 0;
  for (const tvk::TemplateCand* c = list.first; c && n < 2; c = c->next)
    answers[n++] = c->code & tvk::kTemplateCodeMask;
  tvk::TemplateCandListClear(&list);
  std::fprintf(f, "%d %d %d %d %d", code, answers[0], best, answers[1], cut.height);
  WriteFeatures(f, chunk->image);
  std::fprintf(f, " |");
  tvk::CharLabelImage* accent = tvk::CharImgAccentPart(chunk->image);
  WriteFeatures(f, accent);
  tvk::CharImgFree(&accent);
  std::fprintf(f, "\n");
  ChunkFree(chunk);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    if (!Parse(argc, argv, o)) return Usage();
  } catch (const std::exception&) {
    return Usage();
  }
  std::string error;
  std::vector<FontEntry> all;
  if (!ReadFontTiers(o.tiers, all, error)) {
    std::fprintf(stderr, "tvk-netsamples: %s\n", error.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(o.out.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "tvk-netsamples: cannot write %s\n", o.out.c_str());
    return 1;
  }
  if (!EngineStart(o.shape, error) || (!o.templates.empty() && !TemplatesReplace(o.templates, error))) {
    std::fprintf(stderr, "tvk-netsamples: %s\n", error.c_str());
    EngineStop();
    std::fclose(out);
    return 1;
  }
  EngineSetResolution(o.dpi, o.dpi);
  std::mt19937 rng(static_cast<unsigned>(o.seed));
  std::mt19937 rejectRng(static_cast<unsigned>(o.seed) + 1);  // apart, so the glyph samples stay as they are
  int status = 0, fonts = 0;
  for (const FontEntry& e : FontsOfTier(all, o.tier, o.style)) {
    FontFace face;
    if (!face.Open(e.file, error)) continue;  // a font of the tier that is not installed
    ++fonts;
    for (double pt : NumberList(o.sizes)) {
      FactoryJob job{&face, CodesInFace(face, PrintableCodes()), pt, o.dpi, o.lines, true};
      GlyphCut previous;
      bool hasPrevious = false;
      RenderSamples(job, rng, [&](int code, const GlyphCut& cut) {
        WriteSample(out, code, cut);
        WriteRejects(out, rejectRng, hasPrevious ? &previous : nullptr, cut);
        previous = cut;
        hasPrevious = true;
      });
    }
  }
  if (fonts == 0) {
    std::fprintf(stderr, "tvk-netsamples: no font of tier %s is installed\n", o.tier.c_str());
    status = 1;
  }
  EngineStop();
  if (std::fclose(out) != 0) status = 1;
  return status;
}
