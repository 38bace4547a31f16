// Structuring-element records, their compile hooks and the code registry,
// and the lifecycle that builds both predefined sets (strel_sets.cpp).
// Records live in persistent memory; compiled code would live in the
// "StrelCodeAllocator" pool and is released per page.
#include <cstring>

#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "raster/strel.h"

namespace tvk {
namespace {

struct RegistryEntry {
  Strel* element;
  uint32_t flags;  // bit 0 dilation code, bit 1 erosion code
};

RegistryEntry g_registry[kStrelRegistryCapacity];
int g_registered = 0;

void ReleaseCode(void*& code) {
  if (code) StrelCodeFree(code);
  code = nullptr;
}

}  // namespace

void* StrelCalloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* p = MemAllocPersistent(count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}

uint16_t** StrelAllocRows(int32_t columns, int32_t rows) {
  if (columns < 1 || rows < 1) return nullptr;
  auto** table = static_cast<uint16_t**>(StrelCalloc(static_cast<size_t>(rows), sizeof(uint16_t*)));
  if (!table) return nullptr;
  for (int32_t r = 0; r < rows; ++r) {
    table[r] = static_cast<uint16_t*>(StrelCalloc(static_cast<size_t>(columns), sizeof(uint16_t)));
    if (!table[r]) {
      for (int32_t k = 0; k < r; ++k) MemFree(table[k]);
      MemFree(table);
      return nullptr;
    }
  }
  return table;
}

void StrelFree(Strel** element) {
  if (!element || !*element) return;
  Strel* s = *element;
  if (s->cells) {
    for (int32_t r = 0; r < s->rows; ++r) MemFree(s->cells[r]);
    MemFree(s->cells);
  }
  ReleaseCode(s->erodeCode);
  ReleaseCode(s->dilateCode);
  MemFree(s);
  *element = nullptr;
}

size_t StrelCompileErode(Strel* element) {
  if (!element) return 0;
  ReleaseCode(element->erodeCode);
  element->erodeCode64 = nullptr;
  element->columnStep64 = 0;
  return 0;
}

size_t StrelCompileDilate(Strel* element) {
  if (!element) return 0;
  ReleaseCode(element->dilateCode);
  element->dilateCode64 = nullptr;
  element->columnStep64 = 0;
  return 0;
}

int StrelRegister(Strel* element, int dilation, int erosion) {
  if (g_registered >= kStrelRegistryCapacity) return -1;
  g_registry[g_registered] = {element, (dilation ? 1u : 0u) | (erosion ? 2u : 0u)};
  return g_registered++;
}

int StrelRegisteredCount() { return g_registered; }

int StrelRecompileAll() {
  for (RegistryEntry& e : g_registry) {
    Strel* s = e.element;
    if (!s) continue;
    s->erodeCode = s->dilateCode = s->erodeCode64 = s->dilateCode64 = nullptr;
    if ((e.flags & 1) && s->compileWanted == 1 && StrelCompileDilate(s) == 0) s->compileWanted = 0;
    if ((e.flags & 2) && s->compileWanted == 1 && !s->erodeCode && StrelCompileErode(s) == 0)
      s->compileWanted = 0;
  }
  return 0;
}

int StrelFreeCodeAll() {
  for (RegistryEntry& e : g_registry)
    if (e.element) {
      ReleaseCode(e.element->erodeCode);
      ReleaseCode(e.element->dilateCode);
    }
  return 0;
}

int StrelInit() {
  StrelStdReset();
  StrelSetReset();
  return 0;
}

int StrelBuildAll() {
  StrelQuit();
  const int first = StrelBuildStd();
  StrelRegisterStd();
  if (first != 0) return first;
  const int second = StrelSetBuild();
  StrelSetCompile();
  return second;
}

void StrelQuit() {
  StrelStdFree();
  StrelSetFree();
  std::memset(g_registry, 0, sizeof g_registry);
  g_registered = 0;
}

}  // namespace tvk
