// tvk-langgen: writes the project's language data from the reviewed
// attribute tables: per script group of kScripts its shape file
// ("latin1.shp", "cyrillic.shp", "greek.shp", "latin2.shp", "turkish.shp",
// "baltic.shp")
// and a language file for each of its settings files ("english.lng",
// "german.lng", ..., "russian.lng", "greek.lng", "polish.lng", "czech.lng",
// "turkish.lng"), "CharSetTable.chr"
// with a record for each language without a language file
// (tables/charsets.csv), plus MANIFEST.json (each file's sha256
// and section sizes, the sources and their licences, the package versions
// given on the command line, the seeds). Nothing depends on time or order
// of iteration, so the same inputs give byte-identical files. The lexicons
// come from the word lists in --dict (default /usr/share/dict) and the
// expanded hunspell lists in --expanded.
//
//   tvk-langgen --tables DIR --out DIR [--dict DIR] [--expanded DIR] [--package NAME=VERSION]...
//   tvk-langgen --tables DIR --out DIR --review-positions TIERS_CSV [--script NAME]
// The second form measures the position words of one script group
// (latin1 unless named) on the training fonts and writes
// DIR/position_review.csv (DIR/<name>-position_review.csv for another
// group) instead of the data files.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/langgen/attribute_table.h"
#include "tools/langgen/charset_table.h"
#include "tools/langgen/file_writer.h"
#include "tools/langgen/lexicon_compiler.h"
#include "tools/langgen/position_metrics.h"
#include "tools/langgen/sha256.h"
#include "tools/langgen/word_lists.h"

