// Word and line classifiers of the paragraph analysis.
#include "doc/para_classifiers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/prop_tables.h"
#include "doc/doc_helpers.h"
#include "doc/unit_scales.h"
#include "lang/lang_services.h"
#include "records/char_classes.h"

namespace tvk {

namespace {

// These codes are Windows-1252 positions, where 149 is the bullet and 151 the em dash.
constexpr int kEmDash = 151;
constexpr int kBullet = 149;
constexpr int kDegree = 176;
constexpr int kUnreadable = 2;

// strchr also finds the terminating zero of the set, so code 0 has to be ruled out first.
bool In(int c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool Digit(int c) { return c >= '0' && c <= '9'; }
// Letters shaped like 1 or 0 pass as digits, so "l2." is still taken for a number by the label
// tests.
bool DigitLike(int c) { return Digit(c) || In(c, "iloO"); }
bool Letter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || CharClassTest(c, kClassLetter);
}
bool Upper(int c) { return (c >= 'A' && c <= 'Z') || CharClassTest(c, kClassUpper); }
bool AllOf(const DocChar* w, int n, int c) {
  for (int i = 0; i < n; ++i)
    if (w[i].code != c) return false;
  return true;
}
bool SingleMark(int c) { return In(c, "oO0.,X-=`x") || c == kDegree || c == kBullet || c == kUnreadable; }
bool Closer(int c) { return In(c, ")}]./\\"); }
bool Opener(int c) { return In(c, "({["); }
bool SectionSeparator(int c) { return In(c, ".>-") || c == kEmDash; }

// Step 2: a short word closed by a bracket, stop or slash.
int ShortClosedLabel(const DocChar* w, int n) {
  // -1 leaves the word to the later steps; any other result, kLabelNone included, ends
  // WordLabelKind. Needs n >= 1.
  if (!Closer(w[n - 1].code)) return -1;
  if (n == 2) return kLabelEnumeration;
  // Takes "a).", "(a" plus a closer, and "12."; a word such as "to." falls through.
  if (n == 3 && (w[1].code == ')' || Opener(w[0].code) || (DigitLike(w[0].code) && DigitLike(w[1].code))))
    return kLabelEnumeration;
  if (n == 4) {
    if (Opener(w[0].code) && DigitLike(w[1].code) && DigitLike(w[2].code)) return kLabelEnumeration;
    // Paired initials such as "J.R." are settled here as no label, before the dotted-section step
    // can see them.
    if (Upper(w[0].code) && In(w[1].code, ".,") && Upper(w[2].code) && In(w[3].code, ".,")) return kLabelNone;
  }
  return -1;
}

// Step 3: dotted sections such as "2.1." or "4-2".
int DottedSections(const DocChar* w, int n) {
  int start = 0, separators = 0;
  for (int i = 0; i < n; ++i) {
    // start is the first character of the current section. "2.1." closes "2" at the first stop and
    // returns at the final one; "4-2" has no final separator and is decided by the tail test
    // below.
    if (!SectionSeparator(w[i].code)) continue;
    const int len = i - start;
    const bool one = len == 1 && (Digit(w[start].code) || Letter(w[start].code));
    const bool two = len == 2 && DigitLike(w[start].code) && DigitLike(w[start + 1].code);
    if (i == n - 1 && (one || two)) return kLabelEnumeration;
    // A section of any other length ends the scan, so "1995-96" is no section label, and neither
    // is a word that begins with a separator.
    if (len != 1 && len != 2) return -1;
    ++separators;
    start = i + 1;
  }
  const int tail = n - start;
  // Without the separator count a plain "12" would pass as a section.
  if (separators > 0 && (tail == 1 || tail == 2) && Digit(w[start].code) && Digit(w[n - 1].code))
    return kLabelEnumeration;
  return -1;
}

void Separators(int* c1, int* c2) {
  const char* s = SettingGetPtr(kSettingLabelSeparator);
  // A configured separator replaces both characters of the language. The cast keeps codes above
  // 127 positive where char is signed.
  if (s && *s) {
    *c1 = *c2 = static_cast<uint8_t>(*s);
    return;
  }
  *c1 = LangSpecialChar(0);
  *c2 = LangSpecialChar(1);
}

bool StartClass(int c) { return CharClassTest(c, kClassNumeric) && CharClassTest(c, kClassStandalone); }

// Step 6: amounts and years are numbers, not labels.
bool LooksLikeAmount(const DocChar* w, int n) {
  int c1 = 0, c2 = 0;
  Separators(&c1, &c2);
  // The loop includes the first character, so a word of this class that opens with neither a digit
  // nor a separator counts as an amount at once.
  if (n >= 4 && StartClass(w[0].code)) {
    for (int i = 0; i < n; ++i)
      if (!Digit(w[i].code) && w[i].code != c1 && w[i].code != c2) return true;
  }
  // Digits and c2 run on until c1 may end them: with c1 '.' and c2 ',' the word "1,234.56" gives a
  // run of 5 that stops at the stop, hence an amount. "123" has a run of 3 and is left alone.
  int run = 0;
  while (run < n && (Digit(w[run].code) || w[run].code == c2)) ++run;
  if (run > 3 && (run == n || w[run].code == c1)) return true;
  // Four digits were caught by the run above; what this adds is a year with one more character,
  // such as "1996)".
  return (n == 4 || n == 5) && w[0].code == '1' && w[1].code == '9' && Digit(w[2].code) && Digit(w[3].code);
}

// Step 7: a number with separators.
int NumberScan(const DocChar* w, int n) {
  bool separator = false;
  for (int i = 0; i < n; ++i) {
    const int c = w[i].code;
    if (c == '.' || c == '-' || c == '>' || c == kEmDash) separator = true;
    // Commas, signs and stars are allowed but do not set separator: "1.234" yields kLabelNumber,
    // "1,2" and "12" yield kLabelNone.
    if (Digit(c) || In(c, ".,+-`*>") || c == kEmDash || (i == 0 && StartClass(c))) continue;
    return kLabelNone;
  }
  return separator ? kLabelNumber : kLabelNone;
}

int ZoneTextWidth(const DocZone* z) { return z->textRight - z->textLeft; }

}  // namespace

int FaIsPlaceholderWord(const DocChar* word, int n) {
  if (n < 1) return 0;
  // "1." stands for an empty entry, while "A." does not, although both are labels.
  if (WordLabelKind(word, n) != kLabelNone)
    return n == 2 && word[1].code == '.' && CharClassTest(word[0].code, kClassLetter) ? 0 : 1;
  static const char* const kEmpty[] = {"-",    "--",  "---", "-0-", "NONE", "None",
                                       "none", "N/A", "n/a", "N/a", "n/A"};
  for (const char* e : kEmpty)
    if (DocCharsMatch(word, n, e)) return 1;
  return 0;
}

// Only the first character is examined, so "-abc" gives 1 just like a lone dash.
int WordBulletKind(const DocChar* word, int n) {
  if (n < 1) return 0;
  const int c = word[0].code;
  if (c == '-' || c == kEmDash) return 1;
  if (c == '*' || c == '>' || c == kBullet || c == kDegree) return 2;
  return 0;
}

// Checks the letters, not their order or the value of the numeral.
int WordIsRoman(const DocChar* word, int n) {
  for (int i = 0; i < n; ++i)
    if (!In(word[i].code, "iIvVxXl")) return 0;
  return 1;
}

// The first matching step wins, so the order matters: a lone "X" is a single mark before the roman
// test could claim it.
int WordLabelKind(const DocChar* w, int n) {
  if (n < 1) return kLabelNone;
  if (AllOf(w, n, '*')) return kLabelStars;
  if (AllOf(w, n, '+')) return kLabelPluses;
  if (n == 1 && SingleMark(w[0].code)) return kLabelSingleMark;
  if (const int k = ShortClosedLabel(w, n); k >= 0) return k;
  if (const int k = DottedSections(w, n); k >= 0) return k;
  // A lone "I" is not read as a numeral and ends up as kLabelNone.
  if (!(n == 1 && w[0].code == 'I')) {
    if (WordIsRoman(w, n)) return kLabelEnumeration;
    if (Closer(w[n - 1].code) && WordIsRoman(w, n - 1)) return kLabelEnumeration;
  }
  // Stands before the length limit, so a long word can still be a heading. "Note:" qualifies; a
  // second colon, as in "A:B:", rules it out.
  if (Upper(w[0].code) && w[n - 1].code == ':') {
    for (int i = 0; i < n - 1; ++i)
      if (w[i].code == ':') return kLabelNone;
    return kLabelHeading;
  }
  if (n > 15) return kLabelNone;
  // Must precede NumberScan, which accepts every character of "1,234.56" and would call it a
  // number label.
  if (LooksLikeAmount(w, n)) return kLabelNone;
  return NumberScan(w, n);
}

const DocChar* LineFirstWord(const DocLine* line, int* n) {
  const DocZone* z = line->zone;
  *n = 0;
  if (!z->chars || line->firstChar < 0 || line->firstChar >= z->charCount) return nullptr;
  // A gap's position is the index of the first character after it, so the word ends one before.
  int32_t end = line->gapHead ? line->gapHead->position - 1 : line->lastChar;
  end = std::min<int32_t>(end, z->charCount - 1);
  *n = std::max(0, end - line->firstChar + 1);
  return &z->chars[line->firstChar];
}

const DocChar* GapWord(const DocLine* line, const WhiteMarkup* gap, int* n) {
  const DocZone* z = line->zone;
  *n = 0;
  if (!z->chars || gap->position < 0 || gap->position >= z->charCount) return nullptr;
  // With this gap at 7 and the next at 12 the word is characters 7 to 11, n = 5.
  int32_t end = gap->next ? gap->next->position - 1 : line->lastChar;
  end = std::min<int32_t>(end, z->charCount - 1);
  *n = std::max(0, end - gap->position + 1);
  return &z->chars[gap->position];
}

int LineStartsWithLabel(const DocLine* line) {
  int n = 0;
  const DocChar* w = LineFirstWord(line, &n);
  return w && (WordLabelKind(w, n) != kLabelNone || WordBulletKind(w, n) != 0) ? 1 : 0;
}

int LineFont(const DocLine* line) {
  return line->dominantFont >= 0 && line->dominantFont <= kMaxFontIndex ? line->dominantFont : 0;
}

int LineHeightOfLargest(const DocLine* line) {
  const int f = line->largestFont;
  // The index is checked before the font table is read.
  const DocFont* font = FontUsable(f) ? &DocFontTable()[f] : nullptr;
  if (font && font->lineHeight > 0) return font->lineHeight;
  // Without a measured size: the body of the point size with its leading,
  // 12 points when that is unknown too.
  const int points = font && font->pointSize > 0 ? font->pointSize : 12;
  // 254 units and 72 points to the inch, times 6/5 for leading, rounded: 12 points give 18468 /
  // 360 = 51.
  return (points * 254 * 6 + 180) / 360;
}

int LineIsShort(const DocLine* line) {
  const DocZone* z = line->zone;
  const DocLine* prev = ZonePrevVisibleLine(line);
  const DocLine* last = ZoneLastVisibleLine(z);
  const int lastOrdinal = last ? last->ordinal : 0;
  // Narrower than two thirds of the text width, without division: 100 in 160 is narrow, as 300 <
  // 320.
  const bool narrow = (line->right - line->left) * 3 < ZoneTextWidth(z) * 2;
  if (prev && !(prev->flags & kLfBlockContinues) && lastOrdinal > 1)
    return LineStartsWithLabel(line) ? 0 : narrow ? 1 : 0;
  // With a last ordinal of 1 the line needs more than its own height down to the next baseline
  // before its width counts.
  if (lastOrdinal == 1) {
    const DocLine* next = ZoneNextVisibleLine(line);
    if (next && next->baseline - line->baseline > LineHeightOfLargest(line) && !LineStartsWithLabel(line))
      return narrow ? 1 : 0;
  }
  return 0;
}

int LineMarginBalance(const DocLine* line, int lo, int hi, int pct) {
  const int l = line->left - lo, r = hi - line->right, w = hi - lo;
  const int font = LineFont(line);
  // w <= 0 is tested before the division. The smaller margin must reach pct percent of the width,
  // so a line that fills the bounds is not centred when pct is positive.
  if (w < StyleScale(80, font) || w <= 0 || std::min(l, r) * 100 / w < pct) return 0;
  const int lo2 = std::min(l, r), hi2 = std::max(l, r);
  // Margins 45 and 50 are centred, since 5000 / 95 = 52. Margins 20 and 80 give 80 and pass only
  // if their difference of 60 is below the scaled 12.
  if ((l + r > 0 && hi2 * 100 / (l + r) < 55) || hi2 - lo2 < StyleScale(12, font)) return 1;
  return l > r ? 3 : 2;
}

int LineCentredInZone(const DocLine* line) {
  const DocZone* z = line->zone;
  if ((z->layoutKind >= 5 && z->layoutKind <= 10) || (z->flags & kZfTableMember)) return 0;
  const int boxWidth = z->boxRight - z->boxLeft;
  // Line edges count from textLeft, so the box is shifted to match: box 100 to 900 with textLeft
  // 150 becomes -50 to 750. The box test asks for margins of 25 percent, the text-edge test below
  // for only 10.
  if (LineMarginBalance(line, -z->textLeft + z->boxLeft, boxWidth - z->textLeft + z->boxLeft, 25) == 1)
    return 1;
  return LineMarginBalance(line, 0, ZoneTextWidth(z), 10) == 1 ? 1 : 0;
}

}  // namespace tvk
