// The HTML, PDF and PostScript writers on pages laid out by the scripted
// word source: the characters each format must escape, the PDF objects and
// units, and the HTML page's fixed parts.
#include <gtest/gtest.h>

#include <cstring>

#include "doc/html_emitters.h"
#include "doc/pdf_writer.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

class Writers : public DocTest {
 protected:
  // Puts one word into one zone and runs the producer, the formatting and the writer, in that
  // order. Each call adds a zone to the current page, so a test that calls it again closes and
  // reopens the page in between.
  std::string Page(const std::string& word, int format) {
    const int a = AddZone({100, 200, 1100, 400}, 0);
    FakeWordSource source({{a, {{{{word, 900}}, 250, 120}}}});
    tvk::PlyxWordSourceSet(&source);
    EXPECT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
    EXPECT_EQ(tvk::DocumentFormat(), 0);
    return Write(format);
  }
};

// Each format's form of a word holding its special characters; the page
// is in code page 1252, so é is the byte 0xE9.
TEST_F(Writers, EachFormatEscapesTheCharactersItMust) {
  struct Case {
    const char* name;
    int format;
    // The expected text is searched for anywhere in the output. The PDF and PostScript entries
    // include the parentheses and the operator, so that the whole string must match and not just
    // part of it. In octal, 0xE9 is 233 = 3 * 64 + 5 * 8 + 1, hence \351.
    std::string word, written;
  } const cases[] = {
      {"HTML markup characters become entities", 110, "a<b>&\"c", "a&lt;b&gt;&amp;\"c"},
      {"HTML keeps the page's code page", 110, "\xE9t\xE9", "\xE9t\xE9"},
      {"HTML comparison codes", 110, "\x10\x11", "!=\xAB="},
      {"PDF string delimiters get a backslash", 104, "a(b)", "(a\\(b\\)) Tj"},
      {"PDF brackets, braces and percent", 104, "[x]{%}", "(\\[x\\]\\{\\%\\}) Tj"},
      {"PDF backslash and angle brackets", 104, "\\<>", "(\\\\\\<\\>) Tj"},
      {"PDF codes from 0x7F in octal", 104, "\xE9", "(\\351) Tj"},
      {"PostScript string delimiters get a backslash", 13, "a(b)", "(a\\(b\\)) show"},
      {"PostScript brackets, braces, percent and backslash", 13, "[{%}]\\", "(\\[\\{\\%\\}\\]\\\\) show"},
      {"PostScript codes above 126 in octal", 13, "\xE9", "(\\351) show"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Page(c.word, c.format);
    EXPECT_NE(out.find(c.written), std::string::npos) << out;
    // A fresh page keeps the previous case's word out of the next output.
    tvk::PageClose();
    ASSERT_EQ(tvk::PageOpen(), 0);
  }
}

TEST_F(Writers, SettingTextsInHtmlCannotEndTheirAttributeOrScript) {
  // Each text tries to break out of a different place: an element's content, an attribute value
  // and a string inside a script.
  SetString(tvk::kSettingHtmlTitle, "<b>\"T\" & co</b>");
  SetString(tvk::kSettingHtmlFolder, "x\"><script>");
  SetString(tvk::kSettingHtmlNextFlowing, "n.html");
  SetString(tvk::kSettingHtmlFlowingName, "a\"</SCRIPT><b>");
  const std::string flowing = Page("w", 109);
  EXPECT_NE(flowing.find("<TITLE>&lt;b&gt;&quot;T&quot; &amp; co&lt;/b&gt;</TITLE>"), std::string::npos);
  EXPECT_NE(flowing.find("HREF=\"x&quot;&gt;&lt;script&gt;/n.html\""), std::string::npos) << flowing;
  // The search is case-sensitive, so it finds only the tag from the folder setting and not one
  // written in capitals.
  EXPECT_EQ(flowing.find("<script>"), std::string::npos);
  tvk::PageClose();
  ASSERT_EQ(tvk::PageOpen(), 0);
  const std::string positioned = Page("w", 108);
  // Entities are not decoded inside a script, so the quote gets a backslash and '<' becomes \x3C.
  // A literal </SCRIPT> would end the script even within a string.
  EXPECT_NE(positioned.find("window.location=\"/a\\\"\\x3C/SCRIPT>\\x3Cb>\"\n"), std::string::npos)
      << positioned;
}

TEST_F(Writers, HtmlPageFramesTheZoneWithHeadAndBody) {
  const std::string page = Page("word", 110);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(
      page.rfind(
          "<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">",
          0),
      0u);
  EXPECT_NE(page.find("<DIV CLASS=f0>\nword</DIV>\n"), std::string::npos) << page;
  // The two closing tags with their line ends are 16 characters long.
  EXPECT_EQ(page.substr(page.size() - 16), "</BODY>\n</HTML>\n");
}

TEST_F(Writers, PostScriptPagesFitOnLetterAndOnlyTheFirstCarriesTheProlog) {
  // Setting 50 supplies the title. Its parentheses and backslash would upset a PostScript string
  // if written as they are.
  SetString(50, "T(1)\\");
  ASSERT_EQ(tvk::PlyxBeginDocument(), 0);
  const std::string first = Page("ab", 13);
  EXPECT_EQ(first.rfind("%!PS-Adobe-3.0\n/F {findfont exch scalefont setfont} bind def\n", 0), 0u);
  // The page of 2540 x 3300 units is 719 x 934 points, wider by more than
  // it is taller than the letter page's printable 532 x 752: 532 / 719.
  EXPECT_NE(first.find("%%Page: 1 1\n"), std::string::npos);
  EXPECT_NE(first.find("(T\\(1\\)\\\\) show\n"), std::string::npos) << "the title is escaped";
  // 532 / 719 is 0.7399 and is cut to 0.73, not rounded up to 0.74, so the page cannot outgrow the
  // printable width. The height alone would allow 752 / 934, about 0.80.
  EXPECT_NE(first.find("0.73 0.73 scale\n40 40 translate\n"), std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 9), "showpage\n");
  // The same page is written again without a new PlyxBeginDocument, so the prolog must not be
  // repeated.
  const std::string second = Write(13);
  EXPECT_EQ(second.find("%!PS"), std::string::npos);
  EXPECT_EQ(second.rfind("%%Page: 1 1\n", 0), 0u);
}

