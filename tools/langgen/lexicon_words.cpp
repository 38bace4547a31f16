// The words of the lexicons: UTF-8 word lists to case-folded code-page
// words with their sub-dictionary classes, their forms with a trailing
// stop, and the Roman numerals of the shape file's lexicon.
#include <algorithm>

#include "tools/langgen/lexicon_compiler.h"

namespace tvk::langgen {

namespace {

constexpr uint32_t kClassUpper = 0x800;
constexpr uint8_t kApostrophe = 39;
constexpr uint8_t kRightQuote = 146;
// The thousands table in RomanNumerals has four entries, 0 to 3, so a limit of 4000 would index
// past its end.
constexpr int kRomanMax = 3999;

enum class Form { kPlain, kCapital, kInner };

// Plain (as folded), capital (first letter only, or every letter that has
// a capital: acronyms), or inner capitals.
Form FormOf(const std::string& word, const std::string& folded, const CaseFold& fold) {
  // An empty word equals its fold and leaves here, so substr(1) below is reached only with at
  // least one character and cannot throw.
  if (word == folded) return Form::kPlain;
  if (word.substr(1) == folded.substr(1)) return Form::kCapital;
  // A non-zero upper entry marks a lower-case letter that has a capital. One such letter left
  // makes the capitals inner ones ("iPhone"); "NATO" has none and counts as capital, as "Paris"
  // already did above.
  for (size_t i = 0; i < word.size(); ++i)
    if (fold.upper[static_cast<uint8_t>(word[i])] != 0) return Form::kInner;
  return Form::kCapital;
}

struct Forms {
  bool plain = false, capital = false, inner = false;
};

// Must be called in list order: a word already in the output keeps the bits of the earlier list,
// whatever its forms here.
void Classify(const std::map<std::string, Forms>& forms, uint32_t base, LexiconWords* out) {
  for (const auto& [folded, f] : forms) {
    if (out->count(folded)) continue;
    uint32_t bits = base;
    // One plain form clears both marks: "Polish" beside "polish" gets the base bits alone. Without
    // it, a word seen both ways gets both bits.
    if (!f.plain) bits |= (f.capital ? kLexCapital : 0) | (f.inner ? kLexExactForm : 0);
    (*out)[folded] = bits;
  }
}

std::string Fold(const std::string& word, const CaseFold& fold) {
  std::string f = word;
  for (char& c : f) c = static_cast<char>(fold.fold[static_cast<uint8_t>(c)]);
  return f;
}

}  // namespace

CaseFold CaseFoldBuild(const AttributeTable& table) {
  CaseFold f{};
  for (int c = 0; c < 256; ++c) f.fold[c] = static_cast<uint8_t>(c);
  for (const auto& [code, r] : table.rows) {
    if (code > 255 || !r.inEnglish) continue;
    f.fromUnicode[r.unicode] = static_cast<uint8_t>(code);
    // Only capitals with a partner fill the two tables, so upper stays 0 for everything else.
    if ((r.classFlags & kClassUpper) && r.partner != 0) {
      f.fold[code] = r.partner;
      f.upper[r.partner] = static_cast<uint8_t>(code);
    }
  }
  // Only the fold changes; fromUnicode still yields the quote's own code, so unfolded words keep
  // it.
  f.fold[kRightQuote] = kApostrophe;
  return f;
}

bool Utf8ToCodePage(const std::string& utf8, const CaseFold& fold, std::string* out) {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    // The count of continuation bytes, -1 when the byte cannot start a character. For 0xC3 0xA9 it
    // is 1, the mask below is 0x1F, and 3 << 6 | 0x29 gives 0xE9.
    const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) return false;
    uint32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) u = u << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    auto it = fold.fromUnicode.find(u);
    if (it == fold.fromUnicode.end() || it->second < 32) return false;
    out->push_back(static_cast<char>(it->second));
  }
  // An empty word is refused too, so callers need not handle one. After a failure the output may
  // hold the part converted so far.
  return !out->empty();
}

