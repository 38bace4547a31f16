// Rendered test pages for the block tests: lines of text set with a DejaVu
// font through the project's page renderer, one or two columns, with the
// rendered baseline of every line taken from the font's metrics.
#pragma once

#include <string>
#include <vector>

#include "tools/blocks/block_run.h"

namespace tvk::blocktest {

struct RenderedPage {
  tvkblocks::Page page;
  std::vector<tvkblocks::ZoneBox> columns;  // one box per column
  // Rendered baselines of the printed (non-empty) lines, per column, top to bottom.
  std::vector<std::vector<int32_t>> baselines;
};

struct PageSpec {
  std::string font;  // file name under the DejaVu folder
  double points;
  int dpi;
  int columns;
  double secondPoints = 0;  // the second column's size, when it differs
};

// Renders the spec; throws when the font cannot be used.
RenderedPage Render(const PageSpec& spec);
std::string FontPath(const std::string& name);

}  // namespace tvk::blocktest
