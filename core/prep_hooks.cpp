// The installed hooks of page preparation.
#include "core/prep_hooks.h"

namespace tvk {

namespace {

// Routes calls for page preparation's data through one table of function pointers, filled from the
// start with defaults that report nothing found or a zero shift. PrepHooksSet rewrites that table,
// and each Prep function reads its slot at the moment of the call, so a new set of hooks takes
// effect with the next call. The wrappers hand over arguments and results unchanged.
RunList* NoRunList(int, bool* owned, int* shift) {
  *owned = false;
  *shift = 0;
  return nullptr;
}
int NotInverted(const Fragment*) { return 0; }
RectList* NoRects(int, bool) { return nullptr; }
void NoMasks(RastImage** mask2502, RastImage** mask2503) { *mask2502 = *mask2503 = nullptr; }
int32_t NoShift(int) { return 0; }
void NoRuleSegments(int, int, int, int, int, int, int) {}
// Clearing matters because a caller may pass a vector that still holds columns from an earlier
// band.
void NoVerticalRules(std::vector<int>& out, int, int) { out.clear(); }

// The entries are matched to the fields by position. NoShift stands twice, once for x and once for
// y.
PrepHooks g_hooks{NoRunList, NotInverted, NoRects,        NoMasks,
                  NoShift,   NoShift,     NoRuleSegments, NoVerticalRules};

}  // namespace

// A null entry puts the default back instead of keeping the earlier hook, so an empty PrepHooks
// resets the table. No slot is left null, which is why the wrappers call without a test.
void PrepHooksSet(const PrepHooks& hooks) {
  g_hooks.regionRunList = hooks.regionRunList ? hooks.regionRunList : NoRunList;
  g_hooks.invertedMaskBoxTest = hooks.invertedMaskBoxTest ? hooks.invertedMaskBoxTest : NotInverted;
  g_hooks.regionRectList = hooks.regionRectList ? hooks.regionRectList : NoRects;
  g_hooks.pageMasks = hooks.pageMasks ? hooks.pageMasks : NoMasks;
  g_hooks.mapShiftX = hooks.mapShiftX ? hooks.mapShiftX : NoShift;
  g_hooks.mapShiftY = hooks.mapShiftY ? hooks.mapShiftY : NoShift;
  g_hooks.ruleSegmentAdd = hooks.ruleSegmentAdd ? hooks.ruleSegmentAdd : NoRuleSegments;
  g_hooks.ruleVerticalXsInBand = hooks.ruleVerticalXsInBand ? hooks.ruleVerticalXsInBand : NoVerticalRules;
}

RunList* PrepRegionRunList(int handle, bool* owned, int* shift) {
  return g_hooks.regionRunList(handle, owned, shift);
}

int PrepInvertedMaskBoxTest(const Fragment* fragment) { return g_hooks.invertedMaskBoxTest(fragment); }

RectList* PrepRegionRectList(int handle, bool copy) { return g_hooks.regionRectList(handle, copy); }
void PrepPageMasks(RastImage** mask2502, RastImage** mask2503) { g_hooks.pageMasks(mask2502, mask2503); }
int32_t PrepMapShiftX(int level) { return g_hooks.mapShiftX(level); }
int32_t PrepMapShiftY(int level) { return g_hooks.mapShiftY(level); }
void PrepRuleSegmentAdd(int x0, int y0, int x1, int y1, int thickness, int orientation, int zoneId) {
  g_hooks.ruleSegmentAdd(x0, y0, x1, y1, thickness, orientation, zoneId);
}
void PrepRuleVerticalXsInBand(std::vector<int>* out, int a, int b) {
  g_hooks.ruleVerticalXsInBand(*out, a, b);
}

}  // namespace tvk
