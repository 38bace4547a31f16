// Section 'm': the lexicons of a shape file (one) or a language file (until
// lexicon 12, then the word-list block), kept by id, and the string lookup
// over them. A failing section drops only what it brought and puts back the
// lexicons it replaced, so the shape lexicon and the lexicons of other
// languages stay usable; between LexFileBegin and LexFileEnd the same holds
// for a whole file. The word list keeps one index sorted by unsigned bytes
// over every file's block.
#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "core/state_vars.h"
#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "lang/lang_services.h"
#include "lang/lexicon_data.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int kDigitFieldBytes = 9;
constexpr size_t kMaxWordListBytes = 16u << 20;

struct LexData {
  std::map<int32_t, LexCursor> lexicons;
  std::vector<char> text;               // every block, line feeds kept
  std::vector<std::string_view> words;  // sorted by unsigned bytes
};
LexData g_lex;

void LexiconDrop(int32_t id) {
  auto it = g_lex.lexicons.find(id);
  if (it == g_lex.lexicons.end()) return;
  LexiconFileFree(it->second.lexicon);
  g_lex.lexicons.erase(it);
}

// What one section (or file) has done so far: the ids it loaded, the
// lexicons they replaced and the word-list text before it, kept until it
// has been read whole.
struct SectionUndo {
  std::vector<int32_t> loaded;
  std::vector<std::pair<int32_t, LexCursor>> replaced;
  size_t textBefore = 0;
};
SectionUndo g_fileUndo;
bool g_fileOpen;

bool ByteLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), n);
  return c != 0 ? c < 0 : a.size() < b.size();
}

// Indexes every word of the text (each ended by a line feed), sorted.
void WordIndexBuild() {
  g_lex.words.clear();
  const char* p = g_lex.text.data();
  const char* end = p + g_lex.text.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lf) break;
    if (lf > p) g_lex.words.emplace_back(p, static_cast<size_t>(lf - p));
    p = lf + 1;
  }
  std::sort(g_lex.words.begin(), g_lex.words.end(), ByteLess);
}

bool DigitField(const StreamCallbacks* in, uint32_t* value) {
  char digits[kDigitFieldBytes];
  if (!LangReadBytes(in, digits, sizeof digits)) return false;
  *value = 0;
  for (char d : digits) {
    if (d < '0' || d > '9') return false;
    *value = *value * 10 + static_cast<uint32_t>(d - '0');
  }
  return true;
}

// The block: 9 digits of text size, 9 digits of word count, the text. The
// text must be there in full and hold at least count line feeds; only its
// first count words are kept.
int WordListRead(const StreamCallbacks* in) {
  uint32_t size = 0, count = 0;
  if (!DigitField(in, &size) || !DigitField(in, &count) || size > kMaxWordListBytes) return kErrLanguageFile;
  std::vector<char> block(size);
  if (size > 0 && !LangReadBytes(in, block.data(), size)) return kErrLanguageFile;
  size_t keep = 0;
  for (uint32_t n = 0; n < count; ++n) {
    const void* lf = std::memchr(block.data() + keep, '\n', size - keep);
    if (!lf) return kErrLanguageFile;
    keep = static_cast<size_t>(static_cast<const char*>(lf) - block.data()) + 1;
  }
  g_lex.text.insert(g_lex.text.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(keep));
  WordIndexBuild();
  return 0;
}

int LexLoadOne(int32_t id, const StreamCallbacks* in, SectionUndo* undo) {
  LexiconBody* body = LexiconFileLoad(in);
  if (!body) return kErrLanguageFile;
  if (auto it = g_lex.lexicons.find(id); it != g_lex.lexicons.end()) {
    if (std::find(undo->loaded.begin(), undo->loaded.end(), id) == undo->loaded.end())
      undo->replaced.emplace_back(id, it->second);
    else LexiconFileFree(it->second.lexicon);
    g_lex.lexicons.erase(it);
  }
  LexCursor cursor;
  LexCursorInit(&cursor, body);
  if (!LexCursorValidate(&cursor)) {
    LexiconFileFree(body);
    return kErrLanguageFile;
  }
  g_lex.lexicons[id] = cursor;
  undo->loaded.push_back(id);
  if (id == kLexShape) StateVarSet(kStateLexiconLoaded, 0);
  return 0;
}

