// Fixed-size block pools of the imaging library: the run nodes and component
// records of the labellers and the row-run reader come from here. A pool is
// a chain of equal blocks; elements are handed out from one free list and
// returned to it, and blocks are freed only when the pool is destroyed.
#include <cstring>

#include "tvk/ipsruns.h"

namespace tvk {
namespace {

// Elements start after the header, aligned for pointers and 64-bit fields.
constexpr size_t kHeaderBytes = (sizeof(IpsBlockPool) + 15) / 16 * 16;

size_t BlockBytes(int32_t elementSize, int32_t elementsPerBlock) {
  return kHeaderBytes + static_cast<size_t>(elementSize) * static_cast<size_t>(elementsPerBlock);
}

void* LinkOf(void* element) {
  void* next;
  std::memcpy(&next, element, sizeof next);
  return next;
}

void SetLink(void* element, void* next) { std::memcpy(element, &next, sizeof next); }

// A new block with its elements cleared and chained into a free list in address order.
IpsBlockPool* NewBlock(IpsContext* ctx, int32_t elementSize, int32_t elementsPerBlock, int relocatable,
                       IpsBlockAllocFn alloc, IpsBlockFreeFn free) {
  const size_t bytes = BlockBytes(elementSize, elementsPerBlock);
  auto* block = static_cast<IpsBlockPool*>(alloc(ctx, bytes, relocatable));
  if (!block) return nullptr;
  std::memset(static_cast<void*>(block), 0, bytes);
  block->elementSize = elementSize;
  block->elementsPerBlock = elementsPerBlock;
  block->relocatable = relocatable;
  block->alloc = alloc;
  block->free = free;
  uint8_t* elements = reinterpret_cast<uint8_t*>(block) + kHeaderBytes;
  for (int32_t i = 0; i + 1 < elementsPerBlock; ++i)
    SetLink(elements + static_cast<size_t>(i) * elementSize,
            elements + static_cast<size_t>(i + 1) * elementSize);
  block->freeHead = elements;
  return block;
}

}  // namespace

IpsStatus IpsBlockPoolCreate(IpsContext* ctx, IpsBlockPool** pool, int32_t elementSize,
                             int32_t elementsPerBlock, int relocatable, IpsBlockAllocFn alloc,
                             IpsBlockFreeFn free) {
  if (!pool || !alloc || !free || elementSize < static_cast<int32_t>(sizeof(void*)) || elementsPerBlock < 1 ||
      elementSize > (1 << 20) || elementsPerBlock > (1 << 20))
    return kIpsBadArgument;
  IpsBlockPool* block = NewBlock(ctx, elementSize, elementsPerBlock, relocatable, alloc, free);
  if (!block) return kIpsNoMemory;
  *pool = block;
  return kIpsOk;
}

IpsStatus IpsBlockAlloc(IpsContext* ctx, IpsBlockPool* pool, void** element) {
  if (!pool || !element) return kIpsBadArgument;
  void* head = pool->freeHead;
  if (LinkOf(head) == nullptr) {
    IpsBlockPool* block =
        NewBlock(ctx, pool->elementSize, pool->elementsPerBlock, pool->relocatable, pool->alloc, pool->free);
    if (!block) {
      *element = nullptr;
      return kIpsNoMemory;
    }
    block->nextBlock = pool->nextBlock;
    pool->nextBlock = block;
    pool->freeHead = block->freeHead;
    block->freeHead = nullptr;
  } else {
    pool->freeHead = LinkOf(head);
  }
  *element = head;
  return kIpsOk;
}

IpsStatus IpsBlockFree(IpsContext*, IpsBlockPool* pool, void** element) {
  if (!pool || !element || !*element) return kIpsBadArgument;
  SetLink(*element, pool->freeHead);
  pool->freeHead = *element;
  *element = nullptr;
  return kIpsOk;
}

IpsStatus IpsBlockPoolDestroy(IpsContext* ctx, IpsBlockPool** pool) {
  if (!pool || !*pool) return kIpsOk;
  IpsBlockPool* block = *pool;
  const size_t bytes = BlockBytes(block->elementSize, block->elementsPerBlock);
  const IpsBlockFreeFn free = block->free;
  while (block) {
    IpsBlockPool* next = block->nextBlock;
    free(ctx, block, bytes);
    block = next;
  }
  *pool = nullptr;
  return kIpsOk;
}

void* IpsBlockAllocDefault(IpsContext* ctx, size_t bytes, int) {
  return ctx ? ctx->alloc[0](bytes, 0, ctx->user[0]) : nullptr;
}

void IpsBlockFreeDefault(IpsContext* ctx, void* block, size_t) {
  if (ctx) ctx->free[0](block, 0, ctx->user[0]);
}

}  // namespace tvk
