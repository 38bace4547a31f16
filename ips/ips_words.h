// Helpers shared by the imaging kernels: word access in the library's row
// layout (tvk/words.h), the high-bit masks and the context's class-0 entries.
#pragma once

#include <cstdint>
#include <cstring>

#include "tvk/ipslib.h"
#include "tvk/words.h"

namespace tvk::ips {

using tvk::Load32;
using tvk::Load64;
using tvk::Store32;
using tvk::Store64;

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
