// One page through the engine's start, page declaration, acquisition,
// preprocessing and the block cursor, with every line the cursor hands to
// recognition recorded: the driver of tarvisk-blocks, its tests and the
// block benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/prop_tables.h"
#include "core/strip_iter.h"
#include "tvk/types.h"

namespace tvkblocks {

// A 1-bit page at rest in byte order, (width + 7) / 8 bytes a row, 1 = black.
struct Page {
  int32_t width = 0, rows = 0;
  int32_t xDpi = 300, yDpi = 300;
  std::vector<uint8_t> bits;
};

struct ZoneBox {
  int32_t left, top, right, bottom;  // inclusive page pixels
};

struct SpanRecord {
  int16_t row, first, last;
};

struct FragmentRecord {
  tvk::Box box;
  uint32_t pixels;
  uint16_t status, zone, loops;
  std::vector<SpanRecord> spans;  // in chain order
};

struct LineRecord {
  int zone;
  tvk::Box box;  // union of the fragments
  int32_t top, bottom, baseline, textHeight;
  std::vector<FragmentRecord> fragments;
};

struct RunResult {
  int status = 0;  // 0, or the first failing step's code
  std::vector<LineRecord> lines;
  int32_t spansAtStart = 0, freeAtStart = 0;  // after preprocessing
  int32_t spansAtEnd = 0, freeAtEnd = 0;      // after the cursor's walk
  int32_t regionEnds = 0;                     // -4 results
};

// Starts the engine in rectangle shape mode; stops it when destroyed.
class Engine {
 public:
  // extra: init parameters beyond the shape mode.
  explicit Engine(const std::vector<tvk::PropRecord>& extra = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  bool Started() const { return started_; }
  // Runs one page (zones: one user zone each, in order; none: the page)
  // and pulls every line through the cursor.
  RunResult Run(const Page& page, const std::vector<ZoneBox>& zones);
  // The steps of Run: the page declared, acquired, preprocessed and pointed
  // at by the cursor, lines recorded into result (0 or the failing step's
  // code); then the page closed, with the span counts after the walk.
  int Open(const Page& page, const std::vector<ZoneBox>& zones, RunResult* result);
  void Close(RunResult* result);
  // Called between preprocessing and the zones' addition on every page
  // (none: nothing); for tests that change what preprocessing left.
  void AfterPreprocess(std::function<void()> step) { afterPreprocess_ = std::move(step); }

 private:
  bool started_ = false;
  std::function<void()> afterPreprocess_;
  tvk::StripIter iterator_{};  // the cursor walks it while a page is open
};

// Reads "left top right bottom" zone lines ('#' comments, blank lines);
// false with a reason.
bool ReadZones(const std::string& path, std::vector<ZoneBox>& zones, std::string& error);

}  // namespace tvkblocks
