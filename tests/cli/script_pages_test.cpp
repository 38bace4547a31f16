// Cyrillic, Greek, Central European and Turkish pages through the command
// line:
// with the language selected the module loads that script's shape set and the language's
// lexicon and the text comes out in that script as UTF-8, scored against
// the page's own truth by a plain edit distance; a data folder without the
// script's shape file is an error that names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace tvkclitest {
namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
struct ScriptPage {
  const char *language, *shape, *text;
  char32_t first, last;  // the script's block
  // The selection with English beside it, where the script's shape set
  // still wins (Russian and English are mixed: "asciieng.lng"; Greek and
  // English tie, and the Latin group wins).
  const char* withEnglish;
};

const ScriptPage kPages[] = {
    {"russian", "cyrillic.shp",
     "Вечером в библиотеке читали стихи. Пожилая женщина рассказала,\n"
     "как в юности собирала грибы и ягоды в лесу за рекой, а её внуки\n"
     "слушали молча и задавали вопросы о том времени. Щедрый хозяин\n"
     "принёс чай, мёд и тёплый хлеб; дети съели всё до крошки.\n",
     0x400, 0x45F, "russian,english"},
    {"greek", "greek.shp",
     "Το βράδυ στη βιβλιοθήκη διάβασαν ποιήματα. Μια ηλικιωμένη γυναίκα\n"
     "διηγήθηκε πώς μάζευε μανιτάρια στο δάσος όταν ήταν νέα, και τα\n"
     "εγγόνια της άκουγαν σιωπηλά και ρωτούσαν για εκείνη την εποχή.\n",
     0x384, 0x3CE, nullptr},
};

// Code points of UTF-8 text without its white space.
std::u32string Letters(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    if (c != ' ' && c != '\n' && c != '\t') out.push_back(c);
  }
  return out;
}

size_t EditDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

TEST(ScriptPages, ReadInTheirScriptWithTheirLanguageSelected) {
  for (const ScriptPage& p : kPages) {
    SCOPED_TRACE(p.language);
    TempDir dir;
    WriteFile(dir.Path("text.txt"), p.text);
    const ProcessResult page = RunProgram({BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", kFont,
                                           "--text", dir.Path("text.txt"), "--dpi", "300", "--page", "8.5x3",
                                           "--margin", "0.5", "--points", "11", "-o", dir.Path("page.pbm")});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    for (const char* selection : {p.language, p.withEnglish}) {
      if (!selection) continue;
      SCOPED_TRACE(selection);
      const ProcessResult read = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data"),
                                             "--lang", selection, "--dpi", "300", dir.Path("page.pbm")});
      ASSERT_EQ(read.exitCode, 0) << read.err;
      const std::u32string truth = Letters(p.text), got = Letters(read.out);
      // At least 90 % of the characters (a page read through the Latin shape
      // set or as code page 1252 text keeps under a fifth).
      EXPECT_LE(EditDistance(got, truth) * 10, truth.size()) << read.out;
      const auto inScript = [&](char32_t c) { return c >= p.first && c <= p.last; };
      EXPECT_GT(static_cast<size_t>(std::count_if(got.begin(), got.end(), inScript)) * 10, got.size() * 8)
          << read.out;
    }
  }
}

// The text of the page (size and margin in inches) that the text renders
// to at 11 pt and 300 dpi, read with the language selected; empty, with a
// failure, when a run fails.
std::string ReadRendered(const std::string& text, const char* language, const char* page, const char* margin,
                         const char* font = kFont) {
  TempDir dir;
  WriteFile(dir.Path("text.txt"), text);
  const ProcessResult rendered = RunProgram(
      {BuildPath("tools/pagegen/tarvisk-pagegen"), "--font", font, "--text", dir.Path("text.txt"), "--dpi",
       "300", "--page", page, "--margin", margin, "--points", "11", "-o", dir.Path("page.pbm")});
  if (rendered.exitCode != 0) {
    ADD_FAILURE() << rendered.err;
    return {};
  }
  const ProcessResult read = RunProgram({BuildPath("cli/tarvisk"), "--quiet", "--data", BuildPath("data"),
                                         "--lang", language, "--dpi", "300", dir.Path("page.pbm")});
  if (read.exitCode != 0) ADD_FAILURE() << read.err;
  return read.out;
}

// The yery is drawn as a soft sign and a stroke standing apart: read as
// one letter, never as the soft sign and a stroke letter.
TEST(ScriptPages, TheYeryIsReadAsOneLetter) {
  const std::string text =
      "Мы были дома, вы были в саду, а новые рыбы плыли в пруду.\nСыр и дым, выход и вызов.\n";
  const std::string out = ReadRendered(text, "russian", "8.5x2", "0.5");
  const std::u32string truth = Letters(text), got = Letters(out);
  const auto yery = [](const std::u32string& s) { return std::count(s.begin(), s.end(), U'ы'); };
  EXPECT_EQ(yery(got), yery(truth)) << out;
  EXPECT_EQ(got.find(U"ь"), std::u32string::npos) << out;
}