TEST_F(Writers, FormatThreeWritesTheReceivedLinesOnceAndIsRefusedAfterFormatting) {
  const int a = AddZone({100, 200, 1100, 400}, 0);
  FakeWordSource source({{a, {{{{"ab", 900}, {"cd", 900}}, 250, 120}}}});
  tvk::PlyxWordSourceSet(&source);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  // Format 3 is written before DocumentFormat, from the lines as they were received.
  const std::string first = Write(3);
  EXPECT_EQ(first.rfind("\r\n[a;\"PLYX.12.0\";L;\"TVK12.6b\"]\r\n[d;\"\"]\r\n[p;1;P;0;", 0), 0u) << first;
  // The line in page coordinates: the zone's left 120, the line 0 from it,
  // its baseline 250; the gap from the first word's right edge 162 to the
  // second word at 188.
  for (const char* part :
       {"[e;1]", "[O;1252;0][G;", "[s;1;120;0;0;250][w;", "a", "[h;162;26;1]", "[y;", "\r\n[g;"})
    EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
  EXPECT_GT(lastWrite_, 0);
  // The first write used up the lines and the header records, so only the rest, such as the [e;1]
  // record, comes out again.
  const std::string second = Write(3);
  for (const char* part : {"[a;", "[p;", "[s;"}) EXPECT_EQ(second.find(part), std::string::npos) << part;
  EXPECT_NE(second.find("[e;1]"), std::string::npos);
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  EXPECT_EQ(Write(3), "");
  EXPECT_EQ(lastWrite_, tvk::kErrInvalidArgument);
}

TEST(WriterUnits, PointsTruncateForHtmlAndRoundForPdf) {
  const struct {
    int32_t units, html, pdf;
  } cases[] = {{353, 100, 100},   {352, 99, 100},   {351, 99, 99},
               {-353, -100, -99}, {-352, -99, -99}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(tvk::UnitsToPoints(c.units), c.html) << c.units;
    EXPECT_EQ(tvk::PdfToPoints(c.units), c.pdf) << c.units;
  }
  // 100 / 80 would be 125 percent, but the result stops at 120. 100 / 120 gives 83.
  EXPECT_EQ(tvk::PdfHScalePercent(100, 80), 120);
  EXPECT_EQ(tvk::PdfHScalePercent(100, 120), 83);
  EXPECT_EQ(tvk::PdfHScalePercent(100, 0), 100) << "a word without width keeps its scale";
}

TEST_F(Writers, PdfObjectsAreNumberedOnAndTheLengthObjectHoldsTheStreamLength) {
  const std::string first = Page("ab", 104);
  tvk::PageClose();
  // Reopening the page must not restart the object numbers. Each page takes two, the stream and
  // its length, so the second page begins at n + 2.
  ASSERT_EQ(tvk::PageOpen(), 0);
  const std::string second = Page("cd", 104);
  int n = 0, length = 0, lengthObject = 0;
  ASSERT_EQ(std::sscanf(first.c_str(), "%d 0 obj\n<< /Length %d 0 R>>\nstream\n", &n, &lengthObject), 2);
  EXPECT_EQ(lengthObject, n + 1);
  EXPECT_GE(n, 1) << "object 0 is the free list's head";
  // The 7 skips "stream\n" itself. The length counts every byte from there up to the "endstream"
  // keyword.
  const size_t start = first.find("stream\n") + 7, end = first.find("endstream\n");
  const std::string tail = first.substr(end);
  // %*d reads the object number without storing or counting it, so a result of 1 means that the
  // length was read.
  ASSERT_EQ(std::sscanf(tail.c_str(), "endstream\nendobj\n%*d 0 obj\n%d\nendobj\n", &length), 1);
  EXPECT_EQ(length, static_cast<int>(end - start));
  EXPECT_EQ(second.rfind(std::to_string(n + 2) + " 0 obj\n<< /Length " + std::to_string(n + 3) + " 0 R>>", 0),
            0u);
}

}  // namespace
}  // namespace doctest
