// The recognition module's exported interface and the records it hands to
// the host: TarviskInit, TarviskRec (one page), TarviskQuit.
//
// Threads: the module is single-threaded. It runs one call at a time, all
// callbacks inside the calling thread; a call made while another is running,
// from another thread or from a callback of the running call, is refused
// with kExportBusy (212) and changes nothing. The one call a callback may
// make is TarviskQuit: it answers 0 and the engine stops when the running
// TarviskRec returns, which hands over no further characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/tvkhost.h"

#define TARVISK_API extern "C" __attribute__((visibility("default")))

// Given to the progress callback by address: word 0 = 11, word 1 = percent.
struct ProgressRecord {
  int32_t words[6];
};
static_assert(sizeof(ProgressRecord) == 24, "ProgressRecord is six words");

// One recognised character, 36 bytes, little-endian.
struct HostCharRecord {
  uint16_t x;  // left pixel of the character box
  uint16_t y;  // top pixel
  uint16_t width;
  uint16_t height;
  uint16_t baseHeight;    // rows from the box top to the base line
  uint16_t spacesBefore;  // spaces in front of the character
  uint16_t hostCode;      // 0x7F7F: the character has no host code
  uint16_t sourceCode;    // host code before a remap, 0 otherwise
  uint16_t reserved0;
  uint16_t zone;  // index of the host zone that holds the character
  uint16_t reserved1[2];
  uint16_t lexiconState;  // 0x0300 | (lexicon result + 1) when found
  uint16_t reserved2;
  uint8_t confidence;  // 0 certain .. 99, 0xFF no code; bit 7 not in lexicon
  uint8_t style;       // 0x80 underline, 0x08 bold, 0x02 italic
  uint8_t pointSize;
  uint8_t flags;           // bit 0 line ends after it, bit 2 word ends after it
  uint16_t lexiconResult;  // 0xFFFF: not found
  uint16_t reserved3;      // 0xFFFF
};
static_assert(sizeof(HostCharRecord) == 36, "HostCharRecord is 36 bytes");
static_assert(offsetof(HostCharRecord, zone) == 18 && offsetof(HostCharRecord, lexiconState) == 24 &&
                  offsetof(HostCharRecord, confidence) == 28 && offsetof(HostCharRecord, lexiconResult) == 32,
              "HostCharRecord layout");

inline constexpr uint8_t kCharLineEnd = 0x01;
inline constexpr uint8_t kCharWordEnd = 0x04;

using ProgressCallback = void (*)(ProgressRecord* record);
using CharCallback = void (*)(HostCharRecord* record);

// Resolutions of the pages the module takes, on either axis.
inline constexpr int kTarviskMinDpi = 70;
inline constexpr int kTarviskMaxDpi = 900;
// The most pixels (width x rows) a page may have: a page of dense text this
// large stays within 2 s of one core and 64 MB, and a letter or A4 page at
// kTarviskMaxDpi fits. Larger pages are refused with -810.
inline constexpr int64_t kTarviskMaxPagePixels = 80'000'000;

// The recognition flag that asks for the image set-up (and, for a page
// handed over without zones, automatic zoning); 0 reads the page as given.
inline constexpr uint8_t kTarviskSetupFlag = 1;

// 0 on success or when already started; 202 when the engine or the
// character-set table failed to start; 212 while another call runs.
TARVISK_API int TarviskInit();
// Stops the engine; 0, or 212 while another thread's call runs. From a
// callback: 0, and the engine stops when the running call returns.
TARVISK_API int TarviskQuit();
// Recognises one page of the host image. Answers the host's image-area
// status (0 = success), 202, 205 (an exception escaped), 211 (no language
// of the module's table selected), 212 (another call is running), or an
// engine code:
//   -100 a page no bitmap has (width, rows or bytes per row below 1 or too
//        small for the width, rows wider than the engine's stride) or a
//        resolution outside kTarviskMinDpi..kTarviskMaxDpi;
//   -810 a page of more than kTarviskMaxPagePixels pixels;
//   -260 a text zone that is inverted or outside 0..32767;
//   -530 the host gave no bitmap;
//   -810, -130 page preparation does not support the page, or ran out of memory;
//   -1070, -320, -1040 the shape file of the selection cannot be opened, is
//        malformed or has another code page: nothing is recognised;
//   -140 recognition aborted when row spans or memory ran out;
//   -1070, -320, -1040 for a language file of the selection: recognition
//        ran without that language.
// With -140 and the language-file codes the characters read were handed
// over. Every data file that could not be used is named to the host
// (HostDataFileFailed) on each call. stats: at least six words; [0] records,
// [1] components set aside as noise, picture dots or solid blocks (not read
// as text), [4] recognition seconds, [5] call seconds.
TARVISK_API int TarviskRec(CImage* image, HostLexicon lexicon, int32_t* stats, ProgressCallback progress,
                           CharCallback onChar, uint8_t flag);
