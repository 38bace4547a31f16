// Host character records to UTF-8 text.
#include "cli/page_text.h"

namespace tvkcli {
namespace {

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character of a host code; U+FFFD for none and for a lone surrogate,
// which one UTF-16 unit cannot complete.
char32_t HostCharacter(uint16_t hostCode) {
  uint16_t unit = 0;
  HostCharToUtf16(hostCode, &unit);
  if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return 0xFFFD;
  return unit;
}

}  // namespace

std::string PageText(const std::vector<HostCharRecord>& records, const ParagraphEnds& paragraphs) {
  std::string text;
  for (size_t i = 0; i < records.size(); ++i) {
    const HostCharRecord& r = records[i];
    text.append(r.spacesBefore, ' ');
    AppendUtf8(HostCharacter(r.hostCode), text);
    if (!(r.flags & kCharLineEnd)) continue;
    text += '\n';
    if (i + 1 < records.size() && paragraphs.EndsAfter(r, i > 0 ? &records[i - 1] : nullptr)) text += '\n';
  }
  if (!records.empty() && !(records.back().flags & kCharLineEnd)) text += '\n';
  return text;
}

}  // namespace tvkcli
