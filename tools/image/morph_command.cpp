// The morph subcommand over the raster layer: the page becomes a RastImage
// with 32-pixel margins and goes through MorphErode, MorphDilate, MorphOpen
// or MorphClose with a predefined element or a brick made for the call.
// The closing pads the page by 32 white pixels, so what the dilation pushes
// past the page edge is there for the erosion.
#include "tools/image/morph_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/arena.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/state_vars.h"
#include "raster/morph.h"
#include "raster/rast_image.h"
#include "raster/strel.h"
#include "tools/image/pbm.h"

namespace tvk::image {
namespace {

constexpr RastMargins kMargins{32, 32, 32, 32};

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvisk-image: morph: %s\n", message.c_str());
  return 1;
}

// Whole decimal number in [lo, hi] from text; false otherwise.
bool ParseNumber(const std::string& text, int lo, int hi, int& value) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::atoi(text.c_str());
  return value >= lo && value <= hi;
}

// The engine parts the raster morphology needs, for the command's duration.
struct Engine {
  bool ready = false;
  Engine() {
    ready = MemInit(64 << 20, 51200) == 0 && ArenaInit() == 0 && PPCreatePools() == 0 &&
            StrelCodeAllocatorInit() != 0 && StateVarsInit() == 0 &&
            StateVarSet(kStateRasterCodePath, 1) == 0;
    if (ready) ready = StrelInit() == 0 && StrelBuildAll() == 0 && MorphSelectImpl() == 0;
  }
  ~Engine() {
    StrelQuit();
    StrelCodeAllocatorQuit();
    PPDestroyPools();
    PoolsDestroyAll();
    ArenaRelease();
  }
};

const Strel* Predefined(const std::string& name) {
  const size_t colon = name.find(':');
  const std::string kind = name.substr(0, colon),
                    arg = colon == std::string::npos ? "" : name.substr(colon + 1);
  int n = 0;
  if (colon == std::string::npos) return StrelGetNamed(name.c_str());
  if (kind == "std" && ParseNumber(arg, 0, 16, n)) return StrelGetStd(n);
  if (kind == "left" && ParseNumber(arg, 0, 30, n)) return StrelGetTwoPoint(n, 1);
  if (kind == "right" && ParseNumber(arg, 0, 30, n)) return StrelGetTwoPoint(n, 2);
  if (kind == "line" && ParseNumber(arg, 1, 39, n)) return StrelGetLine(n);
  if (kind == "set" && ParseNumber(arg, 1, 48, n)) return StrelSetGet(n);
  return nullptr;
}

// A solid w x h element anchored at (w / 2, h / 2); null without memory.
Strel* MakeBrick(int w, int h) {
  auto* s = static_cast<Strel*>(StrelCalloc(1, sizeof(Strel)));
  if (!s) return nullptr;
  s->cells = StrelAllocRows(w, h);
  if (!s->cells) {
    StrelFree(&s);
    return nullptr;
  }
  s->columns = uint16_t(w);
  s->rows = uint16_t(h);
  s->anchorX = int16_t(w / 2);
  s->anchorY = int16_t(h / 2);
  s->separable = 1;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) s->cells[r][c] = 1;
  return s;
}

// The element named (a brick is owned by *brick); null when unknown.
Strel* ParseElement(const std::string& name, Strel** brick) {
  if (name.rfind("brick:", 0) != 0) return const_cast<Strel*>(Predefined(name));
  const std::string size = name.substr(6);
  const size_t x = size.find('x');
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseNumber(size.substr(0, x), 1, 63, w) ||
      !ParseNumber(size.substr(x + 1), 1, 63, h))
    return nullptr;
  return *brick = MakeBrick(w, h);
}

// The PBM page as a bitmap at rest (the PBM row layout is its byte order).
RastImage* FromPbm(const PbmImage& pbm) {
  RastImage* image = RastCreate(pbm.width, pbm.height, kMargins);
  if (!image) return nullptr;
  const size_t rb = pbm.RowBytes();
  for (int32_t y = 0; y < pbm.height; ++y)
    std::memcpy(image->bits + size_t(y + image->marginTop) * image->stride + image->marginLeft / 8,
                pbm.bits.data() + y * rb, rb);
  RastFillMargins(image, 0);
  return image;
}

PbmImage ToPbm(const RastImage* image) {
  PbmImage pbm;
  pbm.width = image->width;
  pbm.height = image->height;
  const size_t rb = pbm.RowBytes();
  pbm.bits.resize(rb * pbm.height);
  for (int32_t y = 0; y < pbm.height; ++y)
    std::memcpy(pbm.bits.data() + y * rb,
                image->bits + size_t(y + image->marginTop) * image->stride + image->marginLeft / 8, rb);
  return pbm;
}

int Morph(const std::string& op, RastImage* source, RastImage* destination, Strel* element) {
  if (op == "erode") return MorphErode(source, destination, element);
  if (op == "dilate") return MorphDilate(source, destination, element);
  if (op == "open") return MorphOpen(source, destination, element);
  return MorphClose(source, destination, element);
}

int Run(const std::string& op, const std::string& element, const std::string& in, const std::string& out) {
  Strel* brick = nullptr;
  Strel* e = ParseElement(element, &brick);
  if (!e) return Fail("unknown element '" + element + "'");
  PbmImage pbm;
  std::string error;
  int code = 0;
  RastImage* source = nullptr;
  RastImage* destination = nullptr;
  if (!PbmRead(in, pbm, error)) {
    code = Fail(error);
  } else if (!(source = FromPbm(pbm)) || !(destination = RastCreate(pbm.width, pbm.height, kMargins))) {
    code = Fail("page of " + std::to_string(pbm.width) + " x " + std::to_string(pbm.height) + " too large");
  } else if (const int result = Morph(op, source, destination, e); result != 0) {
    code = Fail("failed with result " + std::to_string(result));
  } else if (!PbmWrite(out, ToPbm(destination), error)) {
    code = Fail(error);
  }
  RastFree(&source);
  RastFree(&destination);
  StrelFree(&brick);
  return code;
}

}  // namespace

int MorphCommand(IpsContext*, const std::string& op, const std::string& element, const std::string& in,
                 const std::string& out) {
  if (op != "erode" && op != "dilate" && op != "open" && op != "close")
    return Fail("OP must be erode, dilate, open or close, not '" + op + "'");
  Engine engine;
  if (!engine.ready) return Fail("cannot start the raster layer");
  return Run(op, element, in, out);
}

}  // namespace tvk::image
