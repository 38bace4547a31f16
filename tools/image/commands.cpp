// tarvisk-image: the framed page's PBM input and output, and the reduce,
// expand, skew and deskew subcommands over the imaging library.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/image/commands.h"
#include "tools/image/pbm.h"

namespace tvk::image {

// Each command loads the PBM into a framed buffer, hands it to the library and either prints a
// measurement or saves a page. Pages are in word order between LoadPage and SavePage, so library
// calls belong between those two. The rows start as PBM bytes, get swapped once on loading and are
// swapped back once on saving. Failures travel up as a false result with a message, or as a status
// that StatusText words, and end as exit code 1 on stderr.
std::string StatusText(IpsStatus s) {
  // Stays in place for a value without a case below, so the number in the result still identifies
  // it.
  const char* meaning = "unknown status";
  switch (s) {
    case kIpsOk: meaning = "no error"; break;
    case kIpsNoMemory: meaning = "out of memory"; break;
    case kIpsBadArgument: meaning = "bad argument: size or count out of range"; break;
    case kIpsTooLittleContent: meaning = "too little image content to measure"; break;
    case kIpsStrelUnsupported: meaning = "structuring element not supported"; break;
    case kIpsRunArrayFull: meaning = "run array full"; break;
    case kIpsBadDepth: meaning = "unsupported pixel depth"; break;
    case kIpsDeskewAngle: meaning = "deskew angle out of range"; break;
    case kIpsNoRun: meaning = "no further run"; break;
    case kIpsNoWordSize: meaning = "no machine word size"; break;
    case kIpsStopped: meaning = "stopped by a callback"; break;
    case kIpsCancelled: meaning = "cancelled"; break;
    case kIpsNoContext: meaning = "no context"; break;
  }
  return "imaging status " + std::to_string(static_cast<int>(s)) + " (" + meaning + ")";
}

FramedPage MakePage(int32_t width, int32_t height) {
  FramedPage p;
  p.width = width;
  p.height = height;
  // Rounds the framed width up to whole 64-bit words. Width 100 gives 100 + 64 + 63 = 227, 227 /
  // 64 = 3 words, so 24 bytes. The sum is taken in 64 bits so that a large width cannot overflow
  // before the division.
  p.stride = static_cast<int32_t>((static_cast<int64_t>(width) + 2 * kFrame + 63) / 64 * 8);
  // Zero is white, so the frame and the inner page both start blank. The store counts 8-byte
  // words, hence stride / 8.
  p.store.assign(static_cast<size_t>(p.stride / 8) * (static_cast<size_t>(height) + 2 * kFrame), 0);
  return p;
}

bool LoadPage(IpsContext* ctx, const std::string& path, FramedPage& page, std::string& error) {
  PbmImage pbm;
  if (!PbmRead(path, pbm, error)) return false;
  page = MakePage(pbm.width, pbm.height);
  const size_t rb = pbm.RowBytes();
  for (int32_t y = 0; y < pbm.height; ++y)
    std::memcpy(page.Row(y) + kFrame / 8, pbm.bits.data() + y * rb, rb);
  // Swaps the whole buffer, frame rows included, and only after the copy, because the PBM rows
  // arrive in byte order.
  IpsSwapRowBytes(ctx, page.Bits(), page.stride, page.height + 2 * kFrame);
  return true;
}

// The swap happens in place, so page is left in byte order afterwards. Passing it to the library
// or saving it a second time would work on wrongly ordered rows.
bool SavePage(IpsContext* ctx, FramedPage& page, const std::string& path, std::string& error) {
  IpsSwapRowBytes(ctx, page.Bits(), page.stride, page.height + 2 * kFrame);
  PbmImage pbm;
  pbm.width = page.width;
  pbm.height = page.height;
  const size_t rb = pbm.RowBytes();
  pbm.bits.resize(rb * static_cast<size_t>(pbm.height));
  for (int32_t y = 0; y < pbm.height; ++y)
    std::memcpy(pbm.bits.data() + y * rb, page.Row(y) + kFrame / 8, rb);
  return PbmWrite(path, pbm, error);  // the writer clears the padding bits
}

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvisk-image: %s\n", message.c_str());
  return 1;
}

int StatusFail(const char* what, IpsStatus s) {
  return Fail(std::string(what) + " failed with " + StatusText(s));
}

// Factor 2, 4, 8 or 16 from text; 0 otherwise.
int ParseFactor(const std::string& text) {
  // Compares the exact text, so "04" or "4x" gives 0 just as "3" does.
  for (int f : {2, 4, 8, 16})
    if (text == std::to_string(f)) return f;
  return 0;
}

// Thresholds "A,B,..." (each 1 to 4, one per stage); false when malformed.
bool ParseLevels(const std::string& text, size_t stages, std::vector<int>& levels) {
  levels.clear();
  size_t pos = 0;
  // The bound includes text.size() so that an empty text or a trailing comma yields an empty item
  // and is rejected. "1,2," reaches pos 4, equal to the size, and fails there.
  while (pos <= text.size()) {
    const size_t comma = text.find(',', pos);
    const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (item.size() != 1 || item[0] < '1' || item[0] > '4') return false;
    levels.push_back(item[0] - '0');
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return levels.size() == stages;
}

}  // namespace

