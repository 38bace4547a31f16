// Structuring-element records, their compile hooks and the code registry,
// and the lifecycle that builds both predefined sets (strel_sets.cpp).
// Records live in persistent memory. Compiled code is machine code in the
// imaging library's code memory (pages of its own, read-execute once
// written), or, when TVK_STREL_PORTABLE=1, a portable plan kept in the
// "StrelCodeAllocator" pool; both are released per page and rebuilt.
#include <cstring>

#include "core/lifetime_pools.h"
#include "core/memory.h"
#include "raster/rast_context.h"
#include "raster/strel.h"
#include "tvk/ipsmorph.h"

namespace tvk {
namespace {

struct RegistryEntry {
  Strel* element;
  uint32_t flags;  // bit 0 dilation code, bit 1 erosion code
};

RegistryEntry g_registry[kStrelRegistryCapacity];
int g_registered = 0;

// A slot holds a plan's routine binding or an entry of code memory.
void ReleaseCode(void*& code) {
  if (code) {
    if (const IpsStrelPlan* plan = IpsStrelPlanUnbind(reinterpret_cast<IpsStrelRoutine>(code)))
      StrelCodeFree(const_cast<IpsStrelPlan*>(plan));
    else IpsCodeRelease(code);
  }
  code = nullptr;
}

// Both forms of one kind of code: the word-column code and its wide code.
void ReleaseCodes(Strel& s, bool erode) {
  ReleaseCode(erode ? s.erodeCode : s.dilateCode);
  ReleaseCode(erode ? s.erodeCode64 : s.dilateCode64);
  if (!s.erodeCode64 && !s.dilateCode64) s.columnStep64 = 0;
}

// The element's cells as template bytes (1 hit, 2 miss, 0 ignored), from
// the non-fatal pool; null when they cannot be allocated.
uint8_t* TemplateBytes(const Strel& s) {
  auto* cells = static_cast<uint8_t*>(MemAllocNonFatal(static_cast<size_t>(s.columns) * s.rows));
  if (!cells) return nullptr;
  for (int32_t r = 0; r < s.rows; ++r)
    for (int32_t c = 0; c < s.columns; ++c) {
      const uint16_t v = s.cells[r][c];
      cells[r * s.columns + c] = v == 1 || v == 2 ? static_cast<uint8_t>(v) : 0;
    }
  return cells;
}

// The portable form: a plan in "StrelCodeAllocator" bound to a routine.
size_t CompilePlan(const Strel& s, bool erode, const uint8_t* cells, void*& slot) {
  const size_t bytes = IpsStrelPlanBytes(s.columns, s.rows);
  void* plan = bytes ? StrelCodeAlloc(bytes) : nullptr;
  if (!plan) return 0;
  const auto build = erode ? IpsStrelPlanErode : IpsStrelPlanDilate;
  const IpsStrelRoutine routine = build(s.columns, s.rows, s.anchorX, s.anchorY, cells, plan, bytes) == kIpsOk
                                      ? IpsStrelPlanBind(static_cast<const IpsStrelPlan*>(plan))
                                      : nullptr;
  if (!routine) {
    StrelCodeFree(plan);
    return 0;
  }
  slot = reinterpret_cast<void*>(routine);
  return bytes;
}

// Generates machine code with `generate` (into a buffer of bound bytes,
// storing the length; true on success) and installs it in code memory: its
// length, or 0 when the generator or the mapping refuses.
template <typename Generate>
size_t InstallGenerated(int32_t bound, void*& slot, Generate generate) {
  auto* buffer = static_cast<uint8_t*>(MemAllocNonFatal(static_cast<size_t>(bound)));
  if (!buffer) return 0;
  int32_t length = 0;
  void* entry = generate(buffer, &length) ? IpsCodeInstall(buffer, static_cast<size_t>(length)) : nullptr;
  MemFree(buffer);
  if (!entry) return 0;
  slot = entry;
  return static_cast<size_t>(length);
}

// The wide machine code, four word columns per call.
size_t CompileWideCode(const Strel& s, bool erode, const uint8_t* cells, void*& slot) {
  const int32_t bound = IpsStrelWideCodeSize(s.columns, s.rows);
  return InstallGenerated(bound, slot, [&](uint8_t* buffer, int32_t* length) {
    const auto compile = erode ? IpsStrelCompileWideErode : IpsStrelCompileWideDilate;
    return compile(RastIpsContext(), s.columns, s.rows, s.anchorX, s.anchorY, cells, buffer, bound, length) ==
           kIpsOk;
  });
}

// The machine code of one word column per call.
size_t CompileMachineCode(const Strel& s, bool erode, const uint8_t* cells, void*& slot) {
  IpsContext* ctx = RastIpsContext();
  int32_t bound = 0;
  (erode ? IpsStrelCodeSizeErode : IpsStrelCodeSizeDilate)(ctx, s.columns, s.rows, s.anchorX, s.anchorY,
                                                           &bound);
  return InstallGenerated(bound, slot, [&](uint8_t* buffer, int32_t* length) {
    int32_t wordSize = 0;
    const auto compile = erode ? IpsStrelCompileErode : IpsStrelCompileDilate;
    return compile(ctx, s.columns, s.rows, s.anchorX, s.anchorY, cells, &wordSize, &buffer, length) == kIpsOk;
  });
}

// Compiles one kind of code into its slots (both released first): the
// portable plan when forced, else the word-column machine code and, beside
// it, the wide code that morphology runs wherever the image is wide enough.
size_t Compile(Strel* s, bool erode) {
  ReleaseCodes(*s, erode);
  uint8_t* cells = TemplateBytes(*s);
  if (!cells) return 0;
  void*& slot = erode ? s->erodeCode : s->dilateCode;
  size_t size = 0;
  if (IpsStrelPortableForced()) {
    size = CompilePlan(*s, erode, cells, slot);
  } else if ((size = CompileMachineCode(*s, erode, cells, slot)) != 0) {
    const size_t wide = CompileWideCode(*s, erode, cells, erode ? s->erodeCode64 : s->dilateCode64);
    if (wide) s->columnStep64 = kIpsWideStep;
    size += wide;
  }
  MemFree(cells);
  if (size) s->codeWordSize = 4;
  return size;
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
  ReleaseCodes(*s, true);
  ReleaseCodes(*s, false);
  MemFree(s);
  *element = nullptr;
}

size_t StrelCompileErode(Strel* element) { return element ? Compile(element, true) : 0; }

size_t StrelCompileDilate(Strel* element) { return element ? Compile(element, false) : 0; }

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
    ReleaseCodes(*s, true);
    ReleaseCodes(*s, false);
    if ((e.flags & 1) && s->compileWanted == 1 && StrelCompileDilate(s) == 0) s->compileWanted = 0;
    if ((e.flags & 2) && s->compileWanted == 1 && !s->erodeCode && StrelCompileErode(s) == 0)
      s->compileWanted = 0;
  }
  return 0;
}

int StrelFreeCodeAll() {
  for (RegistryEntry& e : g_registry)
    if (e.element) {
      ReleaseCodes(*e.element, true);
      ReleaseCodes(*e.element, false);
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
