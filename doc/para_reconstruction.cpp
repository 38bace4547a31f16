// The zone driver of the paragraph reconstruction.
#include "doc/para_reconstruction.h"

#include "doc/doc_helpers.h"
#include "doc/fa_pools.h"
#include "doc/gap_flags.h"
#include "doc/line_passes.h"
#include "doc/para_list.h"
#include "doc/piece_groups.h"
#include "doc/zone_para_passes.h"

namespace tvk {

// Runs the line passes over a zone and builds its paragraph list twice, because the zone-wide
// values that guide the second build are drawn from the first. An abort in either round of
// ParaZonePasses ends the work with false; a zone without lines, already done or without
// paragraphs gives true.
bool ParaProcessZone(DocZone* zone) {
  if (!ZoneFirstLine(zone) || (zone->faFlags & kZfaDone)) return true;
  zone->justifyMode = kUnsetU16;
  // While firstLeftDesc is null, TestNextIndent answers 0 for a paragraph's first line.
  zone->firstLeftDesc = zone->rightMarginDesc = zone->spacingDesc = nullptr;
  const int kind = zone->layoutKind;
  if (kind != 3 && !(kind >= 5 && kind <= 10)) ZoneLineFlagPass(zone);
  ParaBreakPass(zone);
  ParaListBlockPass(zone);
  ParaGroupPass(zone);
  ParaListBuild(zone);
  if (!zone->paragraphs) return true;
  if (!ParaZonePasses(zone)) return false;
  zone->justifyMode = static_cast<uint16_t>(ZoneJustifyMode(zone));
  zone->firstLeftDesc = ZoneFirstLeftDesc(zone);
  zone->rightMarginDesc = ZoneRightMarginDesc(zone);
  zone->spacingDesc = ZoneSpacingDesc(zone);
  ParaListFree(zone);
  ParaListBuild(zone);
  return ParaZonePasses(zone);
}

}  // namespace tvk
