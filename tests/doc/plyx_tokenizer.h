// A reference tokenizer of PLYX text, written from the format's rules and
// independent of the engine's writer and reader: records with their typed
// arguments (strings quoted with doubled quotes, integers, raw character
// bytes), argument-less records, the inline text record, '[[' as a literal
// '[', text bytes between records and line ends outside records. Every
// record is checked against the argument list of its letter (format 1).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace doctest {

struct PlyxToken {
  enum Kind { kRecord, kText, kLineEnd } kind;
  char letter = 0;                // records
  std::vector<std::string> args;  // records: strings unquoted, numbers as written
  uint8_t byte = 0;               // text
};

// Argument types of a letter: 's' string, 'i' or 'I' integer, 'c' character,
// 'd' a run of digits (the border flags of 'D' written together), 'f' the
// four border flags of a table place run together,
// '*' any number of further arguments of the type before it; `optional`
// trailing integers may be
// left out.
struct LetterSchema {
  std::string types;
  int optional = 0;
};

inline const std::map<char, LetterSchema>& PlyxSchema() {
  static const std::map<char, LetterSchema> schema = {
      {'a', {"scs"}},
      {'d', {"s"}},
      {'p', {"icicIIIIIIIIIII"}},
      {'t', {"iiiicsssiiiiiiiii"}},
      {'x', {"iiiiiiisiiii"}},
      {'r', {"iicicIIIci"}},
      {'f', {"isccicIIIII"}},
      {'g', {"iiiiic"}},
      {'e', {"i"}},
      {'O', {"i*"}},
      {'X', {"i"}},
      {'R', {"i"}},
      {'V', {"ii"}},
      {'s', {"iiiiiciII", 2}},
      {'u', {"iiiiii"}},
      {'v', {"i"}},
      {'c', {"i"}},
      {'w', {"i"}},
      {'q', {"i"}},
      {'b', {"iiiiii"}},
      {'h', {"iiiII", 2}},
      {'l', {"siiII", 2}},
      {'j', {"iiiiiiii*"}},
      {'o', {"if*"}},
      {'n', {"iiiiiiii"}},
      {'Y', {"iiii"}},
      {'y', {"iiiic"}},
      {'n', {"iiiiiiii"}},
      {'j', {"i*"}},
      // Format 4.
      {'m', {"iiiiiiiiii"}},
      {'N', {"c"}},
      {'P', {"i"}},
      {'C', {"ii"}},
      {'F', {"i"}},
      {'D', {"iiiiiiiiid"}},
  };
  return schema;
}

inline bool NoArguments(char letter) { return std::string("EUJKLMTABSQH").find(letter) != std::string::npos; }

inline bool IsInteger(const std::string& s) {
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  if (i >= s.size()) return false;
  if (s[i] == '0' && s.size() > i + 1) return false;  // no leading zeros
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Tokenizes text; false with a reason in error when it breaks a rule.
inline bool PlyxTokenize(const std::string& text, std::vector<PlyxToken>& out, std::string& error) {
  size_t pos = 0;
  const size_t n = text.size();
  auto fail = [&](const std::string& why) {
    error = why + " at byte " + std::to_string(pos);
    return false;
  };
  // A quoted string starting at pos; pos ends after the closing quote.
  auto quoted = [&](std::string& value) {
    if (pos >= n || text[pos] != '"') return false;
    ++pos;
    while (pos < n) {
      if (text[pos] == '"') {
        if (pos + 1 < n && text[pos + 1] == '"') {
          value += '"';
          pos += 2;
          continue;
        }
        ++pos;
        return true;
      }
      value += text[pos++];
    }
    return false;
  };
  while (pos < n) {
    const char b = text[pos];
    if (b == '\r' || b == '\n') {
      out.push_back({PlyxToken::kLineEnd, 0, {}, 0});
      ++pos;
      continue;
    }
    if (b != '[') {
      out.push_back({PlyxToken::kText, 0, {}, static_cast<uint8_t>(b)});
      ++pos;
      continue;
    }
    if (pos + 1 >= n) return fail("text ends after '['");
    const char letter = text[pos + 1];
    pos += 2;
    if (letter == '[') {
      out.push_back({PlyxToken::kText, 0, {}, '['});
      continue;
    }
    PlyxToken rec{PlyxToken::kRecord, letter, {}, 0};
    if (NoArguments(letter)) {
      out.push_back(rec);
      continue;
    }
    if (letter == 'i') {
      std::string s;
      if (!quoted(s) || pos >= n || text[pos] != ']') return fail("bad inline text record");
      ++pos;
      rec.args.push_back(s);
      out.push_back(rec);
      continue;
    }
    const auto it = PlyxSchema().find(letter);
    if (it == PlyxSchema().end()) return fail(std::string("unknown record letter ") + letter);
    const std::string& types = it->second.types;
    while (true) {
      if (pos >= n || text[pos] != ';') return fail(std::string("missing ';' in ") + letter);
      ++pos;
      const size_t index = rec.args.size();
      const char type = index < types.size() ? types[index] : (types.back() == '*' ? '*' : '?');
      const char repeated = types.size() > 1 && types.back() == '*' ? types[types.size() - 2] : 'i';
      const char want = type == 'I' ? 'i' : type == '*' ? repeated : type;
      std::string value;
      if (want == 'd') {
        while (pos < n && text[pos] >= '0' && text[pos] <= '9') value += text[pos++];
        if (value.empty()) return fail("bad flag run in D");
        rec.args.push_back(value);
        if (pos >= n || text[pos] != ']') return fail("D does not end after its flags");
        ++pos;
        break;
      }
      if (want == 's') {
        if (!quoted(value)) return fail(std::string("bad string in ") + letter);
      } else if (want == 'c') {
        if (pos >= n) return fail("text ends in a character argument");
        value = text[pos++];
      } else if (want == 'i') {
        while (pos < n && text[pos] != ';' && text[pos] != ']') value += text[pos++];
        if (!IsInteger(value)) return fail(std::string("bad integer '") + value + "' in " + letter);
      } else if (want == 'f') {
        while (pos < n && (text[pos] == '0' || text[pos] == '1')) value += text[pos++];
        if (value.size() != 4) return fail(std::string("bad border flags in ") + letter);
      } else {
        return fail(std::string("too many arguments in ") + letter);
      }
      rec.args.push_back(value);
      if (pos < n && text[pos] == ']') {
        ++pos;
        break;
      }
    }
    const size_t fixed = types.back() == '*' ? types.size() - 1 : types.size();
    const size_t least = fixed - static_cast<size_t>(it->second.optional);
    if (rec.args.size() < least || (types.back() != '*' && rec.args.size() > fixed))
      return fail(std::string("wrong argument count ") + std::to_string(rec.args.size()) + " in " + letter);
    out.push_back(rec);
  }
  return true;
}

}  // namespace doctest
