// The structuring-element code generator: turns a template's plan
// (strel_plan.h) into an x86-64 routine of the IpsStrelRoutine contract by
// concatenating instruction fragments with their shift counts, scratch
// offsets and loop branch patched in. The routine is position independent
// (its only branch is relative) and keeps no state; code memory
// (code_memory.cpp) makes it executable.
//
// Registers: rdi source row, rsi destination, rdx and rcx the strides, r8 the
// destination end, r9 the scratch row; eax the accumulator, r10d the source
// word of the column, r11d its left and ebx its right neighbour, r12d the
// work word (rbx and r12 are saved). Before the loop the source rows above
// the plan's last are loaded once and their shifted words kept in scratch.
// Each turn of the loop combines the scratch words of those rows, loads and
// shifts the new source row (kept for the next destination rows, and
// combined straight from the register for the last row's cells), moves the
// scratch row on by one row of columns, stores the accumulator and steps.
#include <utility>

#include "ips/code_emitter.h"
#include "ips/ips_words.h"
#include "ips/strel_plan.h"

namespace tvk {
namespace {

using ips::Emitter;

enum Reg : uint8_t {
  kAx = 0,
  kCx = 1,
  kDx = 2,
  kBx = 3,
  kSi = 6,
  kDi = 7,
  kR8 = 8,
  kR9 = 9,
  kCentre = 10,
  kLeft = 11,
  kWork = 12
};
constexpr uint8_t kRight = kBx, kAcc = kAx, kSrc = kDi, kDst = kSi, kScratch = kR9;

// Longest forms of the fragments, which give the size bounds.
constexpr int32_t kPrologueMax = 10;   // push rbx, push r12, imul rax, rdx, up; add rdi, rax
constexpr int32_t kRowLoadMax = 14;    // three word loads and the source step
constexpr int32_t kSlotMax = 15;       // copy, double shift, store to scratch (disp32)
constexpr int32_t kCellMaxErode = 13;  // load from scratch (disp32), invert, AND
constexpr int32_t kCellMaxDilate = 7;  // OR from scratch (disp32)
constexpr int32_t kLastCellMaxErode = 9, kLastCellMaxDilate = 3;
constexpr int32_t kTailMax = 24;  // scratch advance, store, steps, compare, branch
constexpr int32_t kEpilogueMax = 4;

// The routine of one plan: the fragments in the order of the file comment.
class RoutineWriter {
 public:
  RoutineWriter(const IpsStrelPlan& plan, Emitter& out) : plan_(plan), out_(out) {
    for (int32_t i = 0; i < plan.cellCount; ++i) {
      const IpsStrelCell& c = plan.Cells()[i];
      if (c.row + 1 == plan.rows) lastInvert_[c.slot] = c.invert != 0;
    }
  }

  void Write() {
    const int32_t last = plan_.rows - 1;
    out_.Put({0x53, 0x41, 0x54});  // push rbx; push r12
    if (plan_.up != 0) {
      out_.Put({0x48, 0x6B, 0xC2, static_cast<uint8_t>(plan_.up)});  // imul rax, rdx, up
      out_.RR(0x01, kAx, kSrc, true);                                // add rdi, rax
    }
    for (int32_t r = 0; r < last; ++r) {
      ShiftRow(plan_.aboveMask, r, false);
      out_.RR(0x01, kDx, kSrc, true);  // add rdi, rdx
    }
    const int32_t loop = out_.length();
    for (int32_t i = 0; i < plan_.cellCount; ++i) {
      const IpsStrelCell& c = plan_.Cells()[i];
      if (c.row < last) CombineScratch(4 * c.offset, c.invert != 0);
    }
    ShiftRow(plan_.aboveMask | plan_.lastMask, last, true);
    if (last > 0) out_.AddImm64(kScratch, 4 * plan_.columns);
    out_.Mem(0x89, kAcc, kDst, 0);   // mov [rsi], eax
    out_.RR(0x01, kDx, kSrc, true);  // add rdi, rdx
    out_.RR(0x01, kCx, kDst, true);  // add rsi, rcx
    out_.RR(0x39, kR8, kDst, true);  // cmp rsi, r8
    out_.Put({0x0F, 0x85});          // jne loop
    out_.Imm32(loop - (out_.length() + 4));
    out_.Put({0x41, 0x5C, 0x5B, 0xC3});  // pop r12; pop rbx; ret
  }

 private:
  // Loads the source row and makes the shifted word of every slot in mask:
  // stored to scratch row `row` for the slots kept in scratch, combined into
  // the accumulator for the last row's cells when `combine`.
  void ShiftRow(uint64_t mask, int32_t row, bool combine) {
    bool left = false, right = false;
    for (uint64_t m = mask; m; m &= m - 1) {
      const int32_t dx = plan_.dxMin + __builtin_ctzll(m);
      left |= dx < 0;
      right |= dx > 0;
    }
    out_.Mem(0x8B, kCentre, kSrc, 0);
    if (left) out_.Mem(0x8B, kLeft, kSrc, -4);
    if (right) out_.Mem(0x8B, kRight, kSrc, 4);
    for (; mask; mask &= mask - 1) {
      const int32_t slot = __builtin_ctzll(mask), dx = plan_.dxMin + slot;
      uint8_t word = kCentre;
      if (dx != 0) {
        out_.RR(0x89, kCentre, kWork);                          // mov r12d, r10d
        if (dx > 0) out_.DoubleShift(0xA4, kWork, kRight, dx);  // shld r12d, ebx, dx
        else out_.DoubleShift(0xAC, kWork, kLeft, -dx);         // shrd r12d, r11d, -dx
        word = kWork;
      }
      if (plan_.aboveMask >> slot & 1) out_.Mem(0x89, word, kScratch, 4 * (row * plan_.columns + slot));
      if (combine && (plan_.lastMask >> slot & 1)) CombineRegister(word, lastInvert_[slot]);
    }
  }

