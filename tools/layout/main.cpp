// tarvisk-layout: runs the layout analysis over the zones of a page and
// prints the elements, bands, layout kinds and reading order it finds.
//   tarvisk-layout PAGE [--zones FILE] [--dpi N] [-o OVERLAY.png]
// Zones come from a zone file ("left top right bottom [group]" in pixels, a
// zone a line); without one the page's inked area is the only zone. The
// zones become user-zone regions of the engine, the analysis runs over the
// region registry as the page layout pass runs it (the basic run, then the
// scored run), and -o draws each zone in its kind's colour with the reading
// order through the zones' centres.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/page_readers.h"
#include "cli/zone_file.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/steps/engine_steps.h"
#include "layout/lay_analyzer.h"
#include "layout/lay_band.h"
#include "layout/layout_hooks.h"
#include "layout/layout_services.h"
#include "tools/layout/overlay_png.h"
#include "tools/layout/page_zones.h"

namespace {

using tvklayout::PixelBox;

struct Options {
  std::string page, zones, overlay;
  int32_t dpi = 0;  // 0: the page's own, else 300
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--zones" && hasValue) {
      o.zones = argv[++i];
    } else if (a == "-o" && hasValue) {
      o.overlay = argv[++i];
    } else if (a == "--dpi" && hasValue) {
      o.dpi = std::atoi(argv[++i]);
      if (o.dpi < 50 || o.dpi > 2400) return false;
    } else if (!a.empty() && a[0] != '-' && o.page.empty()) {
      o.page = a;
    } else {
      return false;
    }
  }
  return !o.page.empty();
}

// What the zone access reads of the page through its hooks.
struct PageContext {
  tvkcli::Page page;
  int32_t dpi = 300;
  std::map<int, tvklayout::ZoneMeasures> measures;
} g_page;

void InstallHooks() {
  tvk::LayoutHooks h{};
  h.imageStats = [](int region, int32_t v[5]) {
    auto at = g_page.measures.find(region);
    if (at == g_page.measures.end()) return false;
    v[0] = at->second.textHeight, v[1] = at->second.lines, v[2] = at->second.stroke, v[3] = 0, v[4] = 0;
    return true;
  };
  h.pageGeometry = [](int32_t* w, int32_t* rows, int32_t* xr, int32_t* yr) {
    *w = g_page.page.width, *rows = g_page.page.rows, *xr = g_page.dpi, *yr = g_page.dpi;
  };
  tvk::LayoutHooksSet(h);
}

int AddZoneRegion(const PixelBox& b) {
  tvk::PointI16 corners[2] = {{static_cast<int16_t>(b.left), static_cast<int16_t>(b.top)},
                              {static_cast<int16_t>(b.right), static_cast<int16_t>(b.bottom)}};
  tvk::PointList outline{2, {corners[0].x, corners[0].y, corners[1].x, corners[1].y}, corners};
  tvk::PropRecord props[] = {{tvk::kRpShapeKind, 2, 0, nullptr},
                             {tvk::kRpKind, tvk::kRegionKindUserZone, 0, nullptr},
                             {tvk::kRpType, 0, 0, nullptr}};
  return tvk::RegionPropsSet(tvk::kRegionNew, 3, props, &outline);
}

const char* KindName(int32_t k) {
  switch (k) {
    case 1: return "text";
    case 2: return "C";
    case 3: return "S";
    case 4: return "kind4";
    case 5: return "HL";
    case 6: return "HC";
    case 7: return "HR";
    case 8: return "FL";
    case 9: return "FC";
    case 10: return "FR";
    case 3000: return "special";
    default: return "?";
  }
}

