// The per-call road. The host's page and zones are checked before the page
// is declared, and a page the engine cannot take, a failed acquisition, a
// page that preparation refuses, a shape set that did not load or a
// recognition without language data is answered with its code; a failed
// image-area request skips straight to the clean-up, which always runs.
#include "module/rec_run.h"

#include <chrono>
#include <cstdint>

#include "blocks/block_services.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/steps/page_steps.h"
#include "core/streams.h"
#include "doc/doc_services.h"
#include "module/host_words.h"
#include "module/language_select.h"
#include "module/lexicon_pass.h"
#include "module/module_state.h"
#include "module/plyx_reader.h"
#include "module/zone_assign.h"
#include "pageprep/prep_flags.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int32_t kFormatRawRows = 6;
constexpr int32_t kZoneKindText = 12;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ZoneHandedOver(const CZone& z) {
  return z.type != 'g' && z.type != 'i' && z.type != 'G' && z.kind == kZoneKindText;
}

bool InCoordinateRange(int32_t low, int32_t high) { return 0 <= low && low <= high && high <= INT16_MAX; }

// The host's page as the engine can take it: kErrInvalidArgument for a size,
// row length or resolution no page has (resolutions outside the supported
// range included), kErrRegionRects for a zone handed over that is inverted
// or outside 16-bit coordinates, kErrPageUnsupported for more pixels than
// the page budgets hold.
int HostPageCheck(const CImage* image, const ImageAreaDesc& d) {
  const bool sizes = d.width >= 1 && d.rows >= 1 && d.bytesPerRow >= (int64_t{d.width} + 7) / 8;
  const bool dpi = d.xResolution >= kTarviskMinDpi && d.xResolution <= kTarviskMaxDpi &&
                   d.yResolution >= kTarviskMinDpi && d.yResolution <= kTarviskMaxDpi;
  if (!sizes || !dpi) return kErrInvalidArgument;
  if (int64_t{d.width} * d.rows > kTarviskMaxPagePixels) return kErrPageUnsupported;
  const int32_t n = image->zones ? image->zoneCount : 0;
  for (int32_t i = 0; i < n; ++i) {
    const CZone& z = image->zones[i];
    if (ZoneHandedOver(z) && !(InCoordinateRange(z.left, z.right) && InCoordinateRange(z.top, z.bottom)))
      return kErrRegionRects;
  }
  return kOk;
}

constexpr int32_t kVoteUpsideDown = -2;

bool HostZonesGiven(const CImage* image) {
  for (int32_t i = 0; image->zones && i < image->zoneCount; ++i)
    if (ZoneHandedOver(image->zones[i])) return true;
  return false;
}

// The image set-up of a flagged call: automatic zoning when the host handed
// over no zones; with host zones the page keeps the frame they were drawn in.
uint32_t SetupWord(const CImage* image) {
  if (HostZonesGiven(image)) return kPrepSetupWord & ~kPrepOrientTurn;
  return kPrepSetupWord | kPrepZoning;
}

// What the page road hands back to the call.
struct PageOutcome {
  int result = kOk;
  int64_t recognitionMs = 0;
  std::vector<HostCharRecord> records;
  bool readAgain = false;  // found upside down: to be read again a half turn on
  int setupResult = kOk;   // the image set-up's code; the page was read all the same
};

// Checks, declares, acquires and prepares the host's page with its zones:
// 0, or the code of the step that refused it. A non-zero set-up word runs
// the image set-up once the page is acquired; a set-up that fails (a page
// too large to turn, say) leaves the page to be read as it stands, and its
// code in *setupResult.
int PageIn(CImage* image, ImageAreaDesc& desc, uint8_t* bits, uint32_t setupWord, int* setupResult) {
  if (int r = HostPageCheck(image, desc); r != kOk) return r;
  if (int r = PageImageLoad(1, kFormatRawRows, desc.xResolution, desc.yResolution, 0, 0, desc.rows,
                            desc.width, desc.depth & 0xFFFF, desc.bytesPerRow, 0, desc.rows, 0, 0, 0);
      r != kOk)
    return r;
  MemoryStream page;
  const size_t bytes = static_cast<size_t>(desc.rows) * static_cast<size_t>(desc.bytesPerRow);
  page.Setup(bits, bytes, bytes, 0);
  // One read step a page part; a page read in one part takes one.
  for (int32_t step = 0; !(StateWord() & kStImageAcquired); ++step) {
    if (step > PageState().partCount) return kErrImageData;
    if (int r = PageAcquire(&page.Callbacks(), &desc.status); r != kOk) return r;
  }
  ZonesToRegions(image);
  if (setupWord) *setupResult = ImageModeSet(static_cast<int32_t>(setupWord));
  return PagePreprocess(1);
}

