// Option parser: "--name VALUE" or "--name=VALUE", "-o FILE" or "-o=FILE"
// (also "--output"), "--" ending the options; every value is checked here,
// so the run sees only valid settings.
#include "cli/options.h"

#include <charconv>

#include "cli/languages.h"
#include "module/tarvisk.h"

namespace tvkcli {
namespace {

// The whole text must be one decimal number: from_chars takes no leading space or plus sign, and
// ptr == end refuses leftovers, so "300x" stops at the x and fails. A number outside the limits
// has already been written to dpi when false comes back, so the caller must give up on the options
// then.
bool ParseDpi(const std::string& text, int& dpi) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, dpi);
  return ec == std::errc() && ptr == end && dpi >= kTarviskMinDpi && dpi <= kTarviskMaxDpi;
}

// Replaces the whole list, so the default goes and a second --lang overrides the first. Order and
// duplicates are kept. On an unknown name ids holds the languages before it.
std::string ParseLanguages(const std::string& text, std::vector<int>& ids) {
  ids.clear();
  size_t start = 0;
  // With <= a trailing comma still yields a last, empty name to look up. For "a,b" (size 3) start
  // goes 0, 2, 4 and the loop ends; for "a," (size 2) it goes 0, 2, 3, and the pass at 2 looks up
  // "".
  while (start <= text.size()) {
    // Without a further comma find gives npos; min turns that into the text's end, which also
    // keeps comma + 1 from wrapping to 0.
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string name = text.substr(start, comma - start);
    const int id = LanguageId(name);
    if (id < 0) return "unknown language '" + name + "' (known: " + LanguageNames() + ")";
    ids.push_back(id);
    start = comma + 1;
  }
  return {};
}

// Sets the option that takes a value; an error message when it is not valid.
std::string SetValue(const std::string& name, const std::string& value, Options& o) {
  // Catches both "--data=" and an empty next argument, so an empty path in Options still means
  // that the option was not given.
  if (value.empty()) return name + " needs a value";
  if (name == "--module") {
    o.modulePath = value;
  } else if (name == "--data") {
    o.dataDir = value;
  } else if (name == "--dpi") {
    if (!ParseDpi(value, o.dpi))
      return "--dpi needs a number from " + std::to_string(kTarviskMinDpi) + " to " +
             std::to_string(kTarviskMaxDpi) + ", not '" + value + "'";
  } else if (name == "--lang") {
    return ParseLanguages(value, o.languages);
  } else if (name == "--zones") {
    o.zonesFile = value;
  } else if (name == "-o" || name == "--output") {
    o.outputFile = value;
  } else if (name == "--format") {
    if (!OutputFormatFromName(value, o.format))
      return "--format needs one of text, plyx, ps, html, pdf, not '" + value + "'";
  } else if (name == "--lcs") {
    o.lcsFile = value;
  } else if (name == "--show-zones") {
    o.zonePicture = value;
  } else if (name == "--check-words") {
    o.wordChecksFile = value;
  }
  // A name without a branch above also ends here as a success and its value is dropped, so each
  // name in TakesValue needs a branch.
  return {};
}

// Decides whether the parser may consume the next argument; a name missing here is tried as a flag
// instead.
bool TakesValue(const std::string& name) {
  return name == "--module" || name == "--data" || name == "--dpi" || name == "--lang" || name == "--zones" ||
         name == "-o" || name == "--output" || name == "--lcs" || name == "--format" ||
         name == "--show-zones" || name == "--check-words";
}

// Answers whether the name is a known flag. The assignments double as that answer because they
// yield true; --no-setup stores false and so needs its own return.
bool SetFlag(const std::string& name, Options& o) {
  if (name == "--stats") return o.stats = true;
  if (name == "--quiet") return o.quiet = true;
  if (name == "--no-setup") {
    o.setup = false;
    return true;
  }
  if (name == "--help" || name == "-h") return o.help = true;
  if (name == "--version") return o.version = true;
  return false;
}

}  // namespace

// Stops at the first error, leaving earlier settings in o. A repeated option overwrites its value,
// while images add up in order.
std::string ParseOptions(int argc, char** argv, Options& o) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is an image, standard input, not an option.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      o.images.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Only the first '=' splits, so "--data=a=b" gives the value "a=b".
    if (const size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasValue = true;
    }
    if (TakesValue(arg)) {
      if (!hasValue) {
        if (i + 1 >= argc) return arg + " needs a value";
        // Taken as it stands, even with a leading dash: "-o --stats" names the output file
        // "--stats".
        value = argv[++i];
      }
      if (std::string e = SetValue(arg, value, o); !e.empty()) return e;
    } else if (!SetFlag(arg, o)) {
      return "unknown option " + arg;
    } else if (hasValue) {
      return arg + " takes no value";
    }
  }
  // Checked after the loop, so --help and --version work without an image but do not hide a bad
  // option.
  if (o.images.empty() && !o.help && !o.version) return "no image given";
  return {};
}

// The dpi limits and languages come from the code; the default of 300 and the format names are
// literals to keep in step with Options and SetValue.
std::string UsageText() {
  return "usage: tarvisk [options] IMAGE...\n"
         "Recognises the text of each page image (PBM, PGM, PPM, TIFF, PNG, JPEG; every page of a\n"
         "multi-page file; - for standard input) and prints it.\n"
         "\n"
         "  --data DIR      language data directory (default: the bundled data)\n"
         "  --dpi N         resolution of pages that carry none, " +
         std::to_string(kTarviskMinDpi) + " to " + std::to_string(kTarviskMaxDpi) +
         " (default 300)\n"
         "  --lang L[,L...] recognition languages (default english); known:\n"
         "                  " +
         LanguageNames() +
         "\n"
         "                  or by ISO 639-2 code: " +
         LanguageCodes() +
         "\n"
         "  --zones FILE    zones for every page, one a line: left top right bottom [group]\n"
         "  --format F      output format: text (default), plyx, ps (PostScript), html or pdf;\n"
         "                  html writes one file per page (FILE, FILE-2, ...)\n"
         "  -o, --output FILE  write the output to FILE instead of standard output; the file\n"
         "                  appears only when it is written whole\n"
         "  --stats         print per page to stderr: characters N recognition_s R total_s T\n"
         "                  (and noise_components K when K components were set aside as noise,\n"
         "                  picture dots or solid blocks; threshold L for a grey or colour page\n"
         "                  made bilevel at level L)\n"
         "                  (and words_exchanged W with --check-words: the words the host was\n"
         "                  asked about)\n"
         "  --check-words FILE  the host verifies the words the module doubts: a word\n"
         "                  listed in FILE (one a line, UTF-8: READ CORRECTION) is corrected,\n"
         "                  any other is confirmed as read\n"
         "  --lcs FILE      write the character records as LCS2 dumps, one a page\n"
         "  --show-zones FILE.png  draw the zones each page was read in over it (page N\n"
         "                  after the first: FILE-N.png)\n"
         "  --module PATH   recognition module to load (default: next to tarvisk)\n"
         "  --no-setup      no image set-up: read the page as given, without inverting a\n"
         "                  dark page, turning a sideways page, straightening a tilt\n"
         "                  or zoning a page handed over without --zones\n"
         "  --quiet         no progress bar\n"
         "  --help          show this text\n"
         "  --version       show the version\n";
}

}  // namespace tvkcli
