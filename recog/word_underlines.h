// Underlines and fill-in rules: the page's horizontal rule segments are
// compared with each word and line being handed out. A segment just below
// a word marks it underlined (kWordUnderlined, the rule link); a segment
// through a gap between words, as in a form's blank, becomes a word of
// underscores joined to the words it touches. Segments of tables and
// frames are rejected.
#pragma once

#include <cstdint>

namespace tvk {

struct RuleSegment;
struct TextLine;
struct WordChunk;

// Per recognition run: the default horizontal range of zones (0 .. width).
void UnderlinePageRange(int width);
// The segment's row at the column (linear between its ends).
int RuleRowAt(const RuleSegment* rule, int column);
// 1 when the segment is not text decoration for the zone's words of line.
int RuleRejected(const RuleSegment* rule, const TextLine* line, int zone);
void WordUnderline(WordChunk* word);
void LineRules(TextLine* line);
// A point resting on the line's underline or fill-in rule, ending a word
// that a lower-case word follows, is a comma whose tail the rule hides:
// its reading becomes ",".
void RuleHiddenCommas(TextLine* line);
// A word of underscores along the rule between a and b (either may be
// null), linked into the line; null when the blank is too short.
WordChunk* UnderscoreWord(RuleSegment* rule, WordChunk* a, WordChunk* b, uint16_t status);

}  // namespace tvk
