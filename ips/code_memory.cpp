// Code memory of generated structuring-element routines (strel_codegen.cpp): each
// routine lives in pages of its own, mapped read-write while the code is
// copied in and switched to read-execute before anyone can call it, so no
// page is ever writable and executable at once and writing new code never
// touches a page that holds live code. The pages start with a header that
// keeps the mapping's size for the unmap. The mapper is replaceable so that
// tests can refuse the mapping or the protection.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "tvk/ipsmorph.h"

namespace tvk {
namespace {

constexpr size_t kHeader = 16;  // keeps the entry 16-byte aligned

void* SystemMap(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

int SystemProtectExec(void* pages, size_t bytes) {
  return mprotect(pages, bytes, PROT_READ | PROT_EXEC) == 0 ? 0 : -1;
}

void SystemUnmap(void* pages, size_t bytes) { munmap(pages, bytes); }

constexpr IpsCodeMapper kSystemMapper{SystemMap, SystemProtectExec, SystemUnmap};
const IpsCodeMapper* g_mapper = &kSystemMapper;

size_t PageRounded(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

void IpsCodeSetMapper(const IpsCodeMapper* mapper) { g_mapper = mapper ? mapper : &kSystemMapper; }

void* IpsCodeInstall(const uint8_t* code, size_t length) {
  if (!code || length == 0) return nullptr;
  const size_t bytes = PageRounded(kHeader + length);
  auto* pages = static_cast<uint8_t*>(g_mapper->map(bytes));
  if (!pages) return nullptr;
  std::memcpy(pages, &bytes, sizeof bytes);
  std::memcpy(pages + kHeader, code, length);
  if (g_mapper->protectExec(pages, bytes) != 0) {
    g_mapper->unmap(pages, bytes);
    return nullptr;
  }
  return pages + kHeader;
}

void IpsCodeRelease(void* entry) {
  if (!entry) return;
  uint8_t* pages = static_cast<uint8_t*>(entry) - kHeader;
  size_t bytes;
  std::memcpy(&bytes, pages, sizeof bytes);
  g_mapper->unmap(pages, bytes);
}

}  // namespace tvk
