// Row kernels of the 1-bit reductions, shared between the reduction driver
// (reduce.cpp) and the processor-specific kernels (reduce_mmx.cpp, reduce_direct_mmx.cpp).
// Each kernel makes one destination row of dstWords 32-bit words from f
// source rows; it reads only the source words that hold pixels of the first
// 32 x dstWords x f columns and leaves tails to IpsClearRowTails.
#pragma once

#include <cstdint>

#include "tvk/ipslib.h"

namespace tvk::ips {

// Plain kernels: table is the compaction table of the factor (nullptr for 16).
using ReduceRowFn = void (*)(IpsContext* ctx, const uint8_t* src, int32_t srcStride, uint8_t* dst,
                             int32_t dstWords, int32_t srcWords, const uint32_t* table);

void IpsReduce2RowOr(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce2RowAtLeast2(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce2RowAtLeast3(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce2RowAnd(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce4RowOr(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce4RowAnd(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce8RowOr(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce8RowAnd(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce16RowOr(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);
void IpsReduce16RowAnd(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, const uint32_t*);

// Processor-specific kernels on 64-bit units; rows 8-byte aligned, so whole
// units of the needed source words lie inside the row. They store only the
// dstWords words of the destination row.
using ReduceRowMmxFn = void (*)(IpsContext* ctx, const uint8_t* src, int32_t srcStride, uint8_t* dst,
                                int32_t dstWords, int32_t srcWords);

void IpsReduce2RowOrMmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);
void IpsReduce2RowAtLeast2Mmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);
void IpsReduce2RowAtLeast3Mmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);
void IpsReduce2RowAndMmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);
void IpsReduce4RowOrMmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);
void IpsReduce4RowAndMmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);
void IpsReduce8RowOrMmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);
void IpsReduce8RowAndMmx(IpsContext*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t);

}  // namespace tvk::ips
