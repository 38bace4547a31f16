// Page image steps, first form: the page image is declared and read whole
// into one page buffer; preprocessing and recognition find nothing to do.
#include "core/steps/page_steps.h"

#include <cstring>

#include "core/memory.h"
#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

namespace {
constexpr int kGuardImageModeSet = 36;
constexpr int32_t kMinDpi = 70;
constexpr int32_t kMaxDpi = 900;
constexpr int32_t kMaxSide = 32767;

PageGeometry g_page;
bool g_declared;
uint8_t* g_bits;
}  // namespace

void PageSizeReset() {
  g_page = PageGeometry{};
  g_declared = false;
}

int AcqPoolsInit() { return 0; }

void PageBufferFree() {
  MemFree(g_bits);
  g_bits = nullptr;
}

void AcqStateClear() {
  PageBufferFree();
  PageSizeReset();
}

int ImageModeSet(int32_t) {
  if (!(StateWord() & kStImageAcquired)) return kErrState;
  return ApiGuard(kGuardImageModeSet);
}

int PageImageLoad(int32_t, int32_t format, int32_t xRes, int32_t yRes, int32_t, int32_t,
                  int32_t rows, int32_t width, int32_t depth, int32_t bytesPerRow, int32_t,
                  int32_t, int32_t, int32_t, int32_t) {
  if (!(StateWord() & kStPageOpen)) return kErrState;
  if (format != 6 || depth != 1 || width < 1 || rows < 1 || width > kMaxSide || rows > kMaxSide ||
      xRes < kMinDpi || xRes > kMaxDpi || yRes < kMinDpi || yRes > kMaxDpi ||
      bytesPerRow < (width + 7) / 8 || bytesPerRow > (width + 31) / 32 * 4)
    return kErrInvalidArgument;
  AcqStateClear();
  g_page = PageGeometry{width, rows, xRes, yRes, depth, bytesPerRow};
  g_declared = true;
  StateVarSet(1, static_cast<int32_t>(kStImageDeclared));
  return 0;
}

int PageAcquire(const StreamCallbacks* in, int32_t* status) {
  if (!g_declared || !in) return kErrState;
  const size_t bytes = static_cast<size_t>(g_page.rows) * static_cast<size_t>(g_page.bytesPerRow);
  PageBufferFree();
  g_bits = static_cast<uint8_t*>(MemAlloc(bytes));
  if (!g_bits) return kErrNoMemory;
  size_t got = static_cast<size_t>(in->read(g_bits, 1, bytes, in->handle));
  if (got < bytes) std::memset(g_bits + got, 0, bytes - got);
  if (status) *status |= 0x1;
  if (got == 0) {
    PageBufferFree();
    return kErrNoImage;
  }
  StateVarSet(1, static_cast<int32_t>(kStImageAcquired));
  return 0;
}

int PagePreprocess(int) { return 0; }
int PageRecognizeAll() { return 0; }
const PageGeometry* PageDeclared() { return g_declared ? &g_page : nullptr; }
const uint8_t* PageBits() { return g_bits; }

}  // namespace tvk
