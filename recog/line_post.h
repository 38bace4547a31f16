// Post-processing of a text line before its words go to the document: a
// percent sign broken into ring, slash and ring is merged; quotation marks
// become opening or closing, single or double, as the language (or the
// quote settings from kSettingQuoteFirst on) asks, and double marks that sit low in the
// x-height band become guillemets; touching hyphens become a long dash; a
// hyphen ending the line becomes a soft hyphen unless the lexicon confirms
// the words on both sides; a run of punctuation-only words takes the font
// of the word after it. Underlines and fill-in rules are marked last.
#pragma once

namespace tvk {

struct TextLine;
struct WordChunk;

// Per recognition run: the default horizontal range of a zone without a box.
void LinePostReset();
// The pass over the line (status: the page word source's pending status).
void LinePost(TextLine* line, int status);
void PercentMerge(WordChunk* word, const TextLine* line);
// reach: the widest gap across which two quote marks of neighbouring
// chunks merge into one double mark.
void QuoteNormalise(WordChunk* word, int reach);
// width: the chunk width from which a single hyphen reads as a long dash.
void DashNormalise(WordChunk* word, int width);
void LineEndSoftHyphen(TextLine* line);
void LineRunFont(TextLine* line);

}  // namespace tvk
