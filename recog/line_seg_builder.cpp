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

namespace {

// Thin strokes: rule segments or ruling lines. True when the fragment was
// taken.
bool TakenAsStroke(Fragment* f, int w, int h) {
  const RecogLimits& l = RecogLimitsGet();
  if (16 * w < h) {
    if (w < l.largeWidth) {
      AsRuleSegment(f, kVertical);
      return true;
    }
    if (TakenAsRule(f, kVertical)) return true;
  } else if (8 * w < h && h > l.maxCharHeight && TakenAsRule(f, kVertical)) {
    return true;
  }
  if (16 * h < w) {
    if (h < l.largeHeight) {
      if (h == 1 && f->box.top < 4) FragmentFree(f);
      else AsRuleSegment(f, kHorizontal);
      return true;
    }
    return TakenAsRule(f, kHorizontal);
  }
  return 8 * h < w && w > l.wide && TakenAsRule(f, kHorizontal);
}

// Shapes too large or too loopy for text, and cut pieces of tall ones:
// rules, held boxes or rule segments. True when the fragment was taken.
bool TakenAsShape(Fragment* f, int w, int h) {
  const RecogLimits& l = RecogLimitsGet();
  if (h > l.blotHeight || w > l.veryWide) {
    if (TakenAsRule(f, h <= w ? kHorizontal : kVertical)) return true;
    if (w > 2 * l.veryWide || (w > l.veryWide && 2 * h > l.blotHeight) || h > w) {
      ToHeld(f);
      return true;
    }
    return false;
  }
  if (g.bands.inverted) return false;
  if (f->loops > 15 && f->loops > h * l.speckRatio) {
    ToHeld(f);
    return true;
  }
  if (!(f->status & kFragCutPiece)) return false;
  f->next = nullptr;
  if (FragHeldNear(f)) ToHeld(f);
  else AsRuleSegment(f, kVertical);
  return true;
}

}  // namespace

bool FragAccept(Fragment* f) {
  const int w = f->box.Width(), h = f->box.Height();
  const bool dropped =
      (g.bands.inverted && InvertedMaskBoxTest(f) == 1) ||
      (g.zoneType == kZoneTypeBlots && f->box.bottom - f->box.top > RecogLimitsGet().blotHeight);
  if (dropped) {
    FragmentFree(f);
    return false;
  }
  if ((f->status & kFragCutPiece) && (f->status & kFragBlockKind14) &&
      TakenAsRule(f, w <= h ? kVertical : kHorizontal))
    return false;
  if (TakenAsStroke(f, w, h) || TakenAsShape(f, w, h)) return false;
  if (static_cast<float>(f->pixelCount) < 0.09f * static_cast<float>(w) * static_cast<float>(h)) {
    FragmentFree(f);
    return false;
  }
  return true;
}

namespace {

// The held-back fragment, or the page stream's next: its status.
int NextFragment(Fragment** f, bool* wasHeld, SpanPart* part) {
  *wasHeld = g.heldBack != nullptr;
  if (!*wasHeld) return FragStreamNext(f, LineSegPageStream(), SpanSupplierChosen(), part);
  *f = g.heldBack;
  g.heldBack = nullptr;
  return 0;
}

// Takes one fragment: 1 when the caller answers *result, else 0.
int TakeFragment(Fragment* f, bool wasHeld, int* result) {
  if (f->zoneId != g.zone && f->zoneId != g.previousZone) {
    if (g.zone && !wasHeld) {
      g.heldBack = f;
      *result = FinishZone(kLineSourceZoneEnd);
      return 1;
    }
    if (!ZoneStart(f->zoneId)) {
      FragmentFree(f);
      *result = kLineSourceRetry;
      return 1;
    }
  }
  if (!FragAccept(f)) return 0;
  int row = 0;
  const int split = BandSplitCheck(&g.bands, f, &row);
  BandAddFragment(&g.bands, f);
  if (split && BandsFlush(&g.bands, row, 1) && Emit() > 0) {
    *result = 0;
    return 1;
  }
  return 0;
}

// A status of the stream: 1 when the caller answers *result, else 0.
int TakeStatus(int code, int* result) {
  if (g.bands.last) g.bands.last->status = code;
  if (code == kLineSourceZoneEnd) return 0;
  if (!g.bands.first) {
    if (code == kLineSourceEnd) g.finalStatus = code;
    *result = code;
    return 1;
  }
  *result = FinishZone(code);
  if (*result != 0 && code == kLineSourceEnd) g.finalStatus = code;
  return 1;
}

}  // namespace

int LineSegNextLine(void* argument) {
  auto* part = static_cast<SpanPart*>(argument);
  if (g.finalStatus) {
    const int32_t status = g.finalStatus;
    if (status != kLineSourceEnd) g.finalStatus = 0;
    return status;
  }
  for (int result = 0;;) {
    int32_t supply = 0;
    if (!FragSupplyCheck(&supply)) return supply ? supply : kLineSourceRetry;
    Fragment* f = nullptr;
    bool wasHeld = false;
    const int code = NextFragment(&f, &wasHeld, part);
    if (code == kLineSourceRetry) {
      g.spansShort = !g.spansShort;
      if (!g.spansShort) return kLineSourceRetry;
      continue;
    }
    g.spansShort = false;
    if (code == 0 ? TakeFragment(f, wasHeld, &result) : TakeStatus(code, &result)) return result;
  }
}

void LineSegBucketsFree() {
  LineSegFreeAll();
  BandsFree(&g.bands);
  FragmentFree(g.heldBack);
  g = BuilderState{};
}

}  // namespace tvk
