// Character label images: creation, growth, rendering from fragment span
// chains, copies, ink crop and paste.
#include "lang/char_image.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "records/frag_status_bits.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

// Width or height of an inclusive box extent; 0 for an empty or inverted one.
int Extent(int first, int last) { return last >= first ? last - first + 1 : 0; }

// Sets the image to width x height with room for its pixels.
int CharImgResize(CharLabelImage* image, int width, int height) {
  // The buffer is secured before the size changes, so a failed reserve leaves width and height
  // matching the old pixels.
  const int rc = CharImgReserve(image, static_cast<size_t>(width) * height);
  if (rc != 0) return rc;
  image->width = static_cast<uint16_t>(width);
  image->height = static_cast<uint16_t>(height);
  return 0;
}

}  // namespace

int CharImgNew(CharLabelImage** slot, int width, int height) {
  if (*slot) return 1;
  auto* image = static_cast<CharLabelImage*>(MemCalloc(1, sizeof(CharLabelImage)));
  if (!image) return 1;
  // The zeroed struct starts with no pixel buffer, and a failed resize attaches none, so freeing
  // the struct alone is enough here.
  if (CharImgResize(image, width, height) != 0) {
    MemFree(image);
    return 1;
  }
  *slot = image;
  return 0;
}

void CharImgFree(CharLabelImage** slot) {
  if (!*slot) return;
  MemFree((*slot)->pixels);
  MemFree(*slot);
  *slot = nullptr;
}

int CharImgReserve(CharLabelImage* image, size_t n) {
  if (n <= image->capacity && image->pixels) return 0;
  // The new block is obtained before the old one is freed, so a failure leaves the image intact.
  // Asking for at least one byte gives even a 0 x 0 image a non-null buffer.
  auto* pixels = static_cast<uint8_t*>(MemCalloc(std::max<size_t>(n, 1), 1));
  if (!pixels) return kErrNoMemory;
  MemFree(image->pixels);
  image->pixels = pixels;
  image->capacity = static_cast<uint32_t>(std::max<size_t>(n, 1));
  return 0;
}

int CharImgRenderFragment(int top, int height, int left, int width, uint8_t label, const Fragment* fragment,
                          uint8_t* buffer) {
  int written = 0;
  uintptr_t previous = 0;
  for (const RowSpan* span = fragment->firstSpan; span;) {
    const int row = span->row - top;
    if (row >= 0 && row < height) {
      // Clips the span to the buffer's columns. With left 10 and width 5, a span over columns
      // 8..12 becomes 0..2 and adds 3 to the count; a span wholly outside ends up with first >
      // last and writes nothing.
      const int first = std::max(span->first - left, 0);
      const int last = std::min(span->last - left, width - 1);
      if (first <= last) {
        std::memset(buffer + static_cast<size_t>(row) * width + first, label, last - first + 1);
        written += last - first + 1;
      }
    }
    if (span == fragment->lastSpan) break;
    // The link holds the previous and next span addresses XORed together, so the walk must
    // remember where it came from. For spans A, B, C the link of B is A ^ C, and XOR with A yields
    // C. The first link is read with previous 0, and the last span ends the walk before its link
    // is used.
    const uintptr_t next = span->link ^ previous;
    previous = reinterpret_cast<uintptr_t>(span);
    span = reinterpret_cast<const RowSpan*>(next);
  }
  return written;
}

int CharImgRender(Schunk* chunk, CharLabelImage* image) {
  const Box& box = chunk->box;
  const int width = Extent(box.left, box.right), height = Extent(box.top, box.bottom);
  const int rc = CharImgResize(image, width, height);
  if (rc != 0) return rc;
  // A reused buffer still holds the previous rendering, and the spans write ink only, so
  // background must be cleared first.
  std::memset(image->pixels, 0, image->capacity);
  uint32_t count = 0;
  int label = 1;
  for (const Comb* comb = chunk->firstComb; comb; comb = comb->next) {
    // Where members overlap, the later label replaces the earlier one, but the pixel is counted
    // for both.
    count += CharImgRenderFragment(box.top, height, box.left, width, static_cast<uint8_t>(label),
                                   comb->fragment, image->pixels);
    // Without the cap, label 256 would turn into 0 in the byte cast and the member would become
    // background.
    label = std::min(label + 1, kCharImgMaxLabel);
  }
  chunk->pixelCount = count;
  return 0;
}