namespace {

using tvk::langgen::WrittenFile;

// A script group: its shape file, code page, attribute table and group
// rows, the prefix of its trained sections in the tables, the codes whose
// position words its review left to measurement, and its languages (one
// settings file each, tables/<name>.txt).
struct ScriptGroup {
  const char* name;
  const char* shapeFile;
  int codePage;
  const char* table;
  const char* groups;
  std::vector<int> measuredCodes;
  std::vector<const char*> languages;
};

// Latin: the bullet, the currency sign, Q, the cedilla letters and o with
// stroke were measured; an empty list measures every letter outside ASCII
// (Cyrillic, Greek, Central European, Turkish, Baltic).
const std::vector<ScriptGroup>& Scripts() {
  static const std::vector<ScriptGroup> kScripts = {
      {"latin1",
       "latin1.shp",
       1252,
       "cp1252.csv",
       "groups.csv",
       {149, 164, 81, 199, 231, 248},
       {"english", "german", "french", "spanish", "italian", "dutch", "swedish", "norsk", "danish", "port"}},
      {"cyrillic", "cyrillic.shp", 1251, "cp1251.csv", "cyrillic-groups.csv", {}, {"russian", "asciieng"}},
      {"greek", "greek.shp", 1253, "cp1253.csv", "greek-groups.csv", {}, {"greek"}},
      {"latin2", "latin2.shp", 1250, "cp1250.csv", "latin2-groups.csv", {}, {"polish", "czech"}},
      {"turkish", "turkish.shp", 1254, "cp1254.csv", "turkish-groups.csv", {}, {"turkish"}},
      {"baltic", "baltic.shp", 1257, "cp1257.csv", "baltic-groups.csv", {}, {}},
  };
  return kScripts;
}

struct Options {
  std::string tables, out, tiers, script = "latin1", dict = "/usr/share/dict", expanded;
  std::vector<std::string> packages;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--tables") o->tables = value;
    else if (key == "--out") o->out = value;
    else if (key == "--dict") o->dict = value;
    else if (key == "--expanded") o->expanded = value;
    else if (key == "--script") o->script = value;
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

// A script group's trained sections in the tables, each "<group>-<kind>":
// the templates (written by tarvisk-glyphgen from the train-tier fonts of
// the tier table), the networks (tools/nettrain/train_nets.py, from
// samples of the train-tier fonts classified by those templates) and the
// line-confidence networks (tools/nettrain/train_conf.py, from the
// engine's readings of train-tier pages); the shape file carries those
// present.
std::string TrainedTemplates(const ScriptGroup& g) { return std::string(g.name) + "-templates.t"; }
std::string TrainedNets(const ScriptGroup& g) { return std::string(g.name) + "-nets.n"; }
std::string TrainedMainNets(const ScriptGroup& g) { return std::string(g.name) + "-main-nets.n"; }
constexpr const char* kTierTable = "tools/fonts/tiers.csv";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string SourceLicence(const std::string& name) {
  if (EndsWith(name, "-nets.n")) return "trained by tools/nettrain from the train-tier fonts";
  return EndsWith(name, "-templates.t") ? "trained by tarvisk-glyphgen from the train-tier fonts"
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
  if (std::any_of(sources.begin(), sources.end(),
                  [](const std::string& f) { return EndsWith(f, "-templates.t"); }))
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

int ReviewPositions(const tvk::langgen::AttributeTable& table, const ScriptGroup& group, const Options& o) {
  std::vector<std::string> fonts;
  std::vector<tvk::langgen::PositionReview> review;
  std::string error;
  std::vector<int> codes = group.measuredCodes;
  if (codes.empty())
    for (const auto& [code, row] : table.rows)
      if (code >= 128 && code < 256 && (row.classFlags & 0x1800)) codes.push_back(code);
  if (!tvk::langgen::TrainFontPaths(o.tiers, &fonts, &error) ||
      !tvk::langgen::PositionsMeasure(table, fonts, codes, &review, &error)) {
    std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
    return 1;
  }
  const std::string csv = tvk::langgen::PositionReviewCsv(review);
  const std::string name = group.name == std::string("latin1")
                               ? "position_review.csv"
                               : std::string(group.name) + "-position_review.csv";
  if (!WriteFile(o.out + "/" + name, std::vector<uint8_t>(csv.begin(), csv.end()))) {
    std::fprintf(stderr, "tvk-langgen: cannot write the position review\n");
    return 1;
  }
  return 0;
}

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
  if (!WordListsRead(config, o.dict, o.expanded, &sources, error)) return false;
  std::vector<WordList> lists;
  for (const WordListSource& source : sources) {
    // An expanded list is named by its dictionary (where it was expanded to
    // depends on the build folder); its sha256 is the expanded list's.
    const std::string path =
        source.expanded ? "/usr/share/hunspell/" + source.file + ".dic (expanded)" : source.path;
    lists.push_back({&source.lines, source.bits});
    *manifest += std::string(manifest->empty() ? "" : ",\n") + "    {\"path\": " + Quote(path) +
                 ", \"package\": " + Quote(source.package) +
                 ", \"sha256\": " + Quote(Sha256Hex(ReadFile(source.path))) +
                 ", \"licence\": " + Quote(config.licence) + "}";
  }
  LanguageSet set;
  if (!LanguageSetOf(table, config, &set, error)) {
    *error = config.file + ": " + *error;
    return false;
  }
  EnglishLexicon words = LexiconBuild(lists, fold);
  LexiconCap(static_cast<size_t>(config.maxWords),
             config.foreignWords ? std::vector<uint8_t>{} : ForeignLetters(table, set), fold, &words);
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
  const ByteWriter sectionC = SectionC(pairs);
  LanguageConfig written = config;
  if (!CodePageText(table, config.fill, &written.fill, error)) {
    *error = config.file + ": fill: " + *error;
    return false;
  }
  files->push_back(LanguageFileWrite(
      table, written, config.file,
      SectionMLanguage(static_cast<uint32_t>(config.language), body, atSign, words.exactForms),
      config.pairs.empty() ? nullptr : &sectionC, &set));
  return true;
}

bool LexiconsBuild(const tvk::langgen::AttributeTable& table,
                   const std::vector<tvk::langgen::LanguageConfig>& configs, const Options& o, Lexicons* out,
                   std::string* error) {
  using namespace tvk::langgen;
  const CaseFold fold = CaseFoldBuild(table);
  std::vector<uint8_t> roman;
  if (!LexiconBodyCompile(RomanNumerals(), fold, &roman, error)) return false;
  out->shape = SectionMShape(roman);
  for (const LanguageConfig& c : configs)
    if (!LanguageBuild(table, fold, c, o, &out->languages, &out->manifest, error)) return false;
  return true;
}

}  // namespace

// Reads a script group's table, group rows and language settings, with
// the names of the sources read; false with a message.
bool ScriptRead(const ScriptGroup& g, const Options& o, tvk::langgen::AttributeTable* table,
                std::vector<tvk::langgen::LanguageConfig>* configs, std::vector<std::string>* sources,
                std::string* error) {
  sources->push_back(g.table);
  sources->push_back(g.groups);
  if (!tvk::langgen::AttributeTableRead(o.tables + "/" + g.table, o.tables + "/" + g.groups, table, error))
    return false;
  for (const char* language : g.languages) {
    sources->push_back(std::string(language) + ".txt");
    configs->emplace_back();
    if (!tvk::langgen::LanguageConfigRead(o.tables + "/" + sources->back(), &configs->back(), error))
      return false;
    if (configs->back().codePage != g.codePage) {
      *error = sources->back() + ": code page " + std::to_string(configs->back().codePage) + ", not " +
               std::to_string(g.codePage) + " of " + g.shapeFile;
      return false;
    }
    const std::string& pairs = configs->back().pairs;
    if (!pairs.empty() && std::find(sources->begin(), sources->end(), pairs) == sources->end())
      sources->push_back(pairs);
  }
  const std::vector<std::string> problems = tvk::langgen::AttributeTableCheck(*table);
  for (const std::string& p : problems) std::fprintf(stderr, "tvk-langgen: %s: %s\n", g.table, p.c_str());
  if (!problems.empty()) *error = std::string(g.table) + " fails its checks";
  return problems.empty();
}

// A script group's shape file and language files, appended to *files.
bool ScriptBuild(const ScriptGroup& g, const tvk::langgen::AttributeTable& table,
                 const std::vector<tvk::langgen::LanguageConfig>& configs, const Options& o,
                 std::vector<WrittenFile>* files, std::vector<std::string>* sources, std::string* wordLists,
                 std::string* error) {
  Lexicons lex;
  if (!LexiconsBuild(table, configs, o, &lex, error)) return false;
  if (!lex.manifest.empty()) *wordLists += (wordLists->empty() ? "" : ",\n") + lex.manifest;
  const std::vector<uint8_t> templates = ReadFile(o.tables + "/" + TrainedTemplates(g));
  if (!templates.empty()) sources->push_back(TrainedTemplates(g));
  const std::vector<uint8_t> nets = ReadFile(o.tables + "/" + TrainedNets(g));
  if (!nets.empty()) sources->push_back(TrainedNets(g));
  const std::vector<uint8_t> mainNets = ReadFile(o.tables + "/" + TrainedMainNets(g));
  if (!mainNets.empty()) sources->push_back(TrainedMainNets(g));
  files->push_back(tvk::langgen::ShapeFileWrite(table, g.codePage, lex.shape, &templates, &nets, &mainNets));
  files->back().name = g.shapeFile;
  files->insert(files->end(), lex.languages.begin(), lex.languages.end());
  return true;
}

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: tvk-langgen --tables DIR --out DIR [--dict DIR] [--expanded DIR] "
                 "[--package NAME=VERSION]... [--review-positions TIERS_CSV [--script NAME]]\n");
    return 2;
  }
  std::vector<WrittenFile> files;
  std::vector<std::string> sources;
  std::string wordLists, error;
  for (const ScriptGroup& g : Scripts()) {
    if (!o.tiers.empty() && o.script != g.name) continue;
    tvk::langgen::AttributeTable table;
    std::vector<tvk::langgen::LanguageConfig> configs;
    if (!ScriptRead(g, o, &table, &configs, &sources, &error)) {
      std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
      return 1;
    }
    if (!o.tiers.empty()) return ReviewPositions(table, g, o);
    if (!ScriptBuild(g, table, configs, o, &files, &sources, &wordLists, &error)) {
      std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
      return 1;
    }
  }
  if (!o.tiers.empty()) {
    std::fprintf(stderr, "tvk-langgen: no script group %s\n", o.script.c_str());
    return 2;
  }
  constexpr const char* kCharSets = "charsets.csv";
  std::vector<tvk::langgen::CharSetRecord> charSets;
  if (!tvk::langgen::CharSetRecordsRead(o.tables + "/" + kCharSets, &charSets, &error)) {
    std::fprintf(stderr, "tvk-langgen: %s\n", error.c_str());
    return 1;
  }
  sources.push_back(kCharSets);
  files.push_back(tvk::langgen::CharSetTableWrite(charSets));
  for (const WrittenFile& f : files)
    if (!WriteFile(o.out + "/" + f.name, f.bytes)) {
      std::fprintf(stderr, "tvk-langgen: cannot write %s/%s\n", o.out.c_str(), f.name.c_str());
      return 1;
    }
  const std::string manifest = Manifest(files, o, sources, wordLists + "\n");
  if (!WriteFile(o.out + "/MANIFEST.json", std::vector<uint8_t>(manifest.begin(), manifest.end()))) {
    std::fprintf(stderr, "tvk-langgen: cannot write the manifest\n");
    return 1;
  }
  return 0;
}
