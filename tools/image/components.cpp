// tarvisk-image components: labels the black connected components of a page
// with the imaging library's run-based labeller and prints the count, then
// one line "x0 y0 x1 y1 pixels" per component in the labeller's report order.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/image/commands.h"
#include "tvk/ipsruns.h"

namespace tvk::image {
namespace {

struct Found {
  int32_t x0, y0, x1, y1;
  int64_t pixels;
};

int Collect(IpsContext*, void* user, int32_t left, int32_t top, int32_t width, int32_t height, int64_t pixels,
            int32_t, int32_t, int32_t) {
  static_cast<std::vector<Found>*>(user)->push_back(
      {left - kFrame, top - kFrame, left - kFrame + width - 1, top - kFrame + height - 1, pixels});
  return 0;
}

}  // namespace

int ComponentsCommand(IpsContext* ctx, const std::string& connectivity, const std::string& in) {
  if (connectivity != "4" && connectivity != "8") {
    std::fprintf(stderr, "tarvisk-image: components: connectivity must be 4 or 8, not '%s'\n",
                 connectivity.c_str());
    return 2;
  }
  FramedPage page;
  std::string error;
  if (!LoadPage(ctx, in, page, error)) {
    std::fprintf(stderr, "tarvisk-image: %s\n", error.c_str());
    return 1;
  }
  std::vector<Found> found;
  const IpsStatus s =
      IpsLabelComponents(ctx, page.Bits(), page.stride, kFrame, kFrame, page.width, page.height, 1, 1,
                         connectivity == "8" ? 1 : 0, &found, Collect, nullptr);
  if (s != kIpsOk) {
    std::fprintf(stderr, "tarvisk-image: components failed with %s%s\n", StatusText(s).c_str(),
                 s == kIpsBadArgument ? "; the page is too wide for the labeller" : "");
    return 1;
  }
  std::printf("%zu\n", found.size());
  for (const Found& f : found)
    std::printf("%d %d %d %d %lld\n", f.x0, f.y0, f.x1, f.y1, static_cast<long long>(f.pixels));
  return 0;
}

}  // namespace tvk::image
