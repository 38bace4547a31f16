// The prep subcommand over page preparation's pipeline: the engine parts it
// needs are started for the command's duration, the page gets the 32 blank
// rows above and below that the pipeline reads into, and an observer of the
// pipeline writes the levels and masks as they stand.
#include "tools/image/prep_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/arena.h"
#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "pageprep/page_pipeline.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/prep_flags.h"
#include "tools/image/pbm.h"

namespace tvk::image {
namespace {

// Runs page preparation on one PBM page and saves the bitmaps it works on. The command checks its
// arguments and reads the page before it starts the engine, then copies the page into a padded
// buffer and runs the pipeline with WriteStage as observer. The observer returns nothing, so a
// failed write travels back in the shared Output and is reported ahead of the pipeline's own
// result.
constexpr size_t kEngineBudget = 256u << 20;

// Answers 1 for a failure; the usage errors drop that value and return 2 themselves.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvisk-image: prep: %s\n", message.c_str());
  return 1;
}

// The parts start in the order of the && chain, which stops at the first failure. The destructor
// runs whatever ready says, so the teardown also follows a start that stopped half way.
struct Engine {
  bool ready = false;
  Engine() {
    ready = MemInit(kEngineBudget, 51200) == 0 && ArenaInit() == 0 && StateVarsInit() == 0 &&
            StateVarSet(kStateRasterCodePath, 1) == 0 && RegionsInit() == 0 && ImageLibInit() == 0;
  }
  ~Engine() {
    ImageLibQuit();
    PoolsDestroyAll();
    ArenaRelease();
  }
};

struct Output {
  std::string dir;
  std::string error;
};

bool WriteBitmap(const RastImage* r, const std::string& path, std::string& error) {
  PbmImage image;
  image.width = r->width;
  image.height = r->height;
  image.bits.assign(image.RowBytes() * image.height, 0);
  // Goes through the pixel accessor, so the result does not depend on how r lays out its rows.
  for (int32_t y = 0; y < r->height; ++y)
    for (int32_t x = 0; x < r->width; ++x)
      if (RastGetImagePixel(r, x, y)) image.bits[y * image.RowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8));
  return PbmWrite(path, image, error);
}

// Stage 0: the levels the band pass made; stage 1: what the end holds.
void WriteStage(int stage, void* argument) {
  auto* out = static_cast<Output*>(argument);
  const int atStart[] = {kWorkCopyL0, kWorkSolidL0, kWorkAuxL1, kWorkCopyL2, kWorkSolidL2};
  // The first error ends the loop and is kept, so a failure in stage 0 also stops stage 1 from
  // writing.
  for (int id = 0; id < kPrepWorkCount && out->error.empty(); ++id) {
    // The last test takes all ids from kMaskText up, so it relies on the masks being numbered
    // after the levels.
    const bool wanted = stage == 0
                            ? std::find(std::begin(atStart), std::end(atStart), id) != std::end(atStart)
                            : id == kWorkCopyL1 || id >= kMaskText;
    // A bitmap that does not exist is skipped without an error.
    RastImage* r = PrepWorkGet(id);
    if (wanted && r) WriteBitmap(r, out->dir + "/" + PrepWorkName(id) + ".pbm", out->error);
  }
}

// "X" or "XxY" in 1..9999; false otherwise.
bool ParseDpi(const std::string& text, int32_t& x, int32_t& y) {
  // "300" sets both axes and "300x200" each its own. "300x" fails on its empty second part,
  // "300x200x1" on the second x. Four digits at most keep atoi in range, and zero is refused at
  // the end.
  const size_t sep = text.find('x');
  const std::string a = text.substr(0, sep), b = sep == std::string::npos ? a : text.substr(sep + 1);
  for (const std::string* s : {&a, &b})
    if (s->empty() || s->size() > 4 || s->find_first_not_of("0123456789") != std::string::npos) return false;
  x = std::atoi(a.c_str());
  y = std::atoi(b.c_str());
  return x > 0 && y > 0;
}

}  // namespace

int PrepCommand(int argc, char** args) {
  int32_t xDpi = 300, yDpi = 300;
  int i = 0;
  if (argc == 4 && std::strcmp(args[0], "--dpi") == 0) {
    if (!ParseDpi(args[1], xDpi, yDpi)) {
      Fail(std::string("--dpi needs X or XxY, not '") + args[1] + "'");
      return 2;
    }
    i = 2;
  } else if (argc != 2) {
    Fail("usage: prep [--dpi X[xY]] IN.pbm OUTDIR");
    return 2;
  }
  PbmImage in;
  std::string error;
  if (!PbmRead(args[i], in, error)) return Fail(error);
  Engine engine;
  if (!engine.ready) return Fail("the engine parts did not start");
  // Rows are padded to 4 bytes: width 33 gives a stride of 8 where the PBM row has 5. The surplus
  // stays zero.
  const int32_t stride = (in.width + 31) / 32 * 4;
  std::vector<uint8_t> store(static_cast<size_t>(in.height + 64) * stride, 0);
  for (int32_t y = 0; y < in.height; ++y)
    std::memcpy(&store[static_cast<size_t>(y + 32) * stride], &in.bits[y * in.RowBytes()], in.RowBytes());
  // The page pointer starts at row 32 of store, so reads up to 32 rows above or below it stay
  // inside the buffer. The size given counts the page's own rows, without the margins.
  const PrepPageImage page{
      &store[32 * static_cast<size_t>(stride)], in.width, in.height, stride, xDpi, yDpi, false,
      static_cast<size_t>(in.height) * stride,  stride};
  Output out{args[i + 1], {}};
  PagePrepObserverSet(WriteStage, &out);
  const int r = PagePrepRun(page, kPrepPreprocessWord, kPrepModeFull);
  // Unset before returning because the observer's argument is the local out.
  PagePrepObserverSet(nullptr, nullptr);
  if (!out.error.empty()) return Fail(out.error);
  if (r == kPrepUnsupported) return Fail("the resolution or the page's geometry is not supported");
  if (r != 0) return Fail("page preparation failed with pass result " + std::to_string(r));
  return 0;
}

}  // namespace tvk::image
