// The host's verification of doubtful words through the command line: a
// rendered page read with --check-words, whose words the module doubts are
// asked about and corrected from the list, and the list file's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

// The page is rendered once for the suite and each test reads that same image. The tests also
// write their word lists into this one directory, so each writes the list it names before reading
// with it, and none relies on a file left by another.
class WordChecks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteFile(dir_->Path("text.txt"),
              "The harbour office opens at seven in the morning, but the ferry to the island leaves at half "
              "past six, so most travellers buy their tickets from the machine beside the gate.\n");
    const ProcessResult g = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "--points", "12",
                                        "--dpi", "300", "--page", "8.5x4", "--margin", "1", "--wrap",
                                        "--text", dir_->Path("text.txt"), "-o", dir_->Path("page.pbm")});
    ASSERT_EQ(g.exitCode, 0) << g.err;
  }
  static void TearDownTestSuite() { delete dir_; }

  // Runs the reader on the shared page with the extra options placed before the page path. The
  // exit code is left to the caller, because some tests expect a failure.
  static ProcessResult Read(const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {BuildPath("cli/tarvisk"), "--quiet", "--stats", "--data",
                                     BuildPath("data")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(dir_->Path("page.pbm"));
    return RunProgram(argv);
  }
  // Takes the count from the statistics on standard error: "words_exchanged 12" gives 12. A
  // missing entry gives -1, which keeps "not reported" apart from a reported 0.
  static int Exchanged(const std::string& err) {
    std::smatch m;
    return std::regex_search(err, m, std::regex("words_exchanged (\\d+)")) ? std::stoi(m[1]) : -1;
  }
  // Static because the suite set-up has no fixture object, and gtest builds a new one for each
  // test.
  static TempDir* dir_;
};
TempDir* WordChecks::dir_ = nullptr;

TEST_F(WordChecks, OnlyAHostThatVerifiesIsAskedAndEachDoubtfulWordOnce) {
  const ProcessResult plain = Read({});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(Exchanged(plain.err), -1) << "no count without a host that verifies";
  // A list holding only a comment turns the verification on without correcting anything.
  WriteFile(dir_->Path("none.txt"), "# no corrections\n");
  const ProcessResult checked = Read({"--check-words", dir_->Path("none.txt")});
  ASSERT_EQ(checked.exitCode, 0) << checked.err;
  const int n = Exchanged(checked.err);
  EXPECT_GT(n, 0);
  // More exchanges than words in the output would mean that some word was asked about twice.
  EXPECT_LE(static_cast<size_t>(n), Words(checked.out).size());
  EXPECT_EQ(Words(checked.out).size(), Words(plain.out).size()) << checked.out;
}

// Corrections of the same length, longer and shorter than the word read
// take the place of every word read so; the other words stay as read.
TEST_F(WordChecks, ListedWordsAreCorrectedWhereverTheyAreRead) {
  // The reading with an empty list is the baseline for the words and for the count.
  WriteFile(dir_->Path("none.txt"), "");
  const ProcessResult asRead = Read({"--check-words", dir_->Path("none.txt")});
  ASSERT_EQ(asRead.exitCode, 0) << asRead.err;
  const std::vector<std::string> read = Words(asRead.out);
  // The full stop belongs to the key "gate." because the keys are compared with whole entries of
  // Words().
  const std::vector<std::pair<std::string, std::string>> corrections = {
      {"ferry", "berry"}, {"harbour", "harbor"}, {"gate.", "gateway."}, {"tickets", "tokens"}};
  std::string list;
  for (const auto& [from, to] : corrections) {
    // Without this check a word that was never read would match nothing in the loop below, and its
    // correction would pass untested.
    ASSERT_NE(std::find(read.begin(), read.end(), from), read.end()) << from << " not read in " << asRead.out;
    list += from + " " + to + "\n";
  }
  WriteFile(dir_->Path("list.txt"), list);
  const ProcessResult corrected = Read({"--check-words", dir_->Path("list.txt")});
  ASSERT_EQ(corrected.exitCode, 0) << corrected.err;
  const std::vector<std::string> out = Words(corrected.out);
  // Equal counts let the two readings be compared by index.
  ASSERT_EQ(out.size(), read.size()) << corrected.out;
  for (size_t i = 0; i < read.size(); ++i) {
    const auto c = std::find_if(corrections.begin(), corrections.end(),
                                [&](const auto& p) { return p.first == read[i]; });
    if (c != corrections.end()) {
      EXPECT_EQ(out[i], c->second) << "word " << i;
    }
  }
  // Corrected answers must not change how many words are exchanged.
  EXPECT_EQ(Exchanged(corrected.err), Exchanged(asRead.err));
}

TEST_F(WordChecks, AMalformedListIsAUsageErrorNamingItsLine) {
  // Lines count from 1. In the first case "good word" is a valid pair and the three words after it
  // fail, hence ":2". In the second, 0xC3 needs a continuation byte and "(" is none.
  const struct {
    const char* bytes;
    const char* reason;
  } cases[] = {
      {"good word\none two three\n", ":2: expected READ [CORRECTION]"},
      {"\xC3(\n", ":1: not UTF-8"},
      {"ok\n\xF0\x9F\x98\x80 x\n", ":2: not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    WriteFile(dir_->Path("bad.txt"), c.bytes);
    const ProcessResult r = Read({"--check-words", dir_->Path("bad.txt")});
    EXPECT_EQ(r.exitCode, 2);
    // Each reason starts with its colon, so it joins directly onto the path.
    EXPECT_NE(r.err.find(dir_->Path("bad.txt") + c.reason), std::string::npos) << r.err;
  }
  // No test writes this file; a list that cannot be opened ends with the same exit code as a
  // malformed one.
  const ProcessResult missing = Read({"--check-words", dir_->Path("absent.txt")});
  EXPECT_EQ(missing.exitCode, 2) << missing.err;
}

}  // namespace
}  // namespace tvkclitest
