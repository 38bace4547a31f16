// tarvisk-pagegen: renders text lines (from a file or stdin) onto a white
// 1-bit page and writes it as a raw PBM (P4).
//   tarvisk-pagegen [--dpi N] [--page WxH] [--font FILE] [--points P]
//                   [--margin INCHES] [--columns N] [--gutter INCHES]
//                   [--wrap] [--truth FILE] [--text FILE] [-o FILE]
//                   [--rotate DEG] [--blur PX] [--noise SIGMA]
//                   [--threshold T] [--speckle DENSITY] [--seed N]
// --wrap reads each input line as a paragraph and breaks it to the column
// width, keeping what the page holds; --truth writes the lines placed, in
// reading order. Any of the last six options renders anti-aliased and
// degrades the page (tools/pagegen/page_degrade.h), the same for one seed;
// --grey-out FILE also writes that page before its threshold as an 8-bit
// PGM, the grey scan of the same print.
// The layout options (--header TEXT, --page-number N, --footer TEXT,
// --headline TEXT, --column-shares A,B,..., --figure INCHES, --caption TEXT,
// --figure-span N, --figure-at SHARE, --boxed TEXT, --footnote TEXT,
// --table ROWSxCOLUMNS, --table-rules) compose the page from parts
// (tools/pagegen/page_compose.h) with the text wrapped; --zones-out writes
// one zone per part, "left top right bottom" a line, in reading order.
// --runs reads each line as runs of FONT<TAB>POINTS<TAB>TEXT, repeated,
// each run in its own font and size (1 bit, undegraded); the truth holds
// the runs' texts joined by spaces.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "tools/image/pbm.h"
#include "tools/pagegen/page_compose.h"
#include "tools/pagegen/page_degrade.h"
#include "tools/pagegen/page_renderer.h"

namespace {

using tvkpagegen::Bitmap;
using tvkpagegen::Degradation;
using tvkpagegen::PageLayout;

struct Settings {
  int dpi = 300;
  double pageWidthIn = 8.5;
  double pageHeightIn = 11;
  double marginIn = 1;
  double points = 12;
  double tracking = 0;  // ems between glyphs
  int columns = 1;
  double gutterIn = 0.25;
  bool wrap = false;
  bool runs = false;
  bool degraded = false;
  Degradation degradation;
  int turnDegrees = 0;    // clockwise quarter turns of the finished page: 0, 90, 180 or 270
  bool invert = false;    // white print on black
  std::string truthFile;  // empty: none
  std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  std::string textFile;  // empty: standard input
  std::string outFile;   // empty: standard output
  tvkpagegen::PageParts parts;
  std::string zonesFile;  // empty: none
  std::string greyFile;   // empty: none; else the degraded coverage as an 8-bit PGM
};

// A finite number above 0, or at least 0 when zeroAllowed.
bool ParseNumber(const std::string& text, double& value, bool zeroAllowed = false) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value) &&
         (value > 0 || (zeroAllowed && value == 0));
}

// Any finite number.
bool ParseSigned(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// "WxH" in inches.
bool ParsePage(const std::string& text, double& w, double& h) {
  const size_t x = text.find('x');
  return x != std::string::npos && ParseNumber(text.substr(0, x), w) && ParseNumber(text.substr(x + 1), h);
}

// Reads one degradation option; false when name is none of them.
bool ParseDegradation(const std::string& name, const std::string& value, Degradation& d, bool& ok) {
  if (name == "--rotate") {
    ok = ParseSigned(value, d.rotateDegrees) && std::fabs(d.rotateDegrees) <= 10;
  } else if (name == "--blur") {
    ok = ParseNumber(value, d.blurSigma, true) && d.blurSigma <= 10;
  } else if (name == "--noise") {
    ok = ParseNumber(value, d.noiseSigma, true) && d.noiseSigma <= 1;
  } else if (name == "--threshold") {
    ok = ParseNumber(value, d.threshold) && d.threshold <= 1;
  } else if (name == "--speckle") {
    ok = ParseNumber(value, d.speckle, true) && d.speckle <= 0.01;
  } else if (name == "--seed") {
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), d.seed);
    ok = ec == std::errc() && ptr == value.data() + value.size();
  } else {
    return false;
  }
  return true;
}

