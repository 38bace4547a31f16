// The host stand-in's verification of doubtful words, from a list of
// checks: a word read as listed is corrected as listed, any other word is
// confirmed as read. A correction the host gives is taken as the truth of
// the word's image, so the engine learns its glyphs from it. The host walks the engine's ranges towards the
// characters that differ. With a correction of the same length each range
// asked about gets its own corrected characters, and the host moves left
// or right while characters outside the range still differ; otherwise it
// moves the range to the part that differs (the characters between the
// common start and end of the two words), widens it until it covers that
// part and answers it at once.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/host_control.h"
#include "tvk/word_exchange.h"

namespace {

struct CheckState {
  bool on = false;
  std::map<std::u16string, std::u16string> corrections;
  int32_t lastWord = -1;
  int exchanged = 0;
  // The correction of the word asked about, kept while the host walks it:
  // its text changes with every range the host answers.
  bool correcting = false;
  std::u16string correction;
};

CheckState& Checks() {
  static CheckState s;
  return s;
}

char16_t ToUtf16(uint8_t engineChar) {
  uint16_t u = 0;
  HostCharToUtf16(static_cast<uint16_t>(0x2000 | engineChar), &u);
  return static_cast<char16_t>(u);
}

// The engine byte of a character; false when the code page has none.
bool ToEngine(char16_t c, uint8_t* out) {
  for (int b = 0x20; b < 0x100; ++b)
    if (ToUtf16(static_cast<uint8_t>(b)) == c) {
      *out = static_cast<uint8_t>(b);
      return true;
    }
  return false;
}

bool Differs(const std::u16string& a, const std::u16string& b, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (a[i] != b[i]) return true;
  return false;
}

// The answer for the range [p, q] of the word read, and the result code.
int Answer(const std::u16string& read, const std::u16string& correct, size_t p, size_t q,
           std::u16string& answer) {
  if (read.size() == correct.size()) {
    answer = correct.substr(p, q - p + 1);
    if (Differs(read, correct, 0, p)) return tvk::kExchangeMoveLeft;
    if (Differs(read, correct, q + 1, read.size())) return tvk::kExchangeMoveRight;
    return tvk::kExchangeEnd;
  }
  const size_t shorter = std::min(read.size(), correct.size());
  size_t pre = 0, suf = 0;
  while (pre < shorter && read[pre] == correct[pre]) ++pre;
  while (suf < shorter - pre && read[read.size() - 1 - suf] == correct[correct.size() - 1 - suf]) ++suf;
  // The characters of the word read that differ; an insertion takes the
  // characters on either side of it.
  size_t a = pre, b = read.size() - suf;
  if (a == b) {
    a = a > 0 ? a - 1 : 0;
    b = std::min(read.size(), b + 1);
  }
  // A range wholly before or after the part moves towards it, one that
  // holds some of it widens over the rest.
  if (q < a) return tvk::kExchangeMoveRight;
  if (p >= b) return tvk::kExchangeMoveLeft;
  if (a < p) return tvk::kExchangeWidenLeft;
  if (b > q + 1) return tvk::kExchangeWidenRight;
  const size_t end = q + 1 + correct.size() - read.size();
  // An empty answer would confirm the range: a range that loses all its
  // characters takes a neighbour first.
  if (end == p && q + 1 < read.size()) return tvk::kExchangeWidenRight;
  if (end == p && p > 0) return tvk::kExchangeWidenLeft;
  answer = correct.substr(p, end - p);
  return tvk::kExchangeEnd;
}

}  // namespace

extern "C" {

int HostWordVerifies() { return Checks().on ? 1 : 0; }

int HostWordVerify(int32_t word, const uint32_t* codes, int32_t count, uint32_t* answer, int32_t capacity,
                   int32_t* second) {
  CheckState& s = Checks();
  if (second) *second = 0;
  if (!answer || capacity < 1) return tvk::kExchangeAborted;
  answer[0] = 0;
  if (word != s.lastWord) {
    s.lastWord = word;
    s.correcting = false;
    ++s.exchanged;
  }
  std::u16string read;
  size_t p = 0, q = 0;
  bool ranged = false;
  for (int32_t i = 0; codes && i < count; ++i) {
    if (!(codes[i] & tvk::kRequestAsked)) continue;
    if (codes[i] & tvk::kRequestInRange) {
      if (!ranged) p = read.size();
      q = read.size();
      ranged = true;
    }
    read.push_back(ToUtf16(static_cast<uint8_t>(codes[i] & tvk::kRequestCharMask)));
  }
  if (!s.correcting) {
    const auto it = s.corrections.find(read);
    s.correcting = it != s.corrections.end();
    if (s.correcting) s.correction = it->second;
  }
  if (!ranged || !s.correcting || s.correction == read) return tvk::kExchangeEnd;
  std::u16string text;
  const int result = Answer(read, s.correction, p, q, text);
  std::vector<uint32_t> bytes;
  for (char16_t c : text) {
    uint8_t b = 0;
    if (!ToEngine(c, &b)) return tvk::kExchangeEnd;  // the engine cannot hold the correction
    bytes.push_back(b);
  }
  if (bytes.size() + 1 > static_cast<size_t>(capacity)) return tvk::kExchangeEnd;
  std::copy(bytes.begin(), bytes.end(), answer);
  answer[bytes.size()] = 0;
  return result;
}

}  // extern "C"

namespace tvkhost {

void SetWordVerification(bool on, const std::vector<WordCheck>& checks) {
  CheckState& s = Checks();
  s.on = on;
  s.corrections.clear();
  for (const WordCheck& c : checks) s.corrections[c.read] = c.correct;
}

int TakeWordsExchanged() {
  CheckState& s = Checks();
  s.lastWord = -1;
  return std::exchange(s.exchanged, 0);
}

}  // namespace tvkhost