bool AnyLanguageLexicon() {
  for (const auto& [id, cursor] : g_lex.lexicons)
    if (id != kLexShape) return true;
  return false;
}

// Takes out what the undo records brought and puts back what they replaced
// (latest first, so an id replaced twice ends with its first lexicon).
void UndoApply(const SectionUndo& undo) {
  for (int32_t id : undo.loaded) LexiconDrop(id);
  for (auto it = undo.replaced.rbegin(); it != undo.replaced.rend(); ++it) {
    LexiconDrop(it->first);
    g_lex.lexicons[it->first] = it->second;
  }
  g_lex.text.resize(undo.textBefore);
  WordIndexBuild();
  StateVarSet(kStateLexiconLoaded, AnyLanguageLexicon() ? 1 : 0);
}

// The section was read whole: the lexicons it replaced go, or wait for the
// end of the file being read.
void UndoCommit(SectionUndo& undo) {
  if (g_fileOpen) {
    g_fileUndo.loaded.insert(g_fileUndo.loaded.end(), undo.loaded.begin(), undo.loaded.end());
    g_fileUndo.replaced.insert(g_fileUndo.replaced.end(), undo.replaced.begin(), undo.replaced.end());
    return;
  }
  for (auto& [id, cursor] : undo.replaced) LexiconFileFree(cursor.lexicon);
}

}  // namespace

int LexSectionRead(bool shapeFile, const StreamCallbacks* in) {
  StateVarSet(kStateLexiconLoaded, 1);
  LexSetsDrop();
  SectionUndo undo;
  undo.textBefore = g_lex.text.size();
  int result = 0;
  for (;;) {
    const int32_t id = ReadBeWord(in, &result);
    if (result < 0 || (result = LexLoadOne(id, in, &undo)) < 0) break;
    if (shapeFile || id == kLexAtSign) break;
  }
  if (result == 0 && !shapeFile) result = WordListRead(in);
  if (result == 0) {
    UndoCommit(undo);
    return 0;
  }
  UndoApply(undo);
  return kErrLanguageFile;
}

void LexFileBegin() {
  g_fileUndo = SectionUndo{};
  g_fileUndo.textBefore = g_lex.text.size();
  g_fileOpen = true;
}

void LexFileEnd(bool keep) {
  g_fileOpen = false;
  SectionUndo undo = std::move(g_fileUndo);
  g_fileUndo = SectionUndo{};
  if (!keep) {
    LexSetsDrop();
    UndoApply(undo);
    return;
  }
  UndoCommit(undo);
}

int LexDataInit() {
  LexDataFree();
  return 0;
}

void LexDataFree() {
  if (LexCursor* shape = LexCursorFind(kLexShape)) LexCursorReset(shape);
  LexSetsDrop();
  for (auto& [id, cursor] : g_lex.lexicons) LexiconFileFree(cursor.lexicon);
  g_lex.lexicons.clear();
  g_lex.text.clear();
  g_lex.text.shrink_to_fit();
  g_lex.words.clear();
  g_lex.words.shrink_to_fit();
}

void LexDataDone() { LexDataFree(); }

std::vector<LexEntry> LexLoadedList() {
  std::vector<LexEntry> list;
  for (auto& [id, cursor] : g_lex.lexicons) list.push_back({id, &cursor});
  return list;
}

LexCursor* LexCursorFind(int32_t id) {
  auto it = g_lex.lexicons.find(id);
  return it == g_lex.lexicons.end() ? nullptr : &it->second;
}

bool WordListFind(const uint8_t* word, size_t n) {
  const std::string_view key(reinterpret_cast<const char*>(word), n);
  return std::binary_search(g_lex.words.begin(), g_lex.words.end(), key, ByteLess);
}

int32_t LexLookupString(int, const char* string) {
  for (const auto& [id, cursor] : g_lex.lexicons) {
    const LexiconBody* body = cursor.lexicon;
    if (!body) return 0;
    LexPos pos = cursor.root0;
    bool walked = true;
    for (const char* c = string; *c && walked; ++c)
      walked = LexStepChar(static_cast<uint8_t>(*c), &pos, body) == 1;
    if (!walked) continue;
    if (const int32_t flags = LexWordEndFlags(pos, body)) return flags;
  }
  return 0;
}

}  // namespace tvk
