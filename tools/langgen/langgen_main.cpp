// tvk-langgen: writes the project's language data from the reviewed
// attribute table: "latin1.shp", a language file for each settings file
// of kLanguages ("english.lng", "german.lng", ...) and a header-only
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
#include "tools/langgen/word_lists.h"

namespace {

using tvk::langgen::WrittenFile;

constexpr int kShapeCodePage = 1252;
// The codes whose position words the review left to measurement: the
// bullet, the currency sign, Q, the cedilla letters and o with stroke.
const std::vector<int> kMeasuredPositionCodes = {149, 164, 81, 199, 231, 248};

// A non-empty tiers switches main to the position review. packages keeps the raw NAME=VERSION
// texts, which Manifest splits.
struct Options {
  std::string tables, out, tiers, dict = "/usr/share/dict";
  std::vector<std::string> packages;
};

// Arguments are taken as key and value pairs after the program name, so argc must be odd. With
// argc 6 the loop stops before argv[5], and the parity test at the end rejects that lone key. A
// repeated key keeps its last value, except --package, which collects them.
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

// A file that cannot be opened gives an empty vector, the same as an empty file. main relies on
// this to treat the trained templates and networks as optional inputs.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. A failed open leaves the stream in a failed state that the write does
// not clear, so the returned test covers a missing directory too; the directory is not created
// here.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Escapes only the double quote and the backslash, so the text passed in must hold no control
// characters, which JSON does not allow unescaped in a string.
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
// Relative to the project root, not to --tables; Manifest climbs from the tables directory to
// reach it.
constexpr const char* kTierTable = "tools/fonts/tiers.csv";
// The trained networks (written by tools/nettrain/train_nets.py from samples
// of the train-tier fonts classified by those templates).
constexpr const char* kTrainedNets = "latin1-nets.n";
// The trained line-confidence networks (tools/nettrain/train_conf.py, from
// the engine's readings of train-tier pages).
constexpr const char* kTrainedMainNets = "latin1-main-nets.n";

// A name that is none of the three trained files counts as a reviewed table, so a further trained
// file needs its own case here.
std::string SourceLicence(const std::string& name) {
  if (name == kTrainedNets || name == kTrainedMainNets)
    return "trained by tools/nettrain from the train-tier fonts";
  return name == kTrainedTemplates ? "trained by tarvisk-glyphgen from the train-tier fonts"
                                   : "the project's own reviewed table";
}

// Builds the JSON by hand in the order of the vectors passed in, which keeps it reproducible. The
// output files are hashed from memory, while the sources are read again from o.tables. wordLists
// must already be finished JSON rows.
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
  // The recorded path is the fixed project path, not o.tables, so the manifest does not change
  // with the place the tables are read from.
  for (size_t i = 0; i < sources.size(); ++i)
    j += "    {\"path\": " + Quote("tools/langgen/tables/" + sources[i]) +
         ", \"sha256\": " + Quote(tvk::langgen::Sha256Hex(ReadFile(o.tables + "/" + sources[i]))) +
         ", \"licence\": " + Quote(SourceLicence(sources[i])) + "}" + (i + 1 < sources.size() ? "," : "") +
         "\n";
  j += "  ],\n  \"fonts\": [";
  // The tier table is listed only when the trained templates went into this run. It is looked up
  // three levels above --tables (tools/langgen/tables back to the root), so --tables must lie that
  // deep in the project tree.
  if (std::find(sources.begin(), sources.end(), kTrainedTemplates) != sources.end())
    j += "{\"tiers\": " + Quote(kTierTable) +
         ", \"sha256\": " + Quote(tvk::langgen::Sha256Hex(ReadFile(o.tables + "/../../../" + kTierTable))) +
         "}";
  j += "],\n  \"word_lists\": [\n" + wordLists + "  ],\n  \"packages\": {";
  for (size_t i = 0; i < o.packages.size(); ++i) {
    const std::string& p = o.packages[i];
    // Splits at the first '=': "a=1=2" gives name "a" and version "1=2". Without '=' the whole
    // text is the name, because substr takes npos as "to the end", and the version is empty.
    const size_t eq = p.find('=');
    j += (i ? ", " : "") + Quote(p.substr(0, eq)) + ": " +
         Quote(eq == std::string::npos ? "" : p.substr(eq + 1));
  }
  j += "},\n  \"seeds\": {}\n}\n";
  return j;
}

// Returns the process exit code. The font paths from the tier table feed the measurement, and the
// || stops at the first failing step, so the printed message belongs to that step.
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

