// A bitmap freed when its holder goes out of scope.
#pragma once

#include "raster/rast_image.h"

namespace tvk {

struct OwnedBitmap {
  RastImage* p = nullptr;
  OwnedBitmap() = default;
  explicit OwnedBitmap(RastImage* image) : p(image) {}
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  ~OwnedBitmap() { RastFree(&p); }
  RastImage* operator->() const { return p; }
  operator RastImage*() const { return p; }
};

}  // namespace tvk
