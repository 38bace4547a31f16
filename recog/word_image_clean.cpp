// Page rectangles through morphology into label images. The page's pixels
// are read one by one into a bitmap with 32-pixel margins, so the raster
// code path's word order never reaches them; the operations run on that
// bitmap and its twin, and the last result is unpacked without margins.
#include "recog/word_image_clean.h"

#include <cstring>
#include <vector>

#include "lang/char_image.h"
#include "pageprep/pageprep_services.h"
#include "raster/morph.h"
#include "raster/rast_image.h"
#include "raster/raster_start.h"
#include "raster/strel.h"
#include "recog/chunk_evaluator.h"

namespace tvk {

namespace {

constexpr uint16_t kMargin = 32;
constexpr int kCleanElement = 7;
constexpr int kBrokenFloor = 2, kTouchingCeiling = 2;
// Passes of the label spread: the clean-up adds ink within a few pixels of
// the fragments; ink farther out (of no fragment of the word) stays out.
constexpr int kSpreadPasses = 8;

bool PageBlack(const PrepPageImage& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.rows) return false;
  const size_t at =
      static_cast<size_t>(y) * static_cast<size_t>(page.bytesPerRow) + static_cast<size_t>(x / 8);
  return at < page.capacity && ((page.bits[at] >> (7 - x % 8)) & 1);
}

int Apply(int operation, RastImage* from, RastImage* to, Strel* element) {
  switch (operation) {
    case kRectDilate: return MorphDilate(from, to, element);
    case kRectClose: return MorphClose(from, to, element);
    case kRectErode: return MorphErode(from, to, element);
    case kRectOpen: return MorphOpen(from, to, element);
    default: return -1;
  }
}

// Labels the ink the clean-up added: each unlabelled pixel takes a label of
// an 8-neighbour, pass by pass outwards from the original ink; ink left
// unlabelled is dropped.
void SpreadLabels(uint8_t* pixels, const uint8_t* labels, int width, int height) {
  std::vector<uint8_t> now(labels, labels + static_cast<size_t>(width) * height);
  for (int pass = 0, open = 1; open && pass < kSpreadPasses; ++pass) {
    open = 0;
    std::vector<uint8_t> next = now;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t at = static_cast<size_t>(y) * width + x;
        if (!pixels[at] || now[at]) continue;
        for (int dy = -1; dy <= 1 && !next[at]; ++dy)
          for (int dx = -1; dx <= 1 && !next[at]; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < width && ny < height)
              next[at] = now[static_cast<size_t>(ny) * width + nx];
          }
        open |= next[at] != 0;
      }
    now.swap(next);
  }
  for (size_t i = 0; i < now.size(); ++i) pixels[i] = pixels[i] ? now[i] : 0;
}

}  // namespace

int PageRectToBytes(int left, int right, int top, int bottom, uint8_t* buffer, int count,
                    const int* operations, const int* elements) {
  const PrepPageImage& page = PrepPage();
  const int width = right - left + 1, height = bottom - top + 1;
  if (!page.bits || page.inParts || width < 1 || height < 1 || count < 0 || RasterElementsEnsure() != 0)
    return -1;
  const RastMargins margins{kMargin, kMargin, kMargin, kMargin};
  RastImage* a = RastCreate(width, height, margins);
  RastImage* b = RastCreate(width, height, margins);
  int result = a && b ? 0 : -1;
  if (result == 0) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (PageBlack(page, left + x, top + y)) RastSetPixel(a, x + kMargin, y + kMargin, 1);
  }
  for (int i = 0; i < count && result == 0; ++i) {
    Strel* element = StrelGetStd(elements[i]);
    if (!element || Apply(operations[i], a, b, element) != 0) result = -1;
    std::swap(a, b);
  }
  if (result == 0) {
    std::memset(buffer, 0, static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (RastGetPixel(a, x + kMargin, y + kMargin)) buffer[static_cast<size_t>(y) * width + x] = 1;
  }
  RastFree(&a);
  RastFree(&b);
  return result;
}

int WordImageClean(EvalCtx* ctx, int) {
  if (ctx->brokenClass < kBrokenFloor || ctx->touchingClass > kTouchingCeiling || !ctx->image) return 0;
  CharLabelImage* old = ctx->image;
  CharLabelImage* fresh = nullptr;
  if (CharImgNew(&fresh, old->width, old->height) != 0) return 0;
  const Box& box = ctx->word->box;
  const int operations[2] = {kRectClose, kRectDilate}, elements[2] = {kCleanElement, kCleanElement};
  if (box.Width() != old->width || box.Height() != old->height ||
      PageRectToBytes(box.left, box.right, box.top, box.bottom, fresh->pixels, 2, operations, elements) !=
          0) {
    CharImgFree(&fresh);
    return 0;
  }
  SpreadLabels(fresh->pixels, old->pixels, old->width, old->height);
  CharImgFree(&ctx->image);
  ctx->image = fresh;
  return 1;
}

}  // namespace tvk
