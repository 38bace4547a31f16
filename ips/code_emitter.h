// The byte emitter of the structuring-element code generators: appends
// instruction bytes to a buffer of a fixed bound (an attempt past the bound
// marks the code as overflowing instead of writing), with the encodings of
// register-memory and register-register integer forms both generators use.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tvk::ips {

class Emitter {
 public:
  Emitter(uint8_t* buffer, int32_t bound) : buffer_(buffer), bound_(bound) {}
  int32_t length() const { return length_; }
  bool overflow() const { return overflow_; }

  void Put(std::initializer_list<uint8_t> bytes) {
    if (length_ + static_cast<int32_t>(bytes.size()) > bound_) {
      overflow_ = true;
      return;
    }
    for (uint8_t b : bytes) buffer_[length_++] = b;
  }
  void Imm32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    Put({static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
         static_cast<uint8_t>(u >> 24)});
  }
  // op reg32, [base + disp] (or the store form), the shortest displacement.
  void Mem(uint8_t op, uint8_t reg, uint8_t base, int32_t disp) {
    Rex(false, reg, base);
    const uint8_t rm = static_cast<uint8_t>((reg & 7) << 3 | (base & 7));
    if (disp == 0) {
      Put({op, rm});
    } else if (disp >= -128 && disp <= 127) {
      Put({op, static_cast<uint8_t>(0x40 | rm), static_cast<uint8_t>(disp)});
    } else {
      Put({op, static_cast<uint8_t>(0x80 | rm)});
      Imm32(disp);
    }
  }
  // op rm, reg between registers (32-bit, or 64-bit with wide).
  void RR(uint8_t op, uint8_t reg, uint8_t rm, bool wide = false) {
    Rex(wide, reg, rm);
    Put({op, static_cast<uint8_t>(0xC0 | (reg & 7) << 3 | (rm & 7))});
  }
  void Not(uint8_t r) {
    Rex(false, 0, r);
    Put({0xF7, static_cast<uint8_t>(0xD0 | (r & 7))});
  }
  // shld / shrd dst, src, count.
  void DoubleShift(uint8_t op, uint8_t dst, uint8_t src, int32_t count) {
    Rex(false, src, dst);
    Put({0x0F, op, static_cast<uint8_t>(0xC0 | (src & 7) << 3 | (dst & 7)), static_cast<uint8_t>(count)});
  }
  void AddImm64(uint8_t r, int32_t imm) {
    Rex(true, 0, r);
    if (imm >= -128 && imm <= 127) {
      Put({0x83, static_cast<uint8_t>(0xC0 | (r & 7)), static_cast<uint8_t>(imm)});
    } else {
      Put({0x81, static_cast<uint8_t>(0xC0 | (r & 7))});
      Imm32(imm);
    }
  }

 private:
  void Rex(bool wide, uint8_t reg, uint8_t rm) {
    const uint8_t rex = static_cast<uint8_t>(0x40 | (wide ? 8 : 0) | (reg >> 3) << 2 | (rm >> 3));
    if (rex != 0x40) Put({rex});
  }
  uint8_t* buffer_;
  int32_t bound_, length_ = 0;
  bool overflow_ = false;
};

}  // namespace tvk::ips
