// tarvisk's output formats: files that appear only when written whole,
// the PDF file around the engine's page contents held against poppler,
// and each format of the real module's pages read back by an independent
// tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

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

}  // namespace
}  // namespace tvkclitest
