// Cell re-recognition. Candidates are walked best first; each becomes a
// reading unless it is below the threshold, opens a word in the middle of
// one, or is not allowed for a chunk of that height. A reading whose width
// units differ from the chunk's fragment count loses a sixteenth.
#include "recog/cell_recognize.h"

#include <algorithm>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/cell_net_rescore.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_component_bits.h"
#include "records/char_extra_bits.h"
#include "records/char_shape_bits.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

constexpr int kCallerCell = 2;
constexpr int kCodeJoinNext = 4;
constexpr int kCodeJoinPrevious = 5;
constexpr int kJoinMarkReach = 120;
constexpr int kNoReference = 127;
constexpr uint32_t kClassAny = ~uint32_t{kClassPresent};  // every class flag but presence
constexpr uint32_t kClassInside = kClassNumericSeparator | kClassDigitLike | kClassClosing;

// Source flags of a template reading; a network-tagged candidate adds 4.
// Template confidences that keep a tall chunk from the networks, by mode.
constexpr int kKeepLevel[3] = {700, 600, 500};

struct CellState {
  bool firstInWord = false;
  bool evalPass = false;
  int offset = 0;
  CellClassifier classifier = nullptr;
  CellChunkClassifier chunkClassifier = nullptr;
} g_cell;

// Reference heights by code: 127 means none.
int16_t CaseHeight(int code) {
  struct Range {
    int first;
    const int16_t* values;
    int count;
  };
  static constexpr int16_t kDigits[] = {24, 24, 24, 25, 23, 26, 25, 27, 24, 25};
  static constexpr int16_t kUpper[] = {24, 23, 24, 23, 24, 30, 23, 24, 27, 30, 24, 19, 23,
                                       24, 23, 30, 21, 22, 25, 23, 23, 23, 23, 24, 24, 24};
  static constexpr int16_t kLower[] = {23, 17, 24, 30, 23, 30, 26, 16, 25, 30, 17, 24, 22,
                                       21, 23, 30, 18, 28, 25, 22, 21, 23, 23, 24, 28, 24};
  static constexpr int16_t k188[] = {19, 19, 19};
  static constexpr int16_t k192[] = {22, 24, 23, 22, 22, 23, 27, 25, 21, 25, 23, 22, 22, 29, 25, 23};
  static constexpr int16_t k209[] = {23, 21, 24, 23, 22, 22};
  static constexpr int16_t k216[] = {27, 22, 25, 23, 22};
  static constexpr int16_t k223[] = {25, 21, 26, 23, 23, 23, 24, 23, 26, 20, 26, 23, 23, 20, 28, 24, 24};
  static constexpr int16_t k241[] = {23, 21, 26, 23, 23, 23};
  static constexpr int16_t k248[] = {33, 20, 25, 22, 22};
  static constexpr int16_t k256[] = {17, 27, 24, 24, 26, 26, 22, 22, 24, 22, 23, 22, 23, 23, 23, 22};
  static constexpr Range kRanges[] = {{48, kDigits, 10}, {65, kUpper, 26}, {97, kLower, 26}, {188, k188, 3},
                                      {192, k192, 16},   {209, k209, 6},   {216, k216, 5},   {223, k223, 17},
                                      {241, k241, 6},    {248, k248, 5},   {256, k256, 16}};
  for (const Range& r : kRanges)
    if (code >= r.first && code < r.first + r.count) return r.values[code - r.first];
  return kNoReference;
}

int ChunkRows(const Schunk* chunk) { return chunk->box.Height(); }

// Readings of one candidate: every reading loses a sixteenth when its
// width units differ from the chunk's fragment count, and none is added
// below the threshold. best is the best confidence added so far.
struct CellAdder {
  Schunk* chunk;
  int threshold;
  int best;
  bool added;
  uint8_t attributes[2];
  uint16_t kind, sources;

  void Add(const char* text, int c, int widthUnits) {
    if (widthUnits != chunk->memberCount) c -= c / 16;
    if (c < threshold) return;
    Guess* g = GuessAdd(chunk, text, attributes, c, kCallerCell, sources);
    if (!g) return;
    g->kind |= kind;
    added = true;
    best = std::max(best, c);
  }

