// Services of the document model, its producer and its writers that the
// engine's start, page, run and output steps call, and the word source
// through which text recognition feeds the producer.
#pragma once

#include <cstdint>

#include "doc/word_source.h"
#include "tvk/streams.h"

namespace tvk {

// Output format codes of DocumentWrite.
enum OutputFormat : int {
  kFormatText = 0,
  kFormatPlyxE = 1,
  kFormatPlyxL = 3,
  kFormatPlyxP = 4,
  kFormatPostScript = 13,
  kFormatTextFiltered = 102,
  kFormatPdf = 104,
  kFormatTextBytes = 105,
  kFormatText16 = 106,
  kFormatHtmlFirst = 107,
  kFormatHtmlLast = 110,
};

// What the producer knows of the page being recognised.
struct DocPageVars {
  int32_t xResolution, yResolution;  // dots per inch
  int32_t width, height;             // pixels
  int32_t pageNumber;
  int32_t rotation;  // 1/16384 half-turns
};
// Set by the page steps before recognition runs.
void DocPageVarsSet(const DocPageVars& vars);
// The values last set (zero before any), which the producer's unit
// conversions read.
const DocPageVars& DocPageVarsGet();

// Creates the formatting pools and resets the document, the page, the
// analysis' lists, the receiver and the font table. 0 or kErrNoMemory.
int DocModelInit();
// Frees everything the current page owns and clears its page-level values.
void DocModelFree();
// DocModelFree, then the receiver's reset.
void DocModelClear();
// Frees the analysis' interned records and relations and re-initialises the
// font table, the document record and the receiver; the page's zones stay.
// A non-zero layoutFile then reads a layout description from the document
// model's input stream (the engine's own calls pass 0).
void DocModelReset(int layoutFile);
// DocModelReset(0), the producer's start and the document header.
int PlyxBeginDocument();
// Sends the page end when a page is open and forgets the zone entries.
int PlyxProducerReset();
// Forgets the zone entries without freeing them (start: there are none),
// clears the command being built and resets the producer.
void PlyxProducerInit();
// Marks no page open, so that no page end is sent for it.
void PlyxPageOpenClear();
// 0 for -1, 0, 1 and 2, else kErrInvalidArgument; changes nothing.
int PlyxQueueModeSet(int mode);
// Frees the writers' side lists (none are kept yet).
void OutputListsFree();
// Producer loop of one page: -6 when the word stream ends or the abort bit
// stopped it, -7 or -8 as the source ended the page.
int PlyxEmitPage();
// Frees the producer's zone entries of the page.
void PlyxProducerFreeZones();
// Resets the producer and discards the model unless output is being made;
// then the running write or format stops.
void OutputCancel();
// Destroys the output buffer; the format code comes back from
// kSettingOutputFormat.
int OutputReset();
// Formats the current page; kErrState when refused.
int DocumentFormat();
// Writes the page in the output format through the stream: the bytes
// written; kErrOutput when nothing was produced or output was aborted, kErrState
// when the format needs DocumentFormat first, kErrInvalidArgument for a bad format,
// kErrCodePage for format 102 on a page not in code page 1252. selection: count
// entries of {id, kind 1 zone or 2 area}, or null for the whole page.
int DocumentWrite(const StreamCallbacks* out, int format, int page, int selectionCount, const int* selection);

}  // namespace tvk
