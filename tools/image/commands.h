// tarvisk-image: the framed page shared by the subcommands and the
// resampling and skew subcommands (commands.cpp).
//   reduce FACTOR [--levels A,B,C,D] IN OUT   factor 2, 4, 8 or 16; one threshold
//                                             1..4 per halving stage (default all 1)
//   expand FACTOR IN OUT                      factor 2, 4, 8 or 16
//   skew IN                                   prints "angle UNITS degrees D confidence C"
//   deskew IN OUT                             measures the skew and rotates it away
//   components [--connectivity 4|8] IN        count, then "x0 y0 x1 y1 pixels" per
//                                             component in report order (default 8)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvk/ipslib.h"

namespace tvk::image {

inline constexpr int kFrame = 32;

// A 1-bit page in the library's row layout with a white frame; 8-byte aligned
// rows so that the processor-specific paths can be taken.
struct FramedPage {
  int32_t width = 0, height = 0;  // inner size
  int32_t stride = 0;             // bytes
  std::vector<uint64_t> store;

  uint8_t* Bits() { return reinterpret_cast<uint8_t*>(store.data()); }
  uint8_t* Row(int32_t y) { return Bits() + static_cast<size_t>(y + kFrame) * stride; }
  uint8_t* Inner() { return Row(0) + kFrame / 8; }
};

// "imaging status N (its meaning)", for failure messages.
std::string StatusText(IpsStatus s);

// A white page of the given inner size.
FramedPage MakePage(int32_t width, int32_t height);
// Reads a PBM into a framed page in word order; false with a message.
bool LoadPage(IpsContext* ctx, const std::string& path, FramedPage& page, std::string& error);
// Writes the inner page as PBM (converting the page back to byte order); false with a message.
bool SavePage(IpsContext* ctx, FramedPage& page, const std::string& path, std::string& error);

// The subcommands; each returns the process exit code (0, 1 on failure with
// a message on stderr, 2 on bad usage). args of reduce: FACTOR [--levels L] IN OUT.
int ReduceCommand(IpsContext* ctx, int argc, char** args);
int ExpandCommand(IpsContext* ctx, const std::string& factor, const std::string& in, const std::string& out);
int SkewCommand(IpsContext* ctx, const std::string& in);
int DeskewCommand(IpsContext* ctx, const std::string& in, const std::string& out);
// connectivity "4" or "8" (other text: usage error 2); components.cpp.
int ComponentsCommand(IpsContext* ctx, const std::string& connectivity, const std::string& in);

}  // namespace tvk::image