// "A,B,..." of numbers above 0, at most eight.
bool ParseShares(const std::string& text, std::vector<double>& shares) {
  shares.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    double v = 0;
    if (!ParseNumber(text.substr(start, comma - start), v) || v > 100) return false;
    shares.push_back(v);
    start = comma + 1;
  }
  return shares.size() <= 8;
}

// Reads one layout option; false when name is none of them.
bool ParseLayoutPart(const std::string& name, const std::string& value, Settings& s, bool& ok) {
  tvkpagegen::PageParts& p = s.parts;
  double number = 0;
  if (name == "--header") {
    p.header = value;
  } else if (name == "--footer") {
    p.footer = value;
  } else if (name == "--headline") {
    p.headline = value;
  } else if (name == "--caption") {
    p.caption = value;
  } else if (name == "--page-number") {
    ok = ParseNumber(value, number) && number <= 99999 && number == std::floor(number);
    p.pageNumber = static_cast<int32_t>(number);
  } else if (name == "--figure") {
    ok = ParseNumber(value, p.figureInches) && p.figureInches <= 20;
  } else if (name == "--column-shares") {
    ok = ParseShares(value, p.columnShares);
  } else if (name == "--figure-span") {
    ok = ParseNumber(value, number) && number <= 8 && number == std::floor(number);
    p.figureSpan = static_cast<int32_t>(number);
  } else if (name == "--figure-at") {
    ok = ParseNumber(value, p.figureAt, true) && p.figureAt < 1;
  } else if (name == "--boxed") {
    p.boxed = value;
  } else if (name == "--footnote") {
    p.footnote = value;
  } else if (name == "--table") {
    double rows = 0, columns = 0;
    const size_t x = value.find('x');
    ok = x != std::string::npos && ParseNumber(value.substr(0, x), rows) &&
         ParseNumber(value.substr(x + 1), columns) && rows <= 40 && columns <= 12 &&
         rows == std::floor(rows) && columns == std::floor(columns);
    p.tableRows = static_cast<int32_t>(rows), p.tableColumns = static_cast<int32_t>(columns);
  } else if (name == "--zones-out") {
    s.zonesFile = value;
  } else {
    return false;
  }
  return true;
}

std::string ParseArgs(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--runs") {
      s.runs = true;
      continue;
    }
    if (name == "--wrap" || name == "--invert") {
      (name == "--wrap" ? s.wrap : s.invert) = true;
      continue;
    }
    if (name == "--table-rules") {
      s.parts.tableRules = true;
      continue;
    }
    if (i + 1 >= argc) return name + " needs a value";
    const std::string value = argv[++i];
    double number = 0;
    bool ok = true;
    if (name == "--dpi") {
      ok = ParseNumber(value, number) && number >= 50 && number <= 2400 && number == std::floor(number);
      s.dpi = static_cast<int>(number);
    } else if (name == "--page") {
      ok = ParsePage(value, s.pageWidthIn, s.pageHeightIn) && s.pageWidthIn <= 100 && s.pageHeightIn <= 100;
    } else if (name == "--points") {
      ok = ParseNumber(value, s.points) && s.points <= 500;
    } else if (name == "--tracking") {
      ok = ParseSigned(value, s.tracking) && std::fabs(s.tracking) <= 0.5;
    } else if (name == "--margin") {
      ok = ParseNumber(value, s.marginIn, true) && s.marginIn <= 50;
    } else if (name == "--columns") {
      ok = ParseNumber(value, number) && number <= 8 && number == std::floor(number);
      s.columns = static_cast<int>(number);
    } else if (name == "--gutter") {
      ok = ParseNumber(value, s.gutterIn, true) && s.gutterIn <= 10;
    } else if (ParseLayoutPart(name, value, s, ok)) {
    } else if (ParseDegradation(name, value, s.degradation, ok)) {
      s.degraded = true;
    } else if (name == "--truth") {
      s.truthFile = value;
    } else if (name == "--font") {
      s.font = value;
    } else if (name == "--text") {
      s.textFile = value;
    } else if (name == "--turn") {
      ok =
          ParseNumber(value, number, true) && (number == 0 || number == 90 || number == 180 || number == 270);
      s.turnDegrees = static_cast<int>(number);
    } else if (name == "-o") {
      s.outFile = value;
    } else if (name == "--grey-out") {
      s.greyFile = value;
      s.degraded = true;
    } else {
      return "unknown option " + name;
    }
    if (!ok) return "bad value for " + name + ": " + value;
  }
  if (!s.greyFile.empty() && (s.turnDegrees || s.invert || s.runs))
    return "--grey-out takes no --turn, --invert or --runs";
  return {};
}

