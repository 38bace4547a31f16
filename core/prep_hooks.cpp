// The installed hooks of page preparation.
#include "core/prep_hooks.h"

namespace tvk {

namespace {

RunList* NoRunList(int, bool* owned, int* shift) {
  *owned = false;
  *shift = 0;
  return nullptr;
}
int NotInverted(const Fragment*) { return 0; }

PrepHooks g_hooks{NoRunList, NotInverted};

}  // namespace

void PrepHooksSet(const PrepHooks& hooks) {
  g_hooks.regionRunList = hooks.regionRunList ? hooks.regionRunList : NoRunList;
  g_hooks.invertedMaskBoxTest = hooks.invertedMaskBoxTest ? hooks.invertedMaskBoxTest : NotInverted;
}

RunList* PrepRegionRunList(int handle, bool* owned, int* shift) {
  return g_hooks.regionRunList(handle, owned, shift);
}

int PrepInvertedMaskBoxTest(const Fragment* fragment) { return g_hooks.invertedMaskBoxTest(fragment); }

}  // namespace tvk