  // Every component of the code in that CharPartsNext mode, at the running
  // confidence lowered by step before each, or at best + 1.
  void AddParts(int code, int mode, int* running, int step, bool atBest) {
    char name[8];
    int width = 0, counter = 0;
    while (CharPartsNext(code, mode, name, &width, &counter)) {
      *running -= step;
      Add(name, atBest ? best + 1 : *running, width);
    }
  }
};

}  // namespace

void CellConfOffsetSet(int offset) { g_cell.offset = static_cast<int16_t>(offset); }
void CellEvalPassSet(bool on) { g_cell.evalPass = on; }
void CellClassifierSet(CellClassifier classifier) { g_cell.classifier = classifier; }
void CellChunkClassifierSet(CellChunkClassifier classifier) { g_cell.chunkClassifier = classifier; }

int CaseByHeight(int relativeHeight, int code) {
  if (code < 0 || code >= kCharCodes) return 1;
  const int reference = CaseHeight(code);
  if (reference == kNoReference) return 1;
  return relativeHeight > reference ? 4 : 2;
}

bool CellCharAllowed(const char* text, const Schunk* chunk, const uint8_t* filter) {
  const int code = static_cast<uint8_t>(text[0]);
  if (!CharClassTest(code, kClassAny)) return false;
  if (ChunkRows(chunk) < RecogLimitsGet().largeHeight) {
    if (CharClassTest(code, kClassLetterOrDigit)) return false;
    if (CharShapeTest(code, kShapeSeveralPieces | kShapeSmall) &&
        !CharShapeTest(code, kShapeNarrowLetter | kShapeTurnAmbiguous) &&
        CharShapeTest(code, kShapeWideLetter | kShapeSpare40))
      return false;
  }
  if (!filter) return true;
  for (const uint8_t* p = filter; *p; ++p)
    if (*p == code) return true;
  return false;
}

// A tall chunk whose template confidence reaches its mode's level keeps it.
bool KeepsTemplate(const Schunk* chunk, int c, int mode) {
  const int rows = ChunkRows(chunk);
  if (rows < 12 || rows > RecogLimitsGet().largeHeight) return false;
  return mode < 0 || mode > 2 || c >= kKeepLevel[mode];
}

// The template classifier, then the leader's network where one applies.
int CellClassify(TemplateCandList* list, Schunk* chunk, WordChunk* word, int mode) {
  g_cell.firstInWord = word && chunk->box.left == word->box.left;
  const bool lexicon = word && StateVarGet(kStateLexiconLoaded) != 0;
  const int c = (g_cell.classifier ? g_cell.classifier : TemplateClassify)(list, chunk, word, mode);
  if (SettingGet(kSettingImageMode) == kImageModeLowResolution || (g_cell.evalPass && lexicon) ||
      !list->first || SettingGet(kSettingFullRecognition) == 0)
    return c;
  if ((lexicon || !word) && KeepsTemplate(chunk, c, mode)) return c;
  const int r = CellNetRescore(list, chunk);
  return r >= 0 ? r : c;
}

int CellRecognize(Schunk* chunk, WordChunk* word, int mode) {
  chunk->flags &= ~(kChunkJoinNext | kChunkJoinPrevious);
  TemplateCandList list{};
  const int c = CellClassify(&list, chunk, word, mode);
  if (!list.first) return 0;
  const int threshold = std::min(std::max(c - g_cell.offset, 0), c / 5);
  return CellToGuesses(chunk, &list, threshold, nullptr);
}

namespace {
int ChunkClassifyDefault(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int maxCandidates,
                         const TemplateFilter* filter) {
  return TemplateClassifyChunk(list, chunk, word, maxCandidates, filter, false);
}
}  // namespace

