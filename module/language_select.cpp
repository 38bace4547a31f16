// Language selection from the host. The language table maps host language
// ids to language files, script groups and engine language numbers; the
// group with most selected languages gives the shape file. A selection
// without any table language is not remembered, so the next call with it
// answers "no language" again instead of running without language data.
// Likewise a shape file that fails to load is not kept half-loaded: its
// sections are dropped (recognition then refuses with "language data not
// loaded") and the selection is forgotten, so the next call loads again.
// A language file that fails leaves nothing behind (the loader takes it out
// whole) and its language is not used. The failures of the selection are
// kept with it and told to the host on every call.
#include "module/language_select.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/regions.h"
#include "core/streams.h"
#include "host/tvkhost.h"
#include "lang/lang_services.h"
#include "module/host_path.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

struct LanguageRow {
  int hostId;
  const char* file;  // null: no language file
  int group;
  int number;
};

constexpr LanguageRow kLanguages[] = {
    {0, "english.lng", 0, 1},  {1, "german.lng", 0, 2},    {2, "french.lng", 0, 3},
    {10, "spanish.lng", 0, 4}, {12, "italian.lng", 0, 5},  {3, "dutch.lng", 0, 6},
    {5, "swedish.lng", 0, 7},  {4, "norsk.lng", 0, 8},     {6, "finnish.lng", 0, 9},
    {7, "danish.lng", 0, 10},  {9, "port.lng", 0, 11},     {41, "port.lng", 0, 11},
    {11, nullptr, 0, 37},      {35, nullptr, 0, 50},       {36, nullptr, 0, 52},
    {37, nullptr, 0, 53},      {40, nullptr, 0, 54},       {49, nullptr, 0, 57},
    {52, nullptr, 0, 59},      {53, nullptr, 0, 60},       {54, nullptr, 0, 61},
    {8, nullptr, 0, 64},       {60, nullptr, 0, 65},       {70, nullptr, 0, 67},
    {74, nullptr, 0, 72},      {86, nullptr, 0, 73},       {100, nullptr, 0, 78},
    {103, nullptr, 0, 79},     {108, nullptr, 0, 81},      {51, nullptr, 0, 82},
    {113, nullptr, 0, 83},     {15, "polish.lng", 1, 32},  {16, "czech.lng", 1, 33},
    {18, "hungar.lng", 1, 34}, {21, nullptr, 1, 40},       {22, nullptr, 1, 51},
    {20, nullptr, 1, 56},      {109, nullptr, 1, 70},      {17, nullptr, 1, 76},
    {19, nullptr, 1, 77},      {23, "turkish.lng", 2, 35}, {68, nullptr, 2, 66},
    {14, "greek.lng", 3, 36},  {24, nullptr, 4, 49},       {58, nullptr, 4, 63},
    {25, nullptr, 4, 68},      {26, nullptr, 4, 69},       {34, "russian.lng", 5, 13},
    {33, nullptr, 5, 38},      {32, nullptr, 5, 39},       {31, nullptr, 5, 55},
    {29, nullptr, 5, 71},      {28, nullptr, 5, 74},
};

struct ScriptGroup {
  const char* shapeFile;
  int32_t scriptCode;
};
constexpr ScriptGroup kGroups[6] = {{"latin1.shp", 2}, {"latin2.shp", 6}, {"turkish.shp", 7},
                                    {"greek.shp", 5},  {"baltic.shp", 8}, {"cyrillic.shp", 9}};
constexpr int kCyrillicGroup = 5;
constexpr int kMaxLanguages = 10;
constexpr int kHostIds = 114;

struct FileFailure {
  const char* file;
  int code;
};

std::array<int32_t, kHostIds> g_saved{};
bool g_haveSaved;  // g_saved holds a selection whose data are loaded
int32_t g_scriptCode = 2;
LanguageDataStatus g_status;
std::vector<FileFailure> g_failures;  // of the loaded selection, in load order

bool Selected(const std::array<int32_t, kHostIds>& sel, int hostId) { return sel[hostId] == 1; }

// Opens the data-directory file in the stream and runs the loader on it:
// the loader's answer, or kErrNoLanguageData when the file cannot be
// opened. A negative answer is remembered as a failure of the selection.
int LoadFile(FileStream& stream, const char* name, int (*loader)(const StreamCallbacks*)) {
  const int r = DataFileOpen(stream, name) != 0 ? kErrNoLanguageData : loader(&stream.Callbacks());
  if (r < 0) g_failures.push_back({name, r});
  return r;
}

void FailuresReport() {
  for (const FileFailure& f : g_failures) HostDataFileFailed(f.file, f.code);
}

}  // namespace

void LanguageSelectionClear() {
  g_saved.fill(0);
  g_haveSaved = false;
}
int32_t ScriptCode() { return g_scriptCode; }
LanguageDataStatus LanguageDataFailures() { return g_status; }

bool LanguageSelect() {
  std::array<int32_t, kHostIds> sel{};
  CRecGetLanguages(sel.data());
  if (g_haveSaved && sel == g_saved) {
    FailuresReport();
    return true;
  }
  LangDataUnload(0);
  g_failures.clear();
  g_status = {};

  int counts[6] = {};
  for (const LanguageRow& row : kLanguages)
    if (Selected(sel, row.hostId)) ++counts[row.group];
  int chosen = 0;
  for (int g = 1; g < 6; ++g)
    if (counts[g] > counts[chosen]) chosen = g;
  if (counts[chosen] == 0) {
    LanguageSelectionClear();
    return false;
  }
  g_saved = sel;
  g_haveSaved = true;
  const bool mixed = counts[kCyrillicGroup] > 0 && (counts[0] == 1 || counts[1] == 1);
  if (mixed) chosen = kCyrillicGroup;
  g_scriptCode = kGroups[chosen].scriptCode;

  FileStream stream;
  const int shapeResult = LoadFile(stream, kGroups[chosen].shapeFile, ShpFileLoad);
  const bool shapeLoaded = shapeResult > 0;
  if (!shapeLoaded) {
    LangDataUnload(0);
    g_haveSaved = false;
    g_status.shape = shapeResult < 0 ? shapeResult : kErrLanguageFile;
  }
  int32_t numbers[kMaxLanguages];
  int n = 0;
  for (const LanguageRow& row : kLanguages) {
    if (n == kMaxLanguages) break;
    if (!Selected(sel, row.hostId)) continue;
    const char* file = row.file;
    if (mixed && row.hostId == 0) file = "asciieng.lng";
    else if (mixed && row.group != kCyrillicGroup) file = nullptr;
    if (file && !shapeLoaded) file = nullptr;
    numbers[n++] = file ? LoadFile(stream, file, LngFileLoad) : row.number;
    if (numbers[n - 1] < 0 && g_status.language == 0) g_status.language = numbers[n - 1];
  }

  int combo = -1;
  if (auto* copy = static_cast<int32_t*>(HostMemAlloc(0, n * static_cast<int32_t>(sizeof(int32_t))))) {
    std::memcpy(copy, numbers, n * sizeof(int32_t));
    combo = LangComboRegister(n, copy);
    HostMemFree(copy);
  }
  const PropRecord setRecord{4, combo, 0, nullptr};
  const PropRecord pageRecord{kRpLanguageSet, LangSetNew(1, &setRecord), 0, nullptr};
  RegionAdd(kRegionPage, 1, &pageRecord, nullptr);
  FailuresReport();
  return true;
}

}  // namespace tvk