PageLayout LayoutOf(const Settings& s) {
  PageLayout l;
  l.dpi = s.dpi;
  l.width = static_cast<int32_t>(std::lround(s.pageWidthIn * s.dpi));
  l.rows = static_cast<int32_t>(std::lround(s.pageHeightIn * s.dpi));
  l.margin = static_cast<int32_t>(std::lround(s.marginIn * s.dpi));
  l.columns = s.columns;
  l.gutter = static_cast<int32_t>(std::lround(s.gutterIn * s.dpi));
  l.points = s.points;
  l.tracking = s.tracking;
  l.fontFile = s.font;
  return l;
}

std::vector<std::string> ReadLines(std::istream& in) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Writes the page as raw PBM to path, or to standard output for an empty
// path; the page's bits go with it.
bool WritePbm(Bitmap& page, const std::string& path) {
  tvk::PbmImage image;
  image.width = page.width;
  image.height = page.rows;
  image.bits = std::move(page.bits);
  const std::vector<uint8_t> bytes = tvk::PbmEncode(image);
  std::FILE* f = path.empty() ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && written;
}

// Writes the coverage as a raw 8-bit PGM, paper white (255) and ink black.
bool WriteGrey(const tvkpagegen::Greymap& cover, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << cover.width << ' ' << cover.rows << "\n255\n";
  std::vector<char> grey(cover.cover.size());
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<char>(255 - cover.cover[i]);
  out.write(grey.data(), static_cast<std::streamsize>(grey.size()));
  out.close();
  return static_cast<bool>(out);
}

// The degraded page in 1 bit, and its grey scan when one is asked for.
bool Degraded(const Settings& s, const tvkpagegen::Greymap& grey, Bitmap& page, std::string& error) {
  page = tvkpagegen::Degrade(grey, s.degradation);
  if (s.greyFile.empty() || WriteGrey(tvkpagegen::DegradeCoverage(grey, s.degradation), s.greyFile))
    return true;
  error = s.greyFile + ": write error";
  return false;
}

bool WriteLines(const std::vector<std::string>& lines, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
  out.close();
  return static_cast<bool>(out);
}

bool WriteZones(const std::vector<tvkpagegen::PartZone>& zones, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& z : zones) out << z.left << ' ' << z.top << ' ' << z.right << ' ' << z.bottom << '\n';
  out.close();
  return static_cast<bool>(out);
}

// A composed page in 1 bit, degraded when asked; lines become its truth.
bool Compose(const Settings& s, const PageLayout& layout, std::vector<std::string>& lines, Bitmap& page,
             std::string& error) {
  tvkpagegen::Greymap grey;
  std::vector<std::string> truth;
  std::vector<tvkpagegen::PartZone> zones;
  if (!tvkpagegen::ComposePage(layout, s.parts, lines, s.degraded, page, grey, truth, zones, error))
    return false;
  if (s.degraded && !Degraded(s, grey, page, error)) return false;
  lines = std::move(truth);
  if (!s.zonesFile.empty() && !WriteZones(zones, s.zonesFile)) {
    error = s.zonesFile + ": write error";
    return false;
  }
  return true;
}

// The page in 1 bit: rendered directly, or anti-aliased and degraded.
bool Render(const Settings& s, const PageLayout& layout, const std::vector<std::string>& lines, Bitmap& page,
            std::string& error) {
  if (!s.degraded) return tvkpagegen::RenderPage(layout, lines, page, error);
  tvkpagegen::Greymap grey;
  return tvkpagegen::RenderPageGrey(layout, lines, grey, error) && Degraded(s, grey, page, error);
}

