// Processor-specific (MMX) row kernels of the row subsampling
// (subsample_mmx.cpp), called by subsample.cpp: destination pixel x of the
// row is the OR of source pixels f*x .. f*x + f - 1. Rows 8-byte aligned;
// they read the source words holding the first f x width pixels and store
// the ceil(width / 32) destination words.
#pragma once

#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk::ips {

void IpsRowOr2Mmx(IpsContext* ctx, const uint8_t* src, int32_t width, uint8_t* dst);
void IpsRowOr4Mmx(IpsContext* ctx, const uint8_t* src, int32_t width, uint8_t* dst);
void IpsRowOr8Mmx(IpsContext* ctx, const uint8_t* src, int32_t width, uint8_t* dst);

}  // namespace tvk::ips
