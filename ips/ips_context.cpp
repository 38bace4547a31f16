// The imaging context: its allocation entries (the heap unless the caller
// installs others), settings, progress callback and MMX flag, and the error
// hook that the library's error sites call.
#include <cstdlib>

#include "tvk/ipslib.h"

namespace tvk {
namespace {

void* HeapAlloc(size_t size, int, void*) { return std::malloc(size); }
void* HeapCalloc(size_t count, size_t size, int, void*) { return std::calloc(count, size); }
void* HeapRealloc(void* p, size_t size, int, void*) { return std::realloc(p, size); }
void HeapFree(void* p, int, void*) { std::free(p); }

}  // namespace

// Gives the number of bytes to reserve for a context, which is also the least size that
// IpsContextInit accepts.
IpsStatus IpsContextSize(size_t* size) {
  if (!size) return kIpsBadArgument;
  *size = sizeof(IpsContext);
  return kIpsOk;
}

// Replaces all five entries of one class and leaves the other class alone. Blocks still held from
// that class will be released through the new free entry, so switch only when none are
// outstanding.
IpsStatus IpsSetAllocator(IpsContext* ctx, int cls, IpsAllocFn alloc, IpsCallocFn calloc,
                          IpsReallocFn realloc, IpsFreeFn free, void* user) {
  if (!ctx) return kIpsNoContext;
  if (cls != 0 && cls != 1) return kIpsBadArgument;
  ctx->alloc[cls] = alloc ? alloc : HeapAlloc;
  ctx->calloc[cls] = calloc ? calloc : HeapCalloc;
  ctx->realloc[cls] = realloc ? realloc : HeapRealloc;
  ctx->free[cls] = free ? free : HeapFree;
  ctx->user[cls] = user;
  return kIpsOk;
}

IpsStatus IpsSetWords11And12(IpsContext* ctx, intptr_t a, intptr_t b) {
  if (!ctx) return kIpsNoContext;
  ctx->setting11 = a;
  ctx->setting12 = b;
  return kIpsOk;
}

// The one value fills both halves of setting 13. A null callback is stored as it is, not replaced
// by a default as the allocation entries are, so code that reports progress has to test it before
// calling.
IpsStatus IpsSetProgress(IpsContext* ctx, intptr_t value, IpsProgressFn callback, void* argument) {
  if (!ctx) return kIpsNoContext;
  ctx->setting13a = value;
  ctx->setting13b = value;
  ctx->progress = callback;
  ctx->progressArgument = argument;
  return kIpsOk;
}

IpsStatus IpsSetMmx(IpsContext* ctx, intptr_t flag) {
  if (!ctx) return kIpsNoContext;
  ctx->mmx = flag;
  return kIpsOk;
}

IpsStatus IpsSetWord18(IpsContext* ctx, intptr_t value) {
  if (!ctx) return kIpsNoContext;
  ctx->setting18 = value;
  return kIpsOk;
}

IpsStatus IpsContextInit(IpsContext* ctx, IpsAllocFn alloc1, IpsCallocFn calloc1, IpsReallocFn realloc1,
                         IpsFreeFn free1, void* user1, IpsAllocFn alloc0, IpsCallocFn calloc0,
                         IpsReallocFn realloc0, IpsFreeFn free0, void* user0, intptr_t setting11,
                         intptr_t setting12, intptr_t setting13, IpsProgressFn progress,
                         void* progressArgument, size_t size) {
  // Both checks come before the first write, so a context that is too small is left unchanged.
  if (!ctx) return kIpsNoContext;
  if (size < sizeof(IpsContext)) return kIpsBadArgument;
  // The parameters list class 1 ahead of class 0; swapping the two groups would still compile, as
  // their types are the same.
  IpsStatus s = IpsSetAllocator(ctx, 1, alloc1, calloc1, realloc1, free1, user1);
  if (s == kIpsOk) s = IpsSetAllocator(ctx, 0, alloc0, calloc0, realloc0, free0, user0);
  if (s != kIpsOk) return s;
  ctx->reserved = 0;
  // The status of these setters can be dropped: they fail only on a null context, which was ruled
  // out above.
  IpsSetWords11And12(ctx, setting11, setting12);
  IpsSetProgress(ctx, setting13, progress, progressArgument);
  IpsSetMmx(ctx, 1);
  return IpsSetWord18(ctx, 0);
}

// The hook ignores its arguments and returns success, so an error site must return its own status
// rather than this one.
IpsStatus IpsReportError(IpsContext*, const char*, int, IpsStatus) { return kIpsOk; }

}  // namespace tvk