// The language files, one settings file each (tables/<name>.txt).
constexpr const char* kLanguages[] = {"english", "german",  "french", "spanish", "italian",
                                      "dutch",   "swedish", "norsk",  "danish",  "port"};

// What LexiconsBuild hands to main: the shape file's section body, the finished language files in
// the order of the configs, and the word-list rows for Manifest.
struct Lexicons {
  tvk::langgen::ByteWriter shape;
  std::vector<tvk::langgen::WrittenFile> languages;
  std::string manifest;
};

// The language's character pairs: "first second weight" a line, each
// character one code-page byte; '#' starts a comment line.
bool CharPairsRead(const std::string& path, std::vector<tvk::langgen::CRecord>* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  // Blank and comment lines are counted too, so the number in the message is the line's real place
  // in the file.
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    char first = 0, second = 0;
    int weight = 0, used = 0;
    // %n is not counted in the result, hence 3, and the blank before it swallows trailing white
    // space. used therefore equals the line length only when nothing follows the weight: "a b 5 x"
    // stops at 6 of 7 characters and is refused. The range test must come before the cast to
    // int16_t below.
    if (std::sscanf(line.c_str(), " %c %c %d %n", &first, &second, &weight, &used) != 3 ||
        static_cast<size_t>(used) != line.size() || weight < -32768 || weight > 32767) {
      *error = path + ":" + std::to_string(lineNo) + ": not \"first second weight\"";
      return false;
    }
    out->push_back({std::string(1, first), std::string(1, second), static_cast<int16_t>(weight)});
  }
  return true;
}

// A language file from its settings and word lists; the lists' entries of
// the manifest are appended to *manifest.
bool LanguageBuild(const tvk::langgen::AttributeTable& table, const tvk::langgen::CaseFold& fold,
                   const tvk::langgen::LanguageConfig& config, const Options& o,
                   std::vector<tvk::langgen::WrittenFile>* files, std::string* manifest, std::string* error) {
  using namespace tvk::langgen;
  std::vector<WordListSource> sources;
  if (!WordListsRead(config, o.dict, &sources, error)) return false;
  // Each WordList points into the lines held by sources, so sources must stay alive and unchanged
  // until LexiconBuild has run.
  std::vector<WordList> lists;
  for (const WordListSource& source : sources) {
    // The manifest text is shared by all languages, so the comma goes before each row except the
    // very first. LexiconsBuild adds the closing newline after the last language.
    const std::string path = o.dict + "/" + source.file;
    lists.push_back({&source.lines, source.bits});
    *manifest += std::string(manifest->empty() ? "" : ",\n") + "    {\"path\": " + Quote(path) +
                 ", \"package\": " + Quote(source.package) +
                 ", \"sha256\": " + Quote(Sha256Hex(ReadFile(path))) +
                 ", \"licence\": " + Quote(config.licence) + "}";
  }
  LanguageSet set;
  if (!LanguageSetOf(table, config, &set, error)) {
    *error = config.file + ": " + *error;
    return false;
  }
  // The order matters: the cap counts bare words, and the forms with stops are added only when the
  // body is compiled. A maxWords of 1000 can thus put up to 3000 entries in the graph.
  EnglishLexicon words = LexiconBuild(lists, fold);
  LexiconCap(static_cast<size_t>(config.maxWords),
             config.foreignWords ? std::vector<uint8_t>{} : ForeignLetters(table, set), fold, &words);
  // The at sign gets a body of its own with a one-letter alphabet: '@' becomes letter 4 and the
  // dense letter is 8. Compile errors do not name the language, so config.file is put in front of
  // them.
  std::vector<uint8_t> body, atSign;
  if (!LexiconBodyCompile(WithTrailingStops(words.words), fold, &body, error) ||
      !LexiconBodyCompile({{"@", kLexCommon}}, fold, &atSign, error)) {
    *error = config.file + ": " + *error;
    return false;
  }
  std::fprintf(stderr, "tvk-langgen: %s: %zu words, lexicon %zu bytes\n", config.file.c_str(),
               words.words.size(), body.size());
  std::vector<CRecord> pairs;
  if (!config.pairs.empty() && !CharPairsRead(o.tables + "/" + config.pairs, &pairs, error)) return false;
  // Built even without a pairs file, but then a null pointer is passed below. A pairs file holding
  // only comments still passes a section made from an empty list.
  const ByteWriter sectionC = SectionC(pairs);
  files->push_back(LanguageFileWrite(
      table, config, config.file,
      SectionMLanguage(static_cast<uint32_t>(config.language), body, atSign, words.exactForms),
      config.pairs.empty() ? nullptr : &sectionC, &set));
  return true;
}

