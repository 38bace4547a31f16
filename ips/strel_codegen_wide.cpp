// The wide form of the structuring-element code generator: a template's
// plan (strel_plan.h) turned into an x86-64 routine that computes four
// adjacent word columns per row with SSE2, every 32-bit lane holding one
// library word. A cell's shifted word comes from the row loaded at the
// columns themselves and one word to either side (unaligned loads), each
// lane shifted by the cell's dx and filled from its neighbour lane, so the
// routine needs no scratch: every destination row combines its cells
// straight from the source rows. Position independent, no state kept.
//
// Registers: rdi source row, rsi destination, rdx and rcx the strides, r8
// the destination end, r9 the row of the cells, rax the offset of the
// plan's first row; xmm0 the accumulator, xmm1 the centre words, xmm2 the
// left and xmm3 the right neighbours, xmm4 and xmm5 work, xmm6 all ones.
#include "ips/code_emitter.h"
#include "ips/ips_words.h"
#include "ips/strel_plan.h"

namespace tvk {
namespace {

using ips::Emitter;

enum Xmm : uint8_t { kAcc = 0, kCentre = 1, kLeft = 2, kRight = 3, kWork = 4, kTemp = 5, kOnes = 6 };

// Longest forms of the pieces, which give the size bound.
constexpr int32_t kPrologueMax = 8;  // imul rax, rdx, up; pcmpeqd xmm6, xmm6
constexpr int32_t kRowMax = 21;      // three unaligned loads and the row step
constexpr int32_t kCellMax = 34;     // shifted word (22) and its combination (12)
constexpr int32_t kLoopMax = 24;     // row pointer, store, steps, compare, branch, ret

int32_t WideBound(int32_t columns, int32_t rows) {
  return kPrologueMax + rows * kRowMax + columns * rows * kCellMax + kLoopMax;
}

class WideWriter {
 public:
  WideWriter(const IpsStrelPlan& plan, Emitter& out) : plan_(plan), out_(out) {}

  void Write() {
    bool misses = false;
    for (int32_t i = 0; i < plan_.cellCount; ++i) misses |= plan_.Cells()[i].invert != 0;
    if (plan_.up != 0) out_.Put({0x48, 0x6B, 0xC2, static_cast<uint8_t>(plan_.up)});  // imul rax, rdx, up
    if (misses) Sse(0x76, kOnes, kOnes);                                              // pcmpeqd xmm6, xmm6
    const int32_t loop = out_.length();
    if (plan_.up != 0) out_.Put({0x4C, 0x8D, 0x0C, 0x07});  // lea r9, [rdi + rax]
    else out_.Put({0x49, 0x89, 0xF9});                      // mov r9, rdi
    int32_t i = 0;
    for (int32_t r = 0; r < plan_.rows; ++r) {
      const int32_t first = i;
      while (i < plan_.cellCount && plan_.Cells()[i].row == r) ++i;
      if (i > first) Row(first, i);
      if (r + 1 < plan_.rows) out_.Put({0x49, 0x01, 0xD1});  // add r9, rdx
    }
    out_.Put({0xF3, 0x0F, 0x7F, 0x06});  // movdqu [rsi], xmm0
    out_.Put({0x48, 0x01, 0xD7});        // add rdi, rdx
    out_.Put({0x48, 0x01, 0xCE});        // add rsi, rcx
    out_.Put({0x4C, 0x39, 0xC6});        // cmp rsi, r8
    out_.Put({0x0F, 0x85});              // jne loop
    out_.Imm32(loop - (out_.length() + 4));
    out_.Put({0xC3});
  }

 private:
  // op xmm_reg, xmm_rm of the 66 0F group.
  void Sse(uint8_t op, uint8_t reg, uint8_t rm) {
    out_.Put({0x66, 0x0F, op, static_cast<uint8_t>(0xC0 | reg << 3 | rm)});
  }
  // Shift of every 32-bit lane by count: /6 left, /2 right.
  void ShiftLanes(uint8_t ext, uint8_t reg, int32_t count) {
    out_.Put({0x66, 0x0F, 0x72, static_cast<uint8_t>(0xC0 | ext << 3 | reg), static_cast<uint8_t>(count)});
  }
  // movdqu xmm, [r9 + disp8].
  void LoadRow(uint8_t reg, int32_t disp) {
    const uint8_t rm = static_cast<uint8_t>(reg << 3 | 1);
    if (disp == 0) out_.Put({0xF3, 0x41, 0x0F, 0x6F, rm});
    else out_.Put({0xF3, 0x41, 0x0F, 0x6F, static_cast<uint8_t>(0x40 | rm), static_cast<uint8_t>(disp)});
  }

