// Word-check file parser: the file is read whole (a regular file of at most
// kMaxFile bytes), split into lines and each line into one or two words of
// valid UTF-8 characters of the Basic Multilingual Plane.
#include "cli/word_checks_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "cli/page_readers.h"

namespace tvkcli {
namespace {

constexpr uint64_t kMaxFile = 16u << 20;

// The UTF-16 of a UTF-8 word; false for a malformed sequence or a
// character beyond U+FFFF.
bool DecodeWord(const std::string& in, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    const auto b = static_cast<uint8_t>(in[i]);
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : -1;
    if (extra < 0 || in.size() - i <= static_cast<size_t>(extra)) return false;
    uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1Fu : b & 0x0Fu;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(in[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    const uint32_t least = extra == 0 ? 0 : extra == 1 ? 0x80 : 0x800;
    if (c < least || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(static_cast<char16_t>(c));
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// The reason a line is no check, empty when it is one.
std::string ParseCheck(const std::string& line, tvkhost::WordCheck& check) {
  std::istringstream fields(line);
  std::string read, correct, more;
  fields >> read >> correct >> more;
  if (!more.empty()) return "expected READ [CORRECTION]";
  if (!DecodeWord(read, check.read) || !DecodeWord(correct.empty() ? read : correct, check.correct))
    return "not UTF-8 (or a character beyond U+FFFF)";
  return {};
}

}  // namespace

bool ReadWordChecks(const std::string& path, std::vector<tvkhost::WordCheck>& checks, std::string& error) {
  uint64_t size = 0;
  const int fd = OpenRegularInput(path, size, error);
  if (fd < 0) {
    error = path + ": " + error;
    return false;
  }
  if (size > kMaxFile) {
    close(fd);
    error = path + ": larger than " + std::to_string(kMaxFile) + " bytes";
    return false;
  }
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(got);
  checks.clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    tvkhost::WordCheck check;
    if (std::string reason = ParseCheck(line, check); !reason.empty()) {
      error = path + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
    checks.push_back(std::move(check));
  }
  return true;
}

}  // namespace tvkcli
