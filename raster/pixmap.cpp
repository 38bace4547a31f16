// Whole-image fills of 8- and 16-bit element images.
#include "raster/pixmap.h"

#include <algorithm>
#include <cstring>

#include "core/lifetime_pools.h"

namespace tvk {
namespace {

// Creates, frees and fills images whose elements are one or two bytes wide. The public functions
// choose the element width from the type field and pass on to templates that run over the stored
// buffer, margins included. Allocation and whole-image fills share one element count, taken from
// height, margin and stride, so those header fields must be set before a buffer is sized or
// touched.
template <typename T>
void FillMarginsOf(Pixmap* image, T value) {
  T* data = static_cast<T*>(image->data);
  const size_t stride = image->stride, margin = image->margin;
  std::fill_n(data, margin * stride, value);
  // Taken from the stride, so spare elements beyond the right margin are filled too: stride 20,
  // margin 4 and width 10 give 6.
  const size_t right = stride - margin - image->width;
  for (size_t y = 0; y < image->height; ++y) {
    T* row = data + (margin + y) * stride;
    std::fill_n(row, margin, value);
    std::fill_n(row + margin + image->width, right, value);
  }
  std::fill_n(data + (margin + image->height) * stride, margin * stride, value);
}

size_t StoredElements(const Pixmap* image) {
  // Widened to size_t first, because the product of two 16-bit sizes can exceed int.
  return (size_t{image->height} + 2 * size_t{image->margin}) * image->stride;
}

// 0 stands for an unknown type, which PixmapCreate refuses.
size_t ElementBytes(uint32_t type) { return type == 1 ? 1 : type == 2 || type == 3 ? 2 : 0; }

template <typename T>
void ReplaceOf(Pixmap* image, uint32_t oldValue, uint32_t newValue) {
  T* data = static_cast<T*>(image->data);
  // Both values are cut to the element width, so 0x1FF matches 0xFF in an 8-bit image.
  std::replace(data, data + StoredElements(image), static_cast<T>(oldValue), static_cast<T>(newValue));
}

bool Wide(const Pixmap* image) { return image->type == 2 || image->type == 3; }

}  // namespace

int PixmapFillMargins(Pixmap* image, uint32_t value) {
  if (image->type == 1) FillMarginsOf<uint8_t>(image, static_cast<uint8_t>(value));
  else if (Wide(image)) FillMarginsOf<uint16_t>(image, static_cast<uint16_t>(value));
  else return 4;
  return 0;
}

void PixmapFill(Pixmap* image, uint32_t value) {
  if (image->type == 1)
    std::fill_n(static_cast<uint8_t*>(image->data), StoredElements(image), static_cast<uint8_t>(value));
  else if (Wide(image))
    std::fill_n(static_cast<uint16_t*>(image->data), StoredElements(image), static_cast<uint16_t>(value));
}

void PixmapReplaceValue(Pixmap* image, uint32_t oldValue, uint32_t newValue) {
  if (image->type == 1) ReplaceOf<uint8_t>(image, oldValue, newValue);
  else if (Wide(image)) ReplaceOf<uint16_t>(image, oldValue, newValue);
}

Pixmap* PixmapCreate(int32_t width, int32_t height, int32_t margin, uint32_t type) {
  const size_t element = ElementBytes(type);
  constexpr int32_t kLimit = 65535;
  // The limit applies to the padded size, which becomes the 16-bit stride: width 65535 passes with
  // margin 0 but fails with margin 1.
  if (element == 0 || width < 1 || height < 1 || margin < 0 || width + 2 * margin > kLimit ||
      height + 2 * margin > kLimit)
    return nullptr;
  auto* image = static_cast<Pixmap*>(PPAlloc(sizeof(Pixmap)));
  if (!image) return nullptr;
  *image = Pixmap{static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height),
                  static_cast<uint16_t>(margin),
                  static_cast<uint16_t>(width + 2 * margin),
                  type,
                  0,
                  nullptr};
  // StoredElements reads the header, so this must follow its assignment.
  const size_t bytes = StoredElements(image) * element;
  image->data = PPAlloc(bytes);
  if (!image->data) {
    PPFree(image);
    return nullptr;
  }
  std::memset(image->data, 0, bytes);
  return image;
}

void PixmapFree(Pixmap** image) {
  if (!image || !*image) return;
  // The elements go first, since their address is kept in the header.
  PPFree((*image)->data);
  PPFree(*image);
  *image = nullptr;
}

}  // namespace tvk