// Hands the host the page as written (status r of the write), whole or not at all.
void HandHostDocument(int r, const MemoryStream& out) {
  const DocPageVars& page = DocPageVarsGet();
  HostDocumentPage(page.width, page.height, page.xResolution, page.yResolution);
  if (r < 0) HostDocumentOutput(nullptr, r);
  else HostDocumentOutput(out.ReadPosition(), static_cast<int32_t>(out.DataEnd() - out.ReadPosition()));
}

// The page in the host's document format, handed to the host.
void WriteHostDocument(int format) {
  MemoryStream out;
  out.Setup(nullptr, 0, 0, 256);
  HandHostDocument(DocumentWrite(&out.Callbacks(), format, 1, 0, nullptr), out);
}

// Recognises the prepared page, writes it out and hands its characters to
// the host; stops handing them over once a callback asked the module to quit.
// With turnable set, a page that recognition found upside down is not
// handed over but marked to be read again.
void PageOut(CImage* image, HostLexicon lexicon, CharCallback onChar, bool turnable, PageOutcome& out) {
  ProgressPhaseSet(kPhaseRecognition);
  const int64_t recStart = NowMs();
  const int recognised = PageRecognizeAll();
  out.recognitionMs = NowMs() - recStart;
  // An aborted recognition still hands over what it read, then says so.
  if (recognised == kErrAborted || recognised == kErrNoLanguageData) out.result = recognised;
  if (turnable && recognised == kOk && StateVarGet(kStateUpsideDownVote) == kVoteUpsideDown &&
      !HostZonesGiven(image)) {
    out.readAgain = true;
    return;
  }

  ProgressPhaseSet(kPhaseOutput);
  // Format 3 is written from the page before it is formatted, the others after.
  const int documentFormat = HostDocumentFormat();
  if (documentFormat == kFormatPlyxL) WriteHostDocument(documentFormat);
  DocumentFormat();
  if (documentFormat >= 0 && documentFormat != kFormatPlyxL && documentFormat != kFormatPlyxE)
    WriteHostDocument(documentFormat);
  MemoryStream text;
  text.Setup(nullptr, 0, 0, 256);
  const int written = DocumentWrite(&text.Callbacks(), kFormatPlyxE, 1, 0, nullptr);
  // A host that takes this same text gets it from this one write: the
  // document and page records go out once a page, so a second write would
  // give the reader no resolution to place line bases and leader dots by.
  if (documentFormat == kFormatPlyxE) HandHostDocument(written, text);
  SortedRecordList zones;
  PlyxReadResults(text.ReadPosition(), static_cast<size_t>(text.DataEnd() - text.ReadPosition()), zones,
                  out.records, image, nullptr);
  LexiconPass(lexicon, out.records);
  for (HostCharRecord& rec : out.records) {
    if (Module().quitRequested) break;
    rec.zone = HostZoneOfRecord(image, rec);
    if (onChar) onChar(&rec);
  }
}

// Releases what the page holds and closes it; the image area goes back to
// the host exactly once.
void PageCleanUp(uint8_t* bits) {
  RegionDelete(kRegionEverything);
  DocumentClose();
  RecFreeImgArea(bits);
  PageClose();
}

}  // namespace

