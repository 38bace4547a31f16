// Control side of the host stand-in, used by the command-line host and the
// tests: what the host shows the module (page, zones, languages, data
// directory, lexicon, image-area status) and a log of the module's calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/tvkhost.h"

namespace tvkhost {

struct ZoneSpec {
  int32_t left, top, right, bottom;
  int32_t group = 0;
  int32_t kind = 12;
  char type = 'T';
};

struct CallLog {
  int setImgFormat = 0;
  int getImgArea = 0;
  int freeImgArea = 0;
  int freeImgAreaNull = 0;
  int getLanguages = 0;
  int dataDirectory = 0;
  int memAlloc = 0;
  int memFree = 0;
  int lexiconFind = 0;
  int zoneCopies = 0;
  int zoneDestroys = 0;
};

// The host image the module is handed. SetPage copies the bitmap.
TVKHOST_API CImage* Image();
TVKHOST_API void SetPage(const uint8_t* bits, int32_t width, int32_t rows, int32_t bytesPerRow,
                         int32_t xResolution, int32_t yResolution);
// As SetPage, taking the bitmap (rows * bytesPerRow bytes) over instead of copying it.
TVKHOST_API void AdoptPage(std::vector<uint8_t>&& bits, int32_t width, int32_t rows, int32_t bytesPerRow,
                           int32_t xResolution, int32_t yResolution);
TVKHOST_API void SetZones(const std::vector<ZoneSpec>& zones);
// Host language ids to select (all others unselected).
TVKHOST_API void SetLanguages(const std::vector<int>& ids);
TVKHOST_API void SetDataDirectory(const std::string& dir);
TVKHOST_API void SetLexicon(const std::vector<std::pair<std::u16string, int32_t>>& words);
TVKHOST_API HostLexicon LexiconHandle();
// Makes RecGetImgArea answer this status without filling anything (0 = normal).
TVKHOST_API void SetAreaStatus(int status);
TVKHOST_API const CallLog& Log();
TVKHOST_API void ResetLog();
// The output format HostDocumentFormat answers (-1: none).
TVKHOST_API void SetDocumentFormat(int format);
// What the module handed over for the last page: the bytes, or empty with
// the failure code; status 1 when nothing came.
struct DocumentResult {
  std::string bytes;
  int status = 1;
  // The page it describes (HostDocumentPage); 0 when the module gave none.
  int32_t width = 0, rows = 0, xResolution = 0, yResolution = 0;
};
// Takes the last page's document and forgets it.
TVKHOST_API DocumentResult TakeDocument();
struct DataFileFailure {
  std::string name;
  int code;
};
// The data-file failures the module reported since the last take, in order.
TVKHOST_API std::vector<DataFileFailure> TakeDataFileFailures();
// Allocations of HostMemAlloc not yet released.
TVKHOST_API int LiveHostBlocks();
// The host's answers to doubtful words: a word read as `read` is
// confirmed as `correct` (equal for a word accepted as read); a word not
// listed is confirmed as read. Verification is on while set.
struct WordCheck {
  std::u16string read, correct;
};
TVKHOST_API void SetWordVerification(bool on, const std::vector<WordCheck>& checks);
// The number of words asked about since the last take.
TVKHOST_API int TakeWordsExchanged();
// Releases the page and zones and restores every default.
TVKHOST_API void Reset();

}  // namespace tvkhost
