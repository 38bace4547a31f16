// Line sampling: codes and ligature runs shuffled per line, mostly separated
// by spaces, with random tracking, sub-pixel phase and hinting, then a drawn
// degradation.
#include "tools/glyphgen/sample_factory.h"

#include <algorithm>
#include <sstream>

#include "tools/glyphgen/degrade.h"

namespace tvkglyph {

namespace {

// A line's text: code points, the code each stands for (-1 a space), the
// positions set without tracking to the next and the ligature runs.
struct LineText {
  std::vector<uint32_t> text;
  std::vector<int> glyphCode;
  std::vector<uint8_t> tight;
  struct Run {
    int first, count;
  };
  std::vector<Run> runs;

  void Add(int code, bool tightToNext) {
    text.push_back(code < 0 ? 0x20 : CodeToUnicode(code));
    glyphCode.push_back(code);
    tight.push_back(tightToNext ? 1 : 0);
  }
};

LineText DrawLine(const FactoryJob& job, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  // Items 0..codes-1 are codes, the rest ligature runs.
  std::vector<int> order(job.codes.size() + job.ligatures.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), rng);
  LineText line;
  for (int item : order) {
    if (item < static_cast<int>(job.codes.size())) {
      line.Add(job.codes[item], false);
    } else {
      const std::string& letters = job.ligatures[item - job.codes.size()].letters;
      line.runs.push_back({static_cast<int>(line.text.size()), static_cast<int>(letters.size())});
      for (size_t k = 0; k < letters.size(); ++k)
        line.Add(static_cast<unsigned char>(letters[k]), k + 1 < letters.size());
    }
    if (unit(rng) < 0.7) line.Add(-1, false);
  }
  return line;
}

// Hands out the letters of runs that stay apart and one ligature sample
// for every joined stretch of a run that forms a ligature; the letters of
// a joined stretch that forms none give no sample.
void ConsumeWithRuns(const LineText& line, const BinaryLine& binary, const std::vector<GlyphCut>& cuts,
                     const std::function<void(int code, const GlyphCut& cut)>& consume) {
  const std::vector<uint8_t> joins = GlyphsJoinNext(binary, line.tight);
  std::vector<int> runOf(line.text.size(), -1), runCode(line.text.size(), 0);
  std::vector<uint8_t> joined(line.text.size(), 0);
  for (const LineText::Run& r : line.runs)
    for (int i = r.first; i < r.first + r.count;) {
      int j = i;
      while (j + 1 < r.first + r.count && joins[j]) ++j;
      if (j > i) {
        std::string letters;
        for (int k = i; k <= j; ++k) letters.push_back(static_cast<char>(line.glyphCode[k]));
        runCode[i] = LigatureCode(letters);
        for (int k = i; k <= j; ++k) {
          joined[k] = 1;
          if (runCode[i]) runOf[k] = i;
        }
      }
      i = j + 1;
    }
  for (const GlyphCut& cut : cuts)
    if (line.glyphCode[cut.glyph] >= 0 && !joined[cut.glyph]) consume(line.glyphCode[cut.glyph], cut);
  if (std::none_of(runOf.begin(), runOf.end(), [](int r) { return r >= 0; })) return;
  for (const GlyphCut& cut : CutRuns(binary, runOf)) consume(runCode[cut.glyph], cut);
}

}  // namespace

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
    if (face.Has(CodeToUnicode(c))) out.push_back(c);
  return out;
}

std::vector<Ligature> LigaturesOfCodes(const std::vector<int>& codes) {
  std::vector<Ligature> out;
  for (const Ligature& l : ShapeLigatures())
    if (std::all_of(l.letters.begin(), l.letters.end(), [&](char c) {
          return std::find(codes.begin(), codes.end(), static_cast<unsigned char>(c)) != codes.end();
        }))
      out.push_back(l);
  return out;
}

void RenderSamples(const FactoryJob& job, std::mt19937& rng,
                   const std::function<void(int code, const GlyphCut& cut)>& consume) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (int l = 0; l < job.lines; ++l) {
    const LineText line = DrawLine(job, rng);
    RenderStyle style;
    style.points = job.points;
    style.dpi = job.dpi;
    style.phase = unit(rng);
    style.hinting = static_cast<int>(unit(rng) * 3);
    style.trackingPx = job.degrade ? (unit(rng) * 3 - 1) * job.dpi / 300.0 : 1;
    GreyLine grey;
    if (!job.face->RenderLine(line.text, style, grey, line.tight)) return;
    const Profile profile = job.degrade ? DrawProfile(rng) : Profile::kClean;
    Degradation d = DrawDegradation(profile, job.dpi, rng);
    if (!job.degrade) d = Degradation{};
    const BinaryLine binary = Degrade(grey, d, rng);
    const std::vector<GlyphCut> cuts = CutByTruth(binary, static_cast<int>(line.text.size()));
    if (line.runs.empty()) {
      for (const GlyphCut& cut : cuts)
        if (line.glyphCode[cut.glyph] >= 0) consume(line.glyphCode[cut.glyph], cut);
    } else {
      ConsumeWithRuns(line, binary, cuts, consume);
    }
  }
}

}  // namespace tvkglyph