bool ZonesToRegions(const CImage* image) {
  const int32_t n = image->zones ? image->zoneCount : 0;
  for (int32_t i = 0; i < n;) {
    if (!ZoneHandedOver(image->zones[i])) {
      ++i;
      continue;
    }
    int32_t end = i + 1;
    while (end < n && image->zones[end].group == image->zones[i].group) ++end;
    const int32_t count = end - i;
    auto* points = static_cast<PointI16*>(HostMemAlloc(0, 8 * count));
    if (!points) return false;
    PointList outline{2 * count, RectI16{32767, 32767, 0, 0}, points};
    for (int32_t k = 0; k < count; ++k) {
      const CZone& z = image->zones[i + k];
      points[2 * k] = PointI16{static_cast<int16_t>(z.left), static_cast<int16_t>(z.top)};
      points[2 * k + 1] = PointI16{static_cast<int16_t>(z.right), static_cast<int16_t>(z.bottom)};
    }
    for (int32_t k = 0; k < 2 * count; ++k) {
      outline.box.left = std::min(outline.box.left, points[k].x);
      outline.box.top = std::min(outline.box.top, points[k].y);
      outline.box.right = std::max(outline.box.right, points[k].x);
      outline.box.bottom = std::max(outline.box.bottom, points[k].y);
    }
    const PropRecord props[3] = {{kRpKind, kRegionKindUserZone, 0, nullptr},
                                 {kRpHostZoneIndex, i, 0, nullptr},
                                 {kRpInversion, 0, 0, nullptr}};
    RegionAdd(kRegionNew, 3, props, &outline);
    HostMemFree(points);
    i = end;
  }
  return true;
}

int RecRun(CImage* image, HostLexicon lexicon, int32_t* stats, ProgressCallback progress, CharCallback onChar,
           uint8_t flag) {
  const int64_t start = NowMs();
  const int32_t setAsideBefore = PageNoiseComponents();
  if (int r = ModuleStart(); r != 0) return r;
  PageOpen();
  if (!LanguageSelect()) {
    PageClose();
    return kExportNoLanguage;
  }
  const LanguageDataStatus data = LanguageDataFailures();
  if (data.shape != kOk) {
    PageClose();
    return data.shape;
  }
  ProgressStart(progress);
  HostWordsStart();

  ImageAreaDesc desc{};
  uint8_t* bits = nullptr;
  RecSetImgFormat(0, 4, 0);
  const int status = RecGetImgArea(image, 0, 0, &desc, &bits);
  PageOutcome page;
  if (status == 0 && !bits) page.result = kErrNoImage;
  const uint32_t setup = flag ? SetupWord(image) : 0;
  if (status == 0 && bits && (page.result = PageIn(image, desc, bits, setup, &page.setupResult)) == kOk)
    PageOut(image, lexicon, onChar, flag != 0, page);
  // A page found upside down is read again a half turn on; when the turned
  // page reads upside down as well, the vote misjudged the page, and it is
  // read once more as it stood.
  const uint32_t rereads[] = {setup | kPrepTurnHalf, setup};
  for (int i = 0; i < 2 && page.readAgain; ++i) {
    PageCleanUp(bits);
    PageOpen();
    page = PageOutcome{};
    bits = nullptr;
    RecSetImgFormat(0, 4, 0);
    const int again = RecGetImgArea(image, 0, 0, &desc, &bits);
    if (again != 0 || !bits) page.result = again != 0 ? again : kErrNoImage;
    else if ((page.result = PageIn(image, desc, bits, rereads[i], &page.setupResult)) == kOk)
      PageOut(image, lexicon, onChar, i == 0, page);
  }
  if (stats) stats[0] = static_cast<int32_t>(page.records.size());
  PageCleanUp(bits);
  ProgressFinish();
  if (stats) {
    stats[1] = PageNoiseComponents() - setAsideBefore;
    stats[4] = static_cast<int32_t>(page.recognitionMs / 1000);
    stats[5] = static_cast<int32_t>((NowMs() - start) / 1000);
  }
  if (status != 0) return status;
  if (page.result != kOk) return page.result;
  return page.setupResult != kOk ? page.setupResult : data.language;
}

}  // namespace tvk