// Letters whose small form is a small capital (в, и, к, м, о, ы ...) take
// their case from where their tops sit on the line: a word made of them
// alone reads in small letters, a capital at the cap line stays one.
TEST(ScriptPages, TwinLetterWordsTakeTheirCaseFromTheLine) {
  const struct {
    const char* text;
    std::vector<std::u32string> parts;  // in the reading, white space left out
  } kCases[] = {
      {"Рано утром пекарь выложил в окно свежий хлеб, и мы видим окно.\n",
       {U"Рано", U"мывидимокно.", U"вокно"}},
      // No capital and few small letters of one case near the first words:
      // the line's estimate tells the x-height.
      {"и мы видим окно, а он молчит и ест кашу на ночь\n", {U"имы", U"окно,аонмолчит"}},
  };
  for (const auto& c : kCases) {
    const std::string out =
        ReadRendered(c.text, "russian", "8.5x1.5", "0.5", "/usr/share/fonts/truetype/freefont/FreeSerif.ttf");
    const std::u32string got = Letters(out);
    for (const std::u32string& part : c.parts) EXPECT_NE(got.find(part), std::u32string::npos) << out;
  }
}

// A Latin letter read for its Cyrillic look-alike inside a word that reads
// in Cyrillic throughout gives way to the Cyrillic letter.
TEST(ScriptPages, LatinLookalikesInCyrillicWordsGiveWay) {
  const std::string out = ReadRendered("Обжигании обговоривших фугасному хироманток, сосновых орехов.\n",
                                       "russian", "8.5x1", "0.3");
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }),
            0)
      << out;
}

// The one-letter words О (Russian) and Ο (the Greek article) are drawn
// as the digit zero is; between words of letters they read as letters.
TEST(ScriptPages, ALoneZeroBetweenWordsReadsAsTheLetter) {
  const char* font = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  const struct {
    const char *text, *language;
    char32_t letter;
  } kCases[] = {{"Ήρθαν νωρίς. Ο δρόμος ήταν μακρύς και ο ήλιος έκαιγε.\n", "greek", U'Ο'},
                {"Он сказал: О чём ты? А я молчал.\n", "russian", U'О'}};
  for (const auto& c : kCases) {
    const std::string out = ReadRendered(c.text, c.language, "8.5x1", "0.3", font);
    const std::u32string got = Letters(out);
    EXPECT_EQ(got.find(U'0'), std::u32string::npos) << out;
    EXPECT_NE(got.find(c.letter), std::u32string::npos) << out;
  }
}

// A Greek capital with its tonos standing before it reads as one letter.
TEST(ScriptPages, ACapitalWithItsTonosIsReadAsOneLetter) {
  const std::string out = ReadRendered("Όταν Έτσι Ήταν Ίσως Άλλα Ύστερα Ώρα\n", "greek", "8.5x1", "0.3");
  const std::u32string got = Letters(out);
  for (char32_t capital : std::u32string(U"ΌΈΉΊΆΎΏ"))
    EXPECT_NE(got.find(capital), std::u32string::npos) << out;
}

// Central European and Turkish pages: with the language selected the
// module loads its code page's shape set, most characters come back, and
// the letters beyond Latin-1 (c and r with caron, l with stroke, dotless
// i, g with breve) come out as such, never as code page 1252 bytes.
TEST(ScriptPages, LatinScriptsOfOtherCodePagesReadTheirOwnLetters) {
  const struct {
    const char* language;
    std::string text;
    std::u32string own;
  } pages[] = {
      {"czech",
       "Večer se v knihovně četly básně. Starší paní vyprávěla, jak v mládí\n"
       "sbírala houby a borůvky v lese za řekou, a její vnoučata tiše poslouchala.\n",
       U"čěřů"},
      {"polish",
       "Wieczorem w bibliotece czytano wiersze. Starsza pani opowiadała, jak\n"
       "w młodości zbierała grzyby i jagody w lesie przy źródle za rzeką.\n",
       U"łąśź"},
      {"turkish",
       "Akşam kütüphanede şiirler okundu. Yaşlı bir kadın gençliğinde ırmağın\n"
       "ötesindeki ormanda mantar ve böğürtlen topladığını anlattı.\n",
       U"şığüö"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.language);
    const std::string out = ReadRendered(p.text, p.language, "8.5x2", "0.5");
    const std::u32string truth = Letters(p.text), got = Letters(out);
    EXPECT_LE(EditDistance(got, truth) * 20, truth.size()) << out;
    for (char32_t letter : p.own) EXPECT_NE(got.find(letter), std::u32string::npos) << out;
  }
}

TEST(ScriptPages, AMissingShapeFileIsNamed) {
  for (const ScriptPage& p : kPages) {
    TempDir dir;
    const std::string lng = std::string(p.language) + ".lng";
    for (const std::string& name : {std::string("CharSetTable.chr"), lng})
      WriteFile(dir.Path(name), ReadFile(BuildPath("data/" + name)));
    WriteFile(dir.Path("page.pbm"), "P4\n16 8\n" + std::string(16, '\0'));
    const ProcessResult read = RunProgram(
        {BuildPath("cli/tarvisk"), "--data", dir.Path(""), "--lang", p.language, dir.Path("page.pbm")});
    EXPECT_NE(read.exitCode, 0) << p.language;
    EXPECT_NE(read.err.find(std::string(p.shape) + ": missing"), std::string::npos) << read.err;
  }
}

}  // namespace
}  // namespace tvkclitest
