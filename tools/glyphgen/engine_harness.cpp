// Engine start and glyph preparation for the glyph tools.
#include "tools/glyphgen/engine_harness.h"

#include <cstring>

#include "core/arena.h"
#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/state_vars.h"
#include "lang/char_image.h"
#include "lang/scale_tables.h"
#include "recog/recog_services.h"

namespace tvkglyph {

namespace {
constexpr int kSettingImageMode = 16;
constexpr int kImageModeLowResolution = 3;
constexpr int kImageModeNormal = 2;
constexpr int kLowResolutionLimit = 230;

// A label image holding the cut's pixels.
tvk::CharLabelImage* ImageFromCut(const GlyphCut& cut) {
  tvk::CharLabelImage* im = nullptr;
  if (tvk::CharImgNew(&im, cut.width, cut.height) != 0) return nullptr;
  std::memcpy(im->pixels, cut.labels.data(), cut.labels.size());
  return im;
}
}  // namespace

bool EngineStart(std::string& error) {
  tvk::StateWordReset(0);
  if (tvk::MemInit(1 << 30, 51200) != 0 || tvk::ArenaInit() != 0 || tvk::StateVarsInit() != 0) {
    error = "engine memory or state could not start";
    return false;
  }
  tvk::SettingsDefaults();
  if (tvk::PatternTableBuild() != 0 || tvk::GlyphScaleCtxCreate() != 0 || tvk::ProtoMatcherCreate() != 0) {
    error = "engine tables could not be built";
    return false;
  }
  return true;
}

void EngineStop() {
  tvk::ProtoMatcherDelete();
  tvk::GlyphScaleCtxFree();
  tvk::PatternTableFree();
  tvk::SettingsFree();
  tvk::StateVarsFree();
  tvk::PoolsDestroyAll();
  tvk::ArenaRelease();
}

void EngineSetResolution(int xDpi, int yDpi) {
  tvk::RecogPageValues().xResolution = xDpi;
  tvk::RecogPageValues().yResolution = yDpi;
  tvk::SettingSet(kSettingImageMode, yDpi < kLowResolutionLimit ? kImageModeLowResolution : kImageModeNormal);
}

bool PrepareGlyph(const GlyphCut& cut, bool narrowCheck, PreparedGlyph& out) {
  tvk::CharLabelImage* im = ImageFromCut(cut);
  if (!im) return false;
  tvk::ProtoMatcher* m = tvk::ProtoMatcherGet();
  const bool ok = tvk::ProtoPrepare(m, im, narrowCheck) == 1;
  if (ok) {
    out.glyph = *m->packed;
    out.aspect = m->aspect;
    out.small = m->small != 0;
    out.slant = m->slant;
    tvk::ProtoReleaseGlyph(m);
  }
  tvk::CharImgFree(&im);
  return ok;
}

tvk::Schunk* ChunkFromCut(const GlyphCut& cut) {
  auto* chunk = new tvk::Schunk{};
  chunk->box = tvk::Box{static_cast<int16_t>(cut.top), static_cast<int16_t>(cut.top + cut.height - 1),
                        static_cast<int16_t>(cut.left), static_cast<int16_t>(cut.left + cut.width - 1)};
  chunk->memberCount = static_cast<int16_t>(cut.members);
  chunk->image = ImageFromCut(cut);
  return chunk;
}

void ChunkFree(tvk::Schunk* chunk) {
  if (!chunk) return;
  tvk::CharImgFree(&chunk->image);
  delete chunk;
}

}  // namespace tvkglyph
