// The host engine library as the recognition module sees it: the host image
// and zone objects, the image-area calls, the language selection and the
// numbered services (character codes, lexicon look-up, data directory,
// memory). This library is the project's own stand-in for the host; the
// module links against it.
#pragma once

#include <cstddef>
#include <cstdint>

#define TVKHOST_API __attribute__((visibility("default")))

// One host zone: 116 bytes, copied with the copy constructor and released
// with the destructor. Pixels, inclusive box.
class TVKHOST_API CZone {
 public:
  CZone();
  CZone(const CZone& other);
  CZone& operator=(const CZone& other);
  ~CZone();

  int32_t id;
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t group;  // consecutive zones of one group form one region
  int32_t flags;
  int32_t kind;  // 12 = a text zone the module takes
  int32_t reserved;
  char type;  // 'g', 'i' and 'G' zones are not handed over
  char pad[79];
};
static_assert(sizeof(CZone) == 116, "host zones are 116 bytes");

// The host's page image: a 1-bit bitmap (1 = black, leftmost pixel in the
// most significant bit) and the zones defined on it.
class TVKHOST_API CImage {
 public:
  uint8_t* LockBitmap();
  void UnlockBitmap();

  int32_t width = 0;
  int32_t rows = 0;
  int32_t bytesPerRow = 0;
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  uint8_t* bits = nullptr;
  CZone* zones = nullptr;
  int32_t zoneCount = 0;
  int32_t lockCount = 0;
};

// Seven words filled by RecGetImgArea: width, rows, x dpi, y dpi, bytes per
// row, pixel depth, acquisition status word (written back by the module).
struct ImageAreaDesc {
  int32_t width;
  int32_t rows;
  int32_t xResolution;
  int32_t yResolution;
  int32_t bytesPerRow;
  int32_t depth;
  int32_t status;
};
static_assert(sizeof(ImageAreaDesc) == 28, "the area description is 7 words");

using HostLexicon = intptr_t;  // 0 = no lexicon

// Size of the buffer the module hands HostDataDirectory, terminator included.
inline constexpr int kHostDataDirectorySize = 512;

extern "C" {
// Image-area requests. RecGetImgArea answers 0 on success or a host status.
TVKHOST_API int RecSetImgFormat(int a, int b, int c);
TVKHOST_API int RecGetImgArea(CImage* image, int a, int b, ImageAreaDesc* desc, uint8_t** bits);
TVKHOST_API int RecFreeImgArea(uint8_t* bits);
// The host's language selection: sel[id] == 1 selects host language id.
TVKHOST_API int CRecGetLanguages(int32_t sel[114]);

// Engine character code (8-bit, in the given script) to host code; 133 when
// the character has none.
TVKHOST_API int HostCharFromEngine(uint8_t engineChar, int32_t script, uint16_t* hostCode);
// Host code to one UTF-16 unit (0 when the code has none).
TVKHOST_API int HostCharToUtf16(uint16_t hostCode, uint16_t* utf16);
// Lexicon look-up of a zero-terminated UTF-16 word: on a hit *entry is set
// and block[0] >= 3. HostLexiconResult then writes the entry's result to
// result[1], the slot after the one passed (a caller passing &block[1]
// reads block[2]); result[0] is left alone. Answers 0.
TVKHOST_API int HostLexiconFind(HostLexicon lexicon, const uint16_t* word, int32_t block[20], void** entry,
                                int a, int b);
TVKHOST_API int HostLexiconResult(void* entry, int32_t* result);
// Writes the data directory, ending with its separator, into buf; 1 and an
// empty buf when it does not fit size bytes with its terminator.
TVKHOST_API int HostDataDirectory(char* buf, int size);
// The module could not use a file of the data directory: name as the module
// asked for it ("latin1.shp"), code the engine's reason (-1070 it cannot be
// opened, -320 it is malformed, -1040 another code page than the shape
// file's). Made on every call that meets the file; the host tells its user.
TVKHOST_API void HostDataFileFailed(const char* name, int code);
TVKHOST_API void* HostMemAlloc(int flags, int32_t bytes);
TVKHOST_API void HostMemFree(void* block);
// The engine output format in which the host also wants each page written
// (-1: none, only the character records).
TVKHOST_API int HostDocumentFormat();
// The page written in that format: count bytes, or with count below 0 the
// engine's failure code and no bytes. Answers 0.
TVKHOST_API int HostDocumentOutput(const uint8_t* bytes, int32_t count);
// The page the written document describes, as the image set-up left it (a
// sideways page turned upright): width and rows in pixels and its dots per
// inch. Made before HostDocumentOutput.
TVKHOST_API void HostDocumentPage(int32_t width, int32_t rows, int32_t xResolution, int32_t yResolution);
// Non-zero when the host verifies the words the engine doubts; the module
// then hands each one over (HostWordVerify).
TVKHOST_API int HostWordVerifies();
// One question about a doubtful word: word numbers the words asked about
// (a new number is a new word), codes are the request (tvk/word_exchange.h:
// the word asked about with its range in question, and its neighbours).
// The host writes its characters for the range into answer, one a word,
// ended by a zero word within capacity words, and its second result word;
// answers the result code (tvk::ExchangeResult).
TVKHOST_API int HostWordVerify(int32_t word, const uint32_t* codes, int32_t count, uint32_t* answer,
                               int32_t capacity, int32_t* second);
}
