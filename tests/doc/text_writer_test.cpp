// The plain-text writer on pages laid out by the scripted word source:
// words at their columns, line and zone spacing, the per-format character
// output and the markers of doubtful and unreadable characters.
#include <gtest/gtest.h>

#include <cstring>

#include "core/prop_tables.h"
#include "doc/code_pages.h"
#include "tests/doc/doc_fixture.h"

namespace doctest {
namespace {

class TextWriter : public DocTest {
 protected:
  // The page of the zones through the producer and formatting, written in format.
  std::string Page(const std::vector<FakeZone>& zones, int format) {
    FakeWordSource source(zones);
    tvk::PlyxWordSourceSet(&source);
    EXPECT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
    EXPECT_EQ(tvk::DocumentFormat(), 0);
    return Write(format);
  }
};

// 16-bit units of format 106 as bytes: low byte first.
std::string Units(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST_F(TextWriter, LinesKeepTheirWordsAndZonesAreSeparatedByABlankLine) {
  const int a = AddZone({100, 200, 1100, 400}, 0);
  const int b = AddZone({100, 600, 1100, 800}, 1);
  const std::vector<FakeZone> zones = {
      {a, {{{{"one", 900}, {"two", 900}}, 250, 120}, {{{"three", 900}}, 290, 120}}},
      {b, {{{{"four", 900}}, 650, 120}}}};
  EXPECT_EQ(Page(zones, 105), "one two\nthree\n\nfour\n\n");
  EXPECT_EQ(lastWrite_, 21);
}

TEST_F(TextWriter, SixteenBitTextStartsWithAByteOrderMarkAndEndsLinesWithCarriageReturns) {
  const int a = AddZone({100, 200, 1100, 400}, 0);
  EXPECT_EQ(Page({{a, {{{{"ab", 900}}, 250, 120}}}}, 106), Units(u"\uFEFFab\r\r"));
}

TEST_F(TextWriter, WordsAfterWideGapsStartAtOneColumnOnEveryLine) {
  const int a = AddZone({100, 200, 2400, 600}, 0);
  // Second words 400 pixels (about 16 character cells) right of the first.
  const std::string text = Page({{a,
                                  {{{{"a", 900}, {"x", 900, 0, 0, 520}}, 250, 120},
                                   {{{"bbbb", 900}, {"yy", 900, 0, 0, 520}}, 290, 120},
                                   {{{"cc", 900}, {"z", 900, 0, 0, 521}}, 330, 120}}}},
                                105);
  const size_t x = text.find('x'), y = text.find('y'), z = text.find('z');
  const size_t line2 = text.find('\n') + 1, line3 = text.find('\n', line2) + 1;
  EXPECT_EQ(x, y - line2) << text;
  EXPECT_EQ(x, z - line3) << text;
  EXPECT_GE(x, 15u) << text;
}

// Character output by format: byte formats fold or keep bytes, the 16-bit
// formats give each byte's Unicode value in the zone's code page.
TEST(TextCodePage, BytesMapToUnicodeWithTheEnginesOwnEntries) {
  struct Case {
    int codePage;
    uint8_t byte;
    uint16_t unicode;
  } const cases[] = {
      {1252, 'A', 'A'},     {1252, 0xE9, 0x00E9}, {1252, 0x92, 0x2019}, {1252, 0x80, 0xFFFD},
      {1252, 0x81, 0xFFFD}, {1252, 0x8E, 0xFFFD}, {1252, 0x11, 0x2264}, {1252, 0x13, 0x2260},
      {1251, 0xC0, 0x0410}, {1251, 0x88, 0xFFFD}, {1250, 0xAC, 0xFFFD}, {1253, 0xE1, 0x03B1},
      {1254, 0xF0, 0x011F}, {1257, 0xE0, 0x0105}, {437, 0xE9, 0x00E9},  {1253, 0xAA, 0xFFFD},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tvk::CodePageToUnicode(c.codePage, c.byte), c.unicode) << c.codePage << " byte " << int(c.byte);
}

TEST_F(TextWriter, EachFormatWritesTheSpecialCodesItsOwnWay) {
  const int a = AddZone({100, 200, 1100, 400}, 0);
  const std::vector<FakeZone> zones = {{a, {{{{"\x10\x13\x92\x96\xE9", 900}}, 250, 120}}}};
  EXPECT_EQ(Page(zones, 105), "!=\x13\x92\x96\xE9\n\n");
}

TEST_F(TextWriter, FilteredTextFoldsQuotesAndDropsWhatHasNoPlainForm) {
  const int a = AddZone({100, 200, 1100, 400}, 0);
  EXPECT_EQ(Page({{a, {{{{"\x10\x13\x92\x96\xE9", 900}}, 250, 120}}}}, 102), "!='\xE9\n\n");
}

TEST_F(TextWriter, SixteenBitFormatsGiveUnicodeValues) {
  const int a = AddZone({100, 200, 1100, 400}, 0);
  EXPECT_EQ(Page({{a, {{{{"\x10\x13\x92\xE9", 900}}, 250, 120}}}}, 106),
            Units(u"\uFEFF\u0010\u2260\u2019\u00E9\r\r"));
}

TEST_F(TextWriter, DoubtfulAndUnreadableCharactersGetTheirMarkers) {
  SetInt(tvk::kSettingConfidenceLow, 50);
  SetString(tvk::kSettingLowConfidenceMark, "?");
  const int a = AddZone({100, 200, 1100, 400}, 0);
  EXPECT_EQ(Page({{a, {{{{"ab", 10}, {"c\x02", 900}}, 250, 120}}}}, 105), "?a?b c~\n\n");
}

TEST_F(TextWriter, FieldMarkersFrameEveryZone) {
  SetInt(tvk::kSettingKeepEmptyZones, 1);
  const int a = AddZone({100, 200, 1100, 400}, 0);
  EXPECT_EQ(Page({{a, {{{{"x", 900}}, 250, 120}}}}, 105), "<beginfield>\nx\n<endfield>\n\n");
}

}  // namespace
}  // namespace doctest
