// tvk-langgen: writes the project's language data, phase 1, from the
// reviewed attribute table: "latin1.shp", "english.lng" and a header-only
// "CharSetTable.chr", plus MANIFEST.json (each file's sha256 and section
// sizes, the sources and their licences, the package versions given on
// the command line, the seeds). Nothing depends on time or order of
// iteration, so the same inputs give byte-identical files. The lexicons
// come from the word lists in --dict (default /usr/share/dict).
//
//   tvk-langgen --tables DIR --out DIR [--dict DIR] [--package NAME=VERSION]...
//   tvk-langgen --tables DIR --out DIR --review-positions TIERS_CSV
// The second form measures the position words on the training fonts and
// writes DIR/position_review.csv instead of the data files.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/langgen/attribute_table.h"
#include "tools/langgen/file_writer.h"
#include "tools/langgen/lexicon_compiler.h"
#include "tools/langgen/position_metrics.h"
#include "tools/langgen/sha256.h"

namespace {

using tvk::langgen::WrittenFile;

constexpr int kShapeCodePage = 1252;
// The codes whose position words the review left to measurement: the
// bullet, the currency sign, Q, the cedilla letters and o with stroke.
const std::vector<int> kMeasuredPositionCodes = {149, 164, 81, 199, 231, 248};

struct Options {
  std::string tables, out, tiers, dict = "/usr/share/dict";
  std::vector<std::string> packages;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--tables") o->tables = value;
    else if (key == "--out") o->out = value;
    else if (key == "--dict") o->dict = value;
    else if (key == "--package") o->packages.push_back(value);
    else if (key == "--review-positions") o->tiers = value;
    else return false;
  }
  return !o->tables.empty() && !o->out.empty() && argc % 2 == 1;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string Quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// The trained templates in the tables (written by tarvisk-glyphgen from the
// train-tier fonts of the tier table); latin1.shp carries them when present.
constexpr const char* kTrainedTemplates = "latin1-templates.t";
constexpr const char* kTierTable = "tools/fonts/tiers.csv";
// The trained networks (written by tools/nettrain/train_nets.py from samples
// of the train-tier fonts classified by those templates).
constexpr const char* kTrainedNets = "latin1-nets.n";
// The trained line-confidence networks (tools/nettrain/train_conf.py, from
// the engine's readings of train-tier pages).
constexpr const char* kTrainedMainNets = "latin1-main-nets.n";

std::string SourceLicence(const std::string& name) {
  if (name == kTrainedNets || name == kTrainedMainNets)
    return "trained by tools/nettrain from the train-tier fonts";
  return name == kTrainedTemplates ? "trained by tarvisk-glyphgen from the train-tier fonts"
                                   : "the project's own reviewed table";
}

std::string Manifest(const std::vector<WrittenFile>& files, const Options& o,
                     const std::vector<std::string>& sources, const std::string& wordLists) {
  std::string j = "{\n  \"generator\": \"tvk-langgen, phase 1\",\n  \"files\": [\n";
  for (size_t i = 0; i < files.size(); ++i) {
    const WrittenFile& f = files[i];
    j += "    {\"name\": " + Quote(f.name) + ", \"bytes\": " + std::to_string(f.bytes.size()) +
         ", \"sha256\": " + Quote(tvk::langgen::Sha256Hex(f.bytes)) + ", \"sections\": {";
    for (size_t k = 0; k < f.sections.size(); ++k)
      j += (k ? ", " : "") + Quote(std::string(1, f.sections[k].first)) + ": " +
           std::to_string(f.sections[k].second);
    j += std::string("}}") + (i + 1 < files.size() ? "," : "") + "\n";
  }
  j += "  ],\n  \"sources\": [\n";
  for (size_t i = 0; i < sources.size(); ++i)
    j += "    {\"path\": " + Quote("tools/langgen/tables/" + sources[i]) +
         ", \"sha256\": " + Quote(tvk::langgen::Sha256Hex(ReadFile(o.tables + "/" + sources[i]))) +
         ", \"licence\": " + Quote(SourceLicence(sources[i])) + "}" + (i + 1 < sources.size() ? "," : "") +
         "\n";
  j += "  ],\n  \"fonts\": [";
  if (std::find(sources.begin(), sources.end(), kTrainedTemplates) != sources.end())
    j += "{\"tiers\": " + Quote(kTierTable) +
         ", \"sha256\": " + Quote(tvk::langgen::Sha256Hex(ReadFile(o.tables + "/../../../" + kTierTable))) +
         "}";
  j += "],\n  \"word_lists\": [\n" + wordLists + "  ],\n  \"packages\": {";
  for (size_t i = 0; i < o.packages.size(); ++i) {
    const std::string& p = o.packages[i];
    const size_t eq = p.find('=');
    j += (i ? ", " : "") + Quote(p.substr(0, eq)) + ": " +
         Quote(eq == std::string::npos ? "" : p.substr(eq + 1));
  }
  j += "},\n  \"seeds\": {}\n}\n";
  return j;
}

int ReviewPositions(const tvk::langgen::AttributeTable& table, const Options& o) {
  std::vector<std::string> fonts;
  std::vector<tvk::langgen::PositionReview> review;
  std::string error;
  if (!tvk::langgen::TrainFontPaths(o.tiers, &fonts, &error) ||
      !tvk::langgen::PositionsMeasure(table, fonts, kMeasuredPositionCodes, &review, &error)) {
    std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
    return 1;
  }
  const std::string csv = tvk::langgen::PositionReviewCsv(review);
  if (!WriteFile(o.out + "/position_review.csv", std::vector<uint8_t>(csv.begin(), csv.end()))) {
    std::fprintf(stderr, "tvk-langgen: cannot write the position review\n");
    return 1;
  }
  return 0;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The word lists: Debian's wamerican and wbritish (SCOWL), in UTF-8.
struct WordListSource {
  const char* file;
  const char* package;
};
constexpr WordListSource kWordLists[] = {{"american-english", "wamerican"}, {"british-english", "wbritish"}};
constexpr const char* kWordListLicence =
    "SCOWL: permission to use, copy, modify, distribute and sell with the copyright notice "
    "(see /usr/share/doc/<package>/copyright)";

struct Lexicons {
  tvk::langgen::ByteWriter shape, english, pairs;
  std::string manifest;
};

constexpr const char* kPairTable = "english-pairs.txt";

// The language's character pairs: "first second weight" a line, each
// character one code-page byte; '#' starts a comment line.
bool CharPairsRead(const std::string& path, std::vector<tvk::langgen::CRecord>* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    char first = 0, second = 0;
    int weight = 0, used = 0;
    if (std::sscanf(line.c_str(), " %c %c %d %n", &first, &second, &weight, &used) != 3 ||
        static_cast<size_t>(used) != line.size() || weight < -32768 || weight > 32767) {
      *error = path + ":" + std::to_string(lineNo) + ": not \"first second weight\"";
      return false;
    }
    out->push_back({std::string(1, first), std::string(1, second), static_cast<int16_t>(weight)});
  }
  return true;
}

bool LexiconsBuild(const tvk::langgen::AttributeTable& table, const Options& o, int language, Lexicons* out,
                   std::string* error) {
  using namespace tvk::langgen;
  const CaseFold fold = CaseFoldBuild(table);
  std::vector<std::string> lists[2];
  for (int i = 0; i < 2; ++i) {
    const std::string path = o.dict + "/" + kWordLists[i].file;
    lists[i] = Lines(path);
    if (lists[i].empty()) {
      *error = "no words in " + path + " (install " + kWordLists[i].package + ")";
      return false;
    }
    out->manifest += "    {\"path\": " + Quote(path) + ", \"package\": " + Quote(kWordLists[i].package) +
                     ", \"sha256\": " + Quote(Sha256Hex(ReadFile(path))) +
                     ", \"licence\": " + Quote(kWordListLicence) + "}" + (i == 0 ? "," : "") + "\n";
  }
  const EnglishLexicon words = EnglishLexiconBuild(lists[0], lists[1], fold);
  std::vector<uint8_t> body, atSign, roman;
  if (!LexiconBodyCompile(WithTrailingStops(words.words), fold, &body, error) ||
      !LexiconBodyCompile({{"@", kLexCommon}}, fold, &atSign, error) ||
      !LexiconBodyCompile(RomanNumerals(), fold, &roman, error))
    return false;
  std::vector<CRecord> pairs;
  if (!CharPairsRead(o.tables + "/" + kPairTable, &pairs, error)) return false;
  out->pairs = SectionC(pairs);
  out->shape = SectionMShape(roman);
  out->english = SectionMLanguage(static_cast<uint32_t>(language), body, atSign, words.exactForms);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: tvk-langgen --tables DIR --out DIR [--package NAME=VERSION]... "
                 "[--review-positions TIERS_CSV]\n");
    return 2;
  }
  tvk::langgen::AttributeTable table;
  tvk::langgen::LanguageConfig english;
  std::string error;
  if (!tvk::langgen::AttributeTableRead(o.tables + "/cp1252.csv", o.tables + "/groups.csv", &table, &error) ||
      !tvk::langgen::LanguageConfigRead(o.tables + "/english.txt", &english, &error)) {
    std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string> problems = tvk::langgen::AttributeTableCheck(table);
  for (const std::string& p : problems) std::fprintf(stderr, "tvk-langgen: cp1252.csv: %s\n", p.c_str());
  if (!problems.empty()) return 1;
  if (!o.tiers.empty()) return ReviewPositions(table, o);

  Lexicons lex;
  if (!LexiconsBuild(table, o, english.language, &lex, &error)) {
    std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> sources = {"cp1252.csv", "groups.csv", "english.txt", kPairTable};
  const std::vector<uint8_t> templates = ReadFile(o.tables + "/" + kTrainedTemplates);
  if (!templates.empty()) sources.push_back(kTrainedTemplates);
  const std::vector<uint8_t> nets = ReadFile(o.tables + "/" + kTrainedNets);
  if (!nets.empty()) sources.push_back(kTrainedNets);
  const std::vector<uint8_t> mainNets = ReadFile(o.tables + "/" + kTrainedMainNets);
  if (!mainNets.empty()) sources.push_back(kTrainedMainNets);
  const std::vector<WrittenFile> files = {
      tvk::langgen::ShapeFileWrite(table, kShapeCodePage, lex.shape, &templates, &nets, &mainNets),
      tvk::langgen::LanguageFileWrite(table, english, "english.lng", lex.english, &lex.pairs),
      tvk::langgen::CharSetTableWrite()};
  for (const WrittenFile& f : files)
    if (!WriteFile(o.out + "/" + f.name, f.bytes)) {
      std::fprintf(stderr, "tvk-langgen: cannot write %s/%s\n", o.out.c_str(), f.name.c_str());
      return 1;
    }
  const std::string manifest = Manifest(files, o, sources, lex.manifest);
  if (!WriteFile(o.out + "/MANIFEST.json", std::vector<uint8_t>(manifest.begin(), manifest.end()))) {
    std::fprintf(stderr, "tvk-langgen: cannot write the manifest\n");
    return 1;
  }
  return 0;
}
