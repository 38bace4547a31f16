// Processor detection and the dispatch rule between the portable (word size
// 4) and the processor-specific MMX (word size 8) paths of the kernels.
// Detection reads CPUID. The alignment-check flag of EFLAGS is never
// toggled: every 64-bit processor can toggle it (so it is never a 386), and
// leaving it set would make misaligned accesses fault.
#include <cpuid.h>
#include <mmintrin.h>

#include "tvk/ipslib.h"

namespace tvk {
namespace {

constexpr unsigned kCpuidMmxBit = 1u << 23;  // leaf 1, EDX

// Read once: CPUID is slow under virtualisation and every dispatching
// kernel call asks.
bool ProcessorHasMmx() {
  static const bool hasMmx = [] {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (d & kCpuidMmxBit) != 0;
  }();
  return hasMmx;
}

}  // namespace

IpsStatus IpsCpuFamily(IpsContext*, int* family) {
  if (!family) return kIpsBadArgument;
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 1 || !__get_cpuid(1, &a, &b, &c, &d)) {
    *family = 4;
    return kIpsOk;
  }
  *family = static_cast<int>((a >> 8) & 0xF);
  return kIpsOk;
}

int IpsProbeWordSize(IpsContext* ctx, int* wordSize) {
  int size = 4;
  if (ctx && ctx->mmx != 0 && ProcessorHasMmx()) {
    _mm_empty();
    size = 8;
  }
  if (wordSize) *wordSize = size;
  return size;
}

int IpsChooseWordSize(IpsContext* ctx, intptr_t a, intptr_t b, intptr_t c, intptr_t d, int* wordSize) {
  int size = IpsProbeWordSize(ctx, nullptr);
  if (size == 8 && ((a | b | c | d) & 7) != 0) size = 4;
  if (wordSize) *wordSize = size;
  return size;
}

int IpsMmxAllowed(IpsContext*) { return 1; }

int IpsMmxAllowed2(IpsContext*) { return 1; }

void IpsEndMmx(IpsContext*) { _mm_empty(); }

}  // namespace tvk
