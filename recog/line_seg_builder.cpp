// The line-segment builder's driver and its fragment triage.
#include "recog/line_seg_builder.h"

#include <algorithm>

#include "core/region_hooks.h"
#include "core/regions.h"
#include "pageprep/pageprep_services.h"
#include "pageprep/rule_segments.h"
#include "recog/line_assembly.h"
#include "recog/line_bands.h"
#include "recog/line_segments.h"
#include "recog/recog_services.h"
#include "recog/span_suppliers.h"
#include "recog/words.h"
#include "records/frag_held.h"
#include "records/frag_status_bits.h"
#include "records/frag_stream.h"
#include "records/fragments.h"
#include "records/line_seg_limits.h"

namespace tvk {
namespace {

constexpr int kHorizontal = 0, kVertical = 1;
constexpr int32_t kZoneTypeBlots = 3;

struct BuilderState {
  BandZone bands;
  int zone = 0, previousZone = 0, zoneType = 0;
  Fragment* heldBack = nullptr;
  bool spansShort = false;  // the last status was -1
  int32_t finalStatus = 0;  // returned once everything is emitted
};
BuilderState g;

Box ZoneBox(int zone) {
  PointList outline{};
  if (zone >= 1 && RegionPropsGet(zone, 0, nullptr, &outline) >= 1 && outline.count > 0)
    return Box{outline.box.top, outline.box.bottom, outline.box.left, outline.box.right};
  const RegionPageInfo page = RegionPageGet();
  if (page.width > 0 && page.rows > 0)
    return Box{0, static_cast<int16_t>(page.rows - 1), 0, static_cast<int16_t>(page.width - 1)};
  return Box{0, 32766, 0, 32766};
}

bool ZoneStart(int zone) {
  g.previousZone = g.zone;
  g.zone = zone;
  g.zoneType = zone >= 1 ? RegionPropGet(zone, kRpType) : 0;
  const bool inverted = zone >= 1 && RegionPropGet(zone, kRpInversion) == 1;
  return BandZoneStart(&g.bands, zone, ZoneBox(zone), inverted);
}

// The ruling-line test: true when the fragment was a rule (it is gone; the
// text pieces that touched it wait on the set-aside list).
bool TakenAsRule(Fragment* f, int orientation) {
  Fragment* pieces = nullptr;
  if (!RuleLineTest(f, orientation, &pieces)) return false;
  if (pieces) SetAsideAdd(FragChainSort(pieces));
  return true;
}

void AsRuleSegment(Fragment* f, int orientation) {
  RuleSegmentAdd(f, orientation);
  FragmentFree(f);
}

void ToHeld(Fragment* f) {
  f->next = nullptr;
  FragHeldAdd(f);
}

// Moves the fragments of every masked band into segments, processes the
// rows the bands cover and emits the complete lines: the raw lines built.
int LineSegEmitChain(Band* band) {
  int row = band->bottom;
  int32_t status = band->status;
  for (Band* b = band; b && b->state == kBandMasks; b = b->next) {
    while (Fragment* f = b->head) {
      b->head = f->next;
      f->next = nullptr;
      LineSegPlace(f, g.bands.box.left, g.bands.box.top);
    }
    b->tail = nullptr;
    b->state = kBandDone;
    row = b->bottom;
    status = b->status;
  }
  const bool all = (status >= kFragStreamStopped && status <= kFragStreamZoneChange) || status == -2;
  if (all) row = kRowAll;
  LineSegProcessRows(row);
  int built = LineSegEmitComplete(row);
  if (all) {
    for (int pass = 0; pass < 2; ++pass) built += LineSegEmitComplete(kRowAll);
    LineSegEmitRest();
  }
  LineSegCompleteRowSet(g.zone, all ? kRowComplete : row);
  return built;
}

// Filters the masked bands and emits from the first band with fragments.
int Emit() {
  Band* band = BandFirstWithFragments(g.bands);
  if (!band) band = g.bands.last;
  if (!band) return 0;
  if (band->status == 0) band->status = 1;
  BandFilter(&g.bands);
  return LineSegEmitChain(band);
}

// Ends the zone's input with the status: everything is emitted. 0 when
// lines were built (the status follows once they are taken), else the
// status at once.
int FinishZone(int32_t status) {
  BandsFlush(&g.bands, kRowAll, status);
  if (Emit() > 0) {
    g.finalStatus = status;
    return 0;
  }
  return status;
}

}  // namespace

bool FragAccept(Fragment* f) {
  const RecogLimits& l = RecogLimitsGet();
  const int w = f->box.Width(), h = f->box.Height();
  if (g.bands.inverted && InvertedMaskBoxTest(f) == 1) {
    FragmentFree(f);
    return false;
  }
  if (g.zoneType == kZoneTypeBlots && f->box.bottom - f->box.top > l.blotHeight) {
    FragmentFree(f);
    return false;
  }
  if ((f->status & kFragCutPiece) && (f->status & kFragBlockKind14) && TakenAsRule(f, w <= h ? kVertical : kHorizontal))
    return false;
  if (16 * w < h) {
    if (w < l.largeWidth) {
      AsRuleSegment(f, kVertical);
      return false;
    }
    if (TakenAsRule(f, kVertical)) return false;
  } else if (8 * w < h && h > l.maxCharHeight && TakenAsRule(f, kVertical)) {
    return false;
  }
  if (16 * h < w) {
    if (h < l.largeHeight) {
      if (h == 1 && f->box.top < 4) FragmentFree(f);
      else AsRuleSegment(f, kHorizontal);
      return false;
    }
    if (TakenAsRule(f, kHorizontal)) return false;
  } else if (8 * h < w && w > l.wide && TakenAsRule(f, kHorizontal)) {
    return false;
  }
  if (h > l.blotHeight || w > l.veryWide) {
    if (TakenAsRule(f, h <= w ? kHorizontal : kVertical)) return false;
    if (w > 2 * l.veryWide || (w > l.veryWide && 2 * h > l.blotHeight) || h > w) {
      ToHeld(f);
      return false;
    }
  } else if (!g.bands.inverted) {
    if (f->loops > 15 && f->loops > h * l.speckRatio) {
      ToHeld(f);
      return false;
    }
    if (f->status & kFragCutPiece) {
      f->next = nullptr;
      if (FragHeldNear(f)) ToHeld(f);
      else AsRuleSegment(f, kVertical);
      return false;
    }
  }
  if (static_cast<float>(f->pixelCount) < 0.09f * static_cast<float>(w) * static_cast<float>(h)) {
    FragmentFree(f);
    return false;
  }
  return true;
}

int LineSegNextLine(void* argument) {
  auto* part = static_cast<SpanPart*>(argument);
  if (g.finalStatus) {
    const int32_t status = g.finalStatus;
    if (status != kLineSourceEnd) g.finalStatus = 0;
    return status;
  }
  for (;;) {
    int32_t supply = 0;
    if (!FragSupplyCheck(&supply)) return supply ? supply : kLineSourceRetry;
    Fragment* f = nullptr;
    int code = 0;
    const bool wasHeld = g.heldBack != nullptr;
    if (wasHeld) {
      f = g.heldBack;
      g.heldBack = nullptr;
    } else {
      code = FragStreamNext(&f, LineSegPageStream(), SpanSupplierChosen(), part);
    }
    if (code == kLineSourceRetry) {
      if (g.spansShort) {
        g.spansShort = false;
        return kLineSourceRetry;
      }
      g.spansShort = true;
      continue;
    }
    g.spansShort = false;
    if (code == 0) {
      if (f->zoneId != g.zone && f->zoneId != g.previousZone) {
        if (g.zone && !wasHeld) {
          g.heldBack = f;
          return FinishZone(kLineSourceZoneEnd);
        }
        if (!ZoneStart(f->zoneId)) {
          FragmentFree(f);
          return kLineSourceRetry;
        }
      }
      if (!FragAccept(f)) continue;
      int row = 0;
      const int split = BandSplitCheck(&g.bands, f, &row);
      BandAddFragment(&g.bands, f);
      if (split && BandsFlush(&g.bands, row, 1) && Emit() > 0) return 0;
      continue;
    }
    if (g.bands.last) g.bands.last->status = code;
    if (code == kLineSourceZoneEnd) continue;
    if (!g.bands.first) {
      if (code == kLineSourceEnd) g.finalStatus = code;
      return code;
    }
    const int r = FinishZone(code);
    if (r != 0 && code == kLineSourceEnd) g.finalStatus = code;
    return r;
  }
}

void LineSegBucketsFree() {
  LineSegFreeAll();
  BandsFree(&g.bands);
  FragmentFree(g.heldBack);
  g = BuilderState{};
}

}  // namespace tvk