void PrintElements(tvk::LayAnalyzer& a) {
  std::printf("elements: %d text, %d areas, %d horizontal rules, %d vertical rules\n", a.Store().TextCount(),
              a.Store().AreaCount(), a.Store().HRuleCount(), a.Store().VRuleCount());
  for (int i = 0; i < a.Store().TextCount(); ++i) {
    const tvk::LayTextElement* e = a.Store().Text().At(i);
    std::printf("  element %d: box %d %d %d %d (0.1 mm), kind %d, lines %d, size %d, band %d, column %d%s\n",
                e->Id(), e->Left(), e->Top(), e->Right(), e->Bottom(), e->Kind(), e->LineCount(),
                e->TextSize(), e->BandIndex(), e->ColumnIndex(), e->Wide() ? ", wide" : "");
  }
  std::printf("bands: %d\n", a.BandCount());
  for (int b = 0; b < a.BandCount(); ++b) {
    const tvk::LayBand* band = a.Band(b);
    std::printf("  band %d: %d columns\n", b, band->ColumnCount());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr, "usage: tarvisk-layout PAGE [--zones FILE] [--dpi N] [-o OVERLAY.png]\n");
    return 2;
  }
  const tvkcli::ReadResult read = tvkcli::ReadPage(o.page, g_page.page);
  if (!read.ok) {
    std::fprintf(stderr, "tarvisk-layout: %s: %s\n", o.page.c_str(), read.error.c_str());
    return 1;
  }
  g_page.dpi = o.dpi ? o.dpi : g_page.page.xDpi > 0 ? g_page.page.xDpi : 300;
  std::vector<PixelBox> boxes;
  if (!o.zones.empty()) {
    std::vector<tvkhost::ZoneSpec> specs;
    std::string error;
    if (!tvkcli::ReadZoneFile(o.zones, specs, error)) {
      std::fprintf(stderr, "tarvisk-layout: %s\n", error.c_str());
      return 1;
    }
    std::vector<std::string> warnings;
    for (const tvkhost::ZoneSpec& z :
         tvkcli::ZonesOnPage(specs, g_page.page.width, g_page.page.rows, warnings))
      boxes.push_back({z.left, z.top, z.right, z.bottom});
    for (const std::string& w : warnings) std::fprintf(stderr, "tarvisk-layout: %s\n", w.c_str());
  } else {
    boxes = tvklayout::InkBox(g_page.page);
  }
  if (tvk::EngineInit(0, nullptr) != 0 || tvk::PageOpen() != 0) {
    std::fprintf(stderr, "tarvisk-layout: the engine did not start\n");
    return 1;
  }
  InstallHooks();
  std::vector<int> regions;
  for (const PixelBox& b : boxes) {
    const int h = AddZoneRegion(b);
    if (h <= 0 || h > tvk::kRegionMaxApiSlot) {
      std::fprintf(stderr, "tarvisk-layout: zone %d %d %d %d not taken\n", b.left, b.top, b.right, b.bottom);
      continue;
    }
    regions.push_back(h);
    g_page.measures[h] = tvklayout::MeasureZone(g_page.page, b);
  }

  tvk::ZoneAccessTable table{};
  tvk::ZoneAccessFill(&table, tvk::kZatRegions);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  table.GetPageBounds(&left, &top, &right, &bottom);
  const int32_t width = right - left + 1, height = bottom - top + 1;
  int16_t shortPage = 0;
  tvk::LayRunBasic(&table, width, height, &shortPage, 1, 1, 1, 0, 0, 0);
  tvk::LayAnalyzer* analyser = tvk::LayAnalyzerNew(width, height, &table);
  int32_t score = 0;
  tvk::LayRunScored(&table, width, height, 1, 1, 0, 0, 0, 1, 0, 1, &score, analyser);
  std::printf("page %dx%d pixels at %d dpi, %d x %d (0.1 mm), %s page, column score %d\n", g_page.page.width,
              g_page.page.rows, g_page.dpi, width, height, shortPage ? "short" : "full", score);
  PrintElements(*analyser);
  // As the page layout pass does: a page with column problems gets the
  // column run and a fresh main run over what it wrote.
  if (score > 0) tvk::LayRunFull(&table, 0, width, height, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, analyser);

  std::vector<tvklayout::DrawnZone> drawn;
  std::printf("zones (reading order, layout kind, columns, column, flags):\n");
  for (size_t i = 0; i < regions.size(); ++i) {
    const int h = regions[i];
    int32_t kind = 0, columns = 0, column = 0;
    table.GetZoneKind(h, &kind);
    table.GetZoneColumnCount(h, &columns);
    table.GetZoneColumnIndex(h, &column);
    const int32_t order = tvk::RegionPropGet(h, tvk::kRpHostZoneIndex);
    std::printf("  zone %d (%d %d %d %d): order %d, kind %d %s, columns %d, column %d, column start %d\n", h,
                boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom, order, kind, KindName(kind),
                columns, column, table.GetZoneFlagBit0(h));
    drawn.push_back({boxes[i], kind, order});
  }
  tvk::LayAnalyzerFree(analyser);
  int status = 0;
  if (!o.overlay.empty()) {
    std::string error;
    if (!tvklayout::WriteOverlayPng(o.overlay, g_page.page, drawn, error)) {
      std::fprintf(stderr, "tarvisk-layout: %s\n", error.c_str());
      status = 1;
    }
  }
  tvk::PageClose();
  tvk::EngineQuit();
  return status;
}
