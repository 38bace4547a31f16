// The template classifier: compares a candidate character, prepared by the
// prototype matcher as a packed 12 x 12 grid, with the template nodes of
// section 't' and returns candidate characters with confidences 0..1000,
// best first. Distances are sums of pattern scores of XORed 4 x 4 blocks;
// a class with a prototype tree is searched best-first over its leaves,
// others are scanned in full.
//
// TemplateClassify runs a first pass on the glyph as it is and, when that
// is not confident (below 700), a second on the glyph's core.
// TemplateClassifyChunk is the filtered form that text recognition uses to
// ask for given codes only.
#pragma once

#include <cstdint>

#include "lang/template_section.h"
#include "records/chunk.h"

namespace tvk {

struct TemplateCand {
  TemplateCand* next;
  const TemplateNode* node;
  uint16_t code;  // the node's code with its variant bits
  uint16_t confidence;
  uint16_t distance;
  uint16_t classId;
  uint16_t nodeNumber;
  uint16_t zero;
};

struct TemplateCandList {
  TemplateCand* first = nullptr;
  uint16_t slant = 0;  // slant measure of the glyph
  uint8_t aspect = 0;  // aspect byte (TemplateClassifyChunk)
};

// Codes a filtered classification accepts: an empty list accepts all.
struct TemplateFilter {
  uint16_t variants = 0;  // non-zero: compare codes with their variant bits
  const uint16_t* codes = nullptr;
  int count = 0;
};

// Confidence at or above which the second pass is skipped.
inline constexpr int kTemplateConfident = 700;

// Frees every candidate of the list.
void TemplateCandListClear(TemplateCandList* list);
// Both passes: the best confidence (0 when no candidate); the list holds
// the candidates best first. word may be null (no line statistics).
int TemplateClassify(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int mode);
// The first pass alone: its best confidence.
int TemplateClassifyInLine(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int mode);
// Filtered classification into at most about maxCandidates candidates: the
// best confidence. With reuse the glyph of the previous call is used again.
int TemplateClassifyChunk(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int maxCandidates,
                          const TemplateFilter* filter, bool reuse);
// The acceptance floor published by the last finishing step:
// max(160, best / 2 for big glyphs, else best / 4).
int TemplateAcceptFloor();
// Confidence of distance d to a node of threshold t under base threshold c.
int TemplateConfidence(int d, int t, int c);
// The code (0..255) a filter code stands for among the templates: itself
// when some node carries it, its partner or 'I' for codes without one; 0
// for none. Rebuilt after every load of templates.
int TemplateEquivGet(int code);

}  // namespace tvk
