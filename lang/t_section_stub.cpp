// Section 't' until the template classifier loads its nodes: the header
// (version, grid of a version above 5, entry count) is checked and a
// section with entries is refused, since no class could hold them yet.
#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "tvk/defines.h"

namespace tvk {

namespace {
constexpr uint32_t kMinVersion = 5;
}  // namespace

int TemplateSectionRead(const StreamCallbacks* in) {
  uint32_t version, entries;
  if (!LangReadU32(in, &version) || version < kMinVersion) return kErrSectionT;
  uint8_t grid[2];
  if (version > kMinVersion && !LangReadBytes(in, grid, 2)) return kErrSectionT;
  if (!LangReadU32(in, &entries)) return kErrSectionT;
  return entries == 0 ? 0 : kErrSectionT;
}

void TemplatesFree() {}
int TemplateNodeCount(int) { return 0; }
void TemplateNodeNetLink(int, int, int) {}

}  // namespace tvk
