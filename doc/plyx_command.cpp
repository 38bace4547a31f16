// The command buffer and its argument conversions.
#include "doc/plyx_command.h"

#include "doc/plyx_receiver.h"

namespace tvk {

namespace {

PlyxCommand g_cmd{};
DocPageVars g_vars{300, 300, 0, 0, 0, 0};

}  // namespace

void DocPageVarsSet(const DocPageVars& vars) { g_vars = vars; }
const DocPageVars& DocPageVarsGet() { return g_vars; }
PlyxCommand& PlyxCmd() { return g_cmd; }

void PlyxCmdBegin(uint8_t letter) {
  g_cmd.letter = letter;
  g_cmd.count = 0;
}

int32_t PlyxPixelsToUnits(int32_t value, int type) {
  // Only kArgPixelsX selects the x resolution; another type gets the y resolution.
  const int64_t r = type == kArgPixelsX ? g_vars.xResolution : g_vars.yResolution;
  // An unset resolution yields 0 instead of a division by zero.
  if (r < 1) return 0;
  // The product is formed in 64 bits so it cannot overflow. Half the divisor is added with the
  // value's sign because the division truncates: at 300 dpi, 75 pixels are 63.5 units and give 64,
  // while -75 gives -64.
  const int64_t v = int64_t{value} * 254;
  return static_cast<int32_t>(v >= 0 ? (v + r / 2) / r : (v - r / 2) / r);
}

void PlyxCmdArg(const void* p, int type) {
  if (g_cmd.count >= kPlyxMaxArgs) return;
  PlyxArg& a = g_cmd.args[g_cmd.count++];
  // PlyxCmdBegin resets only the count, so this clears the value and text pointer an earlier
  // record left in the slot.
  a = PlyxArg{static_cast<uint16_t>(type), 0, nullptr};
  switch (type) {
    case kArgString: a.text = static_cast<const char*>(p); break;
    case kArgInt: a.value = *static_cast<const int32_t*>(p); break;
    case kArgChar: a.value = *static_cast<const uint8_t*>(p); break;
    case kArgPixelsX:
    case kArgPixelsY:
      // The value is already converted here, so the stored type becomes a plain integer.
      a.type = kArgInt;
      a.value = static_cast<int16_t>(PlyxPixelsToUnits(*static_cast<const int16_t*>(p), type));
      break;
    default: break;
  }
}

void PlyxArgInt(int32_t v) { PlyxCmdArg(&v, kArgInt); }
void PlyxArgChar(uint8_t c) { PlyxCmdArg(&c, kArgChar); }

void PlyxArgX(int pixels) {
  const int16_t p = static_cast<int16_t>(pixels);
  PlyxCmdArg(&p, kArgPixelsX);
}

void PlyxArgY(int pixels) {
  const int16_t p = static_cast<int16_t>(pixels);
  PlyxCmdArg(&p, kArgPixelsY);
}

int PlyxCmdSend(uint8_t letter) {
  PlyxCmdBegin(letter);
  return PlyxReceive(g_cmd);
}

}  // namespace tvk
