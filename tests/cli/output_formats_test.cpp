// tarvisk's output formats: files that appear only when written whole,
// the PDF file around the engine's page contents held against poppler,
// and each format of the real module's pages read back by an independent
// tool.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>

#include "cli/pdf_file.h"
#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

// A 64 x 40 page with a black box, enough for the fake module.
std::string BoxPbm() {
  std::string bits(8 * 40, '\0');
  for (int y = 6; y < 16; ++y) bits[static_cast<size_t>(y * 8 + 1)] = '\xFF';
  return "P4\n64 40\n" + bits;
}

class OutputFormats : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(Path("box.pbm"), BoxPbm()); }
  std::string Path(const std::string& name) const { return dir.Path(name); }
  ProcessResult Tarvisk(std::vector<std::string> args, bool fake = false) {
    std::vector<std::string> argv = {BuildPath("cli/tarvisk"), "--quiet"};
    if (fake) argv.insert(argv.end(), {"--module", BuildPath("tests/cli/libtvk_fake_module.so")});
    argv.insert(argv.end(), {"--data", BuildPath("data")});
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
  }
  // The names in the scratch folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Path("")).parent_path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A tool the tests need; set-up installs it, so a missing one fails.
  std::string Tool(const std::string& name) {
    const std::string path = FindTool(name);
    EXPECT_FALSE(path.empty()) << name << " is missing: run scripts/setup.sh as root";
    return path;
  }

  TempDir dir;
};

TEST_F(OutputFormats, APageWithoutItsDocumentFailsAndLeavesNoFile) {
  // The fake module hands over character records only.
  for (const char* format : {"pdf", "ps", "html", "plyx"}) {
    ProcessResult r = Tarvisk({"--format", format, "-o", Path("out"), Path("box.pbm")}, true);
    EXPECT_EQ(r.exitCode, 1) << format;
    EXPECT_NE(r.err.find(std::string("writing the page as ") + format + " failed"), std::string::npos)
        << r.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"box.pbm"}) << format;
  }
  ProcessResult text = Tarvisk({"-o", Path("out.txt"), Path("box.pbm"), Path("box.pbm")}, true);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"box.pbm", "out.txt"}));
  EXPECT_EQ(Lines(ReadFile(Path("out.txt"))).size(), 6u);
}

TEST_F(OutputFormats, AnOutputNamingADeviceIsWrittenInPlace) {
  // Through a link, so that a replacing write would break the link, not the device.
  const std::string link = Path("null");
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  for (const char* format : {"text", "pdf"}) {
    ProcessResult r =
        Tarvisk({"--format", format, "-o", link, Path("box.pbm")}, std::string(format) == "text");
    EXPECT_EQ(r.exitCode, 0) << format << ": " << r.err;
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << format;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << format;
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"box.pbm", "null"}));
}

TEST_F(OutputFormats, AnUnknownFormatIsAUsageError) {
  ProcessResult r = Tarvisk({"--format", "docx", Path("box.pbm")}, true);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--format needs one of text, plyx, ps, html, pdf, not 'docx'"), std::string::npos);
}

// Content objects as the engine writes them: numbered on across pages,
// with their length in an object of its own.
std::string Content(int number, const std::string& text) {
  const std::string stream = "BT\n/F9 12 Tf\n1 0 0 1 72 -100 Tm\n(" + text + ") Tj\nET\n";
  return std::to_string(number) + " 0 obj\n<< /Length " + std::to_string(number + 1) + " 0 R>>\nstream\n" +
         stream + "endstream\nendobj\n" + std::to_string(number + 1) + " 0 obj\n" +
         std::to_string(stream.size()) + "\nendobj\n";
}

