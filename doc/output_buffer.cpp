// The output byte queue, the write step's state checks and the dispatch
// of a format code to its writer; a code without a writer of its own goes
// to the plain-text writer.
#include "doc/output_buffer.h"

#include "core/api_guard.h"
#include "core/byte_queue.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "doc/doc_model.h"
#include "doc/doc_services.h"
#include "doc/fa_driver.h"
#include "doc/html_writer.h"
#include "doc/pdf_writer.h"
#include "doc/plyx3_writer.h"
#include "doc/plyx_writer.h"
#include "doc/ps_writer.h"
#include "doc/text_writer.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int32_t kRegionFinished = 0x8000;
constexpr int kErrOutputBuffer = 6;
constexpr int32_t kBufferCapacity = 2000;
constexpr int32_t kBufferGrowth = 1000;

// The one queue between the writers, which fill it through OutPutByte and OutPutChar16, and
// OutDrain, which empties it. It is null until the first byte is put.
ByteQueue* g_out = nullptr;

void BufferDestroy() {
  ByteQueueDestroy(g_out);
  g_out = nullptr;
}

// Creates the queue on demand. If that fails, the fatal error is raised and the caller drops its
// byte.
bool BufferReady() {
  if (!g_out) g_out = ByteQueueCreate(kBufferCapacity, kBufferGrowth, FaAllocZero, MemFree);
  if (!g_out) RaiseError(kSevFatal, kErrOutputBuffer);
  return g_out != nullptr;
}

// While output is produced, the current region must exist and, when its
// contents are recognised, be finished.
int ProducingCheck() {
  if (!(StateWord() & kStProducing)) return kOk;
  const int region = StateVarGet(kStatePagePart);
  if (region <= 0) return kErrState;
  // Only a recognizable region needs the finished bit; other kinds pass as soon as they exist.
  if (RegionIsRecognizable(region) && !(RegionPropGet(region, kRpFlags) & kRegionFinished)) return kErrState;
  return kOk;
}

bool AcceptedFormat(int code) {
  switch (code) {
    case kFormatText:
    case kFormatPlyxE:
    case kFormatPlyxL:
    case kFormatPlyxP:
    case kFormatPostScript:
    case kFormatTextFiltered:
    case kFormatPdf:
    case kFormatTextBytes:
    case kFormatText16: return true;
    default: return code >= kFormatHtmlFirst && code <= kFormatHtmlLast;
  }
}

// A selection switches headers-first off in both the setting and the page flags before a writer
// sees the page. Only the plain-text and the two Plyx writers receive the selection; HTML, PDF and
// PostScript get the whole page.
void OutDispatch(int selectionCount, const int* selection) {
  if (selection) {
    SettingSet(kSettingHeadersFirst, 0);
    DocCurrentPage().flags &= static_cast<uint16_t>(~kPfHeadersFirst);
  }
  DocPage& page = DocCurrentPage();
  const auto* zones = reinterpret_cast<const ZoneSelectionEntry*>(selection);
  switch (Doc().outputFormat) {
    case kFormatPlyxE:
    case kFormatPlyxP: return WritePlyxB(page, selectionCount, zones);
    case kFormatHtmlFirst ... kFormatHtmlLast: return WriteHtml(page);
    case kFormatPlyxL: return WritePlyxA(page, selectionCount, zones);
    case kFormatPdf: return WritePdf(page);
    case kFormatPostScript: return WritePostScript(page);
    default: return WriteText(page, selectionCount, zones);
  }
}

// Discards the model and the buffer after an output abort.
int Aborted(uint32_t bits) {
  // The state word takes bits as a positive value to set them and as a negative value to clear
  // them, so this withdraws the bits passed in.
  DocModelClear();
  BufferDestroy();
  StateVarSet(kStateWordVar, -static_cast<int32_t>(bits));
  return kErrOutput;
}

int OutWriteAndDrain(const StreamCallbacks* stream, int selectionCount, const int* selection) {
  if (StateWord() & kStOutputAbort) return Aborted(kStOutputAbort);
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStWriting));
  // Tested again because a cancel may come between the first test and the setting of kStWriting.
  // From here on OutputCancel sees that bit and only leaves a request.
  if (StateWord() & kStOutputAbort) return Aborted(kStOutputAbort | kStWriting);
  OutDispatch(selectionCount, selection);
  const int r = OutDrain(stream);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStWriting));
  return r;
}

}  // namespace

void OutPutByte(uint8_t byte) {
  if (!BufferReady()) return;
  // While there is room the byte is stored directly; a full queue goes through ByteQueuePutByte.
  if (g_out->write < g_out->base + g_out->capacity) *g_out->write++ = byte;
  else ByteQueuePutByte(g_out, byte);
}

