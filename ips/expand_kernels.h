// Row kernels of the enlargement (expand_rows.cpp), called by expand.cpp.
// Each takes the source and destination origins (past the margins), their
// strides, the bits per source row (width x depth), the source rows and the
// factor's expansion table, and writes f destination rows per source row:
// ceil(f x rowBits / 32) words each, the last possibly holding expanded
// pixels that follow the row.
#pragma once

#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk::ips {

void IpsExpandRows2(IpsContext* ctx, const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                    int32_t rowBits, int32_t rows, const void* table);
void IpsExpandRows4(IpsContext* ctx, const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                    int32_t rowBits, int32_t rows, const void* table);
void IpsExpandRows8(IpsContext* ctx, const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                    int32_t rowBits, int32_t rows, const void* table);
void IpsExpandRows16(IpsContext* ctx, const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                     int32_t rowBits, int32_t rows, const void* table);

}  // namespace tvk::ips
