// The per-call road. Every step validates its own input, so a failed step
// leaves nothing for the next one; a failed image-area request skips
// straight to the clean-up, which always runs.
#include "module/rec_run.h"

#include <chrono>

#include "core/regions.h"
#include "core/steps/engine_steps.h"
#include "core/steps/page_steps.h"
#include "core/streams.h"
#include "doc/doc_services.h"
#include "module/language_select.h"
#include "module/lexicon_pass.h"
#include "module/module_state.h"
#include "module/plyx_reader.h"
#include "module/zone_assign.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int32_t kImageModeFlagged = 0x20001;
constexpr int32_t kImageModePlain = 0x20000;
constexpr int32_t kFormatRawRows = 6;
constexpr int32_t kFormatPlyx = 1;
constexpr int32_t kZoneKindText = 12;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ZoneHandedOver(const CZone& z) {
  return z.type != 'g' && z.type != 'i' && z.type != 'G' && z.kind == kZoneKindText;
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
  if (int r = TarviskInit(); r != 0) return r;
  PageOpen();
  if (!LanguageSelect()) {
    PageClose();
    return kExportNoLanguage;
  }
  ProgressStart(progress);
  ImageModeSet(flag ? kImageModeFlagged : kImageModePlain);

  ImageAreaDesc desc{};
  uint8_t* bits = nullptr;
  RecSetImgFormat(0, 4, 0);
  const int status = RecGetImgArea(image, 0, 0, &desc, &bits);
  int64_t recognitionMs = 0;
  std::vector<HostCharRecord> records;
  bool aborted = false;
  int prepared = 0;  // a page that preparation refuses is not recognised
  if (status == 0 && bits) {
    PageImageLoad(1, kFormatRawRows, desc.xResolution, desc.yResolution, 0, 0, desc.rows, desc.width,
                  desc.depth & 0xFFFF, desc.bytesPerRow, 0, desc.rows, 0, 0, 0);
    DocPageVarsSet(DocPageVars{desc.xResolution, desc.yResolution, desc.width, desc.rows, 0, 0});
    MemoryStream page;
    page.Setup(bits, static_cast<size_t>(desc.rows) * static_cast<size_t>(desc.bytesPerRow),
               static_cast<size_t>(desc.rows) * static_cast<size_t>(desc.bytesPerRow), 0);
    PageAcquire(&page.Callbacks(), &desc.status);
    ZonesToRegions(image);
    prepared = PagePreprocess(1);
  }
  if (prepared == 0 && status == 0 && bits) {
    ProgressPhaseSet(kPhaseRecognition);
    const int64_t recStart = NowMs();
    aborted = PageRecognizeAll() == kErrAborted;
    recognitionMs = NowMs() - recStart;

    ProgressPhaseSet(kPhaseOutput);
    DocumentFormat();
    MemoryStream text;
    text.Setup(nullptr, 0, 0, 256);
    DocumentWrite(&text.Callbacks(), kFormatPlyx, 1, 0, nullptr);
    SortedRecordList zones;
    PlyxReadResults(text.ReadPosition(), static_cast<size_t>(text.DataEnd() - text.ReadPosition()), zones,
                    records, image, nullptr);
    LexiconPass(lexicon, records);
    for (HostCharRecord& rec : records) {
      rec.zone = HostZoneOfRecord(image, rec);
      if (onChar) onChar(&rec);
    }
  }
  if (stats) stats[0] = static_cast<int32_t>(records.size());
  PageCleanUp(bits);
  ProgressFinish();
  if (stats) {
    stats[4] = static_cast<int32_t>(recognitionMs / 1000);
    stats[5] = static_cast<int32_t>((NowMs() - start) / 1000);
  }
  // An aborted recognition still hands over what it read, then says so.
  if (status == 0 && prepared != 0) return prepared;
  return status == 0 && aborted ? kErrAborted : status;
}

}  // namespace tvk