int CharImgRenderFragments(const Box& box, const Fragment* list, CharLabelImage* image, int n,
                           const Fragment* const* fragments) {
  const int width = Extent(box.left, box.right), height = Extent(box.top, box.bottom);
  const int rc = CharImgResize(image, width, height);
  if (rc != 0) return rc;
  if (n > 0 && fragments) {
    const int count = std::min(n, kCharImgMaxLabel);
    for (int k = 0; k < count; ++k) {
      const Fragment* f = fragments[k];
      // A skipped entry still uses up its number, so labels stay tied to array positions: with a
      // null second entry, the first and third get 1 and 3.
      if (!f || (f->status & kFragNotRendered)) continue;
      CharImgRenderFragment(box.top, height, box.left, width, static_cast<uint8_t>(k + 1), f, image->pixels);
    }
    return 0;
  }
  int label = 1;
  for (const Fragment* f = list; f && label <= kCharImgMaxLabel; f = f->next, ++label)
    CharImgRenderFragment(box.top, height, box.left, width, static_cast<uint8_t>(label), f, image->pixels);
  return 0;
}

int CharImgCopy(CharLabelImage* target, const CharLabelImage* source) {
  if (CharImgResize(target, source->width, source->height) != 0) return 1;
  // An image copied onto itself shares one buffer, and memcpy must not be given overlapping
  // ranges.
  if (target->pixels != source->pixels)
    std::memcpy(target->pixels, source->pixels, static_cast<size_t>(source->width) * source->height);
  target->user1 = source->user1;
  target->user2 = source->user2;
  target->user3 = source->user3;
  return 0;
}

int CharImgInkBox(CharLabelImage* image, int* top, int* left) {
  const int w = image->width, h = image->height;
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = image->pixels + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      if (!row[x]) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = y;
    }
  }
  if (y1 < 0) return 0;
  const int nw = x1 - x0 + 1, nh = y1 - y0 + 1;
  // Packs the box rows to the new width from the top down. With width 10 and a box over columns
  // 2..5 and rows 3..4, offsets 32 and 42 move to 0 and 4. A destination row ends before the next
  // source row begins, so no unread row is overwritten; source and destination of one row may
  // overlap, hence memmove.
  for (int y = 0; y < nh; ++y)
    std::memmove(image->pixels + static_cast<size_t>(y) * nw,
                 image->pixels + static_cast<size_t>(y + y0) * w + x0, nw);
  image->width = static_cast<uint16_t>(nw);
  image->height = static_cast<uint16_t>(nh);
  *top = y0;
  *left = x0;
  return 1;
}

void CharImgPaste(const CharLabelImage* source, CharLabelImage* target, int x, int y) {
  const int tw = target->width, th = target->height;
  if (x >= tw || y >= th) return;
  for (int r = 0; r < source->height; ++r) {
    const int ty = y + r;
    if (ty < 0 || ty >= th) continue;
    const uint8_t* s = source->pixels + static_cast<size_t>(r) * source->width;
    uint8_t* t = target->pixels + static_cast<size_t>(ty) * tw;
    for (int c = 0; c < source->width; ++c) {
      const int tx = x + c;
      // Background in the source leaves the target pixel alone, so pasted glyphs can interleave.
      // Negative offsets are clipped here and by the row test above.
      if (s[c] && tx >= 0 && tx < tw) t[tx] = s[c];
    }
  }
}

void CharImgCopyRows(const CharLabelImage* source, CharLabelImage* target, int rows) {
  // One block copy suffices because rows have no padding and both widths are equal.
  std::memcpy(target->pixels, source->pixels, static_cast<size_t>(rows) * source->width);
}

int CharImgInkCount(const CharLabelImage* image) {
  return static_cast<int>(CharImgCountInk(image->pixels, static_cast<size_t>(image->width) * image->height));
}

size_t CharImgCountInk(const uint8_t* pixels, size_t n) {
  // Sixteen bytes at a time: empty bytes are counted in byte lanes, which
  // are summed (psadbw) before they can wrap.
  constexpr size_t kBlock = 16, kMostBlocks = 255;
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0, empty = 0;
  while (n - i >= kBlock) {
    // A byte lane grows by at most 1 per block, so 255 blocks is the most it can hold. For n =
    // 5000 the rounds take 255 and 57 blocks, leaving 8 bytes for the scalar loop.
    const size_t blocks = std::min((n - i) / kBlock, kMostBlocks);
    __m128i counts = zero;
    for (size_t b = 0; b < blocks; ++b, i += kBlock)
      counts = _mm_sub_epi8(
          counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)), zero));
    // The compare yields -1 for an empty byte, so subtracting it added 1. This sums each half's
    // eight lanes into its own 64-bit word, and both words are added below.
    const __m128i sums = _mm_sad_epu8(counts, zero);
    empty += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
  for (; i < n; ++i) empty += pixels[i] == 0;
  return n - empty;
}

}  // namespace tvk
