// The language data manager's container: the two language-data pools, the
// headers of shape (.shp) and language (.lng) files, the lettered section
// loop that hands each section to its reader, and the unload and stop
// steps that free every section's data.
//
// A file is a sequence of 4-byte big-endian words (only the low 16 bits
// count) and section bodies without a length field: every reader consumes
// exactly its body, so a reader that fails stops the loop.
#include <cstring>

#include "core/api_guard.h"
#include "core/memory.h"
#include "core/state_vars.h"
#include "lang/charset.h"
#include "lang/glyph_scale.h"
#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "lang/lang_services.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int32_t kMagicShape1 = 124, kMagicShape2 = 'V';
constexpr int32_t kLangMagic1 = 125, kLangMagic2 = 'S';

constexpr int kSmallElement = 16;
constexpr int kSmallPerBlock = 120;
constexpr int kReleaseEmptyBlocks = 0;

enum SectionTag : int32_t {
  kTagC = 'c',
  kTagF = 'f',
  kTagM = 'm',
  kTagN = 'n',
  kTagQ = 'q',
  kTagS = 's',
  kTagT = 't',
};

// Required-section bits of the two file kinds.
enum ShapeRequired : unsigned { kShpM = 1, kShpS = 2, kShpT = 4, kShpN = 8, kShpC = 16, kShpAll = 31 };
enum LangRequired : unsigned { kLngM = 1, kLngS = 2, kLngQ = 4, kLngF = 8, kLngAll = 15 };

int g_poolLarge;
int g_poolSmall;

// Reads the header words; false when word 1 or 2 is not the file kind's
// magic. words[] receives the values.
bool HeaderRead(const StreamCallbacks* in, int count, int32_t magic1, int32_t magic2, int32_t* words) {
  int r = 0;
  for (int i = 0; i < count; ++i) words[i] = ReadBeWord(in, &r);
  return words[1] == magic1 && words[2] == magic2;
}

// Runs the reader of one shape-file section; unknown letters give -320.
int ShpSectionDispatch(int32_t tag, int32_t codePage, const StreamCallbacks* in, unsigned* bit) {
  switch (tag) {
    case kTagC: *bit = kShpC; return LangCSectionRead(in);
    case kTagM: *bit = kShpM; return LexSectionRead(true, in);
    case kTagN: *bit = kShpN; return NetSectionRead(in);
    case kTagS: *bit = kShpS; return CharsetSectionRead(kBaseSet, codePage, in);
    case kTagT: *bit = kShpT; return TemplateSectionRead(in);
    default: *bit = 0; return kErrLanguageFile;
  }
}

int LngSectionDispatch(int32_t tag, int32_t language, int32_t codePage, const StreamCallbacks* in,
                       unsigned* bit) {
  switch (tag) {
    case kTagC: *bit = 0; return LangCSectionRead(in);
    case kTagF: *bit = kLngF; return CharsetFSectionRead(language, in);
    case kTagM: *bit = kLngM; return LexSectionRead(false, in);
    case kTagQ: *bit = kLngQ; return QSectionRead(in);
    case kTagS: *bit = kLngS; return CharsetSectionRead(language, codePage, in);
    default: *bit = 0; return kErrLanguageFile;
  }
}

// The section loop of both file kinds. dispatch runs one section's reader
// and names its required bit; an unaccepted tag fails the loop.
template <typename Dispatch>
int SectionsRead(const StreamCallbacks* in, unsigned required, int32_t lastTag, Dispatch dispatch) {
  int result = 0;
  while (required != 0) {
    if (in->eof(in->handle)) break;
    int r = 0;
    const int32_t tag = ReadBeWord(in, &r);
    if (r != 0) break;
    if (tag < kTagC || tag > lastTag) {
      result = kErrLanguageFile;
      break;
    }
    unsigned bit = 0;
    result = dispatch(tag, &bit);
    required &= ~bit;
    if (result != 0) break;
  }
  return required != 0 ? kErrLanguageFile : result;
}

int ShpSectionsRead(const StreamCallbacks* in, int32_t codePage) {
  return SectionsRead(in, kShpAll, kTagT,
                      [&](int32_t tag, unsigned* bit) { return ShpSectionDispatch(tag, codePage, in, bit); });
}

int LngSectionsRead(const StreamCallbacks* in, int32_t language, int32_t codePage) {
  return SectionsRead(in, kLngAll, kTagS, [&](int32_t tag, unsigned* bit) {
    return LngSectionDispatch(tag, language, codePage, in, bit);
  });
}

