// Host stand-in: one process-wide host state that the control API sets and
// the module's calls read. Character codes: a byte b below 0x80 has the
// host code 0x2000 | b in every script, a byte above it (script << 12) | b,
// so the host code keeps the code page the byte was read in (script 2:
// 1252, 5: 1253, 6: 1250, 7: 1254, 8: 1257, 9: 1251); the code page's table
// gives the UTF-16 unit of each byte.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "doc/code_pages.h"
#include "host/host_control.h"

namespace {

// Keeps what the control calls set, answers the module's calls from it and records what the module
// hands back. The tvkhost setters fill one shared struct; the extern "C" functions read it, count
// many of their calls in its log and store documents, failures and live memory blocks there. Log
// and the Take functions return those records to the caller. Page bits, zones and lexicon entries
// go out as pointers into this state, so they last only until the matching setter or Reset
// replaces them.
struct HostState {
  CImage image;
  // Owns the pixels that image.bits points into; AdoptPage has to change both together.
  std::vector<uint8_t> bits;
  std::unique_ptr<CZone[]> zones;
  std::vector<int> languages{0};
  std::string dataDir = "./";
  std::map<std::u16string, int32_t> lexicon;
  int areaStatus = 0;
  int documentFormat = -1;
  tvkhost::DocumentResult document;
  tvkhost::CallLog log;
  // Blocks from HostMemAlloc not yet released; HostMemFree frees nothing that is not listed here.
  std::set<void*> hostBlocks;
  std::set<uint8_t*> handedAreas;
  std::vector<tvkhost::DataFileFailure> dataFileFailures;
};

HostState& State() {
  static HostState s;
  return s;
}

// UTF-16 of code-page 1252 bytes 0x80..0x9F; 0 where the code page has none.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80..0x9F equal their Unicode value. Inside, 0x85 reads entry 5 and gives 0x2026,
// while 0x81 gives 0.
uint16_t Cp1252ToUtf16(uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

constexpr int kLatinScript = 2;
constexpr uint16_t kUndefined = 0xFFFD;

// The code page of a script code, 0 for a script the host does not know.
int ScriptCodePage(int script) {
  constexpr int kCodePages[10] = {0, 0, 1252, 0, 0, 1253, 1250, 1254, 1257, 1251};
  return script >= 0 && script < 10 ? kCodePages[script] : 0;
}

// The UTF-16 unit of a byte in a script, 0 where its code page has none.
uint16_t ScriptToUtf16(int script, uint8_t b) {
  // ASCII bytes skip the code page, so they convert even in an unknown script: in script 0, 0x41
  // gives U+0041 but 0xC0 gives 0.
  if (b < 0x80 || script == kLatinScript) return Cp1252ToUtf16(b);
  const int codePage = ScriptCodePage(script);
  const uint16_t u = codePage ? tvk::CodePageToUnicode(codePage, b) : kUndefined;
  return u == kUndefined ? 0 : u;
}

}  // namespace

// Clears the padding too, since copies take all 116 bytes.
CZone::CZone() { std::memset(static_cast<void*>(this), 0, sizeof(CZone)); }
CZone::CZone(const CZone& other) {
  std::memcpy(static_cast<void*>(this), &other, sizeof(CZone));
  ++State().log.zoneCopies;
}
// Unlike the copy constructor, assignment is not counted as a zone copy.
CZone& CZone::operator=(const CZone& other) {
  std::memcpy(static_cast<void*>(this), &other, sizeof(CZone));
  return *this;
}
// Counts the host's own zones as well: SetZones with three zones and then with none adds three
// destroys and no copy.
CZone::~CZone() { ++State().log.zoneDestroys; }

uint8_t* CImage::LockBitmap() {
  ++lockCount;
  return bits;
}
// An unlock without a lock leaves the count at zero.
void CImage::UnlockBitmap() {
  if (lockCount > 0) --lockCount;
}

extern "C" {

int RecSetImgFormat(int, int, int) {
  ++State().log.setImgFormat;
  return 0;
}

int RecGetImgArea(CImage* image, int, int, ImageAreaDesc* desc, uint8_t** bits) {
  HostState& s = State();
  ++s.log.getImgArea;
  // A status set through SetAreaStatus wins over the argument checks, and desc and bits stay
  // untouched.
  if (s.areaStatus != 0) return s.areaStatus;
  if (!image || !desc || !bits) return 1;
  if (!image->bits) return 2;
  *desc = ImageAreaDesc{
      image->width, image->rows, image->xResolution, image->yResolution, image->bytesPerRow, 1, 0};
  *bits = image->bits;
  s.handedAreas.insert(image->bits);
  return 0;
}

// Frees no memory, because RecGetImgArea handed out the image's own pointer rather than a copy.
int RecFreeImgArea(uint8_t* bits) {
  HostState& s = State();
  ++s.log.freeImgArea;
  if (!bits) ++s.log.freeImgAreaNull;
  s.handedAreas.erase(bits);
  return 0;
}

int CRecGetLanguages(int32_t sel[114]) {
  HostState& s = State();
  ++s.log.getLanguages;
  for (int i = 0; i < 114; ++i) sel[i] = 0;
  // Ids outside 0..113 are dropped without an error.
  for (int id : s.languages)
    if (id >= 0 && id < 114) sel[id] = 1;
  return 0;
}

int HostCharFromEngine(uint8_t engineChar, int32_t script, uint16_t* hostCode) {
  if (engineChar < 0x20 || ScriptToUtf16(script, engineChar) == 0) return 133;
  // ASCII is filed under script 2 whatever script was asked for: in script 9, byte 0x41 becomes
  // 0x2041 and byte 0xC0 becomes 0x90C0. On 133 hostCode is not written.
  const int plane = engineChar < 0x80 ? kLatinScript : script;
  *hostCode = static_cast<uint16_t>(plane << 12 | engineChar);
  return 0;
}

// 0x7F7F is singled out because it would otherwise split into script 7 and byte 0x7F and come out
// as U+007F. Bits 8 to 11 are ignored, and the answer is 0 even when the code has no character.
int HostCharToUtf16(uint16_t hostCode, uint16_t* utf16) {
  *utf16 = hostCode == 0x7F7F ? 0 : ScriptToUtf16(hostCode >> 12, static_cast<uint8_t>(hostCode & 0xFF));
  return 0;
}

// Matches the whole word exactly, case included. The entry points at the value inside the map, so
// it must reach HostLexiconResult before SetLexicon or Reset changes the lexicon.
int HostLexiconFind(HostLexicon lexicon, const uint16_t* word, int32_t block[20], void** entry, int, int) {
  HostState& s = State();
  ++s.log.lexiconFind;
  if (lexicon != tvkhost::LexiconHandle() || !word) return 0;
  std::u16string w;
  for (const uint16_t* p = word; *p; ++p) w.push_back(static_cast<char16_t>(*p));
  auto it = s.lexicon.find(w);
  if (it == s.lexicon.end()) return 0;
  *entry = &it->second;
  block[0] = 3;
  return 1;
}

int HostLexiconResult(void* entry, int32_t* result) {
  result[1] = *static_cast<int32_t*>(entry);
  return 0;
}

int HostDataDirectory(char* buf, int size) {
  HostState& s = State();
  ++s.log.dataDirectory;
  if (!buf || size <= 0) return 1;
  std::string dir = s.dataDir;
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  // The extra one is the terminator: "./" needs 3 bytes, so a size of 2 gives an empty buf and 1.
  if (dir.size() + 1 > static_cast<size_t>(size)) {
    buf[0] = '\0';
    return 1;
  }
  std::memcpy(buf, dir.c_str(), dir.size() + 1);
  return 0;
}

void HostDataFileFailed(const char* name, int code) {
  State().dataFileFailures.push_back({name ? name : "", code});
}

void* HostMemAlloc(int, int32_t bytes) {
  if (bytes < 0) return nullptr;
  // A request for zero bytes still gets a real block, so null means only a negative size or a
  // failed allocation.
  void* p = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
  if (p) {
    State().hostBlocks.insert(p);
    ++State().log.memAlloc;
  }
  return p;
}

// Null, a block already released or a pointer from elsewhere is not in the set, so it is neither
// freed nor counted.
void HostMemFree(void* block) {
  if (State().hostBlocks.erase(block)) {
    ++State().log.memFree;
    std::free(block);
  }
}

int HostDocumentFormat() { return State().documentFormat; }

void HostDocumentPage(int32_t width, int32_t rows, int32_t xResolution, int32_t yResolution) {
  tvkhost::DocumentResult& d = State().document;
  d.width = width;
  d.rows = rows;
  d.xResolution = xResolution;
  d.yResolution = yResolution;
}

int HostDocumentOutput(const uint8_t* bytes, int32_t count) {
  tvkhost::DocumentResult& d = State().document;
  // Null bytes or a count of zero or less store an empty document; only a negative count also
  // becomes the status.
  d.bytes.assign(reinterpret_cast<const char*>(bytes), bytes && count > 0 ? static_cast<size_t>(count) : 0);
  d.status = count < 0 ? count : 0;
  return 0;
}

}  // extern "C"

namespace tvkhost {

CImage* Image() { return &State().image; }

void SetPage(const uint8_t* bits, int32_t width, int32_t rows, int32_t bytesPerRow, int32_t xResolution,
             int32_t yResolution) {
  // Both factors are widened before multiplying, so a large page does not overflow 32 bits.
  // Neither may be negative.
  AdoptPage(std::vector<uint8_t>(bits, bits + static_cast<size_t>(rows) * static_cast<size_t>(bytesPerRow)),
            width, rows, bytesPerRow, xResolution, yResolution);
}

void AdoptPage(std::vector<uint8_t>&& bits, int32_t width, int32_t rows, int32_t bytesPerRow,
               int32_t xResolution, int32_t yResolution) {
  HostState& s = State();
  s.bits = std::move(bits);
  s.image.bits = s.bits.empty() ? nullptr : s.bits.data();
  s.image.width = width;
  s.image.rows = rows;
  s.image.bytesPerRow = bytesPerRow;
  s.image.xResolution = xResolution;
  s.image.yResolution = yResolution;
}

void SetZones(const std::vector<ZoneSpec>& zones) {
  HostState& s = State();
  // Destroying the previous array adds to zoneDestroys; call ResetLog afterwards when counts
  // should start at zero.
  s.zones.reset(zones.empty() ? nullptr : new CZone[zones.size()]);
  for (size_t i = 0; i < zones.size(); ++i) {
    CZone& z = s.zones[i];
    z.id = static_cast<int32_t>(i);
    z.left = zones[i].left;
    z.top = zones[i].top;
    z.right = zones[i].right;
    z.bottom = zones[i].bottom;
    z.group = zones[i].group;
    z.kind = zones[i].kind;
    z.type = zones[i].type;
  }
  s.image.zones = s.zones.get();
  s.image.zoneCount = static_cast<int32_t>(zones.size());
}

void SetLanguages(const std::vector<int>& ids) { State().languages = ids; }
void SetDataDirectory(const std::string& dir) { State().dataDir = dir; }

void SetLexicon(const std::vector<std::pair<std::u16string, int32_t>>& words) {
  State().lexicon = {words.begin(), words.end()};
}

// The handle is the map's address, which stays the same when SetLexicon replaces the words.
HostLexicon LexiconHandle() { return reinterpret_cast<HostLexicon>(&State().lexicon); }
void SetAreaStatus(int status) { State().areaStatus = status; }
void SetDocumentFormat(int format) { State().documentFormat = format; }

DocumentResult TakeDocument() {
  DocumentResult d = std::move(State().document);
  // Moving leaves the old status and page size behind, so a fresh result is needed for the next
  // take to report 1, nothing came.
  State().document = DocumentResult{};
  return d;
}
const CallLog& Log() { return State().log; }
void ResetLog() { State().log = CallLog{}; }
std::vector<DataFileFailure> TakeDataFileFailures() { return std::exchange(State().dataFileFailures, {}); }
int LiveHostBlocks() { return static_cast<int>(State().hostBlocks.size()); }

void Reset() {
  HostState& s = State();
  // Frees whatever the module still holds; those pointers must not be used after this.
  for (void* p : s.hostBlocks) std::free(p);
  s.hostBlocks.clear();
  s.handedAreas.clear();
  s.image = CImage{};
  s.bits.clear();
  s.zones.reset();
  s.languages = {0};
  s.dataDir = "./";
  s.lexicon.clear();
  s.areaStatus = 0;
  s.documentFormat = -1;
  s.document = DocumentResult{};
  // Cleared after the zones are released, as their destructors write to the log.
  s.log = CallLog{};
  s.dataFileFailures.clear();
  SetWordVerification(false, {});
  // Called for its effect, not its result: it zeroes the count and forgets the last word number.
  // The word-check state lives outside HostState.
  TakeWordsExchanged();
}

}  // namespace tvkhost
