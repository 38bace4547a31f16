// Whole-image fills of 8- and 16-bit element images.
#include "raster/pixmap.h"

#include <algorithm>

namespace tvk {
namespace {

template <typename T>
void FillMarginsOf(Pixmap* image, T value) {
  T* data = static_cast<T*>(image->data);
  const size_t stride = image->stride, margin = image->margin;
  std::fill_n(data, margin * stride, value);
  const size_t right = stride - margin - image->width;
  for (size_t y = 0; y < image->height; ++y) {
    T* row = data + (margin + y) * stride;
    std::fill_n(row, margin, value);
    std::fill_n(row + margin + image->width, right, value);
  }
  std::fill_n(data + (margin + image->height) * stride, margin * stride, value);
}

size_t StoredElements(const Pixmap* image) {
  return (size_t{image->height} + 2 * size_t{image->margin}) * image->stride;
}

template <typename T>
void ReplaceOf(Pixmap* image, uint32_t oldValue, uint32_t newValue) {
  T* data = static_cast<T*>(image->data);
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

}  // namespace tvk
