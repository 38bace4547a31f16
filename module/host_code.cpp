// Host character codes for the PLYX reader's records.
#include "module/host_code.h"

#include "host/tvkhost.h"

namespace tvk {

namespace {
constexpr int kHostNoCode = 133;

struct Remap {
  uint16_t from;
  uint16_t to;
};
// No replacement is itself a from value, so remapping a code twice changes nothing more.
constexpr Remap kRemaps[] = {{0x5B22, 0x2022}, {0x5D22, 0x2022}, {0x5B27, 0x2027}, {0x5D27, 0x2027},
                             {0x4D2D, 0x202D}, {0x4E2D, 0x202D}, {0x4D2F, 0x7F7F}, {0x332F, 0x7F7F}};
}  // namespace

void CodeRemap(uint16_t& hostCode, uint16_t& sourceCode) {
  for (const Remap& r : kRemaps) {
    if (r.from != hostCode) continue;
    // Saved before the overwrite: 0x5B22 leaves as hostCode 0x2022 with sourceCode 0x5B22.
    sourceCode = hostCode;
    hostCode = r.to;
    return;
  }
}

uint16_t HostCodeOf(uint8_t engineChar, int32_t script, uint16_t& sourceCode) {
  uint16_t code = kHostCodeNone;
  // Discards whatever the conversion left in code; 0x7F7F matches no remap row, so sourceCode then
  // keeps the caller's value.
  if (HostCharFromEngine(engineChar, script, &code) == kHostNoCode) code = kHostCodeNone;
  CodeRemap(code, sourceCode);
  return code;
}

}  // namespace tvk