// Lines of FONT<TAB>POINTS<TAB>TEXT triples as runs; their truth lines.
bool ParseRuns(const std::vector<std::string>& lines, std::vector<std::vector<tvkpagegen::TextRun>>& runs,
               std::vector<std::string>& truth, std::string& error) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
      const size_t tab = lines[i].find('\t', at);
      fields.push_back(lines[i].substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    std::vector<tvkpagegen::TextRun> line;
    std::string text;
    const std::string bad = "line " + std::to_string(i + 1) + ": not FONT<TAB>POINTS<TAB>TEXT runs";
    if (fields.size() % 3 != 0) {
      error = bad;
      return false;
    }
    for (size_t f = 0; f < fields.size(); f += 3) {
      tvkpagegen::TextRun run;
      if (!ParseNumber(fields[f + 1], run.points)) {
        error = bad;
        return false;
      }
      run.fontFile = fields[f];
      run.text = fields[f + 2];
      text += (text.empty() ? "" : " ") + run.text;
      line.push_back(std::move(run));
    }
    runs.push_back(std::move(line));
    truth.push_back(text);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (std::string e = ParseArgs(argc, argv, s); !e.empty()) {
    std::fprintf(
        stderr,
        "tarvisk-pagegen: %s\nusage: tarvisk-pagegen [--dpi N] [--page WxH inches] [--font FILE] "
        "[--points P] [--tracking EMS] [--margin INCHES] [--columns N] [--gutter INCHES] [--wrap] "
        "[--truth FILE] [--text FILE] [--runs] "
        "[-o FILE] [--rotate DEG] [--blur PX] [--noise SIGMA] [--threshold T] [--speckle DENSITY] "
        "[--seed N] [--turn 90|180|270] [--invert] [--header TEXT] [--page-number N] [--footer TEXT] "
        "[--headline TEXT] [--column-shares A,B,...] [--figure INCHES] [--caption TEXT] [--figure-span N] "
        "[--figure-at SHARE] [--boxed TEXT] [--footnote TEXT] [--table ROWSxCOLUMNS] [--table-rules] "
        "[--zones-out FILE] [--grey-out FILE.pgm]\n",
        e.c_str());
    return 2;
  }
  const PageLayout layout = LayoutOf(s);
  if (2 * layout.margin >= layout.width || 2 * layout.margin >= layout.rows ||
      layout.gutter * (layout.columns - 1) >= layout.width - 2 * layout.margin) {
    std::fprintf(stderr, "tarvisk-pagegen: the margins leave no room for text\n");
    return 2;
  }
  std::vector<std::string> lines;
  if (s.textFile.empty()) {
    lines = ReadLines(std::cin);
  } else {
    std::ifstream in(s.textFile);
    if (!in) {
      std::fprintf(stderr, "tarvisk-pagegen: %s: cannot open: %s\n", s.textFile.c_str(),
                   std::strerror(errno));
      return 1;
    }
    lines = ReadLines(in);
  }
  std::string error;
  Bitmap page;
  const bool composed = s.parts.Any();
  if (s.runs) {
    std::vector<std::vector<tvkpagegen::TextRun>> runs;
    std::vector<std::string> truth;
    if (!ParseRuns(lines, runs, truth, error) || !tvkpagegen::RenderRunLines(layout, runs, page, error)) {
      std::fprintf(stderr, "tarvisk-pagegen: %s\n", error.c_str());
      return 1;
    }
    lines = std::move(truth);
  }
  if (composed && !Compose(s, layout, lines, page, error)) {
    std::fprintf(stderr, "tarvisk-pagegen: %s\n", error.c_str());
    return 1;
  }
  if (s.wrap && !composed && !s.runs) {
    const std::vector<std::string> paragraphs = std::move(lines);
    if (!tvkpagegen::WrapParagraphs(layout, s.degraded, paragraphs, lines, error)) {
      std::fprintf(stderr, "tarvisk-pagegen: %s\n", error.c_str());
      return 1;
    }
  }
  if (!composed && !s.runs && !Render(s, layout, lines, page, error)) {
    std::fprintf(stderr, "tarvisk-pagegen: %s\n", error.c_str());
    return 1;
  }
  if (s.turnDegrees) page = tvkpagegen::TurnPage(page, s.turnDegrees / 90);
  if (s.invert) tvkpagegen::InvertPage(page);
  if (!s.truthFile.empty() && !WriteLines(lines, s.truthFile)) {
    std::fprintf(stderr, "tarvisk-pagegen: %s: write error\n", s.truthFile.c_str());
    return 1;
  }
  if (!WritePbm(page, s.outFile)) {
    std::fprintf(stderr, "tarvisk-pagegen: %s: write error\n",
                 s.outFile.empty() ? "stdout" : s.outFile.c_str());
    return 1;
  }
  return 0;
}