void OutPutChar16(uint16_t unit) {
  if (!BufferReady()) return;
  // Low byte first whatever the machine's byte order: 0x20AC goes out as AC, then 20.
  const uint8_t bytes[2] = {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
  ByteQueueWrite(g_out, bytes, 2, 1);
}

// Lets go of the queue without destroying it, unlike BufferDestroy; the next byte put creates a
// new one.
void OutputBufferForget() { g_out = nullptr; }

int OutPending() { return g_out ? static_cast<int>(g_out->write - g_out->read) : 0; }

int OutFormatSelect(int code) {
  if (!AcceptedFormat(code)) return kErrInvalidArgument;
  Doc().outputFormat = static_cast<uint16_t>(code);
  return kOk;
}

// Returns the number of bytes delivered, or kErrOutput when nothing is queued. A stream that is
// already full gives 0 while bytes wait. The full callback may be null, the write callback may
// not.
int OutDrain(const StreamCallbacks* stream) {
  const int n = g_out ? OutPending() : -1;
  if (stream->full && stream->full(stream->handle)) return n < 1 ? kErrOutput : 0;
  if (n < 1) return kErrOutput;
  int written = 0;
  while (written < n) {
    // One byte a call keeps the read position in step with what the stream accepted. If 10 bytes
    // wait and the stream reports full after the fourth, 4 is returned and 6 stay queued.
    if (stream->write(g_out->read, 1, 1, stream->handle) < 1) break;
    ++g_out->read;
    ++written;
    if (stream->full && stream->full(stream->handle)) break;
  }
  return written;
}

int DocumentFormat() {
  if (int g = ApiGuard(kGuardDocumentWrite); g != 0) return g;
  if (int c = ProducingCheck(); c != 0) return c;
  // Held while the page is finished, so that OutputCancel does not clear the model under the
  // running analysis.
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStFormatting));
  PlyxProducerReset();
  FaFinishPage(DocCurrentPage(), false);
  StateVarSet(kStateWordVar, -static_cast<int32_t>(kStFormatting));
  // DocumentWrite looks for this bit and refuses most formats without it.
  StateVarSet(kStateWordVar, static_cast<int32_t>(kStFormatted));
  return kOk;
}

// Leaves kStFormatted unset, so a page that only had this pass does not count as formatted.
int DocumentFormatBoundsOnly() {
  if (int g = ApiGuard(kGuardDocumentWrite); g != 0) return g;
  PlyxProducerReset();
  FaFinishPage(DocCurrentPage(), true);
  return kOk;
}

int DocumentWrite(const StreamCallbacks* out, int format, int page, int selectionCount,
                  const int* selection) {
  if (int g = ApiGuard(kGuardDocumentWrite); g != 0) return g;
  if (int c = ProducingCheck(); c != 0) return c;
  const bool formatted = StateWord() & kStFormatted;
  if (format == kFormatTextFiltered) {
    const DocZone* first = DocCurrentPage().zoneHead;
    if (first && first->codePage != 1252) return kErrCodePage;
  } else if (format == kFormatPlyxL) {
    // This format runs its own bounds-only pass and therefore refuses a page that is already fully
    // formatted. PDF is taken in either state.
    if (formatted) return kErrInvalidArgument;
    DocumentFormatBoundsOnly();
  } else if (format != kFormatPdf && !formatted) {
    return kErrState;
  }
  if (int r = OutFormatSelect(format); r != 0) return r;
  // The page's number is unsigned, so a negative page becomes 0 there, while the state variable
  // keeps the value as passed.
  DocCurrentPage().number = static_cast<uint16_t>(page > 0 ? page : 0);
  StateVarSet(kStatePageNumber, page);
  return OutWriteAndDrain(out, selectionCount, selection);
}

// With no write or formatting running, the model is cleared at once and an old abort request is
// withdrawn. Otherwise only the request is left, and the next write finds it, discards the model
// and returns kErrOutput. Queued bytes are dropped in both cases.
void OutputCancel() {
  if (!(StateWord() & (kStWriting | kStFormatting))) {
    PlyxProducerReset();
    DocModelClear();
    StateVarSet(kStateWordVar, -static_cast<int32_t>(kStOutputAbort));
  } else {
    StateVarSet(kStateWordVar, static_cast<int32_t>(kStOutputAbort));
  }
  BufferDestroy();
}

int OutputReset() {
  BufferDestroy();
  // The format returns to the stored setting, which holds until OutFormatSelect accepts another
  // code.
  Doc().outputFormat = static_cast<uint16_t>(SettingGet(kSettingOutputFormat));
  return kOk;
}

}  // namespace tvk
