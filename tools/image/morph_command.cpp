// The morph subcommand over the imaging library's template kernels and the
// predefined structuring elements. A closing works on a copy padded by 32
// white pixels on every side, so that what the dilation pushes past the
// page edge is there for the erosion.
#include "tools/image/morph_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/arena.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "raster/strel.h"
#include "tools/image/commands.h"
#include "tvk/ipsmorph.h"

namespace tvk::image {
namespace {

struct Element {
  int32_t columns = 0, rows = 0, anchorX = 0, anchorY = 0;
  std::vector<uint8_t> cells;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvisk-image: morph: %s\n", message.c_str());
  return 1;
}

// Whole decimal number in [lo, hi] from text; false otherwise.
bool ParseNumber(const std::string& text, int lo, int hi, int& value) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::atoi(text.c_str());
  return value >= lo && value <= hi;
}

Element FromStrel(const Strel& s) {
  Element e{s.columns, s.rows, s.anchorX, s.anchorY, {}};
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c) e.cells.push_back(static_cast<uint8_t>(s.cells[r][c]));
  return e;
}

// The predefined element of a name, from freshly built sets.
const Strel* Predefined(const std::string& name) {
  const size_t colon = name.find(':');
  const std::string kind = name.substr(0, colon), arg = colon == std::string::npos ? "" : name.substr(colon + 1);
  int n = 0;
  if (colon == std::string::npos) return StrelGetNamed(name.c_str());
  if (kind == "std" && ParseNumber(arg, 0, 16, n)) return StrelGetStd(n);
  if (kind == "left" && ParseNumber(arg, 0, 30, n)) return StrelGetTwoPoint(n, 1);
  if (kind == "right" && ParseNumber(arg, 0, 30, n)) return StrelGetTwoPoint(n, 2);
  if (kind == "line" && ParseNumber(arg, 1, 39, n)) return StrelGetLine(n);
  if (kind == "set" && ParseNumber(arg, 1, 48, n)) return StrelSetGet(n);
  return nullptr;
}

// The element named; false when the name is unknown.
bool ParseElement(const std::string& name, Element& e) {
  if (name.rfind("brick:", 0) == 0) {
    const std::string size = name.substr(6);
    const size_t x = size.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !ParseNumber(size.substr(0, x), 1, 63, w) || !ParseNumber(size.substr(x + 1), 1, 63, h))
      return false;
    e = {w, h, w / 2, h / 2, std::vector<uint8_t>(static_cast<size_t>(w * h), 1)};
    return true;
  }
  bool found = false;
  if (MemInit(64 << 20, 51200) == 0 && ArenaInit() == 0 && PPCreatePools() == 0 && StrelCodeAllocatorInit() != 0) {
    StrelInit();
    if (StrelBuildAll() == 0)
      if (const Strel* s = Predefined(name)) e = FromStrel(*s), found = true;
    StrelQuit();
  }
  return found;
}

IpsStatus Apply(IpsContext* ctx, bool erode, FramedPage& dst, FramedPage& src, const Element& e) {
  auto* fn = erode ? IpsErode : IpsDilate;
  return fn(ctx, dst.Bits(), src.Bits(), nullptr, nullptr, src.width + 2 * kFrame, src.height + 2 * kFrame,
            src.stride, dst.stride, 4, 0, e.columns, e.rows, e.anchorX, e.anchorY, e.cells.data());
}

// page with `pad` white pixels added on every side, or removed (negative pad).
FramedPage Repad(IpsContext* ctx, FramedPage& page, int32_t pad) {
  FramedPage out = MakePage(page.width + 2 * pad, page.height + 2 * pad);
  const int32_t w = std::min(page.width, out.width), h = std::min(page.height, out.height);
  IpsRasterOp(ctx, out.Bits(), 0, 0, kFrame, kFrame, std::max(pad, 0), std::max(pad, 0), w, h, 1, out.stride, 25,
              page.Bits(), 0, 0, std::max(-pad, 0), std::max(-pad, 0), kFrame, kFrame, 1, page.stride);
  return out;
}

}  // namespace

int MorphCommand(IpsContext* ctx, const std::string& op, const std::string& element, const std::string& in,
                 const std::string& out) {
  if (op != "erode" && op != "dilate" && op != "open" && op != "close")
    return Fail("OP must be erode, dilate, open or close, not '" + op + "'");
  Element e;
  if (!ParseElement(element, e)) return Fail("unknown element '" + element + "'");
  FramedPage page;
  std::string error;
  if (!LoadPage(ctx, in, page, error)) return Fail(error);
  const bool close = op == "close";
  FramedPage a = close ? Repad(ctx, page, kFrame) : std::move(page);
  FramedPage b = MakePage(a.width, a.height);
  const bool firstErodes = op == "erode" || op == "open";
  IpsStatus s = Apply(ctx, firstErodes, b, a, e);
  if (s == kIpsOk && (op == "open" || close)) s = Apply(ctx, !firstErodes, a, b, e);
  if (s != kIpsOk) return Fail("failed with imaging status " + std::to_string(s));
  FramedPage result = op == "erode" || op == "dilate" ? std::move(b) : close ? Repad(ctx, a, -kFrame) : std::move(a);
  if (!SavePage(ctx, result, out, error)) return Fail(error);
  return 0;
}

}  // namespace tvk::image
