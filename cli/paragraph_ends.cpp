// A reader of the records of PLYX text that mark paragraph ends. Records
// open with '[' and a letter ("[[" is a literal '['); the letters without
// arguments end right after the letter, the others at the ']' outside a
// quoted string ('"' doubled inside one). 'Y' gives the box of the
// character that follows, 'N' the break letter of a line end ('H' closes
// a paragraph), 'g' ends the page ('R' last: its last paragraph ends on
// it). Every read stops at the text's end.
#include "cli/paragraph_ends.h"

#include <cstring>
#include <vector>

namespace tvkcli {
namespace {

constexpr char kNoArguments[] = "EUJKLMTABSQH";

struct Cursor {
  const std::string& text;
  size_t pos = 0;
  bool AtEnd() const { return pos >= text.size(); }
};

// Steps past a quoted string whose opening quote is at the cursor.
void SkipString(Cursor& c) {
  for (++c.pos; c.pos < c.text.size(); ++c.pos) {
    if (c.text[c.pos] != '"') continue;
    if (c.pos + 1 < c.text.size() && c.text[c.pos + 1] == '"') {
      ++c.pos;
      continue;
    }
    ++c.pos;
    return;
  }
}

// The arguments of a record (the cursor after its letter) up to its ']',
// which the cursor steps past; empty strings where a string stood.
std::vector<std::string> Arguments(Cursor& c) {
  std::vector<std::string> args;
  std::string current;
  bool any = false;
  while (!c.AtEnd()) {
    const char ch = c.text[c.pos];
    if (ch == ']') {
      ++c.pos;
      break;
    }
    if (ch == '"') {
      SkipString(c);
      continue;
    }
    if (ch == ';') {
      if (any) args.push_back(current);
      current.clear();
      any = true;
    } else {
      current += ch;
    }
    ++c.pos;
  }
  if (any) args.push_back(current);
  return args;
}

// A decimal argument; false when it is not one that fits.
bool Integer(const std::string& s, int32_t& value) {
  if (s.empty() || s.size() > 10) return false;
  int64_t v = 0;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  value = static_cast<int32_t>(s[0] == '-' ? -v : v);
  return true;
}

}  // namespace

ParagraphEnds::ParagraphEnds(const std::string& plyx) {
  Cursor c{plyx};
  Box last{};
  bool haveBox = false;
  while (true) {
    c.pos = plyx.find('[', c.pos);
    if (c.pos == std::string::npos || c.pos + 1 >= plyx.size()) return;
    const char letter = plyx[c.pos + 1];
    c.pos += 2;
    if (letter == '[' || (letter != '\0' && std::strchr(kNoArguments, letter))) continue;
    const std::vector<std::string> args = Arguments(c);
    int32_t v[4];
    if (letter == 'Y') {
      haveBox = args.size() == 4 && Integer(args[0], v[0]) && Integer(args[1], v[1]) &&
                Integer(args[2], v[2]) && Integer(args[3], v[3]);
      if (haveBox) last = Box{v[0], v[1], v[2], v[3]};
    } else if (letter == 'N') {
      if (haveBox && args.size() == 1 && args[0] == "H") boxes_.insert(last);
      haveBox = false;
    } else if (letter == 'g') {
      lastEndsOnPage_ = args.size() == 6 && args[5] == "R";
    }
  }
}

ParagraphEnds::Box ParagraphEnds::BoxOf(const HostCharRecord& r) {
  return Box{r.x, r.y, int32_t{r.x} + r.width - 1, int32_t{r.y} + r.height - 1};
}

bool ParagraphEnds::EndsAfter(const HostCharRecord& record, const HostCharRecord* previous) const {
  if (boxes_.count(BoxOf(record))) return true;
  return previous && record.x == previous->x + previous->width && record.y == previous->y &&
         record.height == previous->height && boxes_.count(BoxOf(*previous));
}

}  // namespace tvkcli