// What a language file may change, taken before its sections are read so
// that a file that fails leaves nothing behind.
struct LangFileMark {
  CharsetMark charset;
  int cEntries;
  QFields q;
};

LangFileMark LangFileMarkTake(int32_t language) {
  return {CharsetMarkTake(language), LangCTableSize(), QFieldsSave()};
}

void LangFileRollback(const LangFileMark& mark) {
  CharsetRollback(mark.charset);
  LangCTableTruncate(mark.cEntries);
  QFieldsRestore(mark.q);
}

void LangSectionsFree() {
  LexDataFree();
  TemplatesFree();
  CharsetsFreeAll();
  PatternTableFree();
  GlyphScaleCtxFree();
  NetsFree();
  NetAccentFree();
  LangCTableClear();
}

}  // namespace

void* LangAlloc(size_t n) {
  if (n >= static_cast<size_t>(kSmallElement)) return PoolAlloc(g_poolLarge, n);
  return PoolAllocFixed(g_poolSmall);
}

void* LangCalloc(size_t n) {
  void* p = LangAlloc(n);
  if (p) std::memset(p, 0, n);
  return p;
}

int LangDataInit() {
  constexpr uint32_t kLangPoolClass = kPoolLanguage | kPoolPersistent;
  g_poolLarge = PoolCreate("languages large", kLangPoolClass, -1, -1, -1, nullptr);
  g_poolSmall = PoolCreate("languages small", kLangPoolClass, kReleaseEmptyBlocks, kSmallElement,
                           kSmallPerBlock, nullptr);
  if (g_poolLarge == 0 || g_poolSmall == 0) return kErrNoMemory;
  int (*const owners[])() = {LexDataInit, LangCTableCreate, LangMapCreate, CharFilterMapCreate, LangSetsInit};
  for (auto owner : owners) {
    const int r = owner();
    if (r < 0) return r;
  }
  LangCurrentRegionClear();
  return 0;
}

int LangDataUnload(int) {
  if (int g = ApiGuard(kGuardLanguageUnload); g != 0) return g;
  LangSectionsFree();
  StateVarSet(kStateShapeCodePage, 0);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStLanguageLoaded));
  return 0;
}

void LangDataDone() {
  LangSectionsFree();
  LexDataDone();
  LangCTableDestroy();
  LangMapDestroy();
  CharSetTableFree();
  CharFilterMapFree();
  LangSetsFree();
  PoolDestroy(g_poolLarge);
  PoolDestroy(g_poolSmall);
  g_poolLarge = g_poolSmall = 0;
}

int ShpFileLoad(const StreamCallbacks* in) {
  if (int g = ApiGuard(kGuardLanguageLoad); g != 0) return g;
  if (StateWord() & kStLanguageLoaded) return kErrShapeLoaded;
  int32_t words[5];
  int result;
  if (!HeaderRead(in, 5, kMagicShape1, kMagicShape2, words)) {
    result = kErrLanguageFile;
  } else {
    const int32_t codePage = words[4];
    if (!ShapeSetMatches(codePage)) return kErrCodePage;
    result = ShpSectionsRead(in, codePage);
    if (result == 0) result = PatternTableBuild();
    if (result == 0) result = GlyphScaleCtxCreate();
    if (result == 0) {
      StateVarSet(kStateShapeCodePage, codePage);
      result = codePage;
    }
  }
  // Set even after a failure: a second shape file waits for LangDataUnload.
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStLanguageLoaded));
  return result;
}

int LngFileLoad(const StreamCallbacks* in) {
  if (int g = ApiGuard(kGuardLanguageLoad); g != 0) return g;
  int32_t words[6];
  if (!HeaderRead(in, 6, kLangMagic1, kLangMagic2, words)) return kErrLanguageFile;
  const int32_t codePage = words[4], language = words[5];
  if (language != kAsciiEnglish && !ShapeSetMatches(codePage)) return kErrCodePage;
  // A file whose sections failed is taken out whole and reported rather
  // than counted as loaded: its language is not used.
  const LangFileMark mark = LangFileMarkTake(language);
  LexFileBegin();
  const int r = LngSectionsRead(in, language, codePage);
  LexFileEnd(r >= 0);
  if (r < 0) LangFileRollback(mark);
  return r < 0 ? r : language;
}

}  // namespace tvk
