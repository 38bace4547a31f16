// The block-cursor run of one page through the engine steps.
#include "tools/blocks/block_run.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "blocks/block_services.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/steps/page_steps.h"
#include "core/steps/run_steps.h"
#include "recog/recog_services.h"
#include "tvk/streams.h"

namespace tvkblocks {
namespace {

constexpr int32_t kFormatRaw = 6;
constexpr int kPageEndCommit = 0;

// Borrows the bytes and holds the one read position that getc, read and eof share, so it must
// outlive the callbacks.
struct Input {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};

tvk::StreamCallbacks Callbacks(Input* in) {
  tvk::StreamCallbacks c{};
  c.getc = [](void* h) {
    auto* s = static_cast<Input*>(h);
    // Bytes come back as 0..255, which keeps a 0xFF byte distinct from the -1 at the end.
    return s->pos < s->bytes->size() ? (*s->bytes)[s->pos++] : -1;
  };
  c.read = [](void* buf, size_t size, size_t count, void* h) {
    auto* s = static_cast<Input*>(h);
    // Takes whole items only: with 10 bytes left, a read of 5 items of 4 copies 8 bytes, returns 2
    // and leaves 2 bytes unread. The max guards the division when size is 0.
    const size_t n = std::min(size * count, s->bytes->size() - s->pos) / std::max<size_t>(size, 1) * size;
    std::memcpy(buf, s->bytes->data() + s->pos, n);
    s->pos += n;
    return static_cast<int>(n / std::max<size_t>(size, 1));
  };
  c.write = [](const void*, size_t, size_t, void*) { return 0; };
  c.eof = [](void* h) {
    auto* s = static_cast<Input*>(h);
    return static_cast<int>(s->pos >= s->bytes->size());
  };
  c.full = [](void*) { return 1; };
  c.handle = in;
  return c;
}

// Copies a line into plain records, so the results do not depend on the engine's fragments or
// spans later. A null chain still adds a line, with zone 0 and no fragments; measures must not be
// null.
int RecordLine(void* argument, const tvk::Fragment* chain, const tvk::BlockStats* measures) {
  auto* lines = static_cast<std::vector<LineRecord>*>(argument);
  // The box starts inside out, so the first fragment's min and max set all four sides. An empty
  // chain keeps these values.
  LineRecord line{chain ? chain->zoneId : 0,
                  tvk::Box{32767, 0, 32767, 0},
                  measures->top,
                  measures->bottom,
                  measures->baseline,
                  measures->textHeight,
                  {}};
  for (const tvk::Fragment* f = chain; f; f = f->next) {
    FragmentRecord r{f->box, f->pixelCount, f->status, f->zoneId, f->loops, {}};
    const tvk::RowSpan* prev = nullptr;
    // The walk is ended by lastSpan, not by a null link; the null test covers a fragment without
    // spans.
    for (const tvk::RowSpan* s = f->firstSpan; s;) {
      r.spans.push_back({s->row, s->first, s->last});
      if (s == f->lastSpan) break;
      // A step needs the span it came from as well as the current one, so prev may move on only
      // after next is known.
      const tvk::RowSpan* next = tvk::RowSpanStep(s, prev);
      prev = s, s = next;
    }
    line.box.top = std::min(line.box.top, f->box.top),
    line.box.bottom = std::max(line.box.bottom, f->box.bottom);
    line.box.left = std::min(line.box.left, f->box.left),
    line.box.right = std::max(line.box.right, f->box.right);
    line.fragments.push_back(std::move(r));
  }
  lines->push_back(std::move(line));
  return 0;
}

// Coordinates are narrowed to 16 bits, so they must not exceed 32767, the limit ReadZones
// enforces. The index serves as both order and host zone number; a negative result means failure.
int AddZone(const ZoneBox& z, int index) {
  tvk::PointI16 corners[2] = {{static_cast<int16_t>(z.left), static_cast<int16_t>(z.top)},
                              {static_cast<int16_t>(z.right), static_cast<int16_t>(z.bottom)}};
  tvk::PointList outline{2,
                         tvk::RectI16{static_cast<int16_t>(z.left), static_cast<int16_t>(z.top),
                                      static_cast<int16_t>(z.right), static_cast<int16_t>(z.bottom)},
                         corners};
  const tvk::PropRecord requests[4] = {{tvk::kRpKind, tvk::kRegionKindUserZone, 0, nullptr},
                                       {tvk::kRpOrder, index, 0, nullptr},
                                       {tvk::kRpHostZoneIndex, index, 0, nullptr},
                                       {tvk::kRpShapeKind, tvk::kRegionShapeRectangles, 0, nullptr}};
  return tvk::RegionPropsSet(tvk::kRegionNew, 4, requests, &outline);
}

}  // namespace

// Engine state is global to the process, so a running engine is shut down first. A failed start
// does not throw: it is kept in started_, and Open then answers -1.
Engine::Engine(const std::vector<tvk::PropRecord>& extra) {
  tvk::EngineQuit();
  std::vector<tvk::PropRecord> init = {{tvk::kInitShapeKind, tvk::kRegionShapeRectangles, 0, nullptr}};
  init.insert(init.end(), extra.begin(), extra.end());
  started_ = tvk::EngineInit(static_cast<int>(init.size()), init.data()) == 0;
}

Engine::~Engine() {
  tvk::LineReceiverSet(nullptr, nullptr);
  tvk::EngineQuit();
}

// Each step runs only while r is 0, so the first failure is the one returned. The receiver keeps a
// pointer to result->lines, so the result must stay in place until Close.
int Engine::Open(const Page& page, const std::vector<ZoneBox>& zones, RunResult* result) {
  if (!started_) return -1;
  // Rows are packed one bit per pixel and rounded up to whole bytes: 17 columns take 3 bytes.
  const int32_t rowBytes = (page.width + 7) / 8;
  int r = tvk::PageOpen();
  if (r == 0)
    r = tvk::PageImageLoad(1, kFormatRaw, page.xDpi, page.yDpi, 0, 0, page.rows, page.width, 1, rowBytes, 0,
                           page.rows, 0, 0, 0);
  Input in{&page.bits};
  const tvk::StreamCallbacks callbacks = Callbacks(&in);
  // May take several calls. If bit 0x1 of status is set while the image is still not acquired, the
  // run stops with -510 instead of asking again.
  while (r == 0 && !(tvk::StateWord() & tvk::kStImageAcquired)) {
    int32_t status = 0;
    r = tvk::PageAcquire(&callbacks, &status);
    if (r == 0 && (status & 0x1) && !(tvk::StateWord() & tvk::kStImageAcquired)) r = -510;
  }
  if (r == 0) r = tvk::PagePreprocess(1);
  if (r == 0 && afterPreprocess_) afterPreprocess_();
  for (size_t i = 0; r == 0 && i < zones.size(); ++i)
    if (AddZone(zones[i], static_cast<int>(i) + 1) < 0) r = -220;
  // Counted after the zones are added and before recognition starts, as the baseline for the
  // counts in Close.
  result->spansAtStart = tvk::SpanPoolState().spanCount;
  result->freeAtStart = tvk::RowSpanFreeCount();
  if (r == 0) r = tvk::RecognizePage(&iterator_);
  if (r == 0) tvk::LineReceiverSet(RecordLine, &result->lines);
  return r;
}

// Region objects are cleared before the end counts, so spans they hold do not show up as a
// difference from the start. The page is ended only if preprocessing was reached, but is closed in
// either case.
void Engine::Close(RunResult* result) {
  tvk::LineReceiverSet(nullptr, nullptr);
  tvk::RegionObjectsClearAll();
  result->spansAtEnd = tvk::SpanPoolState().spanCount;
  result->freeAtEnd = tvk::RowSpanFreeCount();
  if (tvk::StateWord() & tvk::kStPreprocessed) tvk::PageEnd(kPageEndCommit);
  tvk::PageClose();
}

// Pulls until the cursor is done, while RecordLine collects the lines. A short code ends the run
// only when the abort flag is set, and then becomes the status; otherwise pulling goes on. Close
// also runs after a failed Open, and detaches the receiver before the local result is returned.
RunResult Engine::Run(const Page& page, const std::vector<ZoneBox>& zones) {
  RunResult result;
  int r = Open(page, zones, &result);
  while (r == 0) {
    const int code = tvk::BlockCursorPull();
    if (code == tvk::kCursorDone) break;
    if (code == tvk::kCursorRegionEnd) ++result.regionEnds;
    if (code == tvk::kCursorShort && (tvk::StateWord() & tvk::kStAbort)) r = code;
  }
  Close(&result);
  result.status = r;
  return result;
}

// Appends to zones without clearing it; on an error the zones read from earlier lines remain. A
// file with no zone lines succeeds.
bool ReadZones(const std::string& path, std::vector<ZoneBox>& zones, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  std::string text;
  // Blank and comment lines are counted too, so the number in an error matches the file.
  for (int number = 1; std::getline(file, text); ++number) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    ZoneBox z{};
    // Equal edges pass, since a zone may be one column or row. Text after the fourth number is
    // ignored.
    if (!(fields >> z.left >> z.top >> z.right >> z.bottom) || z.left < 0 || z.top < 0 || z.right < z.left ||
        z.bottom < z.top || z.right > 32767 || z.bottom > 32767) {
      error = path + ":" + std::to_string(number) + ": expected left top right bottom";
      return false;
    }
    zones.push_back(z);
  }
  return true;
}

}  // namespace tvkblocks
