// Helpers shared by the imaging kernels: 32-bit word access in the library's
// row layout (the buffers carry no alignment promise, so words go through
// memcpy, which compiles to plain moves) and the context's class-0 entries.
#pragma once

#include <cstdint>
#include <cstring>

#include "tvk/ipslib.h"

namespace tvk::ips {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

inline void Store32(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// The mask of the k most significant bits of a word, 0 <= k <= 32.
inline uint32_t HighBits(int k) { return k == 0 ? 0u : ~0u << (32 - k); }

// Zero-filled class-0 allocation; null on failure.
inline void* CtxCalloc(IpsContext* ctx, size_t count, size_t size) {
  return ctx->calloc[0](count, size, 0, ctx->user[0]);
}

inline void CtxFree(IpsContext* ctx, void* p) {
  if (p) ctx->free[0](p, 0, ctx->user[0]);
}

// Reports an error site through the library's error hook and returns its status.
inline IpsStatus Fail(IpsContext* ctx, const char* unit, int line, IpsStatus status) {
  IpsReportError(ctx, unit, line, status);
  return status;
}

}  // namespace tvk::ips