int CellRecognizeByTemplates(Schunk* chunk, const WordChunk* source, int maxCandidates,
                             const uint8_t* filter) {
  g_cell.firstInWord = source && chunk->box.left == source->box.left;
  // The classifier takes 16-bit codes; a filter names each code once at most.
  uint16_t codes[256];
  int count = 0;
  for (const uint8_t* p = filter; p && *p && count < 256; ++p) codes[count++] = *p;
  const TemplateFilter templateFilter{0, codes, count};
  TemplateCandList list{};
  (g_cell.chunkClassifier ? g_cell.chunkClassifier : ChunkClassifyDefault)(
      &list, chunk, source, maxCandidates, filter ? &templateFilter : nullptr);
  if (!list.first) return 0;
  return CellToGuesses(chunk, &list, 0, filter);
}

namespace {

// The attributes of a candidate's reading: its form bits say short or tall,
// else the height of the glyph against its case.
void CandidateForm(CellAdder& adder, const TemplateCandList& list, const TemplateCand& cand, int k) {
  adder.attributes[0] = 0;
  if (cand.code & kCellShortForm) {
    adder.attributes[1] = 255;
  } else if (cand.code & kCellTallForm) {
    adder.attributes[1] = 1;
  } else {
    const int byHeight = CaseByHeight(list.slant, k);
    adder.attributes[1] = byHeight == 4 ? 1 : byHeight == 2 ? 255 : 0;
  }
}

// A present one-character candidate the filter allows, at confidence c,
// with what its character brings along: its parts for a member of a kind-14
// chunk, its partner two below, and its named and mode-8 parts.
void AddCharCandidate(CellAdder& adder, Schunk* chunk, int k, int c, const uint8_t* present,
                      const uint8_t* filter) {
  int running = c;
  const char text[2] = {static_cast<char>(k), 0};
  if (!present || !present[k] || !CellCharAllowed(text, chunk, filter)) return;
  adder.Add(text, c, CharWidthGet(k));
  if ((chunk->flags & kChunkKind14Member) && CharExtraTest(k, kExtraParts16))
    adder.AddParts(k, kComponentFlag16, &running, 0, true);
  if (CharExtraTest(k, kExtraPartner)) {
    const int partner = CharPartnerGet(k);
    if (partner > 0 && partner < 256) {
      running -= 2;
      const char partnerText[2] = {static_cast<char>(partner), 0};
      adder.Add(partnerText, running, CharWidthGet(partner));
    }
  }
  if (CharExtraTest(k, kExtraBaseLetter)) adder.AddParts(k, kComponentBaseLetter, &running, 2, false);
  if (CharExtraTest(k, kExtraSpecialList)) adder.AddParts(k, kComponentSpecialList, &running, 2, false);
}

}  // namespace

int CellToGuesses(Schunk* chunk, TemplateCandList* list, int threshold, const uint8_t* filter) {
  CellAdder adder{chunk, threshold, 0, false, {0, 0}, static_cast<uint16_t>(filter ? kGuessKindFiltered : 0),
                  0};
  const uint8_t* present = CharPresenceTable();
  for (const TemplateCand* cand = list->first; cand; cand = cand->next) {
    const int c = cand->confidence;
    const int k = cand->code & kTemplateCodeMask;
    if (c < adder.threshold) continue;
    if (!g_cell.firstInWord && CharClassTest(k, kClassOpening) && !CharClassTest(k, kClassInside)) continue;
    adder.sources = kSourceTemplate | (CellNetTagged(list) ? kSourceNetwork : 0);
    if (g_cell.evalPass && chunk->image) adder.sources |= kSourceEvaluator;
    if (k == kCodeJoinNext || k == kCodeJoinPrevious) {
      if (adder.added && adder.best - c < kJoinMarkReach) {
        chunk->flags |= k == kCodeJoinNext ? kChunkJoinNext : kChunkJoinPrevious;
        adder.threshold = c;
      }
      continue;
    }
    CandidateForm(adder, *list, *cand, k);
    if (k <= 255) {
      AddCharCandidate(adder, chunk, k, c, present, filter);
    } else if (chunk->largestGap == 0) {
      int running = c;
      adder.AddParts(k, kComponentBaseLetter, &running, 2, false);
    }
  }
  TemplateCandListClear(list);
  CellNetUntag();
  return adder.best;
}

}  // namespace tvk