bool LexiconsBuild(const tvk::langgen::AttributeTable& table,
                   const std::vector<tvk::langgen::LanguageConfig>& configs, const Options& o, Lexicons* out,
                   std::string* error) {
  using namespace tvk::langgen;
  // One folding serves the Roman numerals and all languages. The first failure ends the build with
  // *out partly filled, so the caller must not use it then.
  const CaseFold fold = CaseFoldBuild(table);
  std::vector<uint8_t> roman;
  if (!LexiconBodyCompile(RomanNumerals(), fold, &roman, error)) return false;
  out->shape = SectionMShape(roman);
  for (const LanguageConfig& c : configs)
    if (!LanguageBuild(table, fold, c, o, &out->languages, &out->manifest, error)) return false;
  out->manifest += "\n";
  return true;
}

}  // namespace

// Exit code 2 means wrong usage, 1 a failed step and 0 success. In the data form nothing is
// written until the tables are checked and every lexicon is compiled, so bad input leaves the
// output directory untouched.
int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: tvk-langgen --tables DIR --out DIR [--package NAME=VERSION]... "
                 "[--review-positions TIERS_CSV]\n");
    return 2;
  }
  tvk::langgen::AttributeTable table;
  std::vector<tvk::langgen::LanguageConfig> configs(std::size(kLanguages));
  // Collects the table files in the order they are read; Manifest lists and hashes them in this
  // order.
  std::vector<std::string> sources = {"cp1252.csv", "groups.csv"};
  std::string error;
  bool read =
      tvk::langgen::AttributeTableRead(o.tables + "/cp1252.csv", o.tables + "/groups.csv", &table, &error);
  // Testing read in the condition stops the loop at the first failure, so error keeps that
  // message. configs[i] belongs to kLanguages[i].
  for (size_t i = 0; read && i < configs.size(); ++i) {
    sources.push_back(std::string(kLanguages[i]) + ".txt");
    read = tvk::langgen::LanguageConfigRead(o.tables + "/" + sources.back(), &configs[i], &error);
    // Several languages may name the same pairs file; the search keeps it from being listed twice.
    if (read && !configs[i].pairs.empty() &&
        std::find(sources.begin(), sources.end(), configs[i].pairs) == sources.end())
      sources.push_back(configs[i].pairs);
  }
  if (!read) {
    std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
    return 1;
  }
  // All problems are printed before giving up, so one run shows everything to be corrected in the
  // table.
  const std::vector<std::string> problems = tvk::langgen::AttributeTableCheck(table);
  for (const std::string& p : problems) std::fprintf(stderr, "tvk-langgen: cp1252.csv: %s\n", p.c_str());
  if (!problems.empty()) return 1;
  // Placed after the reads and the check, so the review also needs a valid table and readable
  // settings files.
  if (!o.tiers.empty()) return ReviewPositions(table, o);

  Lexicons lex;
  if (!LexiconsBuild(table, configs, o, &lex, &error)) {
    std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
    return 1;
  }
  // An absent or empty trained file is left out of the sources, while the writer still receives a
  // pointer to the empty vector.
  const std::vector<uint8_t> templates = ReadFile(o.tables + "/" + kTrainedTemplates);
  if (!templates.empty()) sources.push_back(kTrainedTemplates);
  const std::vector<uint8_t> nets = ReadFile(o.tables + "/" + kTrainedNets);
  if (!nets.empty()) sources.push_back(kTrainedNets);
  const std::vector<uint8_t> mainNets = ReadFile(o.tables + "/" + kTrainedMainNets);
  if (!mainNets.empty()) sources.push_back(kTrainedMainNets);
  // The order here, shape file, languages, character set table, is also the order of the
  // manifest's file list.
  std::vector<WrittenFile> files = {
      tvk::langgen::ShapeFileWrite(table, kShapeCodePage, lex.shape, &templates, &nets, &mainNets)};
  files.insert(files.end(), lex.languages.begin(), lex.languages.end());
  files.push_back(tvk::langgen::CharSetTableWrite());
  for (const WrittenFile& f : files)
    if (!WriteFile(o.out + "/" + f.name, f.bytes)) {
      std::fprintf(stderr, "tvk-langgen: cannot write %s/%s\n", o.out.c_str(), f.name.c_str());
      return 1;
    }
  // Made last, once each data file has been written; a failed write above returns before the
  // manifest is touched.
  const std::string manifest = Manifest(files, o, sources, lex.manifest);
  if (!WriteFile(o.out + "/MANIFEST.json", std::vector<uint8_t>(manifest.begin(), manifest.end()))) {
    std::fprintf(stderr, "tvk-langgen: cannot write the manifest\n");
    return 1;
  }
  return 0;
}