EnglishLexicon LexiconBuild(const std::vector<WordList>& lists, const CaseFold& fold) {
  EnglishLexicon lex;
  // Forms are gathered for whole lists before any is classed, since a plain form may come lines
  // after the capital one.
  std::vector<std::map<std::string, Forms>> forms(lists.size());
  std::vector<std::string> exact;
  for (size_t list = 0; list < lists.size(); ++list)
    for (const std::string& line : *lists[list].lines) {
      std::string word;
      if (!Utf8ToCodePage(line, fold, &word)) {
        // Blank lines fail the conversion as well but are not counted.
        lex.dropped += !line.empty();
        continue;
      }
      const std::string folded = Fold(word, fold);
      Forms& f = forms[list][folded];
      switch (FormOf(word, folded, fold)) {
        case Form::kPlain: f.plain = true; break;
        case Form::kCapital: f.capital = true; break;
        case Form::kInner:
          f.inner = true;
          exact.push_back(word);
          break;
      }
    }
  for (size_t list = 0; list < lists.size(); ++list) Classify(forms[list], lists[list].bits, &lex.words);
  // An inner form stays only if the list that classed its word gave the exact-form bit: "iPad"
  // goes when an earlier list has "ipad". Every folded word was classed above, so at() finds it.
  for (const std::string& w : exact)
    if (lex.words.at(Fold(w, fold)) & kLexExactForm) lex.exactForms.push_back(w);
  // Plain char may be signed, which would sort codes from 128 up before ASCII.
  std::sort(lex.exactForms.begin(), lex.exactForms.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    });
  });
  lex.exactForms.erase(std::unique(lex.exactForms.begin(), lex.exactForms.end()), lex.exactForms.end());
  return lex;
}

EnglishLexicon EnglishLexiconBuild(const std::vector<std::string>& american,
                                   const std::vector<std::string>& british, const CaseFold& fold) {
  return LexiconBuild({{&american, kLexCommon}, {&british, kLexVariant}}, fold);
}

void LexiconCap(size_t maxWords, const std::vector<uint8_t>& dropped, const CaseFold& fold,
                EnglishLexicon* lex) {
  // The keys are folded, so a capital's code in the dropped list would match nothing.
  std::erase_if(lex->words, [&](const auto& w) {
    return std::any_of(w.first.begin(), w.first.end(), [&](char c) {
      return std::find(dropped.begin(), dropped.end(), static_cast<uint8_t>(c)) != dropped.end();
    });
  });
  if (maxWords && lex->words.size() > maxWords) {
    // The shortest words, the commonest as a rule; ties in byte order.
    std::vector<std::pair<size_t, std::string>> byLength;
    for (const auto& [w, bits] : lex->words) byLength.emplace_back(w.size(), w);
    // Only the split matters, not the order within each part. With a cap of 2, "a", "be", "cat"
    // and "to" keep "a" and "be".
    std::nth_element(byLength.begin(), byLength.begin() + static_cast<std::ptrdiff_t>(maxWords),
                     byLength.end());
    for (size_t i = maxWords; i < byLength.size(); ++i) lex->words.erase(byLength[i].second);
  }
  // Runs even without a cap, as the dropped codes alone may have removed words; the sorted order
  // survives.
  std::erase_if(lex->exactForms, [&](const std::string& w) { return !lex->words.count(Fold(w, fold)); });
}

LexiconWords WithTrailingStops(const LexiconWords& words) {
  // emplace leaves existing keys alone, so a listed "etc." keeps its own bits rather than those of
  // "etc".
  LexiconWords out = words;
  for (const auto& [word, bits] : words)
    for (const char stop : {'.', ','}) out.emplace(word + stop, bits);
  return out;
}

LexiconWords RomanNumerals() {
  static const char* const kOnes[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  static const char* const kTens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
  static const char* const kHundreds[] = {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
  static const char* const kThousands[] = {"", "m", "mm", "mmm"};
  LexiconWords words;
  // Starts at 1 because 0 would give the empty word. 1994 joins "m", "cm", "xc" and "iv" into
  // "mcmxciv", in lower case like other folded keys.
  for (int n = 1; n <= kRomanMax; ++n)
    words[std::string(kThousands[n / 1000]) + kHundreds[n / 100 % 10] + kTens[n / 10 % 10] + kOnes[n % 10]] =
        kLexCommon;
  return words;
}

}  // namespace tvk::langgen