TEST_F(OutputFormats, ThePdfFileAroundTheContentsOpensInPoppler) {
  std::string error;
  const std::string file = tvkcli::PdfFile(
      {{Content(1, "Hello"), 612, 792}, {"", 300, 400}, {Content(3, "World"), 612, 792}}, error);
  ASSERT_EQ(error, "");
  WriteFile(Path("t.pdf"), file);
  ProcessResult info = RunProgram({Tool("pdfinfo"), Path("t.pdf")});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +3\n"))) << info.out;
  ProcessResult text = RunProgram({Tool("pdftotext"), "-layout", Path("t.pdf"), "-"});
  EXPECT_EQ(text.err, "");
  EXPECT_NE(text.out.find("Hello"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("World"), std::string::npos) << text.out;
  // A baseline 100 points below the top edge lies 100 points down the page.
  ProcessResult box = RunProgram({Tool("pdftotext"), "-f", "1", "-l", "1", "-bbox", Path("t.pdf"), "-"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(box.out, m, std::regex("yMax=\"([0-9.]+)\">Hello"))) << box.out;
  EXPECT_NEAR(std::stod(m[1]), 100, 4);
}

// Text with every run of white space folded to one blank.
std::string Folded(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
    if (!space) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The sample page in each format, read back by an independent tool, gives
// the page's text.
class SampleFormats : public OutputFormats {
 protected:
  void SetUp() override {
    ProcessResult r = Tarvisk({"-o", Path("page.txt"), SourcePath("samples/sample-page.pbm")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    text = Folded(ReadFile(Path("page.txt")));
    ASSERT_GT(text.size(), 1000u);
  }
  std::string Write(const char* format, const std::string& name) {
    ProcessResult r = Tarvisk({"--format", format, "-o", Path(name), SourcePath("samples/sample-page.pbm")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Path(name);
  }
  std::string text;
};

// Python's parser over the page (code page 1252), script and title left out.
constexpr const char* kHtmlText = R"(
import sys, html.parser
class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.skip = [], 0
    def handle_starttag(self, tag, attrs):
        self.skip += tag in ('script', 'title')
    def handle_endtag(self, tag):
        self.skip -= tag in ('script', 'title')
    def handle_data(self, data):
        if not self.skip: self.parts.append(data)
p = Text()
p.feed(open(sys.argv[1], encoding='cp1252').read())
p.close()
sys.stdout.write(''.join(p.parts))
)";

TEST_F(SampleFormats, HtmlParsesToThePagesText) {
  const std::string page = Write("html", "page.html");
  ProcessResult r = RunProgram({Tool("python3"), "-c", kHtmlText, page});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Folded(r.out), text);
}

TEST_F(SampleFormats, PdfOpensCleanlyAndGivesBackThePagesText) {
  const std::string pdf = Write("pdf", "page.pdf");
  ProcessResult info = RunProgram({Tool("pdfinfo"), pdf});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(info.err, "");
  // -raw: the words in the order the content draws them.
  ProcessResult r = RunProgram({Tool("pdftotext"), "-raw", pdf, "-"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Folded(r.out), text);
}

// A two-column page keeps the text's reading order in HTML and PDF.
TEST_F(OutputFormats, TwoColumnPagesReadInTheTextsOrder) {
  WriteFile(Path("prose.txt"), ReadFile(SourcePath("tools/eval/prose.txt")).substr(0, 2500));
  ProcessResult page =
      RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font",
                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "--points", "11", "--columns", "2",
                  "--wrap", "--text", Path("prose.txt"), "-o", Path("two.pbm")});
  ASSERT_EQ(page.exitCode, 0) << page.err;
  ProcessResult r = Tarvisk({"-o", Path("two.txt"), Path("two.pbm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string text = Folded(ReadFile(Path("two.txt")));
  for (const char* format : {"html", "pdf"}) {
    r = Tarvisk({"--format", format, "-o", Path(std::string("two.") + format), Path("two.pbm")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  ProcessResult html = RunProgram({Tool("python3"), "-c", kHtmlText, Path("two.html")});
  EXPECT_EQ(Folded(html.out), text);
  ProcessResult pdf = RunProgram({Tool("pdftotext"), "-raw", Path("two.pdf"), "-"});
  EXPECT_EQ(Folded(pdf.out), text);
}

// Short words such as "of" keep their word spaces in the PDF: each word is
// scaled to its width on the page from its natural width rounded to the
// point, so a word whose natural width falls just short of a whole point
// is not stretched over the space after it.
TEST_F(OutputFormats, ShortWordsKeepTheirSpacesInThePdf) {
  WriteFile(Path("short.txt"),
            "hammers of every size, a set of chisels, a bar of iron to the finished shoe\n"
            "the coins of the jar of a kitchen of the town, of July of a year\n");
  ProcessResult page = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font",
                                   "/usr/share/fonts/truetype/gentium/Gentium-R.ttf", "--points", "12",
                                   "--text", Path("short.txt"), "-o", Path("short.pbm")});
  ASSERT_EQ(page.exitCode, 0) << page.err;
  ProcessResult r = Tarvisk({"-o", Path("short.out"), Path("short.pbm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Tarvisk({"--format", "pdf", "-o", Path("short.pdf"), Path("short.pbm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ProcessResult pdf = RunProgram({Tool("pdftotext"), "-raw", Path("short.pdf"), "-"});
  EXPECT_EQ(Folded(pdf.out), Folded(ReadFile(Path("short.out"))));
}

// A page read sideways and turned by the set-up describes itself as the
// upright page does: the PLYX page record's orientation, resolution and
// size follow the turned page (whose sides the turn rounds up to whole
// words, 32 pixels).
TEST_F(OutputFormats, ATurnedPagesRecordDescribesTheUprightPage) {
  WriteFile(Path("prose.txt"), ReadFile(SourcePath("tools/eval/prose.txt")).substr(0, 600));
  // The fields of the page record, "[p;1;L;0;S;..." split at ';'.
  auto pageRecord = [this](const std::string& name) {
    ProcessResult r = Tarvisk({"--format", "plyx", "-o", Path(name + ".plyx"), Path(name + ".pbm")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string plyx = ReadFile(Path(name + ".plyx"));
    const size_t at = plyx.find("[p;");
    std::vector<std::string> fields;
    std::stringstream record(at == std::string::npos ? "" : plyx.substr(at, plyx.find(']', at) - at));
    for (std::string f; std::getline(record, f, ';');) fields.push_back(f);
    return fields;
  };
  // The PDF page's width and height in points, from pdfinfo.
  auto pdfSize = [this](const std::string& name) {
    ProcessResult r = Tarvisk({"--format", "pdf", "-o", Path(name + ".pdf"), Path(name + ".pbm")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ProcessResult info = RunProgram({Tool("pdfinfo"), Path(name + ".pdf")});
    std::smatch m;
    if (!std::regex_search(info.out, m, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")))
      return std::pair<double, double>{0, 0};
    return std::pair<double, double>{std::stod(m[1]), std::stod(m[2])};
  };
  for (const char* turn : {"", "90", "270"}) {
    std::vector<std::string> args = {BuildPath("tools/pagegen/tarvisk-pagegen"),
                                     "--font",
                                     "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                     "--page",
                                     "6x4",
                                     "--margin",
                                     "0.5",
                                     "--wrap",
                                     "--text",
                                     Path("prose.txt"),
                                     "-o",
                                     Path(std::string("page") + turn + ".pbm")};
    if (*turn) args.insert(args.end(), {"--turn", turn});
    ProcessResult page = RunProgram(args);
    ASSERT_EQ(page.exitCode, 0) << page.err;
  }
  const std::vector<std::string> upright = pageRecord("page");
  const std::pair<double, double> uprightPdf = pdfSize("page");
  ASSERT_GE(upright.size(), 13u);
  EXPECT_EQ(upright[2], "L");
  for (const char* name : {"page90", "page270"}) {
    const std::vector<std::string> turned = pageRecord(name);
    ASSERT_EQ(turned.size(), upright.size()) << name;
    EXPECT_EQ(turned[2], upright[2]) << name << ": orientation";
    EXPECT_EQ(turned[7] + " " + turned[8], upright[7] + " " + upright[8]) << name << ": resolution";
    for (int side : {11, 12}) {
      const int by = std::stoi(turned[side]) - std::stoi(upright[side]);
      EXPECT_TRUE(by >= 0 && by <= 32 * 254 / 300) << name << ": side " << side << " " << turned[side];
    }
    // The PDF page is the upright page too, or the text falls off its side.
    const std::pair<double, double> pdf = pdfSize(name);
    EXPECT_NEAR(pdf.first, uprightPdf.first, 8) << name << ": PDF width";
    EXPECT_NEAR(pdf.second, uprightPdf.second, 8) << name << ": PDF height";
  }
}

// Text without any white space.
std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

TEST_F(SampleFormats, PostScriptRendersWithoutErrorAndHoldsThePagesText) {
  // Two pages: the second page of a document carries no prolog.
  ProcessResult r = Tarvisk({"--format", "ps", "-o", Path("page.ps"), SourcePath("samples/sample-page.pbm"),
                             SourcePath("samples/sample-page.pbm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string ps = ReadFile(Path("page.ps"));
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_NE(ps.find("%%Page: 2 2\n"), std::string::npos);
  ProcessResult gs =
      RunProgram({Tool("gs"), "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", Path("page.ps")});
  EXPECT_EQ(gs.exitCode, 0) << gs.err;
  EXPECT_EQ(gs.err + gs.out, "");
  ProcessResult ascii = RunProgram({Tool("ps2ascii"), Path("page.ps")});
  ASSERT_EQ(ascii.exitCode, 0) << ascii.err;
  // The words stand where the page had them; the overlay adds its zone
  // label and a mark with a number after each paragraph.
  const std::string got = Squeezed(ascii.out), want = Squeezed(text + text);
  std::string extra;
  size_t k = 0;
  for (char c : got) {
    if (k < want.size() && c == want[k]) ++k;
    else extra += c;
  }
  EXPECT_EQ(k, want.size()) << "missing from " << want.substr(k, 40);
  EXPECT_EQ(extra.find_first_not_of("0123456789-#()cTVLEHSFRCr"), std::string::npos) << extra;
}

TEST_F(SampleFormats, ChromiumRendersTheHtmlPage) {
  const std::string page = Write("html", "page.html");
  std::vector<std::string> argv = {Tool("chromium"),
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + Path("profile"),
                                   "--screenshot=" + Path("page.png"),
                                   "--window-size=800,1000"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("file://" + page);
  ProcessResult r = RunProgram(argv, {}, "/dev/null", 60);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string png = ReadFile(Path("page.png"));
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace tvkclitest
