// The hooks of the zone access over the region registry and their
// defaults.
#include "layout/layout_hooks.h"

namespace tvk {

namespace {
// Holds the one set of callbacks the region table calls through, starting from defaults that
// answer as if there were nothing to report. LayoutHooksSet replaces the whole set and puts a
// default in place of a null entry, so code that fetches the set with LayoutHooksGet can call a
// hook without testing it first.
bool NoRuleBox(int, int, RectI16*) { return false; }
int NotInZone(const RectI16&, char) { return 0; }
int NoMergePair(int, int) { return -1; }
int NoMergeList(const int32_t*, int) { return -1; }
int NoReshape(int, const RectI16&) { return -1; }
bool NoStats(int, int32_t*) { return false; }
bool NoRecognition(int, int32_t*) { return false; }
bool NoLines(int, std::vector<LayLineBox>*) { return false; }
void NoPage(int32_t* width, int32_t* height, int32_t* xResolution, int32_t* yResolution) {
  *width = *height = 0;
  *xResolution = *yResolution = 300;
}
void NoDocument(ZoneAccessTable*) {}

constexpr LayoutHooks kDefaults{NoRuleBox, NotInZone,     NoMergePair, NoMergeList, NoReshape,
                                NoStats,   NoRecognition, NoLines,     NoPage,      NoDocument};
// Initialised from a constant expression, so the defaults are in place before any dynamic
// initialiser runs.
LayoutHooks g_hooks = kDefaults;

template <typename F>
void Take(F& slot, F given, F fallback) {
  slot = given ? given : fallback;
}
}  // namespace

// A null entry puts the default back, even where an earlier call had installed a hook.
void LayoutHooksSet(const LayoutHooks& h) {
  Take(g_hooks.ruleBox, h.ruleBox, kDefaults.ruleBox);
  Take(g_hooks.ruleInUserZone, h.ruleInUserZone, kDefaults.ruleInUserZone);
  Take(g_hooks.zonesMergePair, h.zonesMergePair, kDefaults.zonesMergePair);
  Take(g_hooks.zonesMergeList, h.zonesMergeList, kDefaults.zonesMergeList);
  Take(g_hooks.reshapeToBox, h.reshapeToBox, kDefaults.reshapeToBox);
  Take(g_hooks.imageStats, h.imageStats, kDefaults.imageStats);
  Take(g_hooks.recognizeRegion, h.recognizeRegion, kDefaults.recognizeRegion);
  Take(g_hooks.lineBoxes, h.lineBoxes, kDefaults.lineBoxes);
  Take(g_hooks.pageGeometry, h.pageGeometry, kDefaults.pageGeometry);
  Take(g_hooks.fillDocumentZones, h.fillDocumentZones, kDefaults.fillDocumentZones);
}

// The reference is to the live set, so a later LayoutHooksSet shows through it.
const LayoutHooks& LayoutHooksGet() { return g_hooks; }

}  // namespace tvk