  // The cells first .. end - 1, all of one row: load the row's words, then
  // make each cell's shifted word and combine it into the accumulator.
  void Row(int32_t first, int32_t end) {
    bool left = false, right = false;
    for (int32_t i = first; i < end; ++i) {
      const int32_t dx = plan_.dxMin + plan_.Cells()[i].slot;
      left |= dx < 0;
      right |= dx > 0;
    }
    LoadRow(kCentre, 0);
    if (left) LoadRow(kLeft, -4);
    if (right) LoadRow(kRight, 4);
    for (int32_t i = first; i < end; ++i) {
      const IpsStrelCell& c = plan_.Cells()[i];
      Combine(Shifted(plan_.dxMin + c.slot), c.invert != 0);
    }
  }

  // Pixel x of the result is pixel x + dx of the row: xmm4, or the centre
  // words themselves for dx 0.
  uint8_t Shifted(int32_t dx) {
    if (dx == 0) return kCentre;
    const uint8_t toward = dx > 0 ? 6 : 2, back = dx > 0 ? 2 : 6;  // /6 left, /2 right
    const int32_t n = dx > 0 ? dx : -dx;
    Sse(0x6F, kWork, kCentre);  // movdqa xmm4, xmm1
    ShiftLanes(toward, kWork, n);
    Sse(0x6F, kTemp, dx > 0 ? kRight : kLeft);
    ShiftLanes(back, kTemp, 32 - n);
    Sse(0xEB, kWork, kTemp);  // por xmm4, xmm5
    return kWork;
  }

  void Combine(uint8_t word, bool invert) {
    if (invert) {
      if (word != kWork) Sse(0x6F, kWork, word);
      Sse(0xEF, kWork, kOnes);  // pxor xmm4, xmm6
      word = kWork;
    }
    if (first_) Sse(0x6F, kAcc, word);                // movdqa xmm0, word
    else Sse(plan_.erode ? 0xDB : 0xEB, kAcc, word);  // pand / por xmm0, word
    first_ = false;
  }

  const IpsStrelPlan& plan_;
  Emitter& out_;
  bool first_ = true;
};

IpsStatus CompileWide(bool erode, IpsContext* ctx, int32_t columns, int32_t rows, int32_t ax, int32_t ay,
                      const uint8_t* cells, uint8_t* code, int32_t bound, int32_t* length) {
  if (!cells || !code || !length) return ips::Fail(ctx, "strel_codegen_wide", __LINE__, kIpsBadArgument);
  if (!ips::StrelLimitsHold(erode, columns, rows, ax, ay, cells))
    return ips::Fail(ctx, "strel_codegen_wide", __LINE__, kIpsStrelUnsupported);
  if (!ctx) return ips::Fail(ctx, "strel_codegen_wide", __LINE__, kIpsNoMemory);
  const size_t planBytes = IpsStrelPlanBytes(columns, rows);
  void* plan = ips::CtxCalloc(ctx, planBytes, 1);
  if (!plan) return ips::Fail(ctx, "strel_codegen_wide", __LINE__, kIpsNoMemory);
  ips::BuildStrelPlan(erode, columns, rows, ax, ay, cells, plan, planBytes);
  Emitter out(code, bound);
  WideWriter(*static_cast<IpsStrelPlan*>(plan), out).Write();
  ips::CtxFree(ctx, plan);
  if (out.overflow()) return ips::Fail(ctx, "strel_codegen_wide", __LINE__, kIpsRunArrayFull);
  *length = out.length();
  return kIpsOk;
}

}  // namespace

int32_t IpsStrelWideCodeSize(int32_t columns, int32_t rows) {
  return columns < 1 || rows < 1 ? 0 : WideBound(columns, rows);
}

IpsStatus IpsStrelCompileWideErode(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                   int32_t anchorY, const uint8_t* cells, uint8_t* code, int32_t bound,
                                   int32_t* length) {
  return CompileWide(true, ctx, columns, rows, anchorX, anchorY, cells, code, bound, length);
}

IpsStatus IpsStrelCompileWideDilate(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                    int32_t anchorY, const uint8_t* cells, uint8_t* code, int32_t bound,
                                    int32_t* length) {
  return CompileWide(false, ctx, columns, rows, anchorX, anchorY, cells, code, bound, length);
}

}  // namespace tvk