// args starts at FACTOR, so argc is 3 without --levels and 5 with it. IN and OUT are taken from
// the end, which fits both forms.
int ReduceCommand(IpsContext* ctx, int argc, char** args) {
  const int f = ParseFactor(args[0]);
  if (f == 0) return Fail(std::string("reduce: FACTOR must be 2, 4, 8 or 16, not '") + args[0] + "'");
  const size_t stages = f == 2 ? 1 : f == 4 ? 2 : f == 8 ? 3 : 4;
  std::vector<int> t(stages, 1);
  if (argc == 5) {
    if (std::strcmp(args[1], "--levels") != 0)
      return Fail(std::string("reduce: unknown option '") + args[1] + "'");
    if (!ParseLevels(args[2], stages, t))
      return Fail("reduce: --levels needs " + std::to_string(stages) +
                  (stages == 1 ? " threshold" : " thresholds") + " 1 to 4, comma-separated");
  }
  FramedPage page;
  std::string error;
  if (!LoadPage(ctx, args[argc - 2], page, error)) return Fail(error);
  // A smaller page would divide down to a width or height of 0.
  if (page.width < f || page.height < f) return Fail("reduce: the page is smaller than the factor");
  // The division drops the remainder: 101 x 50 at factor 4 becomes 25 x 12.
  FramedPage out = MakePage(page.width / f, page.height / f);
  // Source and destination are given as inner pages, so the output keeps the full white frame from
  // MakePage. t holds one threshold per stage, so t[3] exists for factor 16 alone.
  const IpsStatus s = f == 2   ? IpsReduce2(ctx, out.Inner(), out.width, out.height, out.stride, page.Inner(),
                                            page.width, page.stride, t[0])
                      : f == 4 ? IpsReduce4(ctx, out.Inner(), out.width, out.height, out.stride, page.Inner(),
                                            page.width, page.height, page.stride, t[0], t[1])
                      : f == 8
                          ? IpsReduce8(ctx, out.Inner(), out.width, out.height, out.stride, page.Inner(),
                                       page.width, page.height, page.stride, t[0], t[1], t[2])
                          : IpsReduce16(ctx, out.Inner(), out.width, out.height, out.stride, page.Inner(),
                                        page.width, page.height, page.stride, t[0], t[1], t[2], t[3]);
  if (s != kIpsOk) return StatusFail("reduce", s);
  return SavePage(ctx, out, args[argc - 1], error) ? 0 : Fail(error);
}

int ExpandCommand(IpsContext* ctx, const std::string& factor, const std::string& in, const std::string& out) {
  const int f = ParseFactor(factor);
  if (f == 0) return Fail("expand: FACTOR must be 2, 4, 8 or 16, not '" + factor + "'");
  FramedPage page;
  std::string error;
  if (!LoadPage(ctx, in, page, error)) return Fail(error);
  // The products are formed in 64 bits; once they pass, the int products below cannot overflow.
  if (int64_t{page.width} * f > kPbmMaxSide || int64_t{page.height} * f > kPbmMaxSide)
    return Fail("expand: the enlarged page would be too large");
  FramedPage big = MakePage(page.width * f, page.height * f);
  auto* fn = f == 2 ? IpsExpand2 : f == 4 ? IpsExpand4 : f == 8 ? IpsExpand8 : IpsExpand16;
  const IpsStatus s = fn(ctx, big.Bits(), big.stride, page.Bits(), page.width + 2 * kFrame,
                         page.height + 2 * kFrame, 1, page.stride);
  if (s != kIpsOk) return StatusFail("expand", s);
  // Must come before SavePage, while the rows are still in word order.
  IpsClearRowTails(ctx, big.Inner(), big.width, big.height, big.stride, 1);
  return SavePage(ctx, big, out, error) ? 0 : Fail(error);
}

namespace {

// Needs a page in word order. The measurement covers the frame as well as the inner page, and
// error is written only on failure.
bool Measure(IpsContext* ctx, FramedPage& page, int32_t& angle, int32_t& confidence, std::string& error) {
  const IpsStatus s = IpsSkewDetect(ctx, page.Bits(), page.width + 2 * kFrame, page.height + 2 * kFrame,
                                    page.stride, 4, &angle, &confidence, 0, 0);
  if (s != kIpsOk) error = "skew detection failed with " + StatusText(s);
  return s == kIpsOk;
}

}  // namespace

int SkewCommand(IpsContext* ctx, const std::string& in) {
  FramedPage page;
  std::string error;
  int32_t angle = 0, confidence = 0;
  // Measure runs only after a successful load, so error holds the message of whichever step
  // failed.
  if (!LoadPage(ctx, in, page, error) || !Measure(ctx, page, angle, confidence, error)) return Fail(error);
  // 16384 units make 180 degrees, so an angle of 910 prints as 9.998.
  std::printf("angle %d degrees %.3f confidence %d\n", angle, angle * 180.0 / 16384.0, confidence);
  return 0;
}

int DeskewCommand(IpsContext* ctx, const std::string& in, const std::string& out) {
  FramedPage page;
  std::string error;
  int32_t angle = 0, confidence = 0;
  if (!LoadPage(ctx, in, page, error) || !Measure(ctx, page, angle, confidence, error)) return Fail(error);
  // The angle is limited to 910 units either way, just under 10 degrees. A measured 1200, about
  // 13.2 degrees, is therefore rotated by 910. The rotation works on page itself, which is then
  // saved.
  const IpsStatus s = IpsDeskewRotate(ctx, page.Bits(), page.width + 2 * kFrame, page.height + 2 * kFrame,
                                      page.stride, std::max(-910, std::min(910, angle)), 1, 0, 0, 0);
  if (s != kIpsOk) return StatusFail("deskew", s);
  return SavePage(ctx, page, out, error) ? 0 : Fail(error);
}

}  // namespace tvk::image
