// Code memory and the registry's compile path: compiled slots of every
// predefined element run through the kernels and match the per-cell path
// (this test also runs with TVK_STREL_PORTABLE=1), no mapping of the process
// is ever writable and executable after compiling and after a rebuild, and
// a refused mapping or protection leaves the slot empty.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/morph/strel_fixture.h"
#include "tests/strel_code/compiled_forms.h"

namespace tvk {
namespace {

using testbench::WordImage;

struct Mapping {
  uintptr_t start, end;
  std::string perms;
};

std::vector<Mapping> ProcessMappings() {
  std::vector<Mapping> all;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    Mapping m{};
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %7s", &m.start, &m.end, perms) == 3) {
      m.perms = perms;
      all.push_back(m);
    }
  }
  return all;
}

void ExpectNoWritableExecutable(const char* when) {
  for (const Mapping& m : ProcessMappings())
    EXPECT_FALSE(m.perms[1] == 'w' && m.perms[2] == 'x')
        << when << ": " << std::hex << m.start << "-" << m.end << " " << m.perms;
}

std::string PermsAt(const void* p) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  for (const Mapping& m : ProcessMappings())
    if (a >= m.start && a < m.end) return m.perms;
  return "";
}

// Every predefined element compiled on demand, run through its slots.
TEST_F(StrelTest, RegistryCompiledSlotsMatchPerCell) {
  const WordImage src = strelcode::RandomImage(90, 70, 3105, 0.6);
  const WordImage wideSrc = strelcode::RandomImage(230, 70, 3106, 0.6);  // 8 words: the wide code runs
  const bool portable = IpsStrelPortableForced();
  for (const auto& [name, s] : AllPredefined()) {
    const morphref::Template t = TemplateOf(*s);
    for (bool erode : {true, false}) {
      const size_t size = erode ? StrelCompileErode(s) : StrelCompileDilate(s);
      void* code = erode ? s->erodeCode : s->dilateCode;
      if (!erode && std::count(t.cells.begin(), t.cells.end(), 1) == 0) {
        EXPECT_EQ(size, 0u) << name << ": nothing to dilate by; the per-cell path clears";
        EXPECT_EQ(code, nullptr) << name;
        continue;
      }
      ASSERT_GT(size, 0u) << name;
      ASSERT_NE(code, nullptr) << name;
      EXPECT_EQ(s->codeWordSize, 4u);
      void* wide = erode ? s->erodeCode64 : s->dilateCode64;
      if (portable) {
        EXPECT_EQ(size, IpsStrelPlanBytes(t.columns, t.rows)) << name;
        EXPECT_EQ(wide, nullptr) << name;
      } else {
        EXPECT_EQ(PermsAt(code), "r-xp") << name;
        ASSERT_NE(wide, nullptr) << name;
        EXPECT_EQ(PermsAt(wide), "r-xp") << name;
        EXPECT_EQ(strelcode::Run(erode, t, reinterpret_cast<IpsStrelRoutine>(code), wideSrc,
                                 reinterpret_cast<IpsStrelRoutine>(wide))
                      .store,
                  strelcode::Run(erode, t, nullptr, wideSrc).store)
            << name << (erode ? " erode" : " dilate") << ", wide code";
      }
      EXPECT_EQ(strelcode::Run(erode, t, reinterpret_cast<IpsStrelRoutine>(code), src).store,
                strelcode::Run(erode, t, nullptr, src).store)
          << name << (erode ? " erode" : " dilate");
    }
  }
  ExpectNoWritableExecutable("after compiling every element");
}

TEST_F(StrelTest, RegistryRebuildsKeepWriteXorExecute) {
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(StrelFreeCodeAll(), 0);
    EXPECT_EQ(StrelGetStd(1)->erodeCode, nullptr);
    ASSERT_EQ(StrelRecompileAll(), 0);
    ExpectNoWritableExecutable("after a rebuild");
  }
  // A registered element with erosion wanted holds code after the rebuild.
  int withCode = 0;
  for (const auto& entry : AllPredefined()) withCode += entry.second->erodeCode != nullptr;
  EXPECT_GT(withCode, 0);
}

// Mapper seams: the system calls, with mapping or protection refused.
int g_maps = 0, g_unmaps = 0;
void* CountedMap(size_t bytes) {
  ++g_maps;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
void* RefusedMap(size_t) { return nullptr; }
int RefusedProtect(void*, size_t) { return -1; }
void CountedUnmap(void* p, size_t bytes) {
  ++g_unmaps;
  munmap(p, bytes);
}

TEST_F(StrelTest, RefusedExecutableMemoryLeavesThePerCellPath) {
  if (IpsStrelPortableForced()) GTEST_SKIP() << "the portable form maps no code";
  const IpsCodeMapper noExec{CountedMap, RefusedProtect, CountedUnmap};
  const IpsCodeMapper noMap{RefusedMap, RefusedProtect, CountedUnmap};
  const WordImage src = strelcode::RandomImage(64, 40, 9, 0.5);
  Strel* plus = StrelGetNamed("plus");
  for (const IpsCodeMapper* mapper : {&noExec, &noMap}) {
    g_maps = g_unmaps = 0;
    IpsCodeSetMapper(mapper);
    EXPECT_EQ(StrelCompileErode(plus), 0u);
    EXPECT_EQ(StrelCompileDilate(plus), 0u);
    IpsCodeSetMapper(nullptr);
    EXPECT_EQ(plus->erodeCode, nullptr);
    EXPECT_EQ(plus->dilateCode, nullptr);
    EXPECT_EQ(g_unmaps, g_maps) << "a refused protection gives its pages back";
  }
  const morphref::Template t = TemplateOf(*plus);
  EXPECT_TRUE(
      morphref::InnerEqual(strelcode::Run(true, t, reinterpret_cast<IpsStrelRoutine>(plus->erodeCode), src),
                           morphref::NaiveErode(src, t)));
  // The rebuild tries again once the mapping is allowed.
  EXPECT_GT(StrelCompileErode(plus), 0u);
}

}  // namespace
}  // namespace tvk