  void CombineScratch(int32_t disp, bool invert) {
    if (first_ || !plan_.erode) {
      out_.Mem(first_ ? 0x8B : 0x0B, kAcc, kScratch, disp);  // mov / or eax, [r9 + disp]
      if (first_ && invert) out_.Not(kAcc);
    } else if (invert) {
      out_.Mem(0x8B, kWork, kScratch, disp);
      out_.Not(kWork);
      out_.RR(0x21, kWork, kAcc);
    } else {
      out_.Mem(0x23, kAcc, kScratch, disp);  // and eax, [r9 + disp]
    }
    first_ = false;
  }

  void CombineRegister(uint8_t word, bool invert) {
    if (first_ || !plan_.erode) {
      out_.RR(first_ ? 0x89 : 0x09, word, kAcc);  // mov / or eax, word
      if (first_ && invert) out_.Not(kAcc);
    } else if (invert) {
      if (word != kWork) out_.RR(0x89, word, kWork);
      out_.Not(kWork);
      out_.RR(0x21, kWork, kAcc);
    } else {
      out_.RR(0x21, word, kAcc);  // and eax, word
    }
    first_ = false;
  }

  const IpsStrelPlan& plan_;
  Emitter& out_;
  bool lastInvert_[kStrelMaxSpan] = {};
  bool first_ = true;
};

int32_t CodeBound(bool erode, int32_t columns, int32_t rows) {
  const int32_t cell = erode ? kCellMaxErode : kCellMaxDilate;
  const int32_t lastCell = erode ? kLastCellMaxErode : kLastCellMaxDilate;
  return kPrologueMax + rows * kRowLoadMax + columns * rows * (kSlotMax + cell) + columns * lastCell +
         kTailMax + kEpilogueMax;
}

IpsStatus Compile(bool erode, IpsContext* ctx, int32_t columns, int32_t rows, int32_t ax, int32_t ay,
                  const uint8_t* cells, int32_t* wordSize, uint8_t** code, int32_t* length) {
  if (!cells || !wordSize || !code || !length)
    return ips::Fail(ctx, "strel_codegen", __LINE__, kIpsBadArgument);
  if (!ips::StrelLimitsHold(erode, columns, rows, ax, ay, cells))
    return ips::Fail(ctx, "strel_codegen", __LINE__, kIpsStrelUnsupported);
  *wordSize = 4;
  const int32_t bound = CodeBound(erode, columns, rows);
  if (!ctx) return ips::Fail(ctx, "strel_codegen", __LINE__, kIpsNoMemory);
  const bool owned = *code == nullptr;
  if (owned) *code = static_cast<uint8_t*>(ips::CtxCalloc(ctx, static_cast<size_t>(bound), 1));
  const size_t planBytes = IpsStrelPlanBytes(columns, rows);
  void* plan = *code ? ips::CtxCalloc(ctx, planBytes, 1) : nullptr;
  if (!plan) {
    if (owned) ips::CtxFree(ctx, std::exchange(*code, nullptr));
    return ips::Fail(ctx, "strel_codegen", __LINE__, kIpsNoMemory);
  }
  ips::BuildStrelPlan(erode, columns, rows, ax, ay, cells, plan, planBytes);
  Emitter out(*code, bound);
  RoutineWriter(*static_cast<IpsStrelPlan*>(plan), out).Write();
  ips::CtxFree(ctx, plan);
  if (out.overflow()) {
    if (owned) ips::CtxFree(ctx, std::exchange(*code, nullptr));
    return ips::Fail(ctx, "strel_codegen", __LINE__, kIpsRunArrayFull);
  }
  *length = out.length();
  return kIpsOk;
}

}  // namespace

IpsStatus IpsStrelCodeSizeErode(IpsContext*, int32_t columns, int32_t rows, int32_t, int32_t, int32_t* size) {
  *size = CodeBound(true, columns, rows);
  return kIpsOk;
}

IpsStatus IpsStrelCodeSizeDilate(IpsContext*, int32_t columns, int32_t rows, int32_t, int32_t,
                                 int32_t* size) {
  *size = CodeBound(false, columns, rows);
  return kIpsOk;
}

IpsStatus IpsStrelCompileErode(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                               int32_t anchorY, const uint8_t* cells, int32_t* wordSize, uint8_t** code,
                               int32_t* length) {
  return Compile(true, ctx, columns, rows, anchorX, anchorY, cells, wordSize, code, length);
}

IpsStatus IpsStrelCompileDilate(IpsContext* ctx, int32_t columns, int32_t rows, int32_t anchorX,
                                int32_t anchorY, const uint8_t* cells, int32_t* wordSize, uint8_t** code,
                                int32_t* length) {
  return Compile(false, ctx, columns, rows, anchorX, anchorY, cells, wordSize, code, length);
}

}  // namespace tvk
